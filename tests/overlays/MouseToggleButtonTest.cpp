#include "overlays/MouseToggleButton.h"

#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

namespace
{
    constexpr juce::uint32 panel = 0xffeeeeee;

    juce::Image render (MouseToggleButton& b, int w, int h)
    {
        b.setBounds (0, 0, w, h);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (panel));
        b.paintEntireComponent (g, false);
        return image;
    }

    bool isDark (juce::Colour c) { return c.getBrightness() < 0.75f; }
    bool isWhite (juce::Colour c) { return c.getBrightness() > 0.97f && c.getSaturation() < 0.05f; }

    // The box of the pixels matching pred within columns [x0, x1).
    juce::Rectangle<int> inkBox (const juce::Image& image, int x0, int x1, int y1, bool (*pred) (juce::Colour))
    {
        int left = x1, right = -1, top = image.getHeight(), bottom = -1;
        for (int y = 0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (pred (image.getPixelAt (x, y)))
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
    }
}

TEST (MouseToggleButton, CaptionsSitOnTheirBaselinesAndEndsAtBothSizes)
{
    // "Continuous" has no descender, so its ink ends on its baseline. The
    // captions are looked for up to `slack` columns past their ends: at 40
    // wide the mouse itself starts right there.
    struct Case
    {
        int w, h, baseline, leftEnd, rightStart, slack;
    };
    const std::vector<Case> cases { { 40, 30, 10, 12, 28, 0 }, { 192, 56, 18, 57, 134, 12 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        MouseToggleButton b;
        b.setToggleState (true, juce::dontSendNotification);
        const auto on = render (b, c.w, c.h);

        // On: "Continuous" on the left, right-aligned to 0.3 w.
        const auto leftInk = inkBox (on, 0, c.leftEnd + c.slack, c.h, isDark);
        ASSERT_FALSE (leftInk.isEmpty());
        EXPECT_LE (leftInk.getRight(), c.leftEnd);
        EXPECT_GE (leftInk.getRight(), c.leftEnd - 2);
        EXPECT_EQ (leftInk.getBottom(), c.baseline);

        // The white edge lies one row above the black one.
        const auto leftWhite = inkBox (on, 0, c.leftEnd + c.slack, c.h, isWhite);
        ASSERT_FALSE (leftWhite.isEmpty());
        EXPECT_EQ (leftWhite.getBottom(), c.baseline - 1);

        // Off: "Continuous" on the right, left-aligned at 0.7 w.
        b.setToggleState (false, juce::dontSendNotification);
        const auto off = render (b, c.w, c.h);
        const auto rightInk = inkBox (off, c.rightStart - c.slack, c.w, c.h, isDark);
        ASSERT_FALSE (rightInk.isEmpty());
        EXPECT_GE (rightInk.getX(), c.rightStart);
        EXPECT_LE (rightInk.getX(), c.rightStart + 2);
        EXPECT_EQ (rightInk.getBottom(), c.baseline);
    }
}

TEST (MouseToggleButton, ToggleSwapsCaptionsButNotTheMouse)
{
    MouseToggleButton b;
    b.setToggleState (true, juce::dontSendNotification);
    const auto on = render (b, 192, 56);
    b.setToggleState (false, juce::dontSendNotification);
    const auto off = render (b, 192, 56);

    // The captions differ ("Continuous" is wider than "Stepped").
    const auto leftOn = inkBox (on, 0, 60, 28, isDark);
    const auto leftOff = inkBox (off, 0, 60, 28, isDark);
    EXPECT_LT (leftOn.getX(), leftOff.getX());

    // The mouse between 0.3 w and 0.7 w is the same picture, as high as the
    // button and centred around x 96.
    for (int y = 0; y < 56; ++y)
        for (int x = 60; x < 132; ++x)
            ASSERT_EQ (on.getPixelAt (x, y).getARGB(), off.getPixelAt (x, y).getARGB()) << x << "," << y;

    const auto mouse = inkBox (on, 60, 132, 56, isDark);
    EXPECT_LE (mouse.getY(), 1);
    EXPECT_GE (mouse.getBottom(), 55);
    EXPECT_NEAR (mouse.getCentreX(), 96, 2);
    EXPECT_NEAR ((double) mouse.getWidth() / mouse.getHeight(), 254.0 / 475.0, 0.08);
}

TEST (MouseToggleButton, RealClicksToggleAndNotify)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    struct Counter : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++clicks; }
        int clicks = 0;
    } counter;

    MouseToggleButton b;
    b.setSize (192, 56);
    b.addListener (&counter);
    UiTestWindow window (b);

    const std::vector<bool> expected { true, false, true };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        window.click ({ 96, 28 });
        UiTestWindow::pump (20);
        EXPECT_EQ (b.getToggleState(), expected[i]);
        EXPECT_EQ (counter.clicks, (int) i + 1);
    }

    UiTestWindow::writePng (window.snapshot(), UiTestWindow::buildFolderFile ("screenshots/MouseToggleButton.png"));
    b.removeListener (&counter);
}
