/*
 * Paints the product's dialogs: light raised buttons and combo boxes, radio-style tick circles,
 * framed editors and labels, alert boxes with a shaded title band, tooltips and a document title
 * bar with a single close button. The constructor applies the dialog colour table, and
 * applyVariantColours overwrites part of it afterwards. Disabled parts are dimmed through
 * ScopedOpacity, which opens a transparency layer and records the opacity in paintingOpacity so
 * nested dims do not multiply. Buttons and combo boxes share drawButtonBody, and tooltip sizing
 * and painting share layoutTooltipText. Most lengths and font sizes are multiplied by scale.
 */
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/ColourTable.h"
#include "lookandfeel/DrawingHelpers.h"

#include "lookandfeel/SharedFonts.h"

#include <cmath>

namespace
{
    // Loses d on every side around the same centre, never below zero size.
    juce::Rectangle<float> reducedAroundCentre (juce::Rectangle<float> r, float d)
    {
        // A 20×10 rectangle reduced by 6 becomes 8×0, still centred where it was, because each
        // side is clamped at zero.
        return juce::Rectangle<float> (juce::jmax (0.0f, r.getWidth() - 2.0f * d),
                                       juce::jmax (0.0f, r.getHeight() - 2.0f * d))
            .withCentre (r.getCentre());
    }

    juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
    {
        // Clamps width and height at zero so a tiny window or body gives an empty rectangle rather
        // than a negative one.
        return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
    }

    // A tip placed without regard to the screen stays where it was put when it
    // fits, and is moved inside the available area when it would not.
    juce::Rectangle<int> keepInside (juce::Rectangle<int> tip, juce::Rectangle<int> area)
    {
        // An empty area means there are no bounds to respect, so the tip is returned unmoved.
        return area.isEmpty() ? tip : tip.constrainedWithin (area);
    }

    juce::Colour buttonTextColour (juce::Button& button)
    {
        // Buttons that are toggled on use the on-text colour and others the off-text colour.
        // Disabled buttons get half alpha.
        return button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                          : juce::TextButton::textColourOffId)
            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    }
}

LookAndFeelOverlay::LookAndFeelOverlay()
{
    // The table goes first; every setColour below overrides it.
    applyColourTable (*this, ColourLook::dialog);

    // JUCE's own file browser, where the desktop has no chooser: its path
    // and name fields are drawn on this look's light bodies, so their text
    // is dark as in every other field here. No other look sets them.
    setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId, juce::Colour (0xffe0e0e0));
    setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, juce::Colour (0xff222222));
    setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId, juce::Colour (0x99000000));
    setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId, juce::Colour (0xffe0e0e0));
    setColour (juce::FileBrowserComponent::filenameBoxTextColourId, juce::Colour (0xff222222));
}

// Overwrites fourteen colour ids. All of them take fixed values except the editor text and label
// text, which come from the caller. The entries not listed keep what the constructor's colour
// table set, so this must run after construction.
void LookAndFeelOverlay::applyVariantColours (juce::Colour editorText, juce::Colour labelText)
{
    // The rest of the table repeats the overlay look's values, which the base
    // constructor has applied already.
    const struct
    {
        int id;
        juce::uint32 argb;
    } changes[] = {
        { juce::TextButton::buttonColourId, 0xffffffff },
        { juce::TextButton::buttonOnColourId, 0xffffffff },
        { juce::TextEditor::backgroundColourId, 0xffe3e3e3 },
        { juce::TextEditor::textColourId, editorText.getARGB() },
        { juce::TextEditor::highlightedTextColourId, 0xff111111 },
        { juce::TextEditor::shadowColourId, 0x50000000 },
        { juce::CaretComponent::caretColourId, 0xff111111 },
        { juce::Label::textColourId, labelText.getARGB() },
        { juce::Slider::thumbColourId, 0xffffffff },
        { juce::Slider::trackColourId, 0x7fffffff },
        { juce::Slider::rotarySliderOutlineColourId, 0x66000000 },
        { juce::Slider::textBoxHighlightColourId, 0x20000000 },
        { juce::AlertWindow::textColourId, 0xff000000 },
        { juce::AlertWindow::outlineColourId, 0xff666666 },
    };

    // Each value is ARGB, so 0x7fffffff is white at about half alpha and 0x20000000 is a faint
    // black.
    for (const auto& entry : changes)
        setColour (entry.id, juce::Colour (entry.argb));
}

//==============================================================================
LookAndFeelOverlay::ScopedOpacity::ScopedOpacity (LookAndFeelOverlay& lf, juce::Graphics& g, float opacity, bool active) :
    look (lf), graphics (g), previous (lf.paintingOpacity)
{
    // The layer alpha is the ratio of the wanted opacity to the current one, so nested dims do not
    // compound. Inside a 0.5 layer, asking for 0.5 again opens nothing, and asking for 0.25 opens
    // a 0.5 layer, giving 0.25 overall. A request above the current opacity is capped at 1, so it
    // cannot brighten what is already dimmed.
    if (active && opacity != previous)
    {
        graphics.beginTransparencyLayer (juce::jmin (1.0f, opacity / previous));
        look.paintingOpacity = opacity;
        layered = true;
    }
}

LookAndFeelOverlay::ScopedOpacity::~ScopedOpacity()
{
    // Only an object that opened a layer closes one and restores the earlier opacity, which keeps
    // begin and end calls paired.
    if (layered)
    {
        graphics.endTransparencyLayer();
        look.paintingOpacity = previous;
    }
}

//==============================================================================
juce::Typeface::Ptr LookAndFeelOverlay::getTypefaceForFont (const juce::Font& font)
{
    // Whenever the shared regular typeface is available it is returned for every font, whatever
    // style was asked for. Otherwise JUCE's V4 lookup decides.
    if (auto typeface = SharedFonts::getRegularTypeface())
        return typeface;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

std::unique_ptr<juce::DropShadower> LookAndFeelOverlay::createDropShadowerForComponent (juce::Component&)
{
    // The shadow radius is 1.5 × scale, truncated: 1 at scale 1, 3 at scale 2.
    return std::make_unique<juce::DropShadower> (juce::DropShadow (juce::Colours::black, (int) (1.5f * scale), {}));
}

//==============================================================================
juce::Font LookAndFeelOverlay::getButtonFont()
{
    return SharedFonts::getRegularFont (14.0f * scale);
}

void LookAndFeelOverlay::drawButtonBody (juce::Graphics& g, bool highlighted, bool down, bool enabled,
                                         float x, float y, float width, float height)
{
    // A disabled body is painted inside a half-opacity layer, which closes when this object is
    // destroyed at the end of the function.
    const ScopedOpacity dimmed (*this, g, 0.5f, ! enabled);

    const auto s = scale;
    // A raised body leaves its bottom pixel free for the offset shadow copy. A pressed body fills
    // the full height and gets no second shadow, so it looks pushed in.
    const auto bodyHeight = down ? height : height - 1.0f;
    const auto body = nonNegative (x, y, width, bodyHeight);

    g.setColour (juce::Colour (0x33000000));
    g.fillRoundedRectangle (body, 3.0f * s);

    // The second shadow copy is shifted half a pixel right and down with a larger corner, and
    // shows only while the button is raised.
    if (! down)
        g.fillRoundedRectangle (body.translated (0.5f, 0.5f), 4.0f * s);

    g.setColour (juce::Colours::white);
    // A white rim sits 1 pixel inside the shadow and the gradient face 2 pixels inside. A 100×22
    // raised body gives a 98×19 rim and a 96×17 face.
    g.fillRoundedRectangle (reducedAroundCentre (body, 1.0f), 3.0f * s);

    // Pressed wins over highlighted. The face is lightest on hover and darkest while held down.
    const auto top = down ? 0xffe7e7e7 : highlighted ? 0xfff9f9f9
                                                     : 0xffeaeaea;
    const auto bottom = down ? 0xffd9d9d9 : highlighted ? 0xffebebeb
                                                        : 0xffdddddd;
    // The gradient is anchored at fixed y values of 2 and height − 4 rather than at the body's y
    // argument.
    g.setGradientFill (juce::ColourGradient (juce::Colour (top), 0.0f, 2.0f,
                                             juce::Colour (bottom), 0.0f, height - 4.0f, false));
    g.fillRoundedRectangle (reducedAroundCentre (body, 2.0f), 3.0f * s);
}

void LookAndFeelOverlay::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool highlighted, bool down)
{
    drawButtonBody (g, highlighted, down, button.isEnabled(),
                    0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight());
}

void LookAndFeelOverlay::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    g.setFont (getButtonFont());

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto yIndent = juce::jmin (4, roundHalfEven (h * 0.3));
    const auto d = down ? 1 : 0;
    const auto text = button.getButtonText();

    // A white copy one pixel below the coloured text gives an engraved look. When pressed, both
    // copies move down one pixel.
    g.setColour (juce::Colours::white);
    g.drawFittedText (text, 1, yIndent - 1 + d, w - 2, h - 2 * yIndent, juce::Justification::centred, 2, 0.0f);

    g.setColour (buttonTextColour (button));
    g.drawFittedText (text, 1, yIndent - 2 + d, w - 2, h - 2 * yIndent, juce::Justification::centred, 2, 0.0f);
}

void LookAndFeelOverlay::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool down)
{
    const ScopedOpacity dimmed (*this, g, 0.5f, ! button.isEnabled());

    const auto s = scale;
    const auto t = 15.0f * s;

    // The circle always shows its hover shading, whatever the mouse does.
    drawTickBox (g, button, 0.0f, 2.0f, t, t, button.getToggleState(), button.isEnabled(), true, down);

    g.setFont (SharedFonts::getRegularFont (14.0f * s));

    // The text starts past the circle plus a gap. At scale 1, t is 15, c is 18 and x is 22; width
    // subtracts only c.
    const auto c = (int) t + (int) (3.5f * s);
    const auto x = c + (int) (4.5f * s);
    const auto width = button.getWidth() - c;
    const auto height = button.getHeight();
    const auto text = button.getButtonText();

    // Here the white copy is one pixel above the coloured text, with up to ten lines allowed.
    g.setColour (juce::Colours::white);
    g.drawFittedText (text, x, 0, width, height, juce::Justification::centredLeft, 10);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.drawFittedText (text, x, 1, width, height, juce::Justification::centredLeft, 10);
}

void LookAndFeelOverlay::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    const auto h = button.getHeight();
    // Measuring uses a default JUCE font at 60% of the height, capped at 13, rather than the
    // scaled shared font that drawToggleButton paints with. A 20-pixel button measures at 12.
    const juce::Font font (juce::jmin ((float) h * 0.6f, 13.0f));

    // At scale 1 with a 20-pixel button: the text width, plus 20 for the circle (the height capped
    // at 24), plus 8.
    const auto width = (int) std::ceil (font.getStringWidthFloat (button.getButtonText()))
                       + (int) (scale * ((float) juce::jmin (h, 24) + 0.5f))
                       + (int) (8.5f * scale);

    button.setSize (width, h);
}

void LookAndFeelOverlay::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                      bool ticked, bool, bool highlighted, bool down)
{
    const auto s = scale;
    // The circle's box is 2 × scale larger than w × h and starts scale pixels below y. From
    // drawToggleButton at scale 1, this is a 17-pixel square at y 3.
    const juce::Rectangle<float> r (x, y + s, w + 2.0f * s, h + 2.0f * s);

    g.setColour (juce::Colour (0x22000000));
    // Two faint shadow discs, 1 and 2 pixels in and shifted down and right, overlap to darken
    // toward the centre.
    g.fillEllipse (reducedAroundCentre (r, 1.0f).translated (0.5f, 1.0f));
    g.fillEllipse (reducedAroundCentre (r, 2.0f).translated (0.5f, 1.0f));

    g.setColour (juce::Colours::white);
    g.fillEllipse (reducedAroundCentre (r, 2.0f));

    // Hover shading shows only when the circle is not pressed. drawToggleButton always passes
    // highlighted, so there the circle is light unless held down.
    const auto hover = highlighted && ! down;
    g.setGradientFill (juce::ColourGradient (juce::Colour (hover ? 0xfff9f9f9 : 0xffe7e7e7), 0.0f, 2.0f,
                                             juce::Colour (hover ? 0xffebebeb : 0xffd9d9d9), 0.0f, h - 4.0f, false));
    g.fillEllipse (reducedAroundCentre (r, 3.5f));

    if (ticked)
    {
        // The dot is 6 × scale in from each side, so a 17-pixel circle at scale 1 gives a 5-pixel
        // dot with a faint shadow one pixel down and right.
        const auto dot = reducedAroundCentre (r, 6.0f * s);

        g.setColour (juce::Colour (0x22000000));
        g.fillEllipse (dot.translated (1.0f, 1.0f));
        g.setColour (juce::Colours::black);
        g.fillEllipse (dot);
    }
}

//==============================================================================
juce::Button* LookAndFeelOverlay::createFileBrowserGoUpButton()
{
    auto* goUpButton = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrowPath;
    arrowPath.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);

    juce::DrawablePath arrowImage;
    arrowImage.setFill (findColour (juce::TextButton::textColourOffId));
    arrowImage.setPath (arrowPath);

    // DrawableButton keeps its own copy of the drawable, so the local arrowImage may go out of
    // scope.
    goUpButton->setImages (&arrowImage);
    return goUpButton;
}

juce::AlertWindow* LookAndFeelOverlay::createAlertWindow (const juce::String& title, const juce::String& message,
                                                          const juce::String& button1, const juce::String& button2,
                                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                                          int numButtons, juce::Component* associatedComponent)
{
    auto* alert = new juce::AlertWindow (title, message, iconType, associatedComponent);
    // A desktop window of its own, which would otherwise take JUCE's default
    // look; set before the buttons, which are sized as they are added.
    alert->setLookAndFeel (this);
    // setLookAndFeel is called before any addButton, because the buttons are sized as they are
    // added.
    alert->setOpaque (false); // the panel has rounded corners

    const auto firstLetter = [] (const juce::String& name)
    {
        // The shortcut is the button name's first character, lower-cased.
        return juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (name[0]), 0, 0);
    };

    const auto key1 = firstLetter (button1);
    auto key2 = firstLetter (button2);

    // When the first two buttons share a letter, the second loses its letter shortcut so that key
    // reaches only the first.
    if (key2 == key1)
        key2 = juce::KeyPress();

    // With one button, it returns 0 and answers Escape and Return. With two, the first returns 1
    // on Return or its letter, and the second returns 0 on Escape or its letter. With three, the
    // first two return 1 and 2 by letter, and the third returns 0 on Escape. Any other count adds
    // no buttons.
    switch (numButtons)
    {
        case 1:
            alert->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
            break;

        case 2:
            alert->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), key1);
            alert->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), key2);
            break;

        case 3:
            alert->addButton (button1, 1, key1);
            alert->addButton (button2, 2, key2);
            alert->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
            break;

        default:
            break;
    }

    return alert;
}

void LookAndFeelOverlay::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                       const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    const auto s = scale;
    const auto W = (float) alert.getWidth();
    const auto H = (float) alert.getHeight();

    // Three stacked rounded rectangles make a shadow, a white rim and a grey face. Each is one
    // pixel further in, with a smaller corner.
    g.setColour (juce::Colour (0x22000000));
    g.fillRoundedRectangle (nonNegative (1.0f, 2.0f, W - 2.0f, H - 2.0f), 6.0f * s);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (nonNegative (2.0f, 2.0f, W - 4.0f, H - 4.0f), 5.0f * s);
    g.setColour (juce::Colour (0xffeeeeee));
    g.fillRoundedRectangle (nonNegative (3.0f, 3.0f, W - 6.0f, H - 6.0f), 4.0f * s);

    // Title band, squared off at its lower edge.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeeeeee), 0.0f, (float) ((int) (6.5f * s) + 2),
                                             juce::Colour (0xffd1d1d1), 0.0f, (float) ((int) (32.5f * s) + 2), false));
    // At scale 1 the gradient runs from y 8 to y 34 and the band is 40 tall. The grey rectangle
    // that follows starts at y 35 and covers the band's rounded lower corners.
    g.fillRoundedRectangle (nonNegative (3.0f, 3.0f, W - 6.0f, (float) (int) (40.5f * s)), 4.0f * s);
    g.setColour (juce::Colour (0xffeeeeee));
    g.fillRect (nonNegative (3.5f, 33.0f * s + 2.0f, W - 6.0f, 40.0f * s));

    // L is the band's lower edge, 34.5 at scale 1. The lines from L downward fade from dark to
    // faint, shading the top of the body.
    const auto L = 32.0f * s + 2.5f;
    const auto edgeLine = [&] (float k, juce::uint32 argb)
    {
        g.setColour (juce::Colour (argb));
        g.drawLine (3.0f, L + k, W - 3.5f, L + k);
    };

    edgeLine (0.0f, 0x99000000);
    edgeLine (1.0f, 0x55000000);
    edgeLine (2.0f, 0x22000000);

    // A scale of exactly 1 gets four edge lines. Any other scale gets five, with a slightly
    // stronger tail.
    if (s == 1.0f)
    {
        edgeLine (3.0f, 0x11000000);
    }
    else
    {
        edgeLine (3.0f, 0x15000000);
        edgeLine (4.0f, 0x10000000);
    }

    g.setColour (juce::Colours::white);
    // A white line at L, drawn last and a little wider, lies over the darkest edge line.
    g.drawLine (2.5f, L, W - 2.5f, L);

    g.setColour (juce::Colours::black);
    // The message moves down by half of scale, truncated: 0 pixels at scale 1, 1 at scale 2.
    textLayout.draw (g, textArea.translated (0, (int) (0.5f * s)).toFloat());
}

// With zero desktop style flags, the alert window asks the platform for no native decorations.
int LookAndFeelOverlay::getAlertBoxWindowFlags() { return 0; }
// Truncated: 22 at scale 1, 45 at scale 2.
int LookAndFeelOverlay::getAlertWindowButtonHeight() { return (int) (22.5f * scale); }
juce::Font LookAndFeelOverlay::getAlertWindowMessageFont() { return SharedFonts::getRegularFont (14.0f * scale); }
juce::Font LookAndFeelOverlay::getAlertWindowFont() { return SharedFonts::getRegularFont (14.0f * scale); }

//==============================================================================
void LookAndFeelOverlay::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colour (0xffe0e0e0));
    g.fillRect (0, 0, width, height);
}

void LookAndFeelOverlay::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Disabled editors get neither outline nor bevel.
    if (! editor.isEnabled())
        return;

    // A read-only editor never shows the focused outline, even while it holds focus.
    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (focused ? editor.findColour (juce::TextEditor::focusedOutlineColourId)
                         : editor.findColour (juce::TextEditor::outlineColourId).withMultipliedAlpha (0.75f));
    g.drawRect (0, 0, width, height, 1);
    g.setOpacity (1.0f);

    const auto shadow = editor.findColour (juce::TextEditor::shadowColourId);
    // The bevel rectangle reaches one pixel below the editor, so the last row of its bottom edge
    // lies outside the painted area.
    juce::LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 1, 2, shadow, shadow);
}

//==============================================================================
void LookAndFeelOverlay::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

juce::Font LookAndFeelOverlay::getPopupMenuFont()
{
    return SharedFonts::getRegularFont (14.0f * scale);
}

void LookAndFeelOverlay::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    const auto w = (float) width;
    const auto h = (float) height;

    // The fill is solid background at mid-height and fades to transparent at the bottom for the up
    // arrow and at the top for the down arrow.
    g.setGradientFill (juce::ColourGradient (background, 0.0f, h * 0.5f,
                                             background.withAlpha (0.0f), 0.0f, isScrollUpArrow ? h : 0.0f, false));
    g.fillRect (1, 1, width - 2, height - 2);

    const auto hw = w * 0.5f;
    // The up arrow has its base at 0.6 h and its tip at 0.3 h, so it points up; the down arrow is
    // the reverse. The base is 0.6 × height wide, centred on the width.
    const auto y1 = h * (isScrollUpArrow ? 0.6f : 0.3f);
    const auto y2 = h * (isScrollUpArrow ? 0.3f : 0.6f);

    juce::Path arrow;
    arrow.addTriangle (hw - 0.3f * h, y1, hw + 0.3f * h, y1, hw, y2);
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x7f));
    g.fillPath (arrow);
}

void LookAndFeelOverlay::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                    int& idealWidth, int& idealHeight)
{
    // A separator is 50 wide at scale 1 and half the standard height, or 10 when no standard
    // height is given.
    if (isSeparator)
    {
        idealWidth = (int) (50.5f * scale);
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // The font shrinks to fit the row. With a standard height of 13, the 14-pixel font becomes 10,
    // since 13 / 1.3 = 10.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    // Without a standard height, the row is 1.3 font heights: 14 × 1.3 = 18.2 rounds to 18 at
    // scale 1. The width adds one row height of margin on each side of the text.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : roundHalfEven (font.getHeight() * 1.3);
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

void LookAndFeelOverlay::drawPopupMenuItemWithSize (juce::Graphics& g, int width, int height,
                                                    bool isSeparator, bool isActive, bool isHighlighted,
                                                    bool isTicked, bool hasSubMenu,
                                                    const juce::String& text, const juce::String& shortcutKeyText,
                                                    const juce::Drawable* icon, const juce::Colour* textColour)
{
    // The whole width × height area is handed to drawPopupMenuItem as the item rectangle.
    drawPopupMenuItem (g, { 0, 0, width, height }, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                       text, shortcutKeyText, icon, textColour);
}

//==============================================================================
void LookAndFeelOverlay::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                       int, int, int, int, juce::ComboBox& box)
{
    // The body covers the whole box: JUCE's button area starts at the text
    // label's right edge, which positionComboBoxText puts near the box's own.
    drawButtonBody (g, false, isButtonDown, box.isEnabled(), 0.0f, 0.0f, (float) width, (float) height);
}

juce::Font LookAndFeelOverlay::getComboBoxFont (juce::ComboBox& box)
{
    // The size is 85% of the box height, capped at 15, and is not multiplied by scale. A 16-pixel
    // box gets 13.6.
    return SharedFonts::getRegularFont (juce::jmin ((float) box.getHeight() * 0.85f, 15.0f));
}

juce::Label* LookAndFeelOverlay::createComboBoxTextBox (juce::ComboBox&)
{
    // The label has no colours of its own set, so it finds them through this look.
    return new juce::Label();
}

void LookAndFeelOverlay::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto inset = (int) (2.5f * scale);
    // At scale 1 the inset is 2, so the label starts one pixel in and stops one pixel short of the
    // box's right and bottom edges.
    label.setBounds (1, 1, box.getWidth() - inset, box.getHeight() - inset);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
bool LookAndFeelOverlay::isAlertAccessibilityLabel (const juce::Label& label)
{
    // Matches labels whose parent is an AlertWindow and whose text and outline colours are both
    // transparent. paintLabel draws nothing at all for them, not even the background.
    return dynamic_cast<const juce::AlertWindow*> (label.getParentComponent()) != nullptr
           && label.findColour (juce::Label::textColourId).isTransparent()
           && label.findColour (juce::Label::outlineColourId).isTransparent();
}

void LookAndFeelOverlay::paintLabel (juce::Graphics& g, juce::Label& label, float minimumHorizontalScale)
{
    if (isAlertAccessibilityLabel (label))
        return;

    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto w = label.getWidth();
    const auto h = label.getHeight();

    // While the label is being edited, no text is drawn here. An enabled label sets the outline
    // colour for the frame.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
            g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else
    {
        const auto font = getLabelFont (label);
        // The line limit is how many font heights fit, at least 1. A 40-pixel label with a
        // 14-pixel font may wrap to 2 lines.
        const auto lines = juce::jmax (1, (int) ((float) h / font.getHeight()));

        g.setFont (font);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
        g.drawFittedText (label.getText(), 0, 0, w, h, label.getJustificationType(), lines, minimumHorizontalScale);
        // The frame drawn next is black for every label that is not being edited.
        g.setColour (juce::Colours::black);
    }

    // Every painted label gets a 1-pixel frame.
    g.drawRect (0, 0, w, h, 1);
}

void LookAndFeelOverlay::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A minimum horizontal scale of 1.0 means text is never squeezed sideways.
    paintLabel (g, label, 1.0f);
}

juce::Font LookAndFeelOverlay::getLabelFont (juce::Label&)
{
    return SharedFonts::getRegularFont (14.0f * scale);
}

//==============================================================================
void LookAndFeelOverlay::drawLinearSlider (juce::Graphics& g, int, int, int width, int height,
                                           float, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // A linear slider is drawn as a boxed field rather than a track: a 2-pixel frame in the
    // editor's focused-outline colour plus an inner bevel. The position arguments are ignored.
    g.setColour (slider.findColour (juce::TextEditor::focusedOutlineColourId));
    g.drawRect (0, 0, width, height, 2);
    g.setOpacity (1.0f);

    const auto shadow = slider.findColour (juce::TextEditor::shadowColourId).withMultipliedAlpha (0.75f);
    juce::LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 4, shadow, shadow);
}

juce::Label* LookAndFeelOverlay::createSliderTextBox (juce::Slider& slider)
{
    const auto isBar = slider.getSliderStyle() == juce::Slider::LinearBar;
    const auto boxBackground = slider.findColour (juce::Slider::textBoxBackgroundColourId);

    auto* label = new juce::Label();
    // The 14-pixel font is not multiplied by scale. 50×20 is only the initial size.
    label->setFont (SharedFonts::getRegularFont (14.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Label::textColourId));
    // A LinearBar keeps its track visible through the box: the label background is transparent and
    // the editor background is at 70% alpha. Other styles use the slider's text-box background,
    // opaque.
    label->setColour (juce::Label::backgroundColourId, isBar ? juce::Colours::transparentBlack : boxBackground);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::TextEditor::backgroundColourId, boxBackground.withAlpha (isBar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    label->setSize (50, 20);
    return label;
}

//==============================================================================
juce::TextLayout LookAndFeelOverlay::layoutTooltipText (const juce::String& text, juce::Colour colour) const
{
    // Tooltip sizing and painting both build the layout here, so the measured and the drawn text
    // break into lines the same way.
    juce::AttributedString attributed;
    attributed.append (text, SharedFonts::getRegularFont (14.0f * scale), colour);

    juce::TextLayout layout;
    // Lines are balanced within 300 pixels at scale 1, 601 at scale 2.
    layout.createLayoutWithBalancedLineLengths (attributed, (float) (int) (300.5f * scale));
    return layout;
}

juce::Rectangle<int> LookAndFeelOverlay::getTooltipBounds (const juce::String& tipText, juce::Point<int>,
                                                           juce::Rectangle<int> parentArea)
{
    // The colour does not change the layout's size, so measuring uses black.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // The tip is placed at the origin, whatever the mouse position, and then moved into
    // parentArea. With an area starting at (200,100), a tip at (0,0) moves to (200,100).
    return keepInside ({ 0, 0, (int) layout.getWidth(), (int) layout.getHeight() }, parentArea);
}

void LookAndFeelOverlay::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    // Lays the text out again with the tooltip text colour and draws it from the top-left of the
    // window.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { (float) width, (float) height });
}

//==============================================================================
void LookAndFeelOverlay::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                     int titleSpaceX, int, const juce::Image*, bool)
{
    const auto s = scale;

    // At scale 1 the gradient runs from white at y 6 to grey at y 32. The rounded rectangle has no
    // corner radius and twice the bar's height, so it reaches below the bar.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, 0.0f, (float) (int) (6.5f * s),
                                             juce::Colour (0xffd1d1d1), 0.0f, (float) (int) (32.5f * s), false));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, 2.0f * (float) h, 0.0f);

    g.setColour (juce::Colour (0xffeeeeee));
    // Flat grey from y 33.5 at scale 1 downward covers the lower end of the gradient.
    g.fillRect (nonNegative (0.5f, 33.0f * s + 0.5f, (float) w - 2.0f, 2.0f * (float) h));

    // The title always sits at the left.
    g.setFont (SharedFonts::getSemiBoldFont (16.0f * s));
    // The title starts 10 pixels past the space JUCE leaves for it at scale 1.
    const auto x = titleSpaceX + (int) (10.5f * s);

    // A white copy one pixel below the dark title embosses it.
    g.setColour (juce::Colours::white);
    g.drawText (window.getName(), x, 1, w, h, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff111111));
    g.drawText (window.getName(), x, 0, w, h, juce::Justification::centredLeft, true);
}

juce::Button* LookAndFeelOverlay::createDocumentWindowButton (int buttonType)
{
    // Every other button type gets null, so the window has no minimise or maximise button.
    if (buttonType != juce::DocumentWindow::closeButton)
        return nullptr; // dialogs can only be closed

    const juce::Colour ink (0xff050505);
    auto* button = new juce::ShapeButton ("close", ink, ink, ink);

    juce::Path cross;
    cross.addLineSegment ({ 0.25f, 0.25f, 0.75f, 0.75f }, 0.1f);
    cross.addLineSegment ({ 0.75f, 0.25f, 0.25f, 0.75f }, 0.1f);
    // The cross is drawn in a 0–1 square. The flags resize the button to the shape, keep its
    // proportions and add no drop shadow.
    button->setShape (cross, true, true, false);

    return button;
}

void LookAndFeelOverlay::positionDocumentWindowButtons (juce::DocumentWindow&,
                                                        int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                                        juce::Button*, juce::Button*, juce::Button* closeButton, bool)
{
    // With no close button there is nothing to place.
    if (closeButton == nullptr)
        return;

    // e is the button width, 7/8 of the bar height; b is its height, the bar height over 2.6. A
    // 32-pixel bar gives e 28 and b 12. The button then sits e/4 plus 3 × scale (truncated) in
    // from the right end, and b − 1 below the top.
    const auto e = titleBarH - titleBarH / 8;
    const auto b = (int) (titleBarH / 2.6);

    closeButton->setBounds (titleBarX + titleBarW - e - e / 4 - (int) (3.5f * scale), titleBarY + b - 1, e, b);
}
