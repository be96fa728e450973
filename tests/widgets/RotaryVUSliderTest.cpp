/*
 * Tests the level band a RotaryVUSlider draws over its face: where the band's path lies compared
 * with the ruler's square, which areas the knob asks to repaint when the band's edges move, and
 * when it draws nothing at all. A RepaintRecorder installed as the knob's cached image logs each
 * invalidation as a rectangle string or as "all". wedge() builds the expected rectangle for the
 * pie segment between two positions in that same string form, so logged and expected areas compare
 * directly. Tests set levelStart and levelEnd, then call updateLevelRing() or resize, and
 * drawnStart and drawnEnd hold the edges last drawn, from which the next update measures what
 * moved.
 */
#include "KnobTestSupport.h"

#include "widgets/RotaryVUSlider.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

namespace
{
    // Stands in for the knob's image cache, only to see which areas the knob
    // asks to repaint.
    struct RepaintLog
    {
        juce::StringArray areas;
    };

    struct RepaintRecorder : juce::CachedComponentImage
    {
        explicit RepaintRecorder (RepaintLog& l) :
            log (l) {}
        void paint (juce::Graphics&) override {}
        // A whole-component repaint, such as the one a resize causes, reaches the cache here
        // rather than through invalidate, so it is logged as the word "all".
        bool invalidateAll() override
        {
            log.areas.add ("all");
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& r) override
        {
            log.areas.add (r.toString());
            return true;
        }
        void releaseResources() override {}
        // Held by reference, so each test reads the areas from its own RepaintLog while the knob
        // owns the recorder.
        RepaintLog& log;
    };

    // Draws no face, so a picture shows the band alone.
    struct NoFace : juce::LookAndFeel_V4
    {
        // Empty, so a snapshot shows only the band and no knob face under it.
        void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
    };

    // Maps a position 0..1 onto the 264-degree sweep from -132 to +132 degrees and converts to
    // radians (0.017453292 is pi / 180); position 0.25 gives -66 degrees, and 0.5 gives 0, at 12
    // o'clock. It returns the integer rectangle around the pie segment, in the same string form
    // that RepaintRecorder logs.
    juce::String wedge (juce::Rectangle<float> square, float fromPosition, float toPosition, float inner)
    {
        auto angle = [] (float p)
        { return (p * 264.0f - 132.0f) * 0.017453292f; };
        juce::Path p;
        p.addPieSegment (square, angle (fromPosition), angle (toPosition), inner);
        return p.getBounds().getSmallestIntegerContainer().toString();
    }

    // A ring knob 60 x 80 with a 20-pixel box below: its band lies on (0, 0, 60, 60).
    void makeTallKnob (RotaryVUSlider& knob)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        // With a text box 20 pixels high below it, a 60 x 80 knob leaves a 60 x 60 square at the
        // top for the band.
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 60, 20);
        knob.setVisible (true);
    }
}

TEST (RotaryVUSlider, StartsUnbufferedWithItsBandAtTheTop)
{
    RotaryVUSlider knob;
    EXPECT_EQ (knob.getName(), "");
    // No cached image at first, so nothing records repaints until a test installs a recorder.
    EXPECT_EQ (knob.getCachedComponentImage(), nullptr);
    // The levels start at 1 while the drawn edges start at 0, so the first update finds both edges
    // moved and repaints from position 0.
    EXPECT_FLOAT_EQ (knob.levelStart, 1.0f);
    EXPECT_FLOAT_EQ (knob.levelEnd, 1.0f);
    EXPECT_FLOAT_EQ (knob.drawnStart, 0.0f);
    EXPECT_FLOAT_EQ (knob.drawnEnd, 0.0f);
    EXPECT_EQ (knob.ringColour, juce::Colour (0xffff0000));
}

TEST (RotaryVUSlider, BandLiesOnTheRulersSquare)
{
    struct Case
    {
        const char* name;
        int w, h;
        juce::Slider::TextEntryBoxPosition box;
        juce::Rectangle<float> square;
    };

    const std::vector<Case> cases {
        { "60 x 80 with a 20-pixel box", 60, 80, juce::Slider::TextBoxBelow, { 0.0f, 0.0f, 60.0f, 60.0f } },
        { "100 x 60 without a box", 100, 60, juce::Slider::NoTextBox, { 20.25f, 0.0f, 60.0f, 60.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RotaryVUSlider knob;
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (c.box, true, c.w, 20);
        // The ruler is made a child, as the widget board does, so that its square is laid out
        // together with the knob and can be compared with it.
        knob.addAndMakeVisible (knob.ruler);
        // A full 0..1 band, so its bounds reach the square's left, right and top edges.
        knob.levelStart = 0.0f;
        knob.levelEnd = 1.0f;
        knob.setSize (c.w, c.h);

        // The full sweep passes 9 and 3 o'clock and touches the top.
        const auto band = knob.ringPath.getBounds();
        EXPECT_NEAR (band.getX(), c.square.getX(), 0.01);
        EXPECT_NEAR (band.getRight(), c.square.getRight(), 0.01);
        EXPECT_NEAR (band.getY(), c.square.getY(), 0.01);
        EXPECT_EQ (knob.ruler.area, c.square) << "same square as the ruler";
    }
}

TEST (RotaryVUSlider, RepaintsOnlyTheWedgesBetweenOldAndNewEdges)
{
    const juce::Rectangle<float> square (0.0f, 0.0f, 60.0f, 60.0f);
    // The band's inner radius as a proportion of the outer: 1 - 0.12 * 0.45 = 0.946. The knob has
    // to use the same proportion for the wedges to match.
    const float inner = 1.0f - 0.12f * 0.45f;

    RotaryVUSlider knob;
    // Repaint requests on an invisible component never reach its cached image, so nothing would be
    // logged.
    knob.setVisible (true);
    knob.ringThickness = 0.45f;
    RepaintLog log;
    // The knob takes ownership of the recorder.
    knob.setCachedComponentImage (new RepaintRecorder (log));

    // The first update after construction (here from the first layout; the
    // stock box is 20 pixels high) starts from edges at 0 (-132 degrees).
    ASSERT_EQ (knob.getTextBoxHeight(), 20);
    knob.levelStart = 0.25f;
    knob.levelEnd = 0.75f;
    knob.setSize (60, 80);
    // Each edge that moved repaints the wedge between its new and old positions: here 0.25 back to
    // 0, and 0.75 back to 0.
    EXPECT_TRUE (log.areas.contains (wedge (square, 0.25f, 0.0f, inner))) << log.areas.joinIntoString (" | ");
    EXPECT_TRUE (log.areas.contains (wedge (square, 0.75f, 0.0f, inner))) << log.areas.joinIntoString (" | ");
    EXPECT_TRUE (log.areas.contains ("all")) << "a resize repaints the whole knob";

    struct Step
    {
        const char* name;
        float start, end;
        juce::StringArray expected;
    };

    // The steps run in order, and each starts from the edges the step before it drew. For example,
    // "collapsing" goes from 0.2..0.7 to 0.5..0.5, repainting 0.2..0.5 and 0.7..0.5.
    const std::vector<Step> steps {
        { "unchanged costs nothing", 0.25f, 0.75f, {} },
        { "only the end moves", 0.25f, 0.8f, { wedge (square, 0.8f, 0.75f, inner) } },
        { "both move", 0.2f, 0.7f, { wedge (square, 0.2f, 0.25f, inner), wedge (square, 0.7f, 0.8f, inner) } },
        { "collapsing repaints the band it leaves", 0.5f, 0.5f, { wedge (square, 0.5f, 0.2f, inner), wedge (square, 0.5f, 0.7f, inner) } },
        { "empty stays empty for free", 0.5f, 0.5f, {} },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        log.areas.clear();
        knob.levelStart = s.start;
        knob.levelEnd = s.end;
        knob.updateLevelRing();

        // Compared exactly, so no "all" may appear and the start edge's wedge must come before the
        // end edge's.
        EXPECT_EQ (log.areas, s.expected);
        EXPECT_FLOAT_EQ (knob.drawnStart, s.start);
        EXPECT_FLOAT_EQ (knob.drawnEnd, s.end);
    }

    // A resize rebuilds the band for the new square and repaints everything.
    log.areas.clear();
    // A full band is drawn and the log cleared first, so that only the resize's own repaints are
    // checked.
    knob.levelStart = 0.0f;
    knob.levelEnd = 1.0f;
    knob.updateLevelRing();
    log.areas.clear();
    knob.setSize (100, 80);
    EXPECT_TRUE (log.areas.contains ("all"));
    // At 100 x 80 the 60-pixel square sits from x 20.25 to 80.25, as the ruler's square does.
    EXPECT_NEAR (knob.ringPath.getBounds().getX(), 20.25, 0.01);
    EXPECT_NEAR (knob.ringPath.getBounds().getRight(), 80.25, 0.01);
}

TEST (RotaryVUSlider, DrawsTheBandOnlyBetweenDistinctEdges)
{
    struct Case
    {
        const char* name;
        float start, end;
        bool topLit, leftLit;
    };

    const std::vector<Case> cases {
        { "band over the top", 0.25f, 0.75f, true, false },
        { "band on the left", 0.0f, 0.3f, false, true },
        { "equal edges draw nothing", 0.5f, 0.5f, false, false },
    };

    NoFace noFace;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RotaryVUSlider knob;
        makeTallKnob (knob);
        knob.setLookAndFeel (&noFace);
        knob.ringColour = juce::Colours::lime;
        knob.levelStart = c.start;
        knob.levelEnd = c.end;
        knob.setSize (60, 80);

        const auto image = knob.createComponentSnapshot (knob.getLocalBounds());
        // (30, 2) lies just inside the top at 12 o'clock, position 0.5; (2, 30) lies at 9 o'clock,
        // position (-90 + 132) / 264, about 0.16. So 0.25..0.75 (-66 to +66 degrees) lights only
        // the top, and 0..0.3 (-132 to -52.8 degrees) lights only the left.
        EXPECT_EQ (image.getPixelAt (30, 2) == juce::Colours::lime, c.topLit);
        EXPECT_EQ (image.getPixelAt (2, 30) == juce::Colours::lime, c.leftLit);
        // Detaches the shared NoFace before this knob goes out of scope.
        knob.setLookAndFeel (nullptr);
    }
}

TEST (RotaryVUSlider, UnchangedLevelsPaintNothingInAWindow)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    struct CountingKnob : RotaryVUSlider
    {
        void paintOverChildren (juce::Graphics& g) override
        {
            ++paints;
            RotaryVUSlider::paintOverChildren (g);
        }
        int paints = 0;
    };

    juce::Component panel;
    panel.setSize (120, 120);
    CountingKnob knob;
    makeTallKnob (knob);
    knob.setBounds (20, 20, 60, 80);
    knob.addAndMakeVisible (knob.ruler);
    panel.addAndMakeVisible (knob);
    knob.levelStart = 0.3f;
    knob.levelEnd = 0.6f;
    knob.updateLevelRing();

    UiTestWindow window (panel);
    // Lets the first paints finish before the count is reset.
    UiTestWindow::pump (100);

    knob.paints = 0;
    // Edges equal to those already drawn must cause no paint within 150 ms. A 0.05 move of the end
    // must cause one.
    knob.updateLevelRing();
    UiTestWindow::pump (150);
    EXPECT_EQ (knob.paints, 0);

    knob.levelEnd = 0.65f;
    knob.updateLevelRing();
    EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return knob.paints > 0; }));
}
