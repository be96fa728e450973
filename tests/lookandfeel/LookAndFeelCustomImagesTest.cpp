/*
 * Checks how the panel looks draw pictures. drawThreeSliceImage splits an encoded picture into two
 * caps, copied at their own width, and a middle that is stretched to fill the target width. Each
 * look picks its embedded picture and cap width from its exact scale. Every test runs a paint
 * callback through record and inspects what it drew: the rendered image, the image draws, the
 * glyphs. expectThreeSlices maps each image draw back to source columns with sliceOf and compares
 * it with the three slices a width and cap call for. The last tests check disabled dimming, once
 * in recorded draws and once in real component pixels.
 */
#include "PanelLookTestSupport.h"

#include "lookandfeel/LookAndFeelBigButton.h"
#include "lookandfeel/LookAndFeelCustom.h"
#include "lookandfeel/LookAndFeelCustom3.h"
#include "lookandfeel/LookAndFeelNakedButton.h"
#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

using namespace panellook;

namespace
{
    // A 30 x 8 picture whose every column has its own colour, so any stretched
    // or shifted column shows. Kept alive for the whole run: the image cache
    // files pictures under their data address.
    const juce::MemoryBlock& stripesPng()
    {
        // The lambda runs once, on the first call, so every test shares the same bytes and the
        // same data address.
        static const juce::MemoryBlock png = []
        {
            // The image is created cleared, so any pixel that is not set stays transparent.
            juce::Image stripes (juce::Image::ARGB, 30, 8, true, juce::SoftwareImageType());
            // Red is 8 x and green is 255 - 8 x, so column 29 gives red 232 and green 23, both
            // within a byte. The middle-stretch check reads a column back as red / 8. Blue is 30 y
            // and reaches 210 at row 7.
            for (int x = 0; x < 30; ++x)
                for (int y = 0; y < 8; ++y)
                    stripes.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 8), (juce::uint8) (255 - x * 8), (juce::uint8) (y * 30), (juce::uint8) 255));

            // The image is encoded as PNG because drawThreeSliceImage takes encoded bytes and a
            // size, not an Image.
            juce::MemoryOutputStream out;
            juce::PNGImageFormat().writeImageToStream (stripes, out);
            return out.getMemoryBlock();
        }();
        return png;
    }

    // Wraps a data pointer and its byte count into an EmbeddedImage by brace initialisation.
    EmbeddedImage embedded (const char* data, int size) { return { data, size }; }

    // imageForScale gets the 1.0, 1.25 and 1.5 variants in that order.
    // EachLookChoosesPictureAndCapsByExactScale checks which variant it returns for each scale.
    EmbeddedImage buttonUp (float s)
    {
        using namespace EmbeddedResources;
        return imageForScale (s, embedded (buttonUp_png, buttonUp_pngSize), embedded (buttonUp125_png, buttonUp125_pngSize),
                              embedded (buttonUp150_png, buttonUp150_pngSize));
    }

    EmbeddedImage buttonDown (float s)
    {
        using namespace EmbeddedResources;
        return imageForScale (s, embedded (buttonDown_png, buttonDown_pngSize), embedded (buttonDown125_png, buttonDown125_pngSize),
                              embedded (buttonDown150_png, buttonDown150_pngSize));
    }

    EmbeddedImage frame (float s)
    {
        using namespace EmbeddedResources;
        return imageForScale (s, embedded (frame_png, frame_pngSize), embedded (frame125_png, frame125_pngSize),
                              embedded (frame150_png, frame150_pngSize));
    }

    // The on/off flag picks the picture set first, and the scale then picks a variant within that
    // set.
    EmbeddedImage bigToggle (float s, bool on)
    {
        using namespace EmbeddedResources;
        return on ? imageForScale (s, embedded (bigToggleOn_png, bigToggleOn_pngSize), embedded (bigToggleOn125_png, bigToggleOn125_pngSize),
                                   embedded (bigToggleOn150_png, bigToggleOn150_pngSize))
                  : imageForScale (s, embedded (bigToggleOff_png, bigToggleOff_pngSize), embedded (bigToggleOff125_png, bigToggleOff125_pngSize),
                                   embedded (bigToggleOff150_png, bigToggleOff150_pngSize));
    }

    // Checks that `drawn` is exactly the three slices of `source` for a
    // target width and equal caps, each at its native height at y 0.
    void expectThreeSlices (const std::vector<RecordingRenderer::ImageDraw>& drawn, const juce::Image& source, int width, int cap)
    {
        // An ASSERT failure here returns only from this helper, so the calling test keeps going
        // with its other cases.
        ASSERT_TRUE (source.isValid());
        // The order of the draws matters: the left cap, then the middle, then the right cap.
        ASSERT_EQ (drawn.size(), 3u);

        const auto iw = source.getWidth();
        const auto ih = (float) source.getHeight();
        struct Expected
        {
            int sourceX, sourceWidth;
            juce::Rectangle<float> target;
        };
        // For a 30-wide source, a target width of 90 and a cap of 10: source columns 0-9 go to x
        // 0, width 10; columns 10-19 stretch to x 10, width 70; columns 20-29 go to x 80, width
        // 10.
        const Expected expected[] = {
            { 0, cap, { 0.0f, 0.0f, (float) cap, ih } },
            { cap, iw - 2 * cap, { (float) cap, 0.0f, (float) (width - 2 * cap), ih } },
            { iw - cap, cap, { (float) (width - cap), 0.0f, (float) cap, ih } },
        };

        for (size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE (i);
            const auto slice = sliceOf (drawn[i], source);
            EXPECT_EQ (slice.sourceX, expected[i].sourceX) << "not the expected picture, or the wrong columns of it";
            EXPECT_EQ (slice.sourceWidth, expected[i].sourceWidth);
            // Each slice takes the full source height, and its target height is the source height,
            // so nothing is stretched vertically.
            EXPECT_EQ (slice.sourceHeight, source.getHeight());
            EXPECT_NEAR (slice.target.getX(), expected[i].target.getX(), 1e-3);
            EXPECT_NEAR (slice.target.getY(), 0.0f, 1e-3);
            EXPECT_NEAR (slice.target.getWidth(), expected[i].target.getWidth(), 1e-3);
            EXPECT_NEAR (slice.target.getHeight(), expected[i].target.getHeight(), 1e-3);
        }
    }
}

// Each pixel of the output is checked against the source column it must come from.
TEST (PanelLookThreeSlice, CapsAreCopiedUnstretchedAndOnlyTheMiddleStretches)
{
    const auto& png = stripesPng();
    const auto source = juce::ImageCache::getFromMemory (png.getData(), (int) png.getSize());
    ASSERT_TRUE (source.isValid());

    struct Case
    {
        int width, leftCap, rightCap;
    };
    // Width 30 equals the source, so the middle is drawn unstretched. 240 with caps 10/10
    // stretches 10 columns to 220. 13 with caps 6/7 leaves a middle of zero width. The canvas of
    // 260 fits the widest case.
    const Case cases[] = { { 100, 5, 7 }, { 30, 5, 7 }, { 240, 10, 10 }, { 13, 6, 7 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " wide, caps " + juce::String (c.leftCap) + "/" + juce::String (c.rightCap));
        const auto drawn = record (260, 20, [&] (juce::Graphics& g)
                                   { drawThreeSliceImage (g, static_cast<const char*> (png.getData()), (int) png.getSize(), c.width, c.leftCap, c.rightCap); });

        for (int y = 0; y < 20; ++y)
        {
            for (int x = 0; x < 260; ++x)
            {
                const auto pixel = drawn.image.getPixelAt (x, y);

                // Pixels from row 8 down, and from the target width across, must stay transparent.
                if (y >= 8 || x >= c.width)
                {
                    // Native height only, nothing past the width.
                    ASSERT_EQ (pixel.getAlpha(), 0) << x << "," << y;
                }
                else if (x < c.leftCap)
                {
                    // Left cap pixels must be exact copies of the same source pixels, with no
                    // filtering.
                    ASSERT_EQ (pixel, source.getPixelAt (x, y)) << x << "," << y;
                }
                else if (x >= c.width - c.rightCap)
                {
                    // The right cap ends at the target width. With width 100 and a right cap of 7,
                    // x 93 reads source column 23 and x 99 reads column 29.
                    ASSERT_EQ (pixel, source.getPixelAt (30 - (c.width - x), y)) << x << "," << y;
                }
                else
                {
                    // Stretched middle: colours from the source's middle columns only.
                    const auto column = pixel.getRed() / 8.0;
                    ASSERT_GE (column, c.leftCap - 0.51) << x << "," << y;
                    ASSERT_LE (column, 30 - c.rightCap - 1 + 0.51) << x << "," << y;
                }
            }
        }
    }
}

// Both the undecodable bytes and a null pointer with size 0 must give no image draw at all.
TEST (PanelLookThreeSlice, UndecodableDataDrawsNothing)
{
    const char notAPicture[] = "not a picture";
    const auto drawn = record (60, 30, [&] (juce::Graphics& g)
                               {
        drawThreeSliceImage (g, notAPicture, (int) sizeof (notAPicture), 56, 10, 10);
        drawThreeSliceImage (g, nullptr, 0, 56, 10, 10); });

    EXPECT_TRUE (drawn.images.empty());
}

// Every look that draws a picture takes the set for its exact scale and the
// cap width for that scale: 1.1 and a scale a hair above 1.25 fall back to the
// 1.0 pictures, and the frame's caps follow int(10.5 s) there.
TEST (PanelLookImages, EachLookChoosesPictureAndCapsByExactScale)
{
    // nextafter gives the smallest float above 1.25. That scale must still take the 1.0 pictures,
    // like 1.1 does.
    const float scales[] = { 1.0f, 1.1f, 1.25f, std::nextafter (1.25f, 2.0f), 1.5f };

    for (const auto s : scales)
    {
        SCOPED_TRACE ("scale " + juce::String (s, 8));
        // For the frame at other scales: 1.0 gives int(10.5) = 10, 1.1 gives int(11.55) = 11, and
        // the scale just above 1.25 gives int(13.125) = 13. So that scale gets the 1.0 picture but
        // a cap of 13.
        const auto buttonCap = s == 1.25f ? 13 : s == 1.5f ? 15
                                                           : 10;
        const auto frameCap = s == 1.25f ? 13 : s == 1.5f ? 15
                                                          : (int) (10.5f * s);

        LookAndFeelCustom custom;
        LookAndFeelCustom3 custom3;
        LookAndFeelBigButton big;
        // scale is a plain member of each look, set here before anything is drawn.
        for (auto* look : std::initializer_list<juce::ScalableLookAndFeel*> { &custom, &custom3, &big })
            look->scale = s;

        // The widget sizes set the target widths that the cases below expect.
        juce::TextButton button ("Go");
        button.setSize (90, 40);
        juce::ToggleButton toggle ("On");
        toggle.setSize (120, 80);
        juce::ComboBox box;
        box.setSize (110, 30);
        juce::Label label ("value", "1.0");
        label.setSize (70, 24);

        struct Case
        {
            const char* what;
            std::function<void (juce::Graphics&)> paint;
            EmbeddedImage expected;
            int width, cap;
        };

        // Labels and the toggle are shared between the lambdas, so each case sets the editable
        // flag or toggle state it needs before drawing. "Toggle off" passes down = true yet
        // expects the up picture, and "toggle on" passes false yet expects the down picture. The
        // picture follows the toggle state, not the flag passed in.
        const std::vector<Case> cases {
            { "button up", [&] (juce::Graphics& g)
              { custom.drawButtonBackground (g, button, {}, false, false); },
              buttonUp (s), 90, buttonCap },
            { "button down", [&] (juce::Graphics& g)
              { custom.drawButtonBackground (g, button, {}, true, true); },
              buttonDown (s), 90, buttonCap },
            { "toggle off", [&] (juce::Graphics& g)
              { toggle.setToggleState (false, juce::dontSendNotification); custom.drawToggleButton (g, toggle, false, true); },
              buttonUp (s), 120, buttonCap },
            { "toggle on", [&] (juce::Graphics& g)
              { toggle.setToggleState (true, juce::dontSendNotification); custom.drawToggleButton (g, toggle, false, false); },
              buttonDown (s), 120, buttonCap },
            { "combo box", [&] (juce::Graphics& g)
              { custom.drawComboBox (g, 110, 30, false, 0, 0, 0, 0, box); },
              frame (s), 110, frameCap },
            { "editable label", [&] (juce::Graphics& g)
              { label.setEditable (true); custom.drawLabel (g, label); },
              frame (s), 70, frameCap },
            { "framed button", [&] (juce::Graphics& g)
              { custom3.drawButtonBackground (g, button, {}, false, false); },
              frame (s), 90, frameCap },
            { "framed fixed label", [&] (juce::Graphics& g)
              { label.setEditable (false); custom3.drawLabel (g, label); },
              frame (s), 70, frameCap },
            { "big toggle off", [&] (juce::Graphics& g)
              { toggle.setToggleState (false, juce::dontSendNotification); big.drawToggleButton (g, toggle, false, false); },
              bigToggle (s, false), 120, buttonCap },
            { "big toggle on", [&] (juce::Graphics& g)
              { toggle.setToggleState (true, juce::dontSendNotification); big.drawToggleButton (g, toggle, false, false); },
              bigToggle (s, true), 120, buttonCap },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // The 140 x 90 canvas is larger than the widest widget, 120 x 80, so no slice is
            // clipped.
            const auto drawn = record (140, 90, c.paint);
            // cachedImage decodes the expected embedded picture, and the captured draws are
            // compared against it.
            expectThreeSlices (drawn.images, cachedImage (c.expected), c.width, c.cap);

            // The widgets here are enabled, so each slice must be drawn fully opaque.
            for (const auto& image : drawn.images)
                EXPECT_FLOAT_EQ (image.opacity, 1.0f);
        }
    }
}

// The caption is not editable. The look must draw its text but no frame picture, and a naked look
// draws no picture even for a pressed button.
TEST (PanelLookImages, PlainCaptionsAndNakedButtonsDrawNoPicture)
{
    LookAndFeelCustom custom;
    LookAndFeelNakedButton naked;
    juce::Label caption ("caption", "RATIO");
    caption.setSize (70, 20);
    juce::TextButton button ("Go");
    button.setSize (60, 20);

    const auto drawn = record (80, 30, [&] (juce::Graphics& g)
                               {
        custom.drawLabel (g, caption);
        naked.drawLabel (g, caption);
        naked.drawButtonBackground (g, button, {}, true, true); });

    EXPECT_TRUE (drawn.images.empty());
    // The glyph check shows that the painting did run and produced the caption text.
    EXPECT_FALSE (drawn.glyphs.empty());
}

// A disabled button (or one inside a disabled parent) paints its picture and
// its text at 0.3 opacity; unpressed text is additionally at alpha 0x99.
TEST (PanelLookImages, DisabledButtonsPaintAtThirtyPercent)
{
    LookAndFeelCustom custom;
    LookAndFeelBigButton big;
    // 0x99 / 255 is 0.6, so disabled unpressed text is expected at 0.6 x 0.3 = 0.18 alpha.
    constexpr float unlit = 0x99 / 255.0f;

    struct Case
    {
        const char* what;
        bool enabled, viaParent, pressedOrOn;
        float imageOpacity, textAlpha;
    };

    const Case cases[] = {
        { "enabled, up", true, false, false, 1.0f, unlit },
        { "enabled, down", true, false, true, 1.0f, 1.0f },
        { "disabled, up", false, false, false, 0.3f, unlit * 0.3f },
        { "disabled, down", false, false, true, 0.3f, 0.3f },
        { "parent disabled, down", true, true, true, 0.3f, 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh parent is made for each case. Disabling it makes its children report themselves
        // disabled, even when they are enabled.
        juce::Component parent;
        juce::TextButton button ("Go");
        juce::ToggleButton toggle ("DELTA");
        parent.addAndMakeVisible (button);
        parent.addAndMakeVisible (toggle);
        button.setBounds (0, 0, 56, 26);
        toggle.setBounds (0, 0, 56, 49);
        button.setEnabled (c.enabled);
        toggle.setEnabled (c.enabled);
        // The parent is disabled only in the via-parent case; the button and toggle stay enabled
        // there.
        parent.setEnabled (! c.viaParent);
        // The toggle state is set before the paints, because the toggle lambdas pass false for
        // both flags.
        toggle.setToggleState (c.pressedOrOn, juce::dontSendNotification);

        // The text button draws its background and its text in two calls. Each toggle draws both
        // in one call.
        const std::vector<std::pair<const char*, std::function<void (juce::Graphics&)>>> paints {
            { "text button", [&] (juce::Graphics& g)
              {
                  custom.drawButtonBackground (g, button, {}, false, c.pressedOrOn);
                  custom.drawButtonText (g, button, false, c.pressedOrOn);
              } },
            { "toggle", [&] (juce::Graphics& g)
              { custom.drawToggleButton (g, toggle, false, false); } },
            { "big toggle", [&] (juce::Graphics& g)
              { big.drawToggleButton (g, toggle, false, false); } },
        };

        for (const auto& [name, paint] : paints)
        {
            SCOPED_TRACE (name);
            const auto drawn = record (60, 50, paint);
            // Three image draws are the three slices of one picture.
            ASSERT_EQ (drawn.images.size(), 3u);
            ASSERT_FALSE (drawn.glyphs.empty());

            for (const auto& image : drawn.images)
                EXPECT_NEAR (image.opacity, c.imageOpacity, 1.0f / 255.0f);

            for (const auto& glyph : drawn.glyphs)
            {
                EXPECT_NEAR (glyph.colour.getFloatAlpha(), c.textAlpha, 1.0f / 255.0f);
                // Dimming only changes alpha; the text colour itself must stay white.
                EXPECT_EQ (glyph.colour.withAlpha (1.0f), juce::Colours::white);
            }
        }
    }
}

// This test renders real pixels through the component's own paint, not recorded draws.
TEST (PanelLookImages, DisabledButtonPixelsAreAThirdAsOpaque)
{
    LookAndFeelCustom custom;
    juce::TextButton button;
    button.setLookAndFeel (&custom);
    button.setBounds (0, 0, 80, 26);

    // The function adds up the alpha of every pixel in a snapshot of the button drawn in the given
    // enabled state.
    const auto paintAlpha = [&] (bool enabled)
    {
        button.setEnabled (enabled);
        const auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
        double alpha = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha += image.getPixelAt (x, y).getFloatAlpha();
        return alpha;
    };

    const auto enabled = paintAlpha (true);
    const auto disabled = paintAlpha (false);
    button.setLookAndFeel (nullptr);

    // The enabled sum must be well above zero, so the ratio below measures real paint and not
    // noise.
    ASSERT_GT (enabled, 100.0);
    // A disabled button must keep 0.3 of the enabled coverage, with a tolerance of 0.02.
    EXPECT_NEAR (disabled / enabled, 0.3, 0.02);
}
