/*
 * Context-menu look whose constructor applies the contextMenu colours. Popup menu items, section
 * headers, scroll arrows and tooltips are drawn here with the shared fonts. Buttons draw only a
 * shadowed caption, and tick boxes, combo boxes and labels draw nothing. getIdealPopupMenuItemSize
 * and drawPopupMenuItem cap the font at the item height / 1.3, so the measured and drawn sizes
 * agree. getTooltipBounds and drawTooltip share layoutTooltipText, so a tip is sized to exactly
 * the text it shows.
 */
#include "lookandfeel/LookAndFeelContextMenu.h"
#include "lookandfeel/ColourTable.h"
#include "lookandfeel/DrawingHelpers.h"

#include "lookandfeel/SharedFonts.h"

#include <cmath>

namespace
{
    // An empty area sets no limit; otherwise the tip is moved, not resized, to lie inside it where
    // it fits.
    juce::Rectangle<int> keepInside (juce::Rectangle<int> tip, juce::Rectangle<int> area)
    {
        return area.isEmpty() ? tip : tip.constrainedWithin (area);
    }

    // A separator's dark line and the light line under it; both stay inside
    // the item, however low it is.
    void drawSeparatorLines (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour dark, juce::Colour light)
    {
        // Skips h/2 - 1 rows, clamped to 0...h. A 10 px item gets its lines at rows 4 and 5; a 1
        // px item skips nothing, and the light line then falls outside and draws nothing.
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
    applyColourTable (*this, ColourLook::contextMenu);
}

juce::Typeface::Ptr LookAndFeelContextMenu::getTypefaceForFont (const juce::Font& font)
{
    // Every font uses the shared regular typeface when it is available, otherwise the V4 default.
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
    // A vertical indent of 30% of the height, capped at 4: h = 10 gives 3, h = 20 gives 4.
    const auto yIndent = juce::jmin (4, roundHalfEven (h * 0.3));
    const auto corner = juce::jmin (w, h) / 2;
    const auto f = roundHalfEven (font.getHeight() * 0.6);
    // Each side's padding is the smaller of 60% of the font height and 2 plus half the corner, or
    // a quarter when that side joins another button. Example: 80 × 24 with a 14 px font gives
    // corner 12 and f 8, so padding is 8 unjoined and 5 joined.
    const auto left = juce::jmin (f, 2 + corner / (button.isConnectedOnLeft() ? 4 : 2));
    const auto right = juce::jmin (f, 2 + corner / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = w - left - right;
    const auto text = button.getButtonText();

    g.setColour (juce::Colour (0x55000000));
    // A translucent shadow one pixel right and down, then the text over it, up to two lines.
    g.drawFittedText (text, left + 1, yIndent + 1, textWidth, h - 2 * yIndent, juce::Justification::centred, 2);

    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.drawFittedText (text, left, yIndent, textWidth, h - 2 * yIndent, juce::Justification::centred, 2);
}

void LookAndFeelContextMenu::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // drawTickBox in this look draws nothing, so a toggle shows only its text, which starts at x =
    // 26, past the 4 + 20 px box area.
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
    // Width is the text width at min(0.6h, 13) plus min(h, 24) plus 8. For example, h = 20 and a
    // 50 px text give 50 + 20 + 8 = 78.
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
        // An inset of up to 4 px on each side, but at most half the width, so the rectangle never
        // turns negative.
        const auto inset = juce::jmin (4, area.getWidth() / 2);
        drawSeparatorLines (g, area.withTrimmedLeft (inset).withTrimmedRight (inset),
                            juce::Colour (0x20000000), juce::Colour (0x10ffffff));
        return;
    }

    // An explicit text colour beats the menu's own, but highlighting replaces both.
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
    // The font is never taller than the item height / 1.3: a 20 px item caps it at about 15.4.
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // c is the icon column, 5/4 of the item height but no wider than the item, and p is its
    // padding. Example: a 200 × 22 item at scale 1 gives c = 27, p = 4 and a 19 × 14 icon box.
    const auto c = juce::jmin (r.getWidth(), (5 * r.getHeight()) / 4);
    const auto p = (int) (4.5f * scale);
    const juce::Rectangle<int> iconBox (r.getX() + p, r.getY() + p,
                                        juce::jmax (0, c - 2 * p), juce::jmax (0, r.getHeight() - 2 * p));

    // An icon takes the place of the tick. The tick is only drawn in a non-empty box and scaled to
    // fit it with its proportions kept.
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
        // The arrow's size comes from the uncapped menu font's ascent; its reserved width is
        // limited to what remains and then taken from the text. It is a right-pointing triangle a
        // high and 0.6a wide, flush with the right edge.
        const auto a = 0.6f * getPopupMenuFont().getAscent();
        const auto aw = juce::jmin ((int) a, w);
        const auto x = (float) (r.getRight() - aw);
        const auto cy = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, cy - a / 2.0f, x, cy + a / 2.0f, x + 0.6f * a, cy);
        g.fillPath (arrow);

        w -= aw;
    }

    // The text starts after the icon column and leaves 3 px free on the right, never getting a
    // negative width.
    const juce::Rectangle<int> textBox (r.getX() + c, r.getY(), juce::jmax (w - 3, 0), r.getHeight());
    g.drawFittedText (text, textBox, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the text box, right-aligned, at 75% of the font height and 95% of
        // its width.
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
    // Semi-bold 14 × scale text, inset 4.5 × scale from the left, sitting at the bottom of the
    // area's upper 80%.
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

    // Opaque background at mid-height fades to transparent at the bottom edge for the up arrow and
    // at the top edge for the down arrow. The up arrow has its base at 0.6h and its tip at 0.3h,
    // and the down arrow the reverse.
    g.setGradientFill (juce::ColourGradient (background, 0.0f, h / 2.0f,
                                             background.withAlpha (0.0f), 0.0f, isScrollUpArrow ? h : 0.0f, false));
    g.fillRect (1, 1, width - 2, height - 2);

    const auto hw = (float) width / 2.0f;
    const auto y1 = isScrollUpArrow ? 0.6f * h : 0.3f * h;
    const auto y2 = isScrollUpArrow ? 0.3f * h : 0.6f * h;

    juce::Path arrow;
    arrow.addTriangle (hw - 0.3f * h, y1, hw + 0.3f * h, y1, hw, y2);
    // The text colour at about half alpha.
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x7f));
    g.fillPath (arrow);
}

void LookAndFeelContextMenu::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                        int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // Separators are 50 wide and half the standard height, or 10 high when no standard height (0
    // or less) is given.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // The same cap as drawPopupMenuItem. Example: a 14 px font and a 60.2 px text give a height of
    // 21 and a width of 61 + 42 = 103.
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
    // 85% of the box height, but no more than 15.
    return SharedFonts::getRegularFont (juce::jmin (0.85f * (float) box.getHeight(), 15.0f));
}

juce::Label* LookAndFeelContextMenu::createComboBoxTextBox (juce::ComboBox&)
{
    return new juce::Label();
}

void LookAndFeelContextMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text fills the box less one pixel on every side.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

// Labels draw nothing under this look.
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
    // Centred 14 px regular text in lines balanced to fit within 200 px.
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
    // Measured in black, since colour does not change size, plus 3 px on each side. The mouse
    // position is not used: the tip is built at the origin and moved inside parentArea.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    return keepInside ({ 0, 0, (int) (layout.getWidth() + 6.0f), (int) (layout.getHeight() + 6.0f) }, parentArea);
}

void LookAndFeelContextMenu::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    // The same layout as getTooltipBounds, drawn over the whole window so the centred lines sit
    // inside the margin.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { (float) width, (float) height });
}
