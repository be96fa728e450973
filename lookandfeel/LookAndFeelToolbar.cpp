/*
 * Paints the dark toolbar. Push buttons, toggles, combo boxes and the A/B switch all share
 * drawBevelBox, and button text is drawn over a dark shadow copy by drawShadowedButtonText. Popup
 * menus, text fields, labels and tooltips are also painted here. A menu opened by a combo box can
 * take that box's own background colour through getPopupBackground; the WithOptions overrides pass
 * it to the same painters the plain overrides use. Sizes are mostly multiplied by scale at drawing
 * time, while bevel offsets and some outlines stay in fixed pixels.
 */
#include "lookandfeel/LookAndFeelToolbar.h"
#include "lookandfeel/ColourTable.h"
#include "lookandfeel/DrawingHelpers.h"

#include "lookandfeel/SharedFonts.h"

#include <cmath>

namespace
{
    // Clamps the width and height to zero so that tiny components do not produce negative
    // rectangles; for example, w = 1 gives w - 2 = -1, which becomes 0.
    juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
    {
        return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
    }
}

LookAndFeelToolbar::LookAndFeelToolbar()
{
    // The toolbar entry of the shared colour table supplies the button, menu, editor, label and
    // tooltip colours that the painters below look up.
    applyColourTable (*this, ColourLook::toolbar);
}

// Begins a transparency layer only when active, and the destructor ends it, so the layer covers
// everything the enclosing painter draws after this object is declared.
LookAndFeelToolbar::ScopedOpacity::ScopedOpacity (juce::Graphics& g, float opacity, bool isActive) :
    graphics (g), active (isActive)
{
    if (active)
        graphics.beginTransparencyLayer (opacity);
}

LookAndFeelToolbar::ScopedOpacity::~ScopedOpacity()
{
    if (active)
        graphics.endTransparencyLayer();
}

// Every font this look uses resolves to the shared regular face when it is available, which
// includes the plain height-only fonts set in the toggle painters.
juce::Typeface::Ptr LookAndFeelToolbar::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = SharedFonts::getRegularTypeface())
        return typeface;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
void LookAndFeelToolbar::drawBevelBox (juce::Graphics& g, bool down, bool enabled, juce::Colour base,
                                       float width, float height)
{
    // Derives six shades from one base colour: c1 to c2 for the right and bottom rim, c0 to c3 for
    // the left and top highlight, and c4 to c5 for the face.
    auto c0 = base;
    auto c1 = base.withMultipliedBrightness (0.52f);
    auto c2 = base.withMultipliedBrightness (0.34f);
    auto c3 = base.withMultipliedBrightness (0.7f);
    auto c4 = base.withMultipliedBrightness (0.64f);
    auto c5 = base.withMultipliedBrightness (0.36f);

    if (down)
    {
        // c0 takes c3's shade before c3 itself is darkened, so while pressed the highlight starts
        // at 0.7 of the base brightness and the rest at about 0.7 of their raised values.
        c0 = c3;

        for (auto* c : { &c1, &c2, &c3, &c4, &c5 })
            *c = c->withMultipliedBrightness (0.7f);
    }

    if (! enabled)
    {
        // When disabled, the rim shade c1 is made half transparent instead of darker, and all
        // other shades drop to half brightness.
        c1 = c1.withMultipliedAlpha (0.5f);

        for (auto* c : { &c0, &c2, &c3, &c4, &c5 })
            *c = c->withMultipliedBrightness (0.5f);
    }

    // Only the corner radius follows scale; the one- and two-pixel insets below are fixed.
    const auto corner = 3.0f * scale;
    const auto w = width;
    const auto h = height;

    g.setGradientFill (juce::ColourGradient (c1, 0.0f, 1.0f, c2, 0.0f, h - 1.0f, false));
    // The three fills overlap from largest to smallest. For w = 40 and h = 20, the first covers x
    // 1 to 39 and y 1 to 20; the second covers x 1 to 37 and y 1 to 19; the third covers x 2 to 38
    // and y 2 to 19. That leaves the first visible as a one-pixel right and bottom edge and the
    // second as a one-pixel left and top edge.
    g.fillRoundedRectangle (nonNegative (1.0f, 1.0f, w - 2.0f, h - 1.0f), corner);

    g.setGradientFill (juce::ColourGradient (c0, 0.0f, 1.0f, c3, 0.0f, h - 3.0f, false));
    g.fillRoundedRectangle (nonNegative (1.0f, 1.0f, w - 4.0f, h - 2.0f), corner);

    g.setGradientFill (juce::ColourGradient (c4, 0.0f, 2.0f, c5, 0.0f, h - 3.0f, false));
    g.fillRoundedRectangle (nonNegative (2.0f, 2.0f, w - 4.0f, h - 3.0f), corner);
}

void LookAndFeelToolbar::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    // The box always takes buttonColourId, also for a button that is on.
    drawBevelBox (g, down, button.isEnabled(), button.findColour (juce::TextButton::buttonColourId),
                  (float) button.getWidth(), (float) button.getHeight());
}

// Returns a height of 14 that ignores scale; drawButtonText replaces the height with 14 x scale,
// so an override of this method changes only the face.
juce::Font LookAndFeelToolbar::getButtonFont()
{
    return SharedFonts::getRegularFont (14.0f);
}

// The caller must set the font first. The shadow copy is drawn at x = 2, one pixel lower, and the
// text at x = 1.
void LookAndFeelToolbar::drawShadowedButtonText (juce::Graphics& g, juce::Button& button)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // The inset is 30% of the height, capped at 4: h = 24 gives 4 and a 16-pixel band, and h = 10
    // gives 3 and a 4-pixel band.
    const auto yIndent = juce::jmin (4, roundHalfEven (h * 0.3));
    const auto text = button.getButtonText();

    g.setColour (juce::Colour (0x55000000));
    g.drawFittedText (text, 2, yIndent + 1, w - 2, h - 2 * yIndent, juce::Justification::centred, 2, 0.0f);

    // The text colour is the on or off colour by toggle state, at half alpha when the button is
    // disabled.
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.drawFittedText (text, 1, yIndent, w - 2, h - 2 * yIndent, juce::Justification::centred, 2, 0.0f);
}

void LookAndFeelToolbar::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The height is set again because getButtonFont's own height is not scaled.
    auto font = getButtonFont();
    font.setHeight (14.0f * scale);
    g.setFont (font);
    drawShadowedButtonText (g, button);
}

void LookAndFeelToolbar::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool down)
{
    // Half opacity applies to the bevel and the text of a disabled toggle, on top of the disabled
    // shades drawBevelBox already picks.
    const ScopedOpacity dimmed (g, 0.5f, ! button.isEnabled());

    // A toggle that is on shows as pressed.
    drawBevelBox (g, down || button.getToggleState(), button.isEnabled(),
                  button.findColour (juce::TextButton::buttonColourId),
                  (float) button.getWidth(), (float) button.getHeight());

    // A plain font of this height, whose face is resolved through getTypefaceForFont above.
    g.setFont (14.0f * scale);
    drawShadowedButtonText (g, button);
}

void LookAndFeelToolbar::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    const auto h = button.getHeight();
    // The measuring font is 0.6 of the height, capped at 13.
    const juce::Font font (juce::jmin (13.0f, 0.6f * (float) h));

    // The width adds the text width, min(h, 24) and 8 pixels; for example, h = 20 with a 50-pixel
    // text gives 50 + 20 + 8 = 78.
    button.setSize ((int) std::ceil (font.getStringWidthFloat (button.getButtonText())) + juce::jmin (h, 24) + 8, h);
}

// This look draws no tick box, so toggles show only their bevel and text.
void LookAndFeelToolbar::drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float,
                                      bool, bool, bool, bool)
{
}

//==============================================================================
void LookAndFeelToolbar::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    // The editor background is a rounded rectangle with a fixed 2-pixel corner radius.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.0f);
}

void LookAndFeelToolbar::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A disabled editor gets neither an outline nor a bevel.
    if (! editor.isEnabled())
        return;

    const auto shadow = editor.findColour (juce::TextEditor::shadowColourId);

    // A focused, editable editor gets a 2-pixel focus outline and a 4-pixel bevel in the shadow
    // colour at 75% alpha; otherwise it gets a 1-pixel outline and a 3-pixel bevel at full shadow
    // alpha. Both bevels are drawn two pixels taller than the editor.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 2);
        g.setOpacity (1.0f);

        const auto faded = shadow.withMultipliedAlpha (0.75f);
        juce::LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 4, faded, faded);
    }
    else
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawRect (0, 0, width, height, 1);
        g.setOpacity (1.0f);

        juce::LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 3, shadow, shadow);
    }
}

//==============================================================================
juce::Colour LookAndFeelToolbar::getPopupBackground (const juce::PopupMenu::Options& options)
{
    // Only the menu a box opens takes that box's colour; painting a box
    // changes nothing in this look.
    if (auto* box = dynamic_cast<juce::ComboBox*> (options.getTargetComponent()))
        if (box->isColourSpecified (juce::PopupMenu::backgroundColourId))
            return box->findColour (juce::PopupMenu::backgroundColourId);

    // Menus not opened by a combo box, and boxes without their own colour, use this look's menu
    // background.
    return findColour (juce::PopupMenu::backgroundColourId);
}

// Fills the background, frames it with a faint dark line, then draws faint white lines along the
// top and left edges as a highlight.
void LookAndFeelToolbar::paintPopupMenuBackground (juce::Graphics& g, int width, int height, juce::Colour background)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (background);
    g.fillRect (0, 0, width, height);
    g.setColour (juce::Colour (0x33000000));
    g.drawRect (0, 0, width, height, 1);
    g.setColour (juce::Colour (0x33ffffff));
    g.drawLine (0.0f, 0.0f, w, 0.0f, 1.0f);
    g.drawLine (0.0f, 1.0f, 0.0f, h - 1.0f, 1.0f);
}

void LookAndFeelToolbar::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Without options there is no target component, so the look's own menu colour is used.
    paintPopupMenuBackground (g, width, height, findColour (juce::PopupMenu::backgroundColourId));
}

void LookAndFeelToolbar::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                             const juce::PopupMenu::Options& options)
{
    // With options, a combo box's own menu colour can replace the look's.
    paintPopupMenuBackground (g, width, height, getPopupBackground (options));
}

void LookAndFeelToolbar::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                            bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon, const juce::Colour* textColour)
{
    const auto s = scale;

    if (isSeparator)
    {
        // The separator is inset 15 pixels at scale 1, but never by more than half the width, so
        // the strip never gets a negative width.
        const auto inset = juce::jmin ((int) (15.5f * s), area.getWidth() / 2);
        auto r = area.withTrimmedLeft (inset).withTrimmedRight (inset);
        const auto h = r.getHeight();

        // Both lines stay inside the item, however low it is.
        r.removeFromTop (juce::jmax (0, juce::jmin (h / 2 - 1, h)));
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x22ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An item's own colour wins over the look's, but highlighting replaces either with the
    // highlighted text colour.
    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour (colour);

    if (! isActive)
        g.setOpacity (0.3f);

    const auto font = SharedFonts::getRegularFont (14.0f * s);
    g.setFont (font);

    // The icon column is 5/4 of the item height, capped at its width; an item 22 high gives a 27 x
    // 22 column, reduced by 4 at scale 1 to 19 x 14.
    const auto iconWidth = juce::jmin (r.getWidth(), 5 * r.getHeight() / 4);
    auto textArea = r;
    const auto iconArea = textArea.removeFromLeft (iconWidth).reduced ((int) (4.5f * s));

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked && ! iconArea.isEmpty())
    {
        // The tick shape is scaled to fit the icon area, keeping its proportions.
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.toFloat(), true));
    }

    if (hasSubMenu)
    {
        // The submenu arrow is 0.6 of the menu font's ascent high and 0.6 of that wide, points
        // right, and is centred vertically in the item.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto strip = textArea.removeFromRight (juce::jmin (textArea.getWidth(), (int) arrowH));
        const auto x = (float) strip.getX();
        const auto cy = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, cy - arrowH / 2.0f, x, cy + arrowH / 2.0f, x + 0.6f * arrowH, cy);
        g.fillPath (arrow);
    }

    // A 3-pixel gap at scale 1 is kept on the right; the item text and the shortcut share the
    // remaining area, one aligned left and the other right.
    textArea.removeFromRight ((int) (3.5f * s));
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut text uses a smaller font of 11 x scale.
        g.setFont (SharedFonts::getRegularFont (11.0f * s));
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeelToolbar::getPopupMenuFont()
{
    return SharedFonts::getRegularFont (14.0f * scale);
}

// The fade runs from opaque at mid-height to transparent at the edge facing the items: down for
// the up arrow and up for the down arrow. The triangle is 0.6 of the height wide and drawn in the
// menu text colour at half alpha.
void LookAndFeelToolbar::paintPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow,
                                                    juce::Colour background)
{
    const auto h = (float) height;

    g.setGradientFill (juce::ColourGradient (background, 0.0f, 0.5f * h,
                                             background.withAlpha (0.0f), 0.0f, isScrollUpArrow ? h : 0.0f, false));
    g.fillRect (1, 1, width - 2, height - 2);

    const auto hw = (float) width / 2.0f;
    // With base y1 and apex y2, the up arrow's apex sits at 0.3h and points up, and the down
    // arrow's apex sits at 0.6h and points down.
    const auto y1 = isScrollUpArrow ? 0.6f * h : 0.3f * h;
    const auto y2 = isScrollUpArrow ? 0.3f * h : 0.6f * h;

    juce::Path arrow;
    arrow.addTriangle (hw - 0.3f * h, y1, hw + 0.3f * h, y1, hw, y2);
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x7f));
    g.fillPath (arrow);
}

void LookAndFeelToolbar::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    paintPopupMenuUpDownArrow (g, width, height, isScrollUpArrow, findColour (juce::PopupMenu::backgroundColourId));
}

void LookAndFeelToolbar::drawPopupMenuUpDownArrowWithOptions (juce::Graphics& g, int width, int height,
                                                              bool isScrollUpArrow,
                                                              const juce::PopupMenu::Options& options)
{
    paintPopupMenuUpDownArrow (g, width, height, isScrollUpArrow, getPopupBackground (options));
}

void LookAndFeelToolbar::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // A separator is 50 pixels wide and half the suggested item height, or 10 pixels when the
        // suggested height is zero or less.
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    // Items are measured alike whatever height the menu suggests.
    const auto font = SharedFonts::getRegularFont (14.0f * scale);
    // The height is 1.5 font heights, so a font 14 high gives 21; the width adds twice that height
    // to the text width, leaving room for the icon column and the arrow.
    idealHeight = roundHalfEven (1.5 * font.getHeight());
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

//==============================================================================
void LookAndFeelToolbar::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    // Never drawn pressed, even while its menu is open.
    drawBevelBox (g, false, box.isEnabled(), box.findColour (juce::TextButton::buttonColourId),
                  (float) width, (float) height);
}

juce::Font LookAndFeelToolbar::getComboBoxFont (juce::ComboBox&)
{
    return SharedFonts::getRegularFont (14.0f * scale);
}

juce::Label* LookAndFeelToolbar::createComboBoxTextBox (juce::ComboBox&)
{
    // A plain label with default settings, which the combo box owns once it is created.
    return new juce::Label();
}

void LookAndFeelToolbar::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text is inset 8 pixels on each side at scale 1 and one pixel at the top and bottom, in
    // the same font as getComboBoxFont.
    label.setBounds ((int) (8.5f * scale), 1, box.getWidth() - (int) (16.5f * scale), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void LookAndFeelToolbar::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is filled even while the label is being edited.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (label.isBeingEdited())
        return;

    const auto a = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);
    const auto w = label.getWidth();
    const auto h = label.getHeight();
    // The line count is how many font heights fit in the label, at least one; h = 30 with a font
    // 14 high gives 2 lines.
    const auto lines = juce::jmax (1, (int) ((float) h / font.getHeight()));
    const auto text = label.getText();
    const auto justification = label.getJustificationType();
    const auto minimumScale = label.getMinimumHorizontalScale();

    // A black copy under the text in the same place deepens its edges on
    // the dark toolbar.
    g.setFont (font);
    // The copy's alpha is 85 of 255 when enabled, and half that, rounded to 42, when disabled.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) roundHalfEven (85.0 * a)));
    g.drawFittedText (text, 0, 0, w, h, justification, lines, minimumScale);
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (a));
    g.drawFittedText (text, 0, 0, w, h, justification, lines, minimumScale);
}

juce::Font LookAndFeelToolbar::getLabelFont (juce::Label&)
{
    return SharedFonts::getRegularFont (14.0f * scale);
}

//==============================================================================
void LookAndFeelToolbar::layoutTooltipText (juce::TextLayout& layout, const juce::String& text, juce::Colour colour)
{
    // Tooltip text is centred, wrapped by word, and balanced across lines no wider than 360 x
    // scale, truncated to whole pixels (scale 1.5 gives 540).
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setLineSpacing (0.0f);
    attributed.append (text, SharedFonts::getRegularFont (13.0f * scale), colour);

    layout.createLayoutWithBalancedLineLengths (attributed, (float) (int) (360.5f * scale));
}

juce::Rectangle<int> LookAndFeelToolbar::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    juce::TextLayout layout;
    // The colour has no effect on size, so measuring in black matches the layout drawTooltip
    // builds with the real colour.
    layoutTooltipText (layout, tipText, juce::Colours::black);

    const auto offset = (int) (10.5f * scale);
    // At scale 1 the tip starts 10 pixels right of and below the mouse, and is 16 pixels wider and
    // 8 pixels taller than its text.
    juce::Rectangle<int> tip (screenPos.x + offset, screenPos.y + offset,
                              (int) layout.getWidth() + (int) (16.5f * scale),
                              (int) layout.getHeight() + (int) (8.5f * scale));

    if (parentArea.isEmpty())
        return tip;

    // Below and right of the mouse where there is room. Near the right or lower
    // edge the tip opens to the other side of the mouse, so that it never lies
    // under the pointer, and it is kept inside the area.
    if (tip.getRight() > parentArea.getRight())
        tip.setX (screenPos.x - offset - tip.getWidth());

    if (tip.getBottom() > parentArea.getBottom())
        tip.setY (screenPos.y - offset - tip.getHeight());

    return tip.constrainedWithin (parentArea);
}

void LookAndFeelToolbar::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The background fill covers the whole tooltip window, and the text layout is drawn over the
    // full width and height.
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));

    juce::TextLayout layout;
    layoutTooltipText (layout, text, findColour (juce::TooltipWindow::textColourId));
    layout.draw (g, { (float) width, (float) height });
}

// Draws a two-letter A/B switch on a bevel box: the active letter is bright white and the other
// dim white, so only the toggle's meaning, not its state, picks which letter stands out.
void LookAndFeelToolbar::drawStateSwitch (juce::Graphics& g, juce::ToggleButton& button, bool down, bool aIsActive)
{
    const auto enabled = button.isEnabled();
    const ScopedOpacity dimmed (g, 0.5f, ! enabled);

    const auto w = button.getWidth();
    const auto h = button.getHeight();

    // Only the box follows the mouse; the letters never change.
    drawBevelBox (g, down, enabled, button.findColour (juce::TextButton::buttonColourId), (float) w, (float) h);

    g.setFont (14.0f * scale);

    // A is moved left of centre by this amount and B right by it, 5 pixels at scale 1.
    const auto o = (int) (5.5f * scale);
    const auto yIndent = juce::jmin (4, roundHalfEven (h * 0.3));
    const auto letter = [&] (const char* text, int x, int y)
    {
        g.drawFittedText (text, x, y, w - 2, h - 2 * yIndent, juce::Justification::centred, 2);
    };

    // The bright letter is white, at half alpha when disabled; the dim letter uses alpha 0x7f, or
    // 0x40 when disabled, and the half-opacity layer above applies on top of both.
    const auto bright = juce::Colours::white.withMultipliedAlpha (enabled ? 1.0f : 0.5f);
    const auto dim = juce::Colours::white.withAlpha ((juce::uint8) (enabled ? 0x7f : 0x40));

    // The dim "A" (B active) has its shadow straight below it.
    g.setColour (juce::Colour (0x55000000));
    // When A is active, its shadow sits one pixel right of and below it.
    letter ("A", (aIsActive ? 2 : 1) - o, yIndent + 1);
    g.setColour (aIsActive ? bright : dim);
    letter ("A", 1 - o, yIndent);

    g.setColour (juce::Colour (0x55000000));
    // B's shadow always sits one pixel right of and below it, whichever letter is active.
    letter ("B", o + 2, yIndent + 1);
    g.setColour (aIsActive ? dim : bright);
    letter ("B", o + 1, yIndent);
}
