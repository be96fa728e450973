/*
 * Draws the panel's custom look: stretched three-slice images for buttons, toggles, combo boxes
 * and editable labels, a layered rotary knob, popup menus, slider text boxes and tab captions.
 * LookAndFeelCustom keeps one `scale` factor that nearly every method multiplies into its fonts,
 * insets and image choice; buttonImageCap and frameImageCap give the unstretched end widths that
 * go with the image picked for that scale. drawRotaryKnob works out a KnobGeometry once and hands
 * it to six layer functions in a fixed order (shadows, body, ridges, cap, centre, sheen), each
 * painting over the one before. Clip changes made by the layers are undone by the saved graphics
 * states in drawRotaryKnob.
 */
#include "lookandfeel/LookAndFeelCustom.h"
#include "lookandfeel/ColourTable.h"
#include "lookandfeel/DrawingHelpers.h"

#include "lookandfeel/SharedFonts.h"
#include "resources/EmbeddedResources.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>
#include <iterator>

namespace
{
    using juce::Colour;
    using juce::ColourGradient;

    constexpr float pi = juce::MathConstants<float>::pi;

    // Read at draw time: the sizes are constants of another translation unit.
    EmbeddedImage buttonDownImage (float scale) noexcept
    {
        using namespace EmbeddedResources;
        return imageForScale (scale, { buttonDown_png, buttonDown_pngSize },
                              { buttonDown125_png, buttonDown125_pngSize },
                              { buttonDown150_png, buttonDown150_pngSize });
    }

    EmbeddedImage buttonUpImage (float scale) noexcept
    {
        using namespace EmbeddedResources;
        return imageForScale (scale, { buttonUp_png, buttonUp_pngSize },
                              { buttonUp125_png, buttonUp125_pngSize },
                              { buttonUp150_png, buttonUp150_pngSize });
    }

    EmbeddedImage frameImageFor (float scale) noexcept
    {
        using namespace EmbeddedResources;
        return imageForScale (scale, { frame_png, frame_pngSize },
                              { frame125_png, frame125_pngSize },
                              { frame150_png, frame150_pngSize });
    }

    // Bounding square of a circle whose top left is (left, top) and whose diameter is side, the
    // form fillEllipse and addEllipse take.
    juce::Rectangle<float> circle (float left, float top, float side) noexcept
    {
        return { left, top, side, side };
    }

    // The star is centred on the origin, so callers place and turn it with a transform.
    juce::Path star (int points, float innerRadius, float outerRadius)
    {
        juce::Path p;
        p.addStar ({}, points, innerRadius, outerRadius);
        return p;
    }

    // A straight (not radial) gradient running from colour `from` at (x1, y1) to colour `to` at
    // (x2, y2).
    ColourGradient linear (juce::uint32 from, float x1, float y1, juce::uint32 to, float x2, float y2)
    {
        return ColourGradient (Colour (from), x1, y1, Colour (to), x2, y2, false);
    }
}

//==============================================================================
void drawThreeSliceImage (juce::Graphics& g, const char* data, int dataSize, int width, int leftCap, int rightCap)
{
    // Missing or empty data draws nothing.
    if (data == nullptr || dataSize <= 0)
        return;

    const auto image = juce::ImageCache::getFromMemory (data, dataSize);

    if (! image.isValid())
        return;

    const auto imageWidth = image.getWidth();
    const auto imageHeight = image.getHeight();
    // Each cap is clamped to the image width so its source rectangle stays inside the image; the
    // two caps are not limited against each other.
    leftCap = juce::jlimit (0, imageWidth, leftCap);
    rightCap = juce::jlimit (0, imageWidth, rightCap);

    // Example: a 60-wide image with caps of 10 has 40 middle columns; drawn 200 wide, those 40 are
    // stretched across 180.
    const auto middleSource = imageWidth - leftCap - rightCap;
    const auto middleTarget = width - leftCap - rightCap;

    if (leftCap > 0)
        g.drawImage (image, 0, 0, leftCap, imageHeight, 0, 0, leftCap, imageHeight);

    // Only the width is stretched: every slice keeps the image's own height, whatever the
    // component's height.
    if (middleSource > 0 && middleTarget > 0)
        g.drawImage (image, leftCap, 0, middleTarget, imageHeight, leftCap, 0, middleSource, imageHeight);

    // The right cap is taken from the image's last rightCap columns and pinned to the right edge
    // of the target width.
    if (rightCap > 0)
        g.drawImage (image, width - rightCap, 0, rightCap, imageHeight, imageWidth - rightCap, 0, rightCap, imageHeight);
}

//==============================================================================
namespace
{
    // Where a knob sits in its own coordinates: s the UI scale, S the body's
    // diameter, (X0, Y0) its top left corner, (cx, cy) its centre, theta the
    // pointer's angle.
    struct KnobGeometry
    {
        float s, S, X0, Y0, cx, cy, theta;
        // Narrow (0) to wide (3) in panel units.
        int sizeClass;
    };

    void drawKnobShadows (juce::Graphics& g, const KnobGeometry& knob)
    {
        const auto s = knob.s, S = knob.S, X0 = knob.X0, Y0 = knob.Y0;

        g.setColour (Colour (0x10000000));
        // A faint disc reaching s beyond the body on every side; the three darker discs after it
        // are pushed down and right by s or 3s, so the shadow deepens toward the lower right.
        g.fillEllipse (circle (X0 - s, Y0 - s, juce::jmax (0.0f, S + 2.0f * s)));
        g.setColour (Colour (0x25000000));
        g.fillEllipse (circle (X0 + 3.0f * s, Y0 + 3.0f * s, juce::jmax (0.0f, S - 2.0f * s)));
        g.fillEllipse (circle (X0 + s, Y0 + s, juce::jmax (0.0f, S + 2.0f * s)));
        g.fillEllipse (circle (X0 + s, Y0 + s, S));
    }

    void drawKnobBody (juce::Graphics& g, const KnobGeometry& knob)
    {
        const auto s = knob.s, S = knob.S, X0 = knob.X0, Y0 = knob.Y0;

        // Three stacked discs: a dark base, a lighter one inset by s/2, then a rim inset by 1.2s;
        // each later disc covers the middle of the one before.
        g.setGradientFill (linear (0xffa0a0a0, X0, Y0, 0xff080808, X0 + 0.6f * S, Y0 + 0.6f * S));
        g.fillEllipse (circle (X0, Y0, S));
        g.setGradientFill (linear (0xffcacaca, X0, Y0, 0xff1e1e1e, X0 + 0.5f * S, Y0 + 0.5f * S));
        g.fillEllipse (circle (X0 + 0.5f * s, Y0 + 0.5f * s, juce::jmax (0.0f, S - s)));

        auto rim = linear (0xff7e7e7e, X0, Y0, 0xff262626, X0 + S, Y0 + S);
        // Extra stops at half and eight tenths of the diagonal darken the rim's lower right.
        rim.addColour (0.5, Colour (0xff262626));
        rim.addColour (0.8, Colour (0xff060606));
        g.setGradientFill (rim);
        g.fillEllipse (circle (X0 + 1.2f * s, Y0 + 1.2f * s, juce::jmax (0.0f, S - 2.4f * s)));
    }

    // The pointer always sweeps -132 to +132 degrees, linear in value; an
    // empty range (minimum equal to maximum) points at the start.
    float pointerAngle (const juce::Slider& slider)
    {
        const auto minimum = static_cast<float> (slider.getMinimum());
        const auto maximum = static_cast<float> (slider.getMaximum());
        // With minimum equal to maximum this divides by zero, giving an infinite or NaN proportion
        // that the check below replaces with 0.
        auto proportion = (static_cast<float> (slider.getValue()) - minimum) / (maximum - minimum);

        if (! std::isfinite (proportion))
            proportion = 0.0f;

        // Angle in radians, 0 at twelve o'clock and clockwise, as addPieSegment uses. Example:
        // range 0 to 10, value 5 gives 0.5, so 0 degrees (straight up); value 10 gives 132
        // degrees, about 2.30 radians.
        return 2.0f * pi * (proportion * 264.0f - 132.0f) / 360.0f;
    }

    // Grip ridges, and the pointer cut among them.
    void drawKnobRidges (juce::Graphics& g, const KnobGeometry& knob)
    {
        // Indexed by sizeClass, which drawRotaryKnob only ever sets to 0 to 3.
        constexpr int ridgeCounts[] = { 43, 63, 71, 83 };

        const auto s = knob.s, S = knob.S, X0 = knob.X0, Y0 = knob.Y0, theta = knob.theta;
        const auto ridgeCount = ridgeCounts[knob.sizeClass];
        const auto step = 2.0f * pi / static_cast<float> (ridgeCount);
        // The ridge ring sits 1.5s inside the body's edge.
        const auto X1 = X0 + 1.5f * s;
        const auto Y1 = Y0 + 1.5f * s;
        const auto S1 = juce::jmax (0.0f, S - 3.0f * s);

        // Written as a negated comparison so that a NaN size also returns.
        if (! (S1 > 0.0f))
            return;

        juce::Path ridges;

        for (int i = 1; i <= ridgeCount; ++i)
        {
            // Ridges start at theta, so they turn with the value. Each fills 0.24 to 0.6 of its
            // slot and runs from 40% of the radius outward; with 43 ridges a slot is about 0.146
            // radians and a ridge about 0.053.
            const auto start = theta + static_cast<float> (i - 1) * step;
            ridges.addPieSegment (X1, Y1, S1, S1, start + 0.24f * step, start + 0.6f * step, 0.4f);
        }

        g.setGradientFill (linear (0x84101010, X1, Y1, 0x84000000, X1 + S1, Y1 + S1));
        g.fillPath (ridges);

        // The first ridge starts 0.24 of a slot after theta and the last ends 0.4 before it, so
        // the white pointer, centred on theta, is drawn over that gap.
        const auto halfWidth = knob.sizeClass == 0 ? 0.042f : 0.028f;
        juce::Path pointer;
        pointer.addPieSegment (X1, Y1, S1, S1, theta - halfWidth, theta + halfWidth, 0.4f);
        g.setColour (Colour (0xffffffff));
        g.fillPath (pointer);
    }

    // The square the cap's and the centre's gradients run across: corner
    // (X2, Y2), side S2.
    struct CapBox
    {
        float X2, Y2, S2;
    };

    CapBox capBox (const KnobGeometry& knob)
    {
        // Example: S = 100 gives k = 18.9, so the box starts 18.9 in from the body's corner and is
        // 62.2 wide.
        const auto k = 0.36f * knob.S * 1.05f * 0.5f;
        return { knob.X0 + k, knob.Y0 + k, juce::jmax (0.0f, knob.S - 2.0f * k) };
    }

    // Star-shaped cap, turning with the value.
    void drawKnobCap (juce::Graphics& g, const KnobGeometry& knob)
    {
        // Star points per sizeClass; class 3 reuses class 1's 17.
        constexpr int capPoints[] = { 13, 17, 21, 17 };

        const auto s = knob.s, S = knob.S;
        const auto points = capPoints[knob.sizeClass];
        const auto half = S * 0.5f;
        // Turns the origin-centred star by theta and moves it onto the knob's centre, so the cap
        // turns with the value.
        const auto T = juce::AffineTransform::rotation (knob.theta).translated (knob.cx, knob.cy);
        const auto [X2, Y2, S2] = capBox (knob);

        // Inner and outer radii differ by only 0.035 of the half-size, so the points are shallow;
        // the two translucent copies offset by s and 3s are its shadow.
        const auto starA = star (points, 0.605f * half, 0.64f * half);
        g.setColour (Colour (0x25000000));
        g.fillPath (starA, T.translated (s, s));
        g.fillPath (starA, T.translated (3.0f * s, 3.0f * s));

        g.setGradientFill (linear (0xff999999, X2, Y2, 0xff101010, 0.8f * (X2 + S2), 0.8f * (Y2 + S2)));
        g.fillPath (starA, T);
        g.setGradientFill (linear (0xffffffff, X2, Y2, 0x00ffffff, 0.5f * (X2 + S2), 0.5f * (Y2 + S2)));
        g.fillPath (starA, T);

        // Each further star is a little smaller than the last and gets its own gradient, building
        // a bevel from the outside in.
        g.setGradientFill (linear (0xffdddddd, X2, Y2, 0xff222222, 0.9f * (X2 + 0.5f * S2), 0.9f * (Y2 + 0.5f * S2)));
        g.fillPath (star (points, 0.99f * 0.605f * half, 0.94f * 0.64f * half), T);

        g.setGradientFill (linear (0xff303030, X2 + 0.45f * S2, Y2 + 0.45f * S2, 0xff292929, X2 + S2, Y2 + S2));
        g.fillPath (star (points, 1.02f * 0.92f * 0.605f * half, 0.92f * 0.64f * half), T);

        g.setGradientFill (linear (0x99141414, X2 + 0.6f * S2, Y2 + 0.65f * S2, 0x99ffffff, X2 + S2, Y2 + S2));
        g.fillPath (star (points, 1.01f * 0.935f * 0.92f * 0.605f * half, 0.935f * 0.92f * 0.64f * half), T);
    }

    // Centre: a dark ring and a grey disc with the spun texture. Leaves the
    // clip reduced to the disc.
    void drawKnobCentre (juce::Graphics& g, const KnobGeometry& knob)
    {
        // Per sizeClass, the fraction of S left free on each side; the ring's fraction is smaller,
        // so the ring is wider than the disc and shows as its border. Example for class 0 and S =
        // 100: ring diameter about 49.1, disc about 46.5.
        constexpr float discProportions[] = { 0.26746574f, 0.25141779f, 0.23944552f, 0.23944552f };
        constexpr float ringProportions[] = { 0.25439408f, 0.23913044f, 0.22774328f, 0.22774328f };

        const auto s = knob.s, S = knob.S, X0 = knob.X0, Y0 = knob.Y0;
        const auto [X2, Y2, S2] = capBox (knob);

        const auto f = discProportions[knob.sizeClass];
        const auto ring = ringProportions[knob.sizeClass];
        g.setGradientFill (linear (0xff000000, X2, Y2, 0xffb3b3b3, X2 + S2, Y2 + S2));
        g.fillEllipse (circle (X0 + ring * S, Y0 + ring * S, juce::jmax (0.0f, S - 2.0f * ring * S)));

        const auto D3 = juce::jmax (0.0f, S - 2.0f * f * S);
        const auto disc = circle (X0 + f * S, Y0 + f * S, D3);
        g.setColour (Colour (0xff808080));
        g.fillEllipse (disc);

        const auto texture = juce::ImageCache::getFromMemory (EmbeddedResources::knob_png, EmbeddedResources::knob_pngSize);
        const auto sourceSide = static_cast<int> (D3);
        // The texture is drawn 3s larger on every side than the disc, and the clip below trims
        // that overhang back to the disc's edge.
        const auto targetSide = static_cast<int> (juce::jmax (0.0f, D3 + 6.0f * s));

        if (texture.isValid() && sourceSide > 0 && targetSide > 0)
        {
            juce::Path discPath;
            discPath.addEllipse (disc);
            g.reduceClipRegion (discPath);

            // Picks a D3-wide square from the texture's middle, so its centre matches the disc's
            // centre.
            const auto sourceOrigin = static_cast<int> ((static_cast<float> (texture.getWidth()) - D3) * 0.5f);
            g.drawImage (texture,
                         static_cast<int> (X0 + f * S - 3.0f * s), static_cast<int> (Y0 + f * S - 3.0f * s), targetSide, targetSide,
                         sourceOrigin, sourceOrigin, sourceSide, sourceSide);
        }
    }

    // Sheen: a faint texture turning with the knob over the whole body.
    void drawKnobSheen (juce::Graphics& g, const KnobGeometry& knob)
    {
        const auto s = knob.s, S = knob.S, X0 = knob.X0, Y0 = knob.Y0;
        const auto sheen = juce::ImageCache::getFromMemory (EmbeddedResources::knobLarge_png, EmbeddedResources::knobLarge_pngSize);
        // Never larger than the image itself; an invalid image reports zero size, which the check
        // below also turns away.
        const auto sheenSide = juce::jmin (static_cast<int> (10.0f * s + S), sheen.getWidth(), sheen.getHeight());

        if (! sheen.isValid() || sheenSide <= 0)
            return;

        juce::Path body;
        body.addEllipse (circle (X0, Y0, S));
        // This clip is not undone here; drawRotaryKnob's outer saved state restores it when the
        // knob is finished.
        g.reduceClipRegion (body);

        // Images are drawn at the opacity of the current colour.
        g.setColour (Colour (0xff000000));
        g.setOpacity (0.14f);
        // The rotation about the knob's centre turns the texture with the value; before rotating,
        // the image's top left sits at the knob's local origin.
        g.drawImageTransformed (sheen.getClippedImage ({ 0, 0, sheenSide, sheenSide }),
                                juce::AffineTransform::rotation (knob.theta, knob.cx, knob.cy));
    }
}

void drawRotaryKnob (juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider, float s)
{
    // Proportions by size class: the narrower the knob (in panel units), the
    // fewer ridges and cap points, and the wider the pointer.
    const auto unitsWide = static_cast<float> (width) / s;
    // Example: width 90 at scale 1.25 is 72 units wide, so size class 1.
    const int sizeClass = unitsWide < 67.0f ? 0 : unitsWide < 77.0f ? 1
                                              : unitsWide < 88.0f   ? 2
                                                                    : 3;

    auto d = static_cast<float> (width);

    // A wide area gets a knob of its height, centred across, at the top.
    if (width > height)
    {
        d = static_cast<float> (height);
        // The new x is the centring offset itself and takes the place of the x passed in; a 120 by
        // 80 area gives d = 80 and x = 20.
        x = static_cast<int> ((static_cast<float> (width) + 0.5f - static_cast<float> (height)) * 0.5f);
    }

    // Everything below is drawn in the knob's own coordinates, so that the
    // gradients and the sheen are placed relative to the knob and it looks
    // the same wherever it sits in its component.
    const juce::Graphics::ScopedSaveState knobState (g);
    g.setOrigin (x, y);

    // r is a margin proportional to the area. Example: d = 80 and s = 1 give r of about 6.06, S of
    // about 65.9 and a body corner at about 7.06.
    const auto r = d / 13.2f;
    const auto S = juce::jmax (0.0f, juce::jmax (0.0f, d - 2.0f * s) - 2.0f * r);
    KnobGeometry knob { s, S, s + r, s + r, 0.0f, 0.0f, 0.0f, sizeClass };
    knob.cx = knob.X0 + S * 0.5f;
    knob.cy = knob.Y0 + S * 0.5f;

    drawKnobShadows (g, knob);

    // Shadows are drawn first, so a knob with no body size shows only them.
    if (S <= 0.0f)
        return;

    drawKnobBody (g, knob);
    // Shadows and body ignore theta, so it is only needed from here on.
    knob.theta = pointerAngle (slider);

    {
        // The centre's clip stays inside the face.
        const juce::Graphics::ScopedSaveState faceState (g);
        drawKnobRidges (g, knob);
        drawKnobCap (g, knob);
        drawKnobCentre (g, knob);
    }

    // Drawn after the face state is restored, so the sheen's clip is the whole body, not the
    // centre disc.
    drawKnobSheen (g, knob);
}

//==============================================================================
LookAndFeelCustom::LookAndFeelCustom()
{
    // Every size drawn below multiplies by scale, which starts at 1.
    scale = 1.0f;
    dropShadow.setShadowProperties (juce::DropShadow (Colour (0x90000000), 4, { 0, 0 }));

    // Loads the panel colour table, which the findColour calls below read.
    applyColourTable (*this, ColourLook::panel);
}

juce::Typeface::Ptr LookAndFeelCustom::getTypefaceForFont (const juce::Font& font)
{
    // Every font this look resolves comes out in the panel's regular face.
    if (auto typeface = SharedFonts::getRegularTypeface())
        return typeface;

    // Used only when the shared regular face is not available.
    return juce::ScalableLookAndFeel::getTypefaceForFont (font);
}

// Returning null gives components drawn with this look no drop shadower.
std::unique_ptr<juce::DropShadower> LookAndFeelCustom::createDropShadowerForComponent (juce::Component&)
{
    return nullptr;
}

int LookAndFeelCustom::buttonImageCap (float s) noexcept
{
    // End widths in pixels matching the image chosen for the scale. The comparisons are exact:
    // 1.25 and 1.5 get 13 and 15, anything else, such as 1.2 or 2, gets 10.
    return s == 1.25f ? 13 : s == 1.5f ? 15
                                       : 10;
}

int LookAndFeelCustom::frameImageCap (float s) noexcept
{
    // Other scales truncate 10.5 × s: 10 at scale 1, 21 at scale 2.
    return s == 1.25f ? 13 : s == 1.5f ? 15
                                       : static_cast<int> (10.5f * s);
}

EmbeddedImage LookAndFeelCustom::buttonImage (bool down) const noexcept
{
    return down ? buttonDownImage (scale) : buttonUpImage (scale);
}

EmbeddedImage LookAndFeelCustom::frameImage() const noexcept
{
    return frameImageFor (scale);
}

void LookAndFeelCustom::drawFrame (juce::Graphics& g, int width) const
{
    const auto cap = frameImageCap (scale);
    drawThreeSliceImage (g, frameImage(), width, cap, cap);
}

void LookAndFeelCustom::drawButtonCaption (juce::Graphics& g, juce::Button& button, bool lit, juce::Rectangle<int> area) const
{
    // Unlit captions are cut to alpha 0x99 (60%), whatever the text colour's own alpha was.
    auto colour = button.findColour (juce::ToggleButton::textColourId);

    if (! lit)
        colour = colour.withAlpha (static_cast<juce::uint8> (0x99));

    // The disabled opacity set for the picture does not carry over to a new
    // colour, so the text is dimmed through its own alpha.
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (disabledOpacity);

    g.setColour (colour);
    g.setFont (SharedFonts::getSemiBoldFont (12.5f * scale));
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 3, 0.0f);
}

void LookAndFeelCustom::drawToggleWithImages (juce::Graphics& g, juce::ToggleButton& button, EmbeddedImage on, EmbeddedImage off) const
{
    const auto s = scale;
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto state = button.getToggleState();

    g.setOpacity (button.isEnabled() ? 1.0f : disabledOpacity);
    const auto cap = buttonImageCap (s);
    // A toggled-on button shows the `on` image.
    drawThreeSliceImage (g, state ? on : off, w, cap, cap);

    // The caption area is inset 5.5s left and 1.5s top; at scale 1 that is (5, 1, w − 10, h − 3).
    drawButtonCaption (g, button, state,
                       { static_cast<int> (5.5f * s), static_cast<int> (1.5f * s),
                         w - static_cast<int> (10.5f * s), h - static_cast<int> (3.5f * s) });
}

void LookAndFeelCustom::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool, bool shouldDrawButtonAsDown)
{
    g.setOpacity (button.isEnabled() ? 1.0f : disabledOpacity);
    const auto cap = buttonImageCap (scale);
    // Colour and hover are ignored: only the pressed state picks between the down and up images.
    drawThreeSliceImage (g, buttonImage (shouldDrawButtonAsDown), button.getWidth(), cap, cap);
}

void LookAndFeelCustom::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const auto s = scale;
    // A text button's caption is lit only while pressed and is inset further top and bottom than a
    // toggle's; at scale 1.5 the area is (8, 6, w − 15, h − 12).
    drawButtonCaption (g, button, shouldDrawButtonAsDown,
                       { static_cast<int> (5.5f * s), static_cast<int> (4.5f * s),
                         button.getWidth() - static_cast<int> (10.5f * s), button.getHeight() - static_cast<int> (8.5f * s) });
}

void LookAndFeelCustom::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Toggles reuse the push button's images: down when on, up when off.
    drawToggleWithImages (g, button, buttonImage (true), buttonImage (false));
}

// Tick boxes and text-editor outlines draw nothing.
void LookAndFeelCustom::drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool)
{
}

void LookAndFeelCustom::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

//==============================================================================
void LookAndFeelCustom::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
    g.setColour (Colour (0x33000000));
    // A 1-pixel outline in black at about 20% alpha.
    g.drawRect (0, 0, width, height, 1);

    // A faint light edge along the top and the left.
    g.setColour (Colour (0x19ffffff));
    g.drawLine (0.0f, 0.0f, w, 0.0f, 1.0f);
    g.drawLine (0.0f, 1.0f, 0.0f, h - 1.0f, 1.0f);
}

juce::Font LookAndFeelCustom::getPopupMenuFont()
{
    return SharedFonts::getRegularFont (12.5f * scale);
}

void LookAndFeelCustom::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // Separators are 50 wide and half the standard item height, or 10 when that height is zero
        // or less.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    // Items are measured in a slightly larger font than they are drawn in,
    // which leaves them some air.
    const auto font = SharedFonts::getRegularFont (14.0f * scale);
    // Example: if the measuring font reports height 14, items are 21 high, and their width is the
    // text's width rounded up plus 42.
    idealHeight = roundHalfEven (1.5 * static_cast<double> (font.getHeight()));
    idealWidth = static_cast<int> (std::ceil (font.getStringWidthFloat (text))) + 2 * idealHeight;
}

void LookAndFeelCustom::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent& menuBar)
{
    // The bar uses the popup background colour, so the bar and its menus match.
    g.fillAll (menuBar.findColour (juce::PopupMenu::backgroundColourId));
}

//==============================================================================
void LookAndFeelCustom::drawComboBox (juce::Graphics& g, int width, int, bool, int, int, int, int, juce::ComboBox&)
{
    // The box's label draws the text; there is no arrow.
    drawFrame (g, width);
}

juce::Font LookAndFeelCustom::getComboBoxFont (juce::ComboBox&)
{
    return SharedFonts::getRegularFont (12.5f * scale);
}

void LookAndFeelCustom::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label covers the whole box but its bottom pixel, on top of the frame drawn by
    // drawComboBox.
    label.setBounds (0, 0, box.getWidth(), box.getHeight() - 1);
    label.setFont (SharedFonts::getRegularFont (12.5f * scale));
}

void LookAndFeelCustom::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto s = scale;
    // Disabled labels are drawn at half alpha, and the emboss shadow at a quarter.
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto w = label.getWidth();
    const auto h = label.getHeight();
    const auto justification = label.getJustificationType();
    const auto text = label.getText();
    const auto textColour = label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha);

    // Editable labels get the frame and the larger 14-point face; all others get the embossed
    // caption below.
    if (label.isEditableOnSingleClick() || label.isEditableOnDoubleClick())
    {
        drawFrame (g, w);
        g.setColour (textColour);
        g.setFont (SharedFonts::getRegularFont (14.0f * s));
        // One line with a minimum horizontal scale of 1, so text is never squeezed narrower.
        g.drawFittedText (text, 0, 0, w, h, justification, 1, 1.0f);
        return;
    }

    // Embossed caption: a dark copy beneath the text.
    g.setFont (SharedFonts::getRegularFont (12.5f * s));
    g.setColour (Colour (0xff000000).withMultipliedAlpha (0.5f * alpha));
    // The shadow's box starts one pixel lower and is 3.5s + 1 shorter than the text's box, so
    // where it lands relative to the text depends on the label's justification.
    g.drawFittedText (text, 0, 1, w, h - static_cast<int> (3.5f * s) - 1, justification, 1, 1.0f);
    g.setColour (textColour);
    g.drawFittedText (text, 0, 0, w, h - 1, justification, 1, 1.0f);
}

//==============================================================================
void LookAndFeelCustom::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The background is filled before the bar check, so bar sliders still show backgroundColourId.
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    // Bar sliders are value boxes: their text box is all there is to see.
    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
        return;

    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void LookAndFeelCustom::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float, float, float, juce::Slider& slider)
{
    // The start and end angles the slider supplies are ignored; the knob always uses
    // pointerAngle's fixed sweep.
    drawRotaryKnob (g, x, y, width, height, slider, scale);
}

int LookAndFeelCustom::getSliderThumbRadius (juce::Slider&)
{
    // Fixed at 8 pixels; it does not follow the scale.
    return 8;
}

juce::Label* LookAndFeelCustom::createSliderTextBox (juce::Slider& slider)
{
    const auto s = scale;
    const auto isBar = slider.getSliderStyle() == juce::Slider::LinearBar;

    // The slider takes ownership of the returned label.
    auto* box = new juce::Label();
    box->setFont (SharedFonts::getRegularFont (14.0f * s));
    box->setJustificationType (juce::Justification::centred);

    box->setColour (juce::Label::textColourId, slider.findColour (juce::Label::textColourId));
    box->setColour (juce::Label::backgroundColourId,
                    isBar ? juce::Colours::transparentBlack : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    box->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    box->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    box->setColour (juce::TextEditor::backgroundColourId,
                    slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (isBar ? 0.7f : 1.0f));
    box->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));

    // The slider sets the real bounds when it lays the box out.
    box->setSize (static_cast<int> (50.5f * s), static_cast<int> (20.5f * s));
    return box;
}

//==============================================================================
void LookAndFeelCustom::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getTextArea().toFloat();
    auto length = area.getWidth();
    auto depth = area.getHeight();
    auto& bar = button.getTabbedButtonBar();

    // length runs along the tab and depth across it, so vertical bars swap them.
    if (bar.isVertical())
        std::swap (length, depth);

    // The text is 60% of the tab's depth, kept between 0.1 and 10000.
    juce::Font font (juce::jlimit (0.1f, 10000.0f, 0.6f * depth));
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AffineTransform t;

    switch (bar.getOrientation())
    {
        // Left tabs turn the text a quarter-turn anticlockwise and start it at the bottom left so
        // it reads upward; right tabs turn it clockwise from the top right.
        case juce::TabbedButtonBar::TabsAtLeft: t = t.rotated (-0.5f * pi).translated (area.getX(), area.getBottom()); break;
        case juce::TabbedButtonBar::TabsAtRight: t = t.rotated (0.5f * pi).translated (area.getRight(), area.getY()); break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom: t = t.translated (area.getX(), area.getY()); break;
        default: break;
    }

    Colour colour;

    // A front tab uses the front text colour when either the button or this look sets it;
    // otherwise the tab text colour when set, else a colour contrasting with the tab's background.
    if (button.isFrontTab() && (button.isColourSpecified (juce::TabbedButtonBar::frontTextColourId) || isColourSpecified (juce::TabbedButtonBar::frontTextColourId)))
        colour = findColour (juce::TabbedButtonBar::frontTextColourId);
    else if (button.isColourSpecified (juce::TabbedButtonBar::tabTextColourId)
             || isColourSpecified (juce::TabbedButtonBar::tabTextColourId))
        colour = findColour (juce::TabbedButtonBar::tabTextColourId);
    else
        colour = button.getTabBackgroundColour().contrasting (1.0f);

    // Enabled tabs are full strength under the mouse and 80% otherwise; disabled tabs are 30%.
    const auto alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;

    g.setColour (colour.withMultipliedAlpha (alpha));
    g.setFont (font);
    g.addTransform (t);
    // At least one line, one more for every 12 pixels of depth: a depth of 30 allows 2.
    g.drawFittedText (button.getButtonText().trim(), 0, 0, static_cast<int> (length), static_cast<int> (depth),
                      juce::Justification::centred, juce::jmax (1, static_cast<int> (depth) / 12));
}
