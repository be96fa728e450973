#include "lookandfeel/LookAndFeelContextMenu.h"
#include "lookandfeel/ColourTable.h"
#include "lookandfeel/DrawingHelpers.h"

#include "lookandfeel/SharedFonts.h"

#include <cmath>

namespace
{

    // Ids as numbers (see LookAndFeelOverlay.cpp).
    const ColourEntry colourTable[] = {
        { 0x1000100, 0xffffffff }, // TextButton::buttonColourId
        { 0x1000101, 0xffffffff }, // TextButton::buttonOnColourId
        { 0x1000103, 0xffffffff }, // TextButton::textColourOnId
        { 0x1000102, 0xffffffff }, // TextButton::textColourOffId
        { 0x1006501, 0xffffffff }, // ToggleButton::textColourId
        { 0x1000200, 0xffe0e0e0 }, // TextEditor::backgroundColourId
        { 0x1000201, 0xff000000 }, // TextEditor::textColourId
        { 0x1000202, 0xffaaaaaa }, // TextEditor::highlightColourId
        { 0x1000203, 0xff000000 }, // TextEditor::highlightedTextColourId
        { 0x1000205, 0x00000000 }, // TextEditor::outlineColourId
        { 0x1000206, 0x00000000 }, // TextEditor::focusedOutlineColourId
        { 0x1000207, 0x38000000 }, // TextEditor::shadowColourId
        { 0x1000204, 0xff000000 }, // CaretComponent::caretColourId
        { 0x1000280, 0x00000000 }, // Label::backgroundColourId
        { 0x1000281, 0xffffffff }, // Label::textColourId
        { 0x1000282, 0x00000000 }, // Label::outlineColourId
        { 0x1000300, 0x00000000 }, // ScrollBar::backgroundColourId
        { 0x1000400, 0xffffffff }, // ScrollBar::thumbColourId
        { 0x1000501, 0x4c000000 }, // TreeView::linesColourId
        { 0x1000500, 0x00000000 }, // TreeView::backgroundColourId
        { 0x1000502, 0x80ff0000 }, // TreeView::dragAndDropIndicatorColourId
        { 0x1000700, 0xffffffff }, // PopupMenu::backgroundColourId
        { 0x1000600, 0xff000000 }, // PopupMenu::textColourId
        { 0x1000601, 0xff000000 }, // PopupMenu::headerTextColourId
        { 0x1000800, 0xff000000 }, // PopupMenu::highlightedTextColourId
        { 0x1000900, 0xffe0e0e0 }, // PopupMenu::highlightedBackgroundColourId
        { 0x1000d00, 0xffbbbbff }, // ComboBox::buttonColourId
        { 0x1000c00, 0xb2808080 }, // ComboBox::outlineColourId
        { 0x1000a00, 0xffffffff }, // ComboBox::textColourId
        { 0x1000b00, 0xff000000 }, // ComboBox::backgroundColourId
        { 0x1000e00, 0x99000000 }, // ComboBox::arrowColourId
        { 0x100e401, 0xffffffff }, // TextPropertyComponent::backgroundColourId
        { 0x100e402, 0xff000000 }, // TextPropertyComponent::textColourId
        { 0x100e403, 0xb2808080 }, // TextPropertyComponent::outlineColourId
        { 0x1002800, 0xffffffff }, // ListBox::backgroundColourId
        { 0x1002810, 0xb2808080 }, // ListBox::outlineColourId
        { 0x1002820, 0xff000000 }, // ListBox::textColourId
        { 0x1001200, 0x00000000 }, // Slider::backgroundColourId
        { 0x1001300, 0xffffffff }, // Slider::thumbColourId
        { 0x1001310, 0x7fffffff }, // Slider::trackColourId
        { 0x1001311, 0x7f0000ff }, // Slider::rotarySliderFillColourId
        { 0x1001312, 0x66000000 }, // Slider::rotarySliderOutlineColourId
        { 0x1001400, 0xff000000 }, // Slider::textBoxTextColourId
        { 0x1001500, 0xffffffff }, // Slider::textBoxBackgroundColourId
        { 0x1001600, 0xffaaaaaa }, // Slider::textBoxHighlightColourId
        { 0x1001700, 0xb2808080 }, // Slider::textBoxOutlineColourId
        { 0x1005700, 0xff777777 }, // ResizableWindow::backgroundColourId
        { 0x1001800, 0xffededed }, // AlertWindow::backgroundColourId
        { 0x1001810, 0xff000000 }, // AlertWindow::textColourId
        { 0x1001820, 0xff666666 }, // AlertWindow::outlineColourId
        { 0x1001900, 0xffeeeeee }, // ProgressBar::backgroundColourId
        { 0x1001a00, 0xffaaaaee }, // ProgressBar::foregroundColourId
        { 0x1001b00, 0xffffffff }, // TooltipWindow::backgroundColourId
        { 0x1001c00, 0xff000000 }, // TooltipWindow::textColourId
        { 0x1001c10, 0x4c000000 }, // TooltipWindow::outlineColourId
        { 0x1005800, 0x00000000 }, // TabbedComponent::backgroundColourId
        { 0x1005801, 0xff777777 }, // TabbedComponent::outlineColourId
        { 0x1005812, 0x80000000 }, // TabbedButtonBar::tabOutlineColourId
        { 0x1005814, 0x90000000 }, // TabbedButtonBar::frontOutlineColourId
        { 0x1003200, 0xfff6f8f9 }, // Toolbar::backgroundColourId
        { 0x1003210, 0x4c000000 }, // Toolbar::separatorColourId
        { 0x1003220, 0x4c0000ff }, // Toolbar::buttonMouseOverBackgroundColourId
        { 0x1003230, 0x800000ff }, // Toolbar::buttonMouseDownBackgroundColourId
        { 0x1003240, 0xff000000 }, // Toolbar::labelTextColourId
        { 0x1003250, 0xffff0000 }, // Toolbar::editingModeOutlineColourId
        { 0x1004010, 0xff000000 }, // DrawableButton::textColourId
        { 0x1004013, 0xff000000 }, // DrawableButton::textColourOnId
        { 0x1004011, 0x00000000 }, // DrawableButton::backgroundColourId
        { 0x1004012, 0xaabbbbff }, // DrawableButton::backgroundOnColourId
        { 0x1001f00, 0xcc1111ee }, // HyperlinkButton::textColourId
        { 0x1005400, 0x66000000 }, // GroupComponent::outlineColourId
        { 0x1005410, 0xff000000 }, // GroupComponent::textColourId
        { 0x1000af0, 0xeeeeeebb }, // BubbleComponent::backgroundColourId
        { 0x1000af1, 0x77000000 }, // BubbleComponent::outlineColourId
        { 0x1000540, 0xffaaaaaa }, // DirectoryContentsDisplayComponent::highlightColourId
        { 0x1000541, 0xff000000 }, // DirectoryContentsDisplayComponent::textColourId
        { 0x1000284, 0xff000000 }, // Label::textWhenEditingColourId
        { 0x1000440, 0x66dddddd }, // LassoComponent::lassoFillColourId
        { 0x1000441, 0x99111111 }, // LassoComponent::lassoOutlineColourId
        { 0x1005000, 0xffffffff }, // MidiKeyboardComponent::whiteNoteColourId
        { 0x1005001, 0xff000000 }, // MidiKeyboardComponent::blackNoteColourId
        { 0x1005002, 0x66000000 }, // MidiKeyboardComponent::keySeparatorLineColourId
        { 0x1005003, 0x80ffff00 }, // MidiKeyboardComponent::mouseOverKeyOverlayColourId
        { 0x1005004, 0xffb6b600 }, // MidiKeyboardComponent::keyDownOverlayColourId
        { 0x1005005, 0xff000000 }, // MidiKeyboardComponent::textLabelColourId
        { 0x1005006, 0xffd3d3d3 }, // MidiKeyboardComponent::upDownButtonBackgroundColourId
        { 0x1005007, 0xff000000 }, // MidiKeyboardComponent::upDownButtonArrowColourId
        { 0x1004500, 0xffffffff }, // CodeEditorComponent::backgroundColourId
        { 0x1004502, 0xffaaaaaa }, // CodeEditorComponent::highlightColourId
        { 0x1004503, 0xff000000 }, // CodeEditorComponent::defaultTextColourId
        { 0x1004504, 0x44999999 }, // CodeEditorComponent::lineNumberBackgroundId
        { 0x1004505, 0x44000000 }, // CodeEditorComponent::lineNumberTextId
        { 0x1007000, 0xffe5e5e5 }, // ColourSelector::backgroundColourId
        { 0x1007001, 0xffffffff }, // ColourSelector::labelTextColourId
        { 0x100ad00, 0x00000000 }, // KeyMappingEditorComponent::backgroundColourId
        { 0x100ad01, 0xff000000 }, // KeyMappingEditorComponent::textColourId
        { 0x1004100, 0xffffffff }, // FileSearchPathListComponent::backgroundColourId
        { 0x1000850, 0xff000000 }, // FileChooserDialogBox::titleTextColourId
    };


    juce::Rectangle<int> keepInside (juce::Rectangle<int> tip, juce::Rectangle<int> area)
    {
        return area.isEmpty() ? tip : tip.constrainedWithin (area);
    }

    // A separator's dark line and the light line under it; both stay inside
    // the item, however low it is.
    void drawSeparatorLines (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour dark, juce::Colour light)
    {
        const auto h = r.getHeight();
        r.removeFromTop (juce::jmax (0, juce::jmin (h, h / 2 - 1)));

        g.setColour (dark);
        g.fillRect (r.removeFromTop (1));
        g.setColour (light);
        g.fillRect (r.removeFromTop (1));
    }
}

LookAndFeelContextMenu::LookAndFeelContextMenu()
{
    applyColourTable (*this, colourTable);
}

juce::Typeface::Ptr LookAndFeelContextMenu::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = SharedFonts::getRegularTypeface())
        return typeface;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
void LookAndFeelContextMenu::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

juce::Font LookAndFeelContextMenu::getButtonFont()
{
    return SharedFonts::getRegularFont (14.0f);
}

void LookAndFeelContextMenu::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getButtonFont();
    g.setFont (font);

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto yIndent = juce::jmin (4, roundHalfEven (h * 0.3));
    const auto corner = juce::jmin (w, h) / 2;
    const auto f = roundHalfEven (font.getHeight() * 0.6);
    const auto left = juce::jmin (f, 2 + corner / (button.isConnectedOnLeft() ? 4 : 2));
    const auto right = juce::jmin (f, 2 + corner / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = w - left - right;
    const auto text = button.getButtonText();

    g.setColour (juce::Colour (0x55000000));
    g.drawFittedText (text, left + 1, yIndent + 1, textWidth, h - 2 * yIndent, juce::Justification::centred, 2);

    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                       .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.drawFittedText (text, left, yIndent, textWidth, h - 2 * yIndent, juce::Justification::centred, 2);
}

void LookAndFeelContextMenu::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    drawTickBox (g, button, 4.0f, 4.0f, 20.0f, 20.0f, button.getToggleState(), button.isEnabled(), highlighted, down);

    g.setFont (13.0f);

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto text = button.getButtonText();

    g.setColour (juce::Colour (0x55000000));
    g.drawFittedText (text, 27, 1, w - 28, h, juce::Justification::centredLeft, 10);

    g.setColour (button.findColour (juce::ToggleButton::textColourId)
                       .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.drawFittedText (text, 26, 0, w - 28, h, juce::Justification::centredLeft, 10);
}

void LookAndFeelContextMenu::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    const auto h = button.getHeight();
    const juce::Font font (juce::jmin (0.6f * (float) h, 13.0f));

    button.setSize ((int) std::ceil (font.getStringWidthFloat (button.getButtonText())) + juce::jmin (h, 24) + 8, h);
}

void LookAndFeelContextMenu::drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float,
                                          bool, bool, bool, bool)
{
}

//==============================================================================
void LookAndFeelContextMenu::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void LookAndFeelContextMenu::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                                bool hasSubMenu, const juce::String& text,
                                                const juce::String& shortcutKeyText,
                                                const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        const auto inset = juce::jmin (4, area.getWidth() / 2);
        drawSeparatorLines (g, area.withTrimmedLeft (inset).withTrimmedRight (inset),
                            juce::Colour (0x20000000), juce::Colour (0x10ffffff));
        return;
    }

    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    const auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour (colour);

    // Replaces the colour's alpha: tick, arrow and texts all fade alike.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    const auto c = juce::jmin (r.getWidth(), (5 * r.getHeight()) / 4);
    const auto p = (int) (4.5f * scale);
    const juce::Rectangle<int> iconBox (r.getX() + p, r.getY() + p,
                                        juce::jmax (0, c - 2 * p), juce::jmax (0, r.getHeight() - 2 * p));

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconBox.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked && ! iconBox.isEmpty())
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconBox.toFloat(), true));
    }

    auto w = r.getWidth() - c;

    if (hasSubMenu)
    {
        const auto a = 0.6f * getPopupMenuFont().getAscent();
        const auto aw = juce::jmin ((int) a, w);
        const auto x = (float) (r.getRight() - aw);
        const auto cy = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, cy - a / 2.0f, x, cy + a / 2.0f, x + 0.6f * a, cy);
        g.fillPath (arrow);

        w -= aw;
    }

    const juce::Rectangle<int> textBox (r.getX() + c, r.getY(), juce::jmax (w - 3, 0), r.getHeight());
    g.drawFittedText (text, textBox, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, textBox, juce::Justification::centredRight, true);
    }
}

void LookAndFeelContextMenu::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                         const juce::String& sectionName)
{
    g.setFont (SharedFonts::getSemiBoldFont (14.0f * scale));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    g.drawFittedText (sectionName,
                      area.getX() + (int) (4.5f * scale), area.getY(),
                      area.getWidth() - (int) (8.5f * scale), (int) (0.8f * (float) area.getHeight()),
                      juce::Justification::bottomLeft, 1);
}

juce::Font LookAndFeelContextMenu::getPopupMenuFont()
{
    return SharedFonts::getRegularFont (14.0f * scale);
}

void LookAndFeelContextMenu::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    const auto h = (float) height;

    g.setGradientFill (juce::ColourGradient (background, 0.0f, h / 2.0f,
                                             background.withAlpha (0.0f), 0.0f, isScrollUpArrow ? h : 0.0f, false));
    g.fillRect (1, 1, width - 2, height - 2);

    const auto hw = (float) width / 2.0f;
    const auto y1 = isScrollUpArrow ? 0.6f * h : 0.3f * h;
    const auto y2 = isScrollUpArrow ? 0.3f * h : 0.6f * h;

    juce::Path arrow;
    arrow.addTriangle (hw - 0.3f * h, y1, hw + 0.3f * h, y1, hw, y2);
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x7f));
    g.fillPath (arrow);
}

void LookAndFeelContextMenu::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                        int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    idealHeight = roundHalfEven (font.getHeight() * 1.5);
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

//==============================================================================
void LookAndFeelContextMenu::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
}

juce::Font LookAndFeelContextMenu::getComboBoxFont (juce::ComboBox& box)
{
    return SharedFonts::getRegularFont (juce::jmin (0.85f * (float) box.getHeight(), 15.0f));
}

juce::Label* LookAndFeelContextMenu::createComboBoxTextBox (juce::ComboBox&)
{
    return new juce::Label();
}

void LookAndFeelContextMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void LookAndFeelContextMenu::drawLabel (juce::Graphics&, juce::Label&)
{
}

juce::Font LookAndFeelContextMenu::getLabelFont (juce::Label&)
{
    return SharedFonts::getRegularFont (14.0f);
}

//==============================================================================
juce::TextLayout LookAndFeelContextMenu::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, SharedFonts::getRegularFont (14.0f), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, 200.0f);
    return layout;
}

juce::Rectangle<int> LookAndFeelContextMenu::getTooltipBounds (const juce::String& tipText, juce::Point<int>,
                                                               juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    return keepInside ({ 0, 0, (int) (layout.getWidth() + 6.0f), (int) (layout.getHeight() + 6.0f) }, parentArea);
}

void LookAndFeelContextMenu::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { (float) width, (float) height });
}
