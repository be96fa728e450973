/*
 * Checks LEDComponent against the LED picture strips embedded for scales 1, 1.25 and 1.5. Each
 * strip holds six square pictures stacked top to bottom. The tests expect the unlit lamp in the
 * first picture and the lit picture for colourIndex c at row (c + 1) times the picture size.
 * paintLed renders an LED offscreen, and worstDeviationFromOver compares that pixel by pixel with
 * the lit picture laid over the unlit one, using the brightness as opacity. A last test shows a
 * grid of lamps in a real window and saves a screenshot.
 */
#include "widgets/LEDComponent.h"
#include "resources/EmbeddedResources.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    struct Strip
    {
        juce::Image image;
        int picture;
    };

    // Decoded straight from the embedded bytes, not through the image cache.
    Strip stripFor (float scale)
    {
        // Scales are matched exactly; any scale other than 1 or 1.25 gets the 1.5 strip, whose
        // pictures are 39 px.
        if (scale == 1.0f) return { juce::ImageFileFormat::loadFrom (EmbeddedResources::led_png, (size_t) EmbeddedResources::led_pngSize), 26 };
        if (scale == 1.25f) return { juce::ImageFileFormat::loadFrom (EmbeddedResources::led125_png, (size_t) EmbeddedResources::led125_pngSize), 32 };
        return { juce::ImageFileFormat::loadFrom (EmbeddedResources::led150_png, (size_t) EmbeddedResources::led150_pngSize), 39 };
    }

    juce::Image paintLed (float scale, float brightness, int colourIndex, bool visible, int size)
    {
        LEDComponent led;
        led.scale = scale;
        led.brightness = brightness;
        led.colourIndex = colourIndex;
        led.setSize (size, size);
        led.setVisible (visible);

        // Starts cleared to transparent, so any pixel with alpha was painted by the LED.
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        led.paintEntireComponent (g, true);
        return image;
    }

    // Premultiplied channels of a pixel, 0 to 1.
    struct Premultiplied
    {
        // Multiplies each colour channel by alpha, the form the "over" rule works in.
        explicit Premultiplied (juce::Colour c) :
            a (c.getFloatAlpha()), r (c.getFloatRed() * a), g (c.getFloatGreen() * a), b (c.getFloatBlue() * a) {}

        float a, r, g, b;
    };

    // The lit picture laid over the unlit one at `opacity`, by the "over"
    // rule, compared with what was painted.
    float worstDeviationFromOver (const juce::Image& painted, const juce::Image& unlit, const juce::Image& lit, float opacity)
    {
        float worst = 0.0f;

        for (int y = 0; y < painted.getHeight(); ++y)
        {
            for (int x = 0; x < painted.getWidth(); ++x)
            {
                const Premultiplied under (unlit.getPixelAt (x, y)), over (lit.getPixelAt (x, y)), got (painted.getPixelAt (x, y));
                // k is the lit picture's coverage after fading. Example: lit alpha 1 at opacity
                // 0.25 gives k 0.25 and an expected alpha of 0.25 + 0.75 × unlit alpha. The colour
                // channels already carry over.a, so over.r × opacity equals the lit colour times
                // k.
                const float k = over.a * opacity;
                const float expected[] = { k + under.a * (1.0f - k),
                                           over.r * opacity + under.r * (1.0f - k),
                                           over.g * opacity + under.g * (1.0f - k),
                                           over.b * opacity + under.b * (1.0f - k) };
                const float actual[] = { got.a, got.r, got.g, got.b };

                for (int i = 0; i < 4; ++i)
                    worst = juce::jmax (worst, std::abs (expected[i] - actual[i]));
            }
        }

        // The largest difference in any channel at any pixel, on the 0..1 scale.
        return worst;
    }

    bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }

    // Walks a's size, so b must be at least as large; counts pixels whose colours are not
    // identical.
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    }
}

TEST (LEDComponent, StripsHaveSixSquarePicturesPerScale)
{
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);
        const auto strip = stripFor (scale);
        ASSERT_TRUE (strip.image.isValid());
        EXPECT_EQ (strip.image.getWidth(), strip.picture);
        // Six square pictures stacked vertically, each as wide as the strip.
        EXPECT_EQ (strip.image.getHeight(), 6 * strip.picture);
    }
}

TEST (LEDComponent, ShowsTheLitPictureFadedInOverTheUnlitOne)
{
    struct Case
    {
        const char* name;
        float scale;
        int colourIndex;
        float brightness;
        int litTop; // row of the strip where the lit picture starts; -1 when unlit
    };

    // litTop is (colourIndex + 1) × picture size: 26 = 1 × 26, 64 = 2 × 32, 195 = 5 × 39 and 78 =
    // 3 × 26. Brightness 0.01 must leave the lamp exactly unlit, while 0.011 must already blend in
    // the lit picture.
    const Case cases[] = {
        { "0.01 stays unlit", 1.0f, 0, 0.01f, -1 },
        { "0.011 is lit at 1.1 %", 1.0f, 0, 0.011f, 26 },
        { "colour 1 at 1.25, full", 1.25f, 1, 1.0f, 64 },
        { "colour 4 at 1.5, half", 1.5f, 4, 0.5f, 195 },
        { "colour 2 at 1.0, a quarter", 1.0f, 2, 0.25f, 78 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto strip = stripFor (c.scale);
        const int p = strip.picture;
        const auto unlit = strip.image.getClippedImage ({ 0, 0, p, p });
        // Painted at exactly one picture's size so its pixels line up with the strip's.
        const auto painted = paintLed (c.scale, c.brightness, c.colourIndex, true, p);

        if (c.litTop < 0)
        {
            EXPECT_EQ (differingPixels (painted, unlit), 0);
            continue;
        }

        const auto lit = strip.image.getClippedImage ({ 0, c.litTop, p, p });
        // Neighbouring colours differ, so the right picture is recognised.
        ASSERT_GT (differingPixels (lit, strip.image.getClippedImage ({ 0, c.litTop - p, p, p })), 0);

        EXPECT_GT (differingPixels (painted, unlit), 0);
        // Allows 2.5 levels out of 255, room for rounding in 8-bit blending.
        EXPECT_LT (worstDeviationFromOver (painted, unlit, lit, c.brightness), 2.5f / 255.0f);
    }
}

TEST (LEDComponent, DrawsNothingAtAnotherScaleOrWhenHidden)
{
    struct Case
    {
        const char* name;
        float scale;
        bool visible;
    };

    // Scales other than the three strips' scales, and a hidden LED, must paint nothing at all,
    // even at full brightness.
    const Case cases[] = {
        { "scale 1.1", 1.1f, true },
        { "scale 2.0", 2.0f, true },
        { "hidden", 1.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (isBlank (paintLed (c.scale, 1.0f, 1, c.visible, 40)));
    }
}

TEST (LEDComponent, ScreenshotOfTheLampsAtEachScale)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    struct Panel : juce::Component
    {
        Panel()
        {
            setSize (300, 150);
            // Each row pairs a scale with its picture size. The columns are unlit, full colour 0,
            // half colour 0 and full colour 1.
            const float scales[] = { 1.0f, 1.25f, 1.5f };
            const int sizes[] = { 26, 32, 39 };
            const float levels[] = { 0.0f, 1.0f, 0.5f, 1.0f };
            const int colours[] = { 0, 0, 0, 1 };

            for (int row = 0; row < 3; ++row)
            {
                for (int col = 0; col < 4; ++col)
                {
                    auto* led = leds.add (new LEDComponent());
                    led->scale = scales[row];
                    led->brightness = levels[col];
                    led->colourIndex = colours[col];
                    led->setBounds (20 + col * 60, 10 + row * 45, sizes[row], sizes[row]);
                    addAndMakeVisible (led);
                }
            }
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2a2c30)); }

        juce::OwnedArray<LEDComponent> leds;
    };

    Panel panel;
    UiTestWindow window (panel);
    const auto image = window.snapshot();
    EXPECT_TRUE (UiTestWindow::writePng (image, UiTestWindow::buildFolderFile ("screenshots/led-lamps.png")));

    // A lit lamp is brighter than the unlit one beside it.
    auto brightness = [&] (juce::Rectangle<int> r)
    {
        float sum = 0.0f;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum;
    };

    for (int row = 0; row < 3; ++row)
        EXPECT_GT (brightness (panel.leds[row * 4 + 1]->getBounds()), brightness (panel.leds[row * 4]->getBounds()));
}
