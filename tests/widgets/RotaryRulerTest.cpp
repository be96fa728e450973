#include "widgets/RotaryRuler.h"

#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The ruler drawn alone in a 200 x 200 picture, solid opaque white marks
    // without shadow, so every lit pixel belongs to a mark.
    juce::Image drawRuler (RotaryRuler& ruler, int size = 200)
    {
        ruler.setBounds (0, 0, size, size);
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        ruler.paint (g);
        return image;
    }

    // Alpha at an angle (degrees, 0 at 12 o'clock, clockwise) and radius
    // (as a proportion of the outer radius) of the ruler's square.
    int alphaAt (const juce::Image& image, const RotaryRuler& r, double degrees, double radius)
    {
        const auto centre = r.area.getCentre().toDouble();
        const double a = degrees * juce::MathConstants<double>::pi / 180.0;
        const double rr = radius * r.area.getWidth() * 0.5;
        const int x = (int) std::floor (centre.x + rr * std::sin (a));
        const int y = (int) std::floor (centre.y - rr * std::cos (a));
        return image.getPixelAt (x, y).getAlpha();
    }

    // Lit runs met when walking the circle at that radius from -150 to +150 degrees.
    std::vector<double> markCentres (const juce::Image& image, const RotaryRuler& r, double radius)
    {
        std::vector<double> centres;
        bool inside = false;
        double runStart = 0.0, firstStart = 0.0, lastEnd = -1000.0;

        for (double deg = -150.0; deg <= 150.0; deg += 0.05)
        {
            const bool lit = alphaAt (image, r, deg, radius) > 128;

            if (lit && ! inside)
                runStart = deg;

            if (! lit && inside)
            {
                // A dark pixel inside a slanted mark does not split it:
                // marks here are at least 7 degrees apart.
                if (! centres.empty() && runStart - lastEnd < 1.0)
                    runStart = firstStart, centres.pop_back();

                centres.push_back ((runStart + deg - 0.05) * 0.5);
                firstStart = runStart;
                lastEnd = deg;
            }

            inside = lit;
        }

        return centres;
    }

    void solidWhite (RotaryRuler& r)
    {
        r.tickColour = juce::Colours::white;
        r.shadowColour = juce::Colours::transparentBlack;
        r.gradientMode = 2;
    }
}

TEST (RotaryRuler, FillsASquareOfTheSmallerSideCentredAcrossAtTheTop)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<float> area;
    };

    const std::vector<Case> cases {
        { 100, 60, { 20.25f, 0.0f, 60.0f, 60.0f } },
        { 60, 80, { 0.0f, 0.0f, 60.0f, 60.0f } },
        { 70, 70, { 0.0f, 0.0f, 70.0f, 70.0f } },
        { 71, 70, { 0.75f, 0.0f, 70.0f, 70.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        RotaryRuler ruler;
        ruler.setSize (c.w, c.h);
        EXPECT_EQ (ruler.area, c.area);
    }
}

TEST (RotaryRuler, ThirtySixDivisionsDrawThirtySevenEvenMarksAndLongEnds)
{
    RotaryRuler ruler;
    solidWhite (ruler);
    ruler.tickCount = 36;
    const auto image = drawRuler (ruler);

    // Short marks reach from 0.904 of the radius to the edge.
    const auto shortMarks = markCentres (image, ruler, 0.95);
    ASSERT_EQ (shortMarks.size(), 37u);

    for (size_t i = 0; i < shortMarks.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (shortMarks[i], -132.0 + (double) i * 264.0 / 36.0, 0.3);
    }

    EXPECT_NEAR (shortMarks[1] - shortMarks[0], 7.33, 0.1);

    // Only the long marks reach in to 0.89 of the radius.
    const auto longMarks = markCentres (image, ruler, 0.89);
    ASSERT_EQ (longMarks.size(), 2u);
    EXPECT_NEAR (longMarks[0], -132.0, 0.3);
    EXPECT_NEAR (longMarks[1], 132.0, 0.3);
}

TEST (RotaryRuler, MarkedValueAddsALongMarkOnlyAboveZeroAndWithinARange)
{
    struct Case
    {
        const char* name;
        float marked, rangeStart, rangeEnd;
        std::vector<double> longMarks;
    };

    const std::vector<Case> cases {
        { "mark at the middle", 0.5f, 0.0f, 1.0f, { -132.0, 0.0, 132.0 } },
        { "mark on a visible range", 0.5f, 0.2f, 0.8f, { -132.0, 0.0, 132.0 } },
        { "mark at 0.25 of 0..1", 0.25f, 0.0f, 1.0f, { -132.0, -66.0, 132.0 } },
        { "zero adds none", 0.0f, 0.0f, 1.0f, { -132.0, 132.0 } },
        { "negative adds none", -1.0f, 0.0f, 1.0f, { -132.0, 132.0 } },
        { "range without extent", 0.5f, 0.5f, 0.5f, { -132.0, 132.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RotaryRuler ruler;
        solidWhite (ruler);
        ruler.tickCount = 36;
        ruler.markedValue = c.marked;
        ruler.rangeStart = c.rangeStart;
        ruler.rangeEnd = c.rangeEnd;
        const auto marks = markCentres (drawRuler (ruler), ruler, 0.89);

        ASSERT_EQ (marks.size(), c.longMarks.size()) << ::testing::PrintToString (marks);

        for (size_t i = 0; i < marks.size(); ++i)
            EXPECT_NEAR (marks[i], c.longMarks[i], 0.3);
    }
}

TEST (RotaryRuler, MarksFadeAcrossTheSquareByGradientMode)
{
    struct Case
    {
        int mode;
        bool leftFainter, rightFainter;
    };

    const std::vector<Case> cases {
        { 0, true, false },
        { 1, false, true },
        { 2, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        RotaryRuler ruler;
        ruler.shadowColour = juce::Colours::transparentBlack;
        ruler.tickColour = juce::Colours::white;
        ruler.gradientMode = c.mode;
        ruler.tickCount = 36;
        const auto image = drawRuler (ruler);

        // The first and last short marks inside the long end marks.
        const int left = alphaAt (image, ruler, -132.0 + 264.0 / 36.0, 0.95);
        const int right = alphaAt (image, ruler, 132.0 - 264.0 / 36.0, 0.95);

        EXPECT_EQ (left < right, c.leftFainter) << left << " " << right;
        EXPECT_EQ (right < left, c.rightFainter) << left << " " << right;
    }
}

TEST (RotaryRuler, DefaultTickColourFadesToATenthOfItsAlphaAtTheLeftEdge)
{
    RotaryRuler ruler;
    ruler.shadowColour = juce::Colours::transparentBlack;
    // Marks every 30 degrees, so short (gradient) marks point straight left and right.
    ruler.startAngle = -120.0f;
    ruler.sweepAngle = 240.0f;
    ruler.tickCount = 8;
    const auto image = drawRuler (ruler);

    // 0xdd fades to 0x16 at the left edge of the square.
    EXPECT_NEAR (image.getPixelAt (1, 100).getAlpha(), 0x16, 3);
    EXPECT_NEAR (image.getPixelAt (198, 100).getAlpha(), 0xdd, 3);
}
