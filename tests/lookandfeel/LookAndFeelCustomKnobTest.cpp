/*
 * Tests drawRotaryKnob, and the looks' rotary sliders, by measuring what it draws. The pointer
 * angle is found by sampling white pixels on a circle through the ring. The size class is read
 * from the sub-path and vertex counts of the recorded fills and from the pointer's width.
 * Placement is tested by comparing pixels against an offset copy and by the bounds of all ink.
 * geometry repeats the body layout, so each test knows where the centre, ring and cap lie for a
 * given diameter and scale.
 */
#include "PanelLookTestSupport.h"

#include "lookandfeel/LookAndFeelCustom.h"
#include "lookandfeel/LookAndFeelSmallSlider.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace panellook;

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // Draws one knob into a square at (x, y, width, height) on a canvas of imageWidth x
    // imageHeight, and returns only the rendered image.
    juce::Image drawKnob (int imageWidth, int imageHeight, int x, int y, int width, int height, juce::Slider& slider, float scale)
    {
        return record (imageWidth, imageHeight, [&] (juce::Graphics& g)
                       { drawRotaryKnob (g, x, y, width, height, slider, scale); })
            .image;
    }

    // The pointer is the only white on the grip ring: the angle (degrees,
    // 0 up, clockwise) of the white pixels on a circle through the ring.
    double pointerAngle (const juce::Image& image, double cx, double cy, double radius)
    {
        // Summing sines and cosines averages the angles on the circle. Hits at 359 and 1 degrees
        // average to 0, not 180.
        double sumSin = 0.0, sumCos = 0.0;
        int hits = 0;

        // 3600 samples give one every 0.1 degree.
        for (int i = 0; i < 3600; ++i)
        {
            const auto a = 2.0 * pi * i / 3600.0;
            // Using sin for x and minus cos for y makes angle 0 point up and turn clockwise, since
            // screen y grows downward.
            const auto px = (int) std::floor (cx + radius * std::sin (a));
            const auto py = (int) std::floor (cy - radius * std::cos (a));

            if (whiteness (image, px, py) > 235)
            {
                sumSin += std::sin (a);
                sumCos += std::cos (a);
                ++hits;
            }
        }

        // NaN marks that no pixel passed the whiteness threshold; the caller asserts on it.
        if (hits == 0)
            return std::nan ("");

        return std::atan2 (sumSin, sumCos) * 180.0 / pi;
    }

    struct KnobGeometry
    {
        double cx, cy, ringRadius, capRadius;
    };

    // The knob's body as laid out for a square area of side d at (x, y).
    KnobGeometry geometry (double x, double y, double d, double s)
    {
        // r is the outer margin and S the body diameter. For d 120 at scale 1: r is about 9.09, S
        // is about 99.82, the centre is at about 59.91, the ring radius is (S - 3) / 2, about
        // 48.41, and the cap radius is 0.32 S, about 31.94.
        const auto r = d / 13.2;
        const auto S = d - 2.0 * s - 2.0 * r;
        return { x + s + r + S / 2.0, y + s + r + S / 2.0, (S - 3.0 * s) / 2.0, 0.64 * S / 2.0 };
    }

    // Counts the separate shapes in a path, one per startNewSubPath. The ridges are drawn as one
    // path with many sub-paths.
    int countSubPaths (const juce::Path& path)
    {
        int count = 0;
        for (juce::Path::Iterator it (path); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                ++count;
        return count;
    }

    // Counts the corner points of a path made only of straight lines. It returns -1 as soon as any
    // curve appears.
    int countVertices (const juce::Path& path)
    {
        int count = 0;
        for (juce::Path::Iterator it (path); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                ++count;
            else if (it.elementType != juce::Path::Iterator::closePath)
                return -1; // curves: not a star
        return count;
    }
}

// The pointer sweeps from -132 to +132 degrees linearly in value, whatever the
// slider's skew or rotary parameters say.
TEST (PanelLookKnob, PointerSitsAtTheSweepAnglesForTheValue)
{
    // The pointer angle is -132 + 264 x (value - min) / (max - min). "Quarter": (-30 + 40) / 40 =
    // 0.25 gives -66. 10010 is the linear midpoint of 20 to 20000, so it gives 0 despite the skew.
    // An empty range gives -132.
    struct Case
    {
        const char* what;
        double minimum, maximum, value, skew, expectedDegrees;
    };
    const Case cases[] = {
        { "minimum", 0.0, 10.0, 0.0, 1.0, -132.0 },
        { "middle", 0.0, 10.0, 5.0, 1.0, 0.0 },
        { "maximum", 0.0, 10.0, 10.0, 1.0, 132.0 },
        { "quarter", -40.0, 0.0, -30.0, 1.0, -66.0 },
        { "middle of a skewed range", 20.0, 20000.0, 10010.0, 0.25, 0.0 },
        { "empty range points at the start", 5.0, 5.0, 5.0, 1.0, -132.0 },
    };

    for (const auto scale : { 1.0f, 1.5f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at scale " + juce::String (scale));
            juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
            // Following these rotary parameters, which are 0.3 to 1.7 radians, could not give the
            // ±132 degree sweep.
            slider.setRotaryParameters (0.3f, 1.7f, true); // must not matter
            slider.setRange (c.minimum, c.maximum);
            slider.setSkewFactor (c.skew);
            slider.setValue (c.value, juce::dontSendNotification);

            // The side is 120 at scale 1 and 180 at scale 1.5.
            const int side = (int) (120 * scale);
            const auto image = drawKnob (side, side, 0, 0, side, side, slider, scale);
            const auto k = geometry (0, 0, side, scale);
            // The sampling circle lies midway between the cap edge and the ring radius, on the
            // grip ring where the pointer is drawn.
            const auto angle = pointerAngle (image, k.cx, k.cy, 0.5 * (k.ringRadius + k.capRadius));

            ASSERT_FALSE (std::isnan (angle)) << "no pointer found";
            EXPECT_NEAR (angle, c.expectedDegrees, 1.5);
        }
    }
}

// The size class (ridges, cap points, pointer width) follows width / scale,
// switching at 67, 77 and 88 panel units.
TEST (PanelLookKnob, SizeClassSwitchesAtTheUnitWidths)
{
    // The class depends on width / scale. 100 / 1.5 = 66.7 is class 0 and 101 / 1.5 = 67.3 is
    // class 1. 63 / 1.25 = 50.4 is class 0 and 88 / 1.25 = 70.4 is class 1.
    struct Case
    {
        int width;
        float scale;
        int sizeClass;
    };
    const Case cases[] = {
        { 66, 1.0f, 0 },
        { 67, 1.0f, 1 },
        { 76, 1.0f, 1 },
        { 77, 1.0f, 2 },
        { 87, 1.0f, 2 },
        { 88, 1.0f, 3 },
        { 100, 1.5f, 0 },
        { 101, 1.5f, 1 },
        { 115, 1.5f, 1 },
        { 116, 1.5f, 2 },
        { 131, 1.5f, 2 },
        { 132, 1.5f, 3 },
        { 63, 1.25f, 0 },
        { 88, 1.25f, 1 },
    };
    // These are the expected counts for classes 0 to 3. The pointer half-widths are angles in
    // radians on the ring.
    const int ridges[] = { 43, 63, 71, 83 };
    const int capPoints[] = { 13, 17, 21, 17 };
    const double pointerHalfWidths[] = { 0.042, 0.028, 0.028, 0.028 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " wide at scale " + juce::String (c.scale));
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.5, juce::dontSendNotification); // pointer straight up

        const auto drawn = record (c.width, c.width, [&] (juce::Graphics& g)
                                   { drawRotaryKnob (g, 0, 0, c.width, c.width, slider, c.scale); });

        int ridgeCount = 0, starVertices = 0;
        const juce::Path* pointer = nullptr;

        for (const auto& fill : drawn.paths)
        {
            // The ridge count is taken from the fill with the most sub-paths.
            ridgeCount = juce::jmax (ridgeCount, countSubPaths (fill.path));

            // The first fill drawn with a transform that is not the identity is taken to be the
            // star cap. A star of n points has 2 n corners: n outer and n inner.
            if (starVertices == 0 && ! fill.transform.isIdentity())
                starVertices = countVertices (fill.path);

            // The first solid white fill is taken to be the pointer.
            if (pointer == nullptr && fill.isSolid && fill.colour == juce::Colours::white)
                pointer = &fill.path;
        }

        EXPECT_EQ (ridgeCount, ridges[c.sizeClass]);
        EXPECT_EQ (starVertices, 2 * capPoints[c.sizeClass]);

        ASSERT_NE (pointer, nullptr);
        const auto k = geometry (0, 0, c.width, c.scale);
        const auto bounds = pointer->getBounds();
        // With value 0.5 the pointer points straight up, so the width of its bounds is a chord.
        // asin(half chord / ring radius) turns it into a half-angle.
        const auto halfWidth = std::asin (bounds.getWidth() * 0.5 / k.ringRadius);
        EXPECT_NEAR (halfWidth, pointerHalfWidths[c.sizeClass], 0.002);
        EXPECT_NEAR (bounds.getCentreX(), k.cx, 0.01);
    }
}

// The knob is drawn relative to its own square: the same knob at an offset
// gives the same pixels, shifted. Its sheen and cap highlights do not depend
// on where it sits in the component.
TEST (PanelLookKnob, DrawsTheSameWhereverItSits)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.3, juce::dontSendNotification);

    struct Placement
    {
        const char* what;
        int width, height, x, y;
    };
    const Placement placements[] = {
        { "square", 60, 60, 25, 40 },
        { "tall area: knob at its top", 60, 100, 0, 30 },
        { "wide area: knob of its height", 100, 60, 0, 30 },
    };

    for (const auto scale : { 1.0f, 1.25f })
    {
        for (const auto& p : placements)
        {
            SCOPED_TRACE (juce::String (p.what) + " at scale " + juce::String (scale));
            // The reference knob is drawn at the origin. The moved knob is drawn at (x, y) on a
            // canvas enlarged by that offset, so both images hold the whole knob.
            const auto reference = drawKnob (p.width, p.height, 0, 0, p.width, p.height, slider, scale);
            const auto moved = drawKnob (p.x + p.width, p.y + p.height, p.x, p.y, p.width, p.height, slider, scale);
            int worst = 0;

            for (int y = 0; y < moved.getHeight(); ++y)
            {
                for (int x = 0; x < moved.getWidth(); ++x)
                {
                    const auto inside = x >= p.x && y >= p.y;
                    // Above and to the left of the offset, the moved image must be transparent,
                    // which is the default Colour.
                    const auto expected = inside ? reference.getPixelAt (x - p.x, y - p.y) : juce::Colour();
                    const auto actual = moved.getPixelAt (x, y);

                    // worst keeps the largest difference in any channel. The limit of 2 allows for
                    // anti-aliasing rounding.
                    worst = juce::jmax (worst, std::abs (expected.getAlpha() - actual.getAlpha()),
                                        std::abs (expected.getRed() - actual.getRed()));
                    worst = juce::jmax (worst, std::abs (expected.getGreen() - actual.getGreen()),
                                        std::abs (expected.getBlue() - actual.getBlue()));
                }
            }

            EXPECT_LE (worst, 2);
        }
    }
}

// In an area wider than high the knob takes the height and is centred across
// at x = int((W + 0.5 - H) / 2), whatever x it was given.
TEST (PanelLookKnob, WideAreaCentresTheKnobAcross)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);

    // Finds the smallest rectangle covering every pixel with nonzero alpha, or an empty rectangle
    // if there is none.
    const auto inkBounds = [] (const juce::Image& image)
    {
        juce::Rectangle<int> bounds;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
        return bounds;
    };

    // The shadows and the body do not depend on the size class, so a 60 x 60
    // knob shows where a knob of diameter 60 puts its ink.
    const auto square = inkBounds (drawKnob (60, 60, 0, 0, 60, 60, slider, 1.0f));
    ASSERT_FALSE (square.isEmpty());

    // Width 100 and height 60 give x = int((100.5 - 60) / 2) = int(20.25) = 20. In the next check,
    // the given x of 30 is ignored and the ink still starts 20 across.
    EXPECT_EQ (inkBounds (drawKnob (100, 60, 0, 0, 100, 60, slider, 1.0f)), square.translated (20, 0)); // int(20.25)
    EXPECT_EQ (inkBounds (drawKnob (140, 60, 30, 0, 100, 60, slider, 1.0f)), square.translated (20, 0));
    // Width 100 and height 61 give int((100.5 - 61) / 2) = 19, so the ink is compared with a 61 x
    // 61 knob shifted by 19.
    EXPECT_EQ (inkBounds (drawKnob (100, 100, 0, 0, 100, 61, slider, 1.0f)), inkBounds (drawKnob (100, 100, 0, 0, 61, 61, slider, 1.0f)).translated (19, 0)); // int(19.75)
}

TEST (PanelLookKnob, EveryKnobLookDrawsTheSameKnob)
{
    LookAndFeelCustom custom;
    LookAndFeelSmallSlider small;
    // At 1.25, 63 / 1.25 = 50.4, which is size class 0.
    custom.scale = small.scale = 1.25f;

    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.8, juce::dontSendNotification);

    const auto direct = drawKnob (63, 63, 0, 0, 63, 63, slider, 1.25f);

    for (auto* look : std::initializer_list<juce::LookAndFeel*> { &custom, &small })
    {
        // The slider position of 0.1 passed here differs from the slider's value of 0.8. Matching
        // the direct draw shows that the knob reads the slider, not these arguments.
        const auto viaLook = record (63, 63, [&] (juce::Graphics& g)
                                     { look->drawRotarySlider (g, 0, 0, 63, 63, 0.1f, 0.0f, 1.0f, slider); })
                                 .image;

        for (int y = 0; y < 63; ++y)
            for (int x = 0; x < 63; ++x)
                ASSERT_EQ (viaLook.getPixelAt (x, y), direct.getPixelAt (x, y)) << x << "," << y;
    }
}

TEST (PanelLookKnob, DegenerateSizesDrawNothingHarmful)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);

    // The sizes cover zero, one pixel, a narrow strip and zero height. The only check is that
    // drawing raises no fatal failure.
    for (const auto& size : { std::pair<int, int> { 0, 0 }, { 1, 1 }, { 3, 40 }, { 40, 0 } })
    {
        SCOPED_TRACE (juce::String (size.first) + " x " + juce::String (size.second));
        EXPECT_NO_FATAL_FAILURE (drawKnob (50, 50, 0, 0, size.first, size.second, slider, 1.0f));
    }
}
