// Where the help bubble goes: the side a region asks for, the automatic side,
// and what happens at the edge of the display.

#include "overlays/DynamicHelpTip.h"
#include "overlays/EditorWindowFocus.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

namespace
{
    // A stand-in for the help layer: a window of the editor's size at a
    // chosen place on the screen.
    struct Layer : juce::Component
    {
        Layer (juce::Point<int> screenPosition, int width = 734, int height = 308)
        {
            setBounds (screenPosition.x, screenPosition.y, width, height);
            addToDesktop (0);
            setVisible (true);
            UiTestWindow::pump (80);

            // The window manager may have placed it elsewhere at first.
            setTopLeftPosition (screenPosition);
            UiTestWindow::pumpUntil ([this, screenPosition]
                                     { return getScreenPosition() == screenPosition; },
                                     1000);
        }

        ~Layer() override { removeFromDesktop(); }
    };

    // The bubble's size for a 287 x 60 description at scale 1: 300 x 107.
    void fill (DynamicHelpTip& tip, juce::Rectangle<int> region, int side)
    {
        tip.textEditor.setSize (287, 60);
        tip.regionArea = region;
        tip.tipSide = side;
    }

    juce::Rectangle<int> userArea()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    class DynamicHelpTipPlacement : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "no display";
        }
    };
}

TEST_F (DynamicHelpTipPlacement, EachSideAwayFromTheDisplayEdges)
{
    Layer layer ({ 200, 200 });
    DynamicHelpTip tip (&layer);
    const juce::Rectangle<int> region (300, 150, 70, 50);

    struct Case
    {
        int side;
        juce::Rectangle<int> bubble;
    };

    const std::vector<Case> cases {
        { -1, { 185, 30, 300, 107 } }, // upper half of the middle: above
        { 0, { 185, 214, 300, 107 } },
        { 1, { -14, 122, 300, 107 } },
        { 2, { 185, 30, 300, 107 } },
        { 3, { 384, 122, 300, 107 } },
        { 4, { 185, 189, 300, 107 } },
        { 7, { 0, 0, 300, 107 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.side);
        fill (tip, region, c.side);
        EXPECT_EQ (tip.updatePosition().toString(), c.bubble.toString());
        EXPECT_EQ (tip.pointerOffset, juce::Point<int>());
        EXPECT_EQ (tip.windowBoundsOnScreen().toString(), layer.localAreaToGlobal (c.bubble).expanded (14).toString())
            << layer.getScreenBounds().toString();
    }
}

TEST_F (DynamicHelpTipPlacement, AutomaticSideLeansTowardsTheNearerOuterEdge)
{
    Layer layer ({ 200, 200 });
    DynamicHelpTip tip (&layer);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> region;
        int expectedSide;
    };

    // 0.18 and 0.82 of 734 are 132 and 601; half the height is 154.
    const std::vector<Case> cases {
        { "far left", { 20, 150, 40, 40 }, 1 },
        { "far right", { 640, 150, 40, 40 }, 3 },
        { "middle, upper half", { 300, 100, 40, 40 }, 2 },
        { "middle, lower half", { 300, 154, 40, 40 }, 0 },
        { "just inside left", { 132, 40, 40, 40 }, 2 },
        { "just inside right", { 601, 200, 40, 40 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fill (tip, c.region, -1);
        const auto automatic = tip.updatePosition();
        fill (tip, c.region, c.expectedSide);
        EXPECT_EQ (automatic, tip.updatePosition());
    }
}

TEST_F (DynamicHelpTipPlacement, AtADisplayEdgeTheTipFlipsOrShiftsAndStaysInTheUserArea)
{
    const auto area = userArea();
    Layer layer ({ 200, 200 });
    DynamicHelpTip tip (&layer);

    // Regions and bubbles on the screen; the window manager decides where the
    // layer itself ends up.
    struct Case
    {
        const char* name;
        juce::Rectangle<int> region;
        int side;
        juce::Point<int> expected;
    };

    const int midY = area.getCentreY();
    const std::vector<Case> cases {
        { "left side flips right", { area.getX() + 5, midY, 70, 50 }, 1, { area.getX() + 89, midY - 28 } },
        { "right side flips left", { area.getRight() - 75, midY, 70, 50 }, 3, { area.getRight() - 389, midY - 28 } },
        { "below flips above", { 400, area.getBottom() - 70, 70, 50 }, 0, { 285, area.getBottom() - 190 } },
        { "above flips below", { 400, area.getY() + 10, 70, 50 }, 2, { 285, area.getY() + 74 } },
        { "below at the right edge shifts left", { area.getRight() - 100, midY, 70, 50 }, 0, { area.getRight() - 300, midY + 64 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto region = layer.getLocalArea (nullptr, c.region);
        fill (tip, region, c.side);

        const auto bubble = layer.localAreaToGlobal (tip.updatePosition());
        EXPECT_EQ (bubble.toString(), juce::Rectangle<int> (c.expected.x, c.expected.y, 300, 107).toString());
        EXPECT_TRUE (area.contains (bubble)) << bubble.toString();

        // The pointer, drawn moved back by the shift, still reaches the region.
        const bool sideways = bubble.getX() >= c.region.getRight() || bubble.getRight() <= c.region.getX();
        if (! sideways)
        {
            const int pointerX = bubble.getCentreX() - tip.pointerOffset.x;
            EXPECT_TRUE (pointerX >= c.region.getX() && pointerX < c.region.getRight()) << pointerX;
        }
    }
}

TEST_F (DynamicHelpTipPlacement, TheWindowIsTheBubbleWithItsMarginAtEachScale)
{
    Layer layer ({ 100, 100 });
    DynamicHelpTip tip (&layer);

    struct Case
    {
        float scale;
        int margin;
    };

    for (const auto& c : std::vector<Case> { { 1.0f, 14 }, { 1.25f, 18 }, { 1.5f, 21 } })
    {
        SCOPED_TRACE (c.scale);
        tip.setScale (c.scale);
        fill (tip, { 300, 150, 70, 50 }, 0);
        const auto bubble = tip.updatePosition();
        EXPECT_EQ (tip.windowMargin(), c.margin);
        EXPECT_EQ (tip.windowBoundsOnScreen(), layer.localAreaToGlobal (bubble).expanded (c.margin));
        EXPECT_EQ (tip.textEditor.getPosition(), juce::Point<int> (tip.scaled (9) + tip.scaled (14),
                                                                   tip.scaled (18) + tip.scaled (20) + tip.scaled (14)));
    }
}

//==============================================================================
// A plug-in's editor window sits inside a host window, and the desktop often
// gives the focus to the host's window.
TEST (EditorWindowFocus, CountsTheEditorsWindowAndAWindowContainingIt)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    juce::Component host, inside, other;
    host.setBounds (60, 60, 400, 300);
    host.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    host.setVisible (true);
    UiTestWindow::pump (100);

    inside.setBounds (10, 10, 200, 100);
    inside.addToDesktop (0, host.getPeer()->getNativeHandle());
    inside.setVisible (true);

    other.setBounds (600, 60, 200, 100);
    other.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    other.setVisible (true);
    UiTestWindow::pump (100);

    // Through the window manager, and held once it has acted on every older
    // request: a late activation of one window must not undo the next.
    ASSERT_TRUE (UiTestWindow::focusWindow (host));
    EXPECT_TRUE (EditorWindowFocus::isFocused (inside));
    EXPECT_TRUE (EditorWindowFocus::isFocused (host));
    EXPECT_FALSE (EditorWindowFocus::isFocused (other));

    ASSERT_TRUE (UiTestWindow::focusWindow (other));
    EXPECT_FALSE (EditorWindowFocus::isFocused (inside));
    EXPECT_FALSE (EditorWindowFocus::isFocused (host));

    juce::Component notShown;
    EXPECT_FALSE (EditorWindowFocus::isFocused (notShown));

    inside.removeFromDesktop();
    other.removeFromDesktop();
    host.removeFromDesktop();
}
