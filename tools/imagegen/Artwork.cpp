/*
 * Draws the plug-in's bitmap artwork in code and hands it out as a list of image recipes, each an
 * identifier, a pixel size and a draw function that runs only when called. Panel-style art
 * (background, buttons, toggles, value frames, LED strip, stereo pictures) is drawn with
 * juce::Graphics in panel units multiplied by a per-scale factor, while textures such as carbon,
 * brushed grain, knob sheen and the shadow tile are written pixel by pixel through BitmapData.
 * Every random source is seeded with a fixed value, so each call draws the same image. allImages
 * pairs each drawing with three explicit pixel sizes, one per scale, and adds three fixed-size
 * images.
 */
#include "tools/imagegen/Artwork.h"

#include "lookandfeel/SharedFonts.h"

#include <cmath>

namespace artwork
{
namespace
{
    using juce::Colour;
    using juce::ColourGradient;
    using juce::Rectangle;

    constexpr float pi = juce::MathConstants<float>::pi;

    // The panel's colours: blue plates, near-black frames, and the accent blue
    // of the meter bar and the key-filter curve.
    const Colour plateUpperTop { 0xff2e5f90 };
    const Colour plateUpperBottom { 0xff24507c };
    const Colour plateLowerTop { 0xff244d78 };
    const Colour plateLowerBottom { 0xff1b3e63 };
    const Colour frameTop { 0xff16181c };
    const Colour frameBottom { 0xff0e1013 };
    const Colour faceDarkTop { 0xff223f66 };
    const Colour faceDarkBottom { 0xff1a3354 };
    const Colour faceBrightTop { 0xff4c9ef0 };
    const Colour faceBrightBottom { 0xff1d5cab };
    const Colour valueField { 0xff171717 };
    const Colour sensitivityBlue { 0xff3399ff };

    // Cleared to full transparency, so any pixel a drawing leaves untouched stays see-through;
    // ARGB keeps the alpha that shadows and glows rely on.
    juce::Image blankImage (int width, int height)
    {
        return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    }

    // Hermite ramp: 0 at or below edge0, 1 at or above edge1, with zero slope at both ends.
    // Example: smoothStep (0, 16, 8) gives t = 0.5 and 0.25 * 2 = 0.5. edge0 and edge1 must
    // differ, or the division is by zero.
    float smoothStep (float edge0, float edge1, float x)
    {
        const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
        return t * t * (3.0f - 2.0f * t);
    }

    // Value noise along one axis: random knots every `period` pixels, joined by
    // cosine interpolation. Deterministic for a given generator state.
    std::vector<float> smoothNoise (juce::Random& random, int length, float period)
    {
        // Two knots beyond the covered span keep k + 1 in range for the last sample. Example:
        // length 734, period 50 gives ceil (14.68) + 2 = 17 knots; the last pixel sits at position
        // 14.66, so it reads knots 14 and 15.
        const auto knots = static_cast<int> (std::ceil (static_cast<float> (length) / period)) + 2;
        std::vector<float> knotValues (static_cast<size_t> (knots));

        // Each call draws one random number per knot, so it advances the caller's generator and
        // changes every later draw from it.
        for (auto& v : knotValues)
            v = random.nextFloat() * 2.0f - 1.0f;

        std::vector<float> values (static_cast<size_t> (length));

        for (int i = 0; i < length; ++i)
        {
            const auto position = static_cast<float> (i) / period;
            const auto k = static_cast<int> (position);
            // Cosine easing maps the fraction between knots onto 0..1 with a flat start and end,
            // so the curve has no corners at the knots. Results stay within -1..1 because each is
            // a blend of two knot values.
            const auto t = 0.5f - 0.5f * std::cos ((position - static_cast<float> (k)) * pi);
            values[static_cast<size_t> (i)] = knotValues[static_cast<size_t> (k)] * (1.0f - t) + knotValues[static_cast<size_t> (k + 1)] * t;
        }

        return values;
    }

    //==============================================================================
    // Brushed-metal grain for the blue plates: long horizontal streaks of slightly
    // lighter and darker metal, laid over the plate colour with low alpha.
    juce::Image brushedGrain (int width, int height, juce::int64 seed)
    {
        // Each row draws its level, its streak period and its knots from one generator in order,
        // so a given seed and width always give the same grain.
        auto image = blankImage (width, height);
        juce::Random random (seed);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            // The row's overall tone, within plus or minus 0.45, makes each row a separate streak
            // of lighter or darker metal.
            const auto rowLevel = (random.nextFloat() * 2.0f - 1.0f) * 0.45f;
            // Period between 37 and 97 pixels, chosen per row; it is in pixels, not panel units,
            // so the streaks keep their pixel length at every scale.
            const auto streaks = smoothNoise (random, width, 37.0f + random.nextFloat() * 60.0f);

            for (int x = 0; x < width; ++x)
            {
                // Row level plus 0.55 of the noise can reach 1.0 in magnitude; the clamp holds the
                // rare sums past that.
                const auto v = juce::jlimit (-1.0f, 1.0f, rowLevel + 0.55f * streaks[static_cast<size_t> (x)]);
                // Positive values lighten with white up to 4.5 % alpha, negative ones darken with
                // black up to 7 %, so the shading leans slightly darker.
                const auto colour = v >= 0.0f ? Colour (0xffffffff).withAlpha (v * 0.045f)
                                              : Colour (0xff000000).withAlpha (-v * 0.07f);
                pixels.setPixelColour (x, y, colour);
            }
        }

        return image;
    }

    // A fine 2/2 twill weave (carbon fibre) filling an area of the image.
    void fillCarbon (juce::Image& image, Rectangle<int> area, float scale)
    {
        // Cell edge in pixels, at least 3: 4 at scale 1, 5 at 1.25, 6 at 1.5.
        const auto cell = juce::jmax (3, juce::roundToInt (4.0f * scale));
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                // Cell indices and the position within a cell come from absolute image
                // coordinates, so the weave lines up with the image origin whatever the area's
                // offset.
                const auto i = x / cell;
                const auto j = y / cell;
                const auto u = (static_cast<float> (x % cell) + 0.5f) / static_cast<float> (cell);
                const auto v = (static_cast<float> (y % cell) + 0.5f) / static_cast<float> (cell);
                // Cells whose index sum is 0 or 1 modulo 4 run horizontally and those at 2 or 3
                // run vertically; each row of cells shifts the pattern by one cell, which gives
                // the diagonal twill bands.
                const auto horizontal = ((i + j) & 3) < 2;

                // Each fibre bundle is lit across its middle and shaded at its sides.
                const auto across = std::sin (pi * (horizontal ? v : u));
                const auto along = horizontal ? u : v;
                // Greys range from 15 to 32 before clamping, with horizontal bundles 4 levels
                // brighter; the small along term shades each bundle slightly across its length.
                const auto level = (horizontal ? 19.0f : 15.0f) + 11.0f * across * across + 2.0f * along;

                const auto grey = static_cast<juce::uint8> (juce::jlimit (0.0f, 255.0f, level));
                // Green and blue are raised by 1 and 3 for a faintly cool black; with grey at most
                // 32 these sums cannot wrap a byte.
                pixels.setPixelColour (x, y, Colour (grey, static_cast<juce::uint8> (grey + 1), static_cast<juce::uint8> (grey + 3)));
            }
        }
    }

    //==============================================================================
    // A metal plate with a bevel: light on its top and left edges, dark on the
    // others. Coordinates are in panel units (the graphics carry the scale).
    void drawPlateBevel (juce::Graphics& g, Rectangle<float> r)
    {
        // Each edge is a one-unit band. The left and right bands are trimmed so they do not
        // overlap the top and bottom bands, and no corner pixel is blended twice.
        g.setColour (Colour (0xffffffff).withAlpha (0.20f));
        g.fillRect (r.withHeight (1.0f));
        g.setColour (Colour (0xffffffff).withAlpha (0.08f));
        g.fillRect (r.withWidth (1.0f).withTrimmedTop (1.0f));
        g.setColour (Colour (0xff000000).withAlpha (0.45f));
        g.fillRect (r.withTop (r.getBottom() - 1.0f));
        g.setColour (Colour (0xff000000).withAlpha (0.30f));
        g.fillRect (r.withLeft (r.getRight() - 1.0f).withTrimmedBottom (1.0f));
    }

    void drawScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle)
    {
        // The 7-unit dark recess shows as a thin ring around the head, which is 0.9 units smaller
        // on each side.
        const auto recess = Rectangle<float> (7.0f, 7.0f).withCentre (centre);
        g.setColour (Colour (0xff000000).withAlpha (0.55f));
        g.fillEllipse (recess);

        const auto head = recess.reduced (0.9f);
        // Diagonal gradient from a light top left to a dark bottom right gives the domed head.
        g.setGradientFill (ColourGradient (Colour (0xffd5dae1), head.getX(), head.getY(),
                                           Colour (0xff51565e), head.getRight(), head.getBottom(), false));
        g.fillEllipse (head);
        g.setColour (Colour (0xffffffff).withAlpha (0.35f));
        g.drawEllipse (head.reduced (0.35f), 0.5f);

        // The slot runs 2.1 units each way from the centre at slotAngle; it looks the same turned
        // by half a turn, so angles in 0..pi cover every orientation.
        const auto dx = std::cos (slotAngle) * 2.1f;
        const auto dy = std::sin (slotAngle) * 2.1f;
        g.setColour (Colour (0xff24272d));
        g.drawLine (centre.x - dx, centre.y - dy, centre.x + dx, centre.y + dy, 0.9f);
    }

    // A black display window let into the panel: dark rim above, light rim below.
    void drawInset (juce::Graphics& g, Rectangle<float> r, float corner)
    {
        // The light copy shifted down and the dark copy shifted up stay visible only as one-unit
        // rims once the window body is drawn over them, so this order matters.
        g.setColour (Colour (0xffffffff).withAlpha (0.13f));
        g.fillRoundedRectangle (r.translated (0.0f, 1.0f), corner);
        g.setColour (Colour (0xff000000).withAlpha (0.6f));
        g.fillRoundedRectangle (r.translated (0.0f, -1.0f), corner);

        g.setGradientFill (ColourGradient (Colour (0xff000000), 0.0f, r.getY(),
                                           Colour (0xff0b0c0f), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, corner);

        g.setColour (Colour (0xff000000));
        g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
    }

    void drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Font font, float tracking,
                          float centreX, float baseline, Colour colour)
    {
        // The kerning factor adds tracking times the font height after every character.
        font.setExtraKerningFactor (tracking);
        // Tracking adds space after the last letter too; centre the letters only.
        const auto width = font.getStringWidthFloat (text) - tracking * font.getHeight();
        g.setColour (colour);
        g.setFont (font);
        // Position is rounded to whole units in the caller's coordinate space, which is panel
        // units under the scale transform.
        g.drawSingleLineText (text, juce::roundToInt (centreX - width * 0.5f), juce::roundToInt (baseline));
    }

    //==============================================================================
    // The product panel (734 x 280 panel units). The editor lays its controls over
    // it: the key-filter and stereo displays on the left strip, the knobs on the
    // blue plates and the gain-reduction meter in the dark frame between them.
    juce::Image drawBackground (int width, int height, float scale)
    {
        auto image = blankImage (width, height);
        // Dividing the pixel size back by the scale makes the panel span the whole image even
        // where the pixel size is rounded: 918 / 1.25 gives 734.4 rather than 734.
        const auto panelWidth = static_cast<float> (width) / scale; // reaches the last pixel column
        const auto panelHeight = static_cast<float> (height) / scale;

        // Layout in panel units: carbon strip 0 to 125, meter frame 452 to 558, blue plates either
        // side of the frame, split at y = 140 into upper and lower halves.
        constexpr float stripRight = 125.0f;
        constexpr float frameLeft = 452.0f;
        constexpr float frameRight = 558.0f;
        constexpr float split = 140.0f;

        // Ordered upper, lower, upper, lower, so an even index picks the upper colours below; the
        // right plates run to panelWidth so they reach the image's right edge.
        const Rectangle<float> plates[] = {
            { stripRight, 0.0f, frameLeft - stripRight, split },
            { stripRight, split, frameLeft - stripRight, panelHeight - split },
            { frameRight, 0.0f, panelWidth - frameRight, split },
            { frameRight, split, panelWidth - frameRight, panelHeight - split },
        };

        // Rounds outward to whole pixels, so textures cover every pixel a plate touches, even
        // partly.
        const auto toPixels = [scale] (Rectangle<float> r)
        { return (r * scale).getSmallestIntegerContainer(); };

        {
            // Base layer: black, then the plate and frame gradients. The block ends the Graphics
            // context before fillCarbon writes pixels directly, so the texture passes land on top
            // of these fills.
            juce::Graphics g (image);
            g.fillAll (Colour (0xff000000));
            g.addTransform (juce::AffineTransform::scale (scale));

            for (size_t i = 0; i < 4; ++i)
            {
                const auto& r = plates[i];
                const auto upper = (i % 2) == 0;
                g.setGradientFill (ColourGradient (upper ? plateUpperTop : plateLowerTop, 0.0f, r.getY(),
                                                   upper ? plateUpperBottom : plateLowerBottom, 0.0f, r.getBottom(), false));
                g.fillRect (r);
            }

            // The frame runs the full panel height between the two pairs of plates.
            const Rectangle<float> frame { frameLeft, 0.0f, frameRight - frameLeft, panelHeight };
            g.setGradientFill (ColourGradient (frameTop, 0.0f, 0.0f, frameBottom, 0.0f, panelHeight, false));
            g.fillRect (frame);
        }

        // Textures are laid pixel by pixel at each scale, so they stay crisp.
        fillCarbon (image, toPixels ({ 0.0f, 0.0f, stripRight, panelHeight }).getIntersection (image.getBounds()), scale);

        {
            juce::Graphics g (image);
            // The seed includes the pixel width, so each scale gets its own grain, repeatable from
            // run to run.
            const auto grain = brushedGrain (width, height, 0x5eed + width);
            juce::RectangleList<int> plateArea;

            for (const auto& r : plates)
                plateArea.add (toPixels (r));

            // Grain covers the whole image but is clipped to the four plates' pixel rectangles,
            // leaving the strip and the meter frame untouched.
            g.reduceClipRegion (plateArea);
            g.drawImageAt (grain, 0, 0);
        }

        // Final vector layer, back in panel units, drawn over the textures: strip shading,
        // lettering, display windows, guides, bevels, screws and the frame.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));

        // Left strip: light falls from above; a dark seam against the first plate.
        const Rectangle<float> strip { 0.0f, 0.0f, stripRight, panelHeight };
        // Translucent white at the top fading to 30 % black at the bottom shades the carbon
        // without covering its pattern.
        g.setGradientFill (ColourGradient (Colour (0xffffffff).withAlpha (0.05f), 0.0f, 0.0f,
                                           Colour (0xff000000).withAlpha (0.30f), 0.0f, panelHeight, false));
        g.fillRect (strip);
        g.setColour (Colour (0xffffffff).withAlpha (0.06f));
        g.fillRect (strip.withHeight (1.0f));

        // Product name, its subtitle and a thin accent rule.
        const auto centreX = stripRight * 0.5f;
        drawTrackedText (g, "VLK", SharedFonts::getSemiBoldFont (12.5f), 0.3f, centreX, 13.5f, Colour (0xffffffff).withAlpha (0.85f));
        drawTrackedText (g, "BRISEMONT", SharedFonts::getSemiBoldFont (21.5f), 0.04f, centreX, 31.5f, Colour (0xffffffff));
        g.setColour (sensitivityBlue.withAlpha (0.9f));
        // An 18-unit accent rule centred under the product name.
        g.fillRect (Rectangle<float> (centreX - 9.0f, 35.0f, 18.0f, 1.0f));
        drawTrackedText (g, "MASTERING COMPRESSOR", SharedFonts::getRegularFont (7.6f), 0.12f, centreX, 43.5f, Colour (0xffffffff).withAlpha (0.6f));

        // Display windows behind the key-filter and stereo-sensitivity displays
        // (99 x 48 at (14, 67) and (14, 191)).
        drawInset (g, { 12.0f, 65.0f, 103.0f, 52.0f }, 3.0f);
        drawInset (g, { 12.0f, 189.0f, 103.0f, 52.0f }, 3.0f);

        // Faint guides at 50 Hz and 500 Hz, where the key-filter display prints
        // its frequency labels.
        g.setColour (Colour (0xffffffff).withAlpha (0.08f));
        // Vertical guides one unit wide centred on these x positions, so 46 to 47 and 86 to 87.
        for (auto x : { 46.5f, 86.5f })
            g.fillRect (Rectangle<float> (x - 0.5f, 69.0f, 1.0f, 29.0f));
        g.setColour (Colour (0xffffffff).withAlpha (0.05f));
        for (auto y : { 76.0f, 84.0f, 92.0f })
            g.fillRect (Rectangle<float> (19.0f, y, 90.0f, 1.0f));

        // The seam sits in the strip's last unit column, next to the first plate.
        g.setColour (Colour (0xff000000).withAlpha (0.85f));
        g.fillRect (Rectangle<float> (stripRight - 1.0f, 0.0f, 1.0f, panelHeight));

        // Blue plates, each with a bevel and four screws.
        juce::Random screwAngles (0x5c4e);

        for (const auto& r : plates)
        {
            drawPlateBevel (g, r);

            // Screw centres sit 7.5 units in from each plate corner.
            const auto inner = r.reduced (7.5f);
            for (auto corner : { inner.getTopLeft(), inner.getTopRight(), inner.getBottomLeft(), inner.getBottomRight() })
                drawScrew (g, corner, screwAngles.nextFloat() * pi);
        }

        // The meter's frame: a dark column with its own bevel and a black slot
        // behind the scale and the bar.
        const Rectangle<float> frame { frameLeft, 0.0f, frameRight - frameLeft, panelHeight };
        g.setColour (Colour (0xff000000));
        // One-unit black lines at both side edges of the frame; the bevel is drawn inside them so
        // it does not cover them.
        g.fillRect (frame.withWidth (1.0f));
        g.fillRect (frame.withLeft (frameRight - 1.0f).withWidth (1.0f));
        drawPlateBevel (g, frame.reduced (1.0f, 0.0f));
        // The slot behind the meter's scale and bar.
        drawInset (g, { 466.0f, 66.0f, 70.0f, 195.0f }, 3.0f);

        return image;
    }

    //==============================================================================
    // Button faces for three-slice drawing: everything that varies horizontally
    // stays inside the end caps, so the middle column can be stretched.
    void drawFaceShadow (juce::Graphics& g, Rectangle<float> body, float corner, float scale)
    {
        // Drawn before the body, expanded and dropped by half a unit, so it shows as a thin dark
        // edge, heaviest along the bottom.
        g.setColour (Colour (0xff000000).withAlpha (0.45f));
        g.fillRoundedRectangle (body.expanded (0.5f * scale).translated (0.0f, 0.5f * scale), corner + 0.5f * scale);
    }

    juce::Image drawButtonFace (int width, int height, float scale, bool down)
    {
        auto image = blankImage (width, height);
        juce::Graphics g (image);

        // Measurements here are in pixels scaled by hand: 3 units gives a 4.5-pixel corner at
        // scale 1.5.
        const auto corner = 3.0f * scale;
        // Inset one unit all round plus half a unit more at the bottom, leaving room for the
        // shadow below.
        const auto body = Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height))
                              .reduced (1.0f * scale, 1.0f * scale)
                              .withTrimmedBottom (0.5f * scale);

        drawFaceShadow (g, body, corner, scale);

        g.setGradientFill (ColourGradient (down ? faceBrightTop : faceDarkTop, 0.0f, body.getY(),
                                           down ? faceBrightBottom : faceDarkBottom, 0.0f, body.getBottom(), false));
        g.fillRoundedRectangle (body, corner);

        if (down)
        {
            // A soft glow along the top, as if lit from inside.
            auto glow = ColourGradient (Colour (0xffffffff).withAlpha (0.22f), 0.0f, body.getY(),
                                        Colour (0xffffffff).withAlpha (0.0f), 0.0f, body.getCentreY(), false);
            g.setGradientFill (glow);
            // Inset one unit with the radius shrunk by the same amount, so the glow's corners stay
            // concentric with the body's.
            g.fillRoundedRectangle (body.reduced (1.0f * scale), corner - 1.0f * scale);
        }

        g.setColour (Colour (0xffffffff).withAlpha (down ? 0.40f : 0.12f));
        // The highlight starts and ends one corner radius in from the sides, so it is uniform
        // along the stretched middle column.
        g.fillRect (Rectangle<float> (body.getX() + corner, body.getY() + 1.0f * scale, body.getWidth() - 2.0f * corner, 1.0f * scale));

        // The outline is darker blue when pressed, near-black navy when released.
        g.setColour (down ? Colour (0xff0b2a52) : Colour (0xff0a1525));
        g.drawRoundedRectangle (body.reduced (0.5f * scale), corner, 1.0f * scale);

        return image;
    }

    juce::Image drawBigToggle (int width, int height, float scale, bool on)
    {
        auto image = blankImage (width, height);
        juce::Graphics g (image);

        // A 4-unit corner, rounder than the 3 units of the small buttons.
        const auto corner = 4.0f * scale;
        const auto body = Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height))
                              .reduced (1.0f * scale, 1.0f * scale)
                              .withTrimmedBottom (0.5f * scale);

        drawFaceShadow (g, body, corner, scale);

        if (on)
        {
            g.setGradientFill (ColourGradient (Colour (0xff2f7fd6), 0.0f, body.getY(),
                                               Colour (0xff17498a), 0.0f, body.getBottom(), false));
            g.fillRoundedRectangle (body, corner);

            // The lit centre.
            const auto centre = body.getCentre();
            // Radial glow out to 48 % of the body width, with a mid stop at 45 % that keeps the
            // lit centre broad before it fades.
            auto glow = ColourGradient (Colour (0xffa8d6ff).withAlpha (0.95f), centre.x, centre.y,
                                        Colour (0xff4ea6ff).withAlpha (0.0f), centre.x + body.getWidth() * 0.48f, centre.y, true);
            glow.addColour (0.45, Colour (0xff6cb8ff).withAlpha (0.55f));
            g.setGradientFill (glow);
            g.fillRoundedRectangle (body, corner);

            // Top sheen over the upper 35 % of the body height.
            g.setGradientFill (ColourGradient (Colour (0xffffffff).withAlpha (0.25f), 0.0f, body.getY(),
                                               Colour (0xffffffff).withAlpha (0.0f), 0.0f, body.getY() + body.getHeight() * 0.35f, false));
            g.fillRoundedRectangle (body.reduced (1.0f * scale), corner - 1.0f * scale);
        }
        else
        {
            g.setGradientFill (ColourGradient (faceDarkTop, 0.0f, body.getY(), faceDarkBottom, 0.0f, body.getBottom(), false));
            g.fillRoundedRectangle (body, corner);
        }

        g.setColour (Colour (0xffffffff).withAlpha (on ? 0.32f : 0.12f));
        g.fillRect (Rectangle<float> (body.getX() + corner, body.getY() + 1.0f * scale, body.getWidth() - 2.0f * corner, 1.0f * scale));

        g.setColour (on ? Colour (0xff0b2a52) : Colour (0xff0a1525));
        g.drawRoundedRectangle (body.reduced (0.5f * scale), corner, 1.0f * scale);

        return image;
    }

    // The dark field behind a value: sunk into the panel, light rim below.
    juce::Image drawFrame (int width, int height, float scale)
    {
        auto image = blankImage (width, height);
        juce::Graphics g (image);

        const auto corner = 3.0f * scale;
        const auto outer = Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
        // The body stops one unit short of the bottom, so the light fill drawn first shows only as
        // a one-unit rim below it.
        const auto body = outer.withTrimmedBottom (1.0f * scale);

        g.setColour (Colour (0xffffffff).withAlpha (0.18f));
        g.fillRoundedRectangle (outer.withTrimmedTop (1.0f * scale), corner);

        g.setColour (valueField);
        g.fillRoundedRectangle (body, corner);

        // Black fading out over the top 4 units makes the field look sunk into the panel.
        g.setGradientFill (ColourGradient (Colour (0xff000000).withAlpha (0.55f), 0.0f, body.getY(),
                                           Colour (0xff000000).withAlpha (0.0f), 0.0f, body.getY() + 4.0f * scale, false));
        g.fillRoundedRectangle (body, corner);

        g.setColour (Colour (0xff050505));
        g.drawRoundedRectangle (body.reduced (0.5f * scale), corner, 1.0f * scale);

        return image;
    }

    //==============================================================================
    // Indicator lamp strip: cell 0 the unlit lamp, cells 1 to 5 lit in five
    // colours. The lamp is small, because the two release lights sit 10 units
    // apart; the lit cells add a glow that fades out before the cell's edge.
    juce::Image drawLedStrip (int cellSize, float scale)
    {
        const Colour litColours[] = {
            Colour (0xff7cc4ff), // light blue
            Colour (0xffff7b6e), // light red
            Colour (0xff7dfa8c), // light green
            Colour (0xffffb65c), // light orange
            Colour (0xfff2f6ff), // near white
        };

        // Six square cells stacked vertically; the height each recipe asks for is six times its
        // width.
        auto image = blankImage (cellSize, cellSize * 6);
        juce::Graphics g (image);

        // At scale 1 the lens is 6.8 units across and the bezel 9.4.
        const auto lensRadius = 3.4f * scale;
        const auto bezelRadius = lensRadius + 1.3f * scale;

        for (int cell = 0; cell < 6; ++cell)
        {
            const juce::Point<float> centre (static_cast<float> (cellSize) * 0.5f,
                                             static_cast<float> (cellSize) * (static_cast<float> (cell) + 0.5f));
            const auto circle = [centre] (float radius)
            { return Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre); };
            const auto lit = cell > 0;
            const auto colour = lit ? litColours[cell - 1] : Colour (0xff2c2c2c);

            if (lit)
            {
                // The halo ends half a pixel inside the cell, so no glow bleeds into the next
                // cell.
                const auto haloRadius = static_cast<float> (cellSize) * 0.5f - 0.5f;
                auto halo = ColourGradient (colour.withAlpha (0.9f), centre.x, centre.y,
                                            colour.withAlpha (0.0f), centre.x + haloRadius, centre.y, true);
                // This stop sits at the bezel's radius as a share of the halo radius: 4.7 / 12.5 =
                // 0.376 at scale 1, about 0.37 at each scale, so it stays below the 0.65 stop as
                // gradient stops must.
                halo.addColour (bezelRadius / haloRadius, colour.withAlpha (0.7f));
                halo.addColour (0.65, colour.withAlpha (0.2f));
                g.setGradientFill (halo);
                g.fillEllipse (circle (haloRadius));
            }

            // Bezel: a recessed ring, dark above and lighter below.
            const auto bezel = circle (bezelRadius);
            g.setGradientFill (ColourGradient (Colour (0xff050505), 0.0f, bezel.getY(),
                                               Colour (0xff3a3a3a), 0.0f, bezel.getBottom(), false));
            g.fillEllipse (bezel);

            const auto lens = circle (lensRadius);
            if (lit)
            {
                // The white core sits 0.6 units above centre, and the gradient reaches the full
                // lamp colour at the lens rim.
                auto glow = ColourGradient (Colour (0xffffffff), centre.x, centre.y - 0.6f * scale,
                                            colour, centre.x + lensRadius, centre.y, true);
                glow.addColour (0.3, colour.interpolatedWith (Colour (0xffffffff), 0.45f));
                g.setGradientFill (glow);
            }
            else
            {
                g.setGradientFill (ColourGradient (Colour (0xff3e3e3e), 0.0f, lens.getY(),
                                                   Colour (0xff161616), 0.0f, lens.getBottom(), false));
            }
            g.fillEllipse (lens);

            // A small reflection on the lens, top left.
            g.setColour (Colour (0xffffffff).withAlpha (lit ? 0.55f : 0.22f));
            // Highlight 2.2 by 1.5 units, offset up and to the left of the centre.
            g.fillEllipse (Rectangle<float> (2.2f * scale, 1.5f * scale)
                               .withCentre (centre.translated (-1.2f * scale, -1.6f * scale)));
        }

        return image;
    }

    // Stereo sensitivity pictures: three equal rows, a crescent open to the
    // right (left channel), a disc (centre), a crescent open to the left.
    juce::Image drawStereoSensitivity (int width, int height, float scale)
    {
        auto image = blankImage (width, height);
        juce::Graphics g (image);
        g.setColour (sensitivityBlue);

        // Example: 108 pixels high at scale 1 gives 36-pixel rows, room for the 30-pixel circles.
        const auto rowHeight = static_cast<float> (height) / 3.0f;
        const auto centreX = static_cast<float> (width) * 0.5f;

        // A crescent is the part of one circle that a second, shifted circle of
        // the same radius leaves uncovered.
        const auto radius = 15.0f * scale;
        const auto shift = 6.0f * scale;

        for (int row = 0; row < 3; ++row)
        {
            const juce::Point<float> centre (centreX, rowHeight * (static_cast<float> (row) + 0.5f));

            if (row == 1)
            {
                // The centre disc is 19 units across, smaller than the 30-unit circles of the
                // crescents.
                g.fillEllipse (Rectangle<float> (19.0f * scale, 19.0f * scale).withCentre (centre));
                continue;
            }

            const auto direction = row == 0 ? 1.0f : -1.0f; // the side the crescent opens to
            juce::Path lune;
            // Even-odd filling makes the area where the two circles overlap empty, leaving only
            // the uncovered parts.
            lune.setUsingNonZeroWinding (false);
            lune.addEllipse (Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
            lune.addEllipse (Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre.translated (direction * shift, 0.0f)));

            // The two circles' symmetric difference is two crescents; keep one.
            const auto chordX = centre.x + direction * shift * 0.5f;
            // Restores the clip after each row, so one row's clip never narrows the next row's.
            juce::Graphics::ScopedSaveState state (g);
            const auto keep = direction > 0.0f ? Rectangle<float> (0.0f, 0.0f, chordX, static_cast<float> (height))
                                               : Rectangle<float> (chordX, 0.0f, static_cast<float> (width) - chordX, static_cast<float> (height));
            juce::Path clip;
            clip.addRectangle (keep);
            g.reduceClipRegion (clip);
            g.fillPath (lune);
        }

        return image;
    }

    //==============================================================================
    // The knob sheen: white whose opacity depends only on the angle around the
    // centre, like light on spun metal: two broad highlights, two narrower ones
    // and a fine radial grain. Only angle matters, so any centred square of it
    // scaled to a disc looks the same.
    juce::Image drawSheen (int size, int grainHarmonics, juce::int64 seed)
    {
        constexpr int tableSize = 8192;
        std::vector<float> table (tableSize);
        juce::Random random (seed);

        std::vector<float> grain (tableSize, 0.0f);
        // Harmonics 24 and up give grain finer than the highlights. Both knob images use the same
        // seed, so their first 136 harmonics (24 to 159) are the same and the large one adds finer
        // ones.
        for (int k = 24; k < grainHarmonics; ++k)
        {
            // Amplitude falls as 1/sqrt(k), so the higher harmonics are quieter.
            const auto amplitude = random.nextFloat() / std::sqrt (static_cast<float> (k));
            const auto phase = random.nextFloat() * 2.0f * pi;

            for (int i = 0; i < tableSize; ++i)
                grain[static_cast<size_t> (i)] += amplitude * std::cos (static_cast<float> (k) * 2.0f * pi * static_cast<float> (i) / tableSize + phase);
        }

        // The peak scales the grain to within plus or minus 1 below, so its share of the sheen is
        // a fixed 0.06.
        float grainPeak = 0.0f;
        for (auto v : grain)
            grainPeak = juce::jmax (grainPeak, std::abs (v));

        float mean = 0.0f;
        for (int i = 0; i < tableSize; ++i)
        {
            const auto angle = 2.0f * pi * static_cast<float> (i) / tableSize;
            // Doubling the angle gives two highlights half a turn apart; raising to the 3rd and
            // 8th powers makes the broad pair wide and the narrow pair tight. The two pairs are
            // offset by 1.3 radians.
            const auto broad = 0.5f + 0.5f * std::cos (2.0f * (angle + 0.75f));
            const auto narrow = 0.5f + 0.5f * std::cos (2.0f * (angle - 0.55f));
            // With these terms the opacity stays between 0.04 and 0.86, so the clamp is only a
            // guard.
            const auto a = 0.10f + 0.52f * std::pow (broad, 3.0f) + 0.18f * std::pow (narrow, 8.0f)
                           + 0.06f * grain[static_cast<size_t> (i)] / grainPeak;
            table[static_cast<size_t> (i)] = juce::jlimit (0.0f, 1.0f, a);
            mean += table[static_cast<size_t> (i)] / tableSize;
        }

        auto image = blankImage (size, size);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const auto centre = static_cast<float> (size) * 0.5f;

        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const auto dx = static_cast<float> (x) + 0.5f - centre;
                const auto dy = static_cast<float> (y) + 0.5f - centre;
                // Adding pi maps the angle onto 0..2pi, matching table positions 0..8192.
                const auto angle = std::atan2 (dy, dx) + pi;
                const auto position = angle / (2.0f * pi) * tableSize;
                const auto index = static_cast<int> (position);
                const auto t = position - static_cast<float> (index);
                // Linear interpolation between neighbouring entries; the modulo wraps position
                // 8192 and its right neighbour back to entry 0.
                const auto a = table[static_cast<size_t> (index % tableSize)] * (1.0f - t)
                               + table[static_cast<size_t> ((index + 1) % tableSize)] * t;

                // The angle has no meaning at the very centre: fade to the mean.
                const auto blend = smoothStep (0.0f, 3.0f, std::sqrt (dx * dx + dy * dy));
                pixels.setPixelColour (x, y, Colour (0xffffffff).withAlpha (mean + (a - mean) * blend));
            }
        }

        return image;
    }

    // A black tile whose opacity fades out towards all four edges.
    juce::Image drawShadowTile (int size)
    {
        auto image = blankImage (size, size);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        // Distance from a pixel's centre to the nearer edge: 0.5 at the first and last pixel of a
        // row.
        const auto edge = [size] (int i)
        { return juce::jmin (static_cast<float> (i) + 0.5f, static_cast<float> (size - i) - 0.5f); };

        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                pixels.setPixelColour (x, y, Colour (0xff000000).withAlpha (0.6f * smoothStep (0.0f, 16.0f, edge (x)) * smoothStep (0.0f, 16.0f, edge (y))));

        return image;
    }

    // Puts an identifier, a pixel size and a deferred draw function together; nothing is drawn
    // until the function is called.
    ImageRecipe recipe (const juce::String& identifier, int width, int height, std::function<juce::Image()> draw)
    {
        return { identifier, width, height, std::move (draw) };
    }
}

std::vector<ImageRecipe> allImages()
{
    struct Scaled
    {
        const char* suffix;
        float scale;
    };
    // Suffixes are appended to each set's name, so the scale-1 image keeps the plain name.
    const Scaled scales[] = { { "", 1.0f }, { "125", 1.25f }, { "150", 1.5f } };

    // Pixel sizes per scale, in the order of `scales`.
    struct Set
    {
        const char* name;
        int sizes[3][2];
        std::function<juce::Image (int, int, float)> draw;
    };
    // Pixel sizes are listed rather than computed from the scale. The background's 918 x 350 and
    // 1101 x 420 are 734 x 280 times 1.25 and 1.5, with 917.5 taken up to 918.
    const Set sets[] = {
        { "background", { { 734, 280 }, { 918, 350 }, { 1101, 420 } }, drawBackground },
        { "bigToggleOn", { { 56, 49 }, { 70, 61 }, { 84, 74 } }, [] (int w, int h, float s)
          { return drawBigToggle (w, h, s, true); } },
        { "bigToggleOff", { { 56, 49 }, { 70, 61 }, { 84, 74 } }, [] (int w, int h, float s)
          { return drawBigToggle (w, h, s, false); } },
        { "buttonDown", { { 56, 26 }, { 70, 33 }, { 84, 39 } }, [] (int w, int h, float s)
          { return drawButtonFace (w, h, s, true); } },
        { "buttonUp", { { 56, 26 }, { 70, 33 }, { 84, 39 } }, [] (int w, int h, float s)
          { return drawButtonFace (w, h, s, false); } },
        { "stereoSensitivity", { { 56, 108 }, { 70, 135 }, { 84, 162 } }, drawStereoSensitivity },
        { "led", { { 26, 156 }, { 32, 192 }, { 39, 234 } }, [] (int w, int, float s)
          { return drawLedStrip (w, s); } },
        { "frame", { { 55, 21 }, { 68, 26 }, { 82, 31 } }, drawFrame },
    };

    std::vector<ImageRecipe> images;
    // Three images made at one size only, outside the scaled sets.
    images.push_back (recipe ("shadowTile_png", 50, 50, []
                              { return drawShadowTile (50); }));
    images.push_back (recipe ("knob_png", 200, 200, []
                              { return drawSheen (200, 160, 0x6b6e6f62); }));
    // Same seed as the small knob, with more grain harmonics to fill the larger size.
    images.push_back (recipe ("knobLarge_png", 800, 800, []
                              { return drawSheen (800, 520, 0x6b6e6f62); }));

    for (const auto& set : sets)
    {
        for (size_t i = 0; i < 3; ++i)
        {
            const auto width = set.sizes[i][0];
            const auto height = set.sizes[i][1];
            const auto scale = scales[i].scale;
            // Copies the draw function, like the sizes and scale, into the lambda, because sets
            // and scales are local and are gone once allImages returns.
            const auto draw = set.draw;
            // Example: the pressed button at 1.5 becomes "buttonDown150_png", 84 x 39 pixels.
            images.push_back (recipe (juce::String (set.name) + scales[i].suffix + "_png", width, height,
                                      [draw, width, height, scale]
                                      { return draw (width, height, scale); }));
        }
    }

    // Three fixed-size images followed by eight sets in three scales each: 27 recipes.
    return images;
}
}
