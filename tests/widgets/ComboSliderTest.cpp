/*
 * Drives a ComboSlider in a real window with real pointer events: vertical drags, wheel notches,
 * alt-clicks and plain clicks. Each case builds a fresh Panel of six items and counts change
 * notifications with ChangeCounter. The menuprobe helpers find, read, click and dismiss the popup
 * list. That list appears one message after the press, so listOpens pumps the message loop before
 * it answers. Cases that may leave a list open dismiss it before the next case builds its panel.
 */
#include "MenuProbe.h"

#include "widgets/ComboSlider.h"
#include "lookandfeel/LookAndFeelToolbar.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    constexpr int itemCount = 6;

    // Counts comboBoxChanged calls; the tests read it right after an event and again after the
    // message loop has run.
    struct ChangeCounter : public juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox*) override { ++changes; }
        int changes = 0;
    };

    // A panel with one stepping box in the middle, room above and below for drags.
    struct Panel : public juce::Component
    {
        explicit Panel (int startIndex)
        {
            box.setLookAndFeel (&look);
            for (int i = 0; i < itemCount; ++i)
                box.addItem ("Item " + juce::String (i + 1), 10 + i); // ids unlike indices on purpose
            box.setSelectedItemIndex (startIndex, juce::dontSendNotification);
            // Placed at y 200 in a 420 px tall panel, so the centre sits at y 212 and drags of up
            // to 200 px either way stay inside the panel.
            box.setBounds (40, 200, 120, 24);
            box.addListener (&counter);
            addAndMakeVisible (box);
            setSize (200, 420);
        }

        ~Panel() override { box.setLookAndFeel (nullptr); }

        // Over the box's text (its label covers all but the ends).
        juce::Point<int> centre() const { return box.getBounds().getCentre(); }

        LookAndFeelToolbar look;
        ComboSlider box { "stepper" };
        ChangeCounter counter;
    };

    const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Alt held with the left button is the reset-to-first-item gesture tested below.
    const auto altLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

    // An ASSERT in a void helper returns only from the helper, so a missing display fails the test
    // but the calling test carries on.
    void requireDisplay()
    {
        ASSERT_TRUE (UiTestWindow::displayAvailable()) << "needs an X display with a window manager";
    }

    // Waits long enough for the stock list, which opens on the next message.
    bool listOpens()
    {
        // True as soon as a menu is open; false if none opens within the limit of 500 passed to
        // pumpUntil.
        return UiTestWindow::pumpUntil ([]
                                        { return menuprobe::menuIsOpen(); },
                                        500);
    }

    // Moves the real pointer to the point in screen coordinates first, then clicks at p in content
    // coordinates; mods defaults to a plain left button.
    void clickAt (UiTestWindow& window, juce::Component& content, juce::Point<int> p, juce::ModifierKeys mods = leftButton)
    {
        menuprobe::movePointerTo (content.localPointToGlobal (p));
        window.click (p, mods);
    }
}

// A box made without any window keeps its default press state: no press position, default index 0
// and no per-press flag set; it paints unclipped and has no cached image.
TEST (ComboSlider, StartsAsAPlainBox)
{
    ComboSlider box ("mode");
    EXPECT_EQ (box.getName(), "mode");
    EXPECT_EQ (box.pressPosition, juce::Point<int>());
    EXPECT_EQ (box.defaultIndex, 0);
    EXPECT_FALSE (box.steppedThisPress || box.popupOpened || box.altResetThisPress);
    EXPECT_TRUE (box.isPaintingUnclipped());
    EXPECT_EQ (box.getCachedComponentImage(), nullptr);
}

TEST (ComboSlider, VerticalDragStepsAndOnlyAPlainPressOpensTheList)
{
    requireDisplay();

    struct Case
    {
        const char* name;
        int startIndex;
        int dy; // total travel, dragged one pixel at a time
        int expectedIndex;
        bool listOpens;
    };

    // A step needs more than 50 px of travel: 51 px gives one step and 50 px gives none, while 160
    // px gives three. Down moves to higher indices. From index 3, 200 px down asks for four steps
    // and stops at index 5. A drag that stepped does not open the list on release. A drag that
    // stays within 50 px, or that cannot move past the first or last item, counts as a click and
    // opens the list.
    const std::vector<Case> cases {
        { "49 px down is a click", 0, 49, 0, true },
        { "51 px down steps once", 0, 51, 1, false },
        { "50 px down is not yet a step", 2, 50, 2, true },
        { "160 px down steps three times", 0, 160, 3, false },
        { "51 px up steps back once", 3, -51, 2, false },
        { "160 px up steps back three times", 5, -160, 2, false },
        { "down on the last item changes nothing", itemCount - 1, 120, itemCount - 1, true },
        { "up on the first item changes nothing", 0, -120, 0, true },
        { "down past the end stops at the last item", 3, 200, itemCount - 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel panel (c.startIndex);
        UiTestWindow window (panel);

        const auto from = panel.centre();
        const auto to = from.translated (0, c.dy);
        // Puts the real pointer over the box before pressing, as clickAt does.
        menuprobe::movePointerTo (panel.localPointToGlobal (from));
        window.press (from, leftButton);
        window.dragInSteps (from, to, std::abs (c.dy));
        window.release (to);

        EXPECT_EQ (panel.box.getSelectedItemIndex(), c.expectedIndex);
        // Listeners hear of steps only once the handlers have returned.
        EXPECT_EQ (panel.counter.changes, 0);
        // The pumping inside listOpens is what delivers the queued notifications that the next
        // line checks.
        EXPECT_EQ (listOpens(), c.listOpens);
        // At least one notification exactly when the index moved; a click, or a drag held at an
        // end, sends none.
        EXPECT_EQ (panel.counter.changes > 0, c.expectedIndex != c.startIndex);
        menuprobe::dismiss();
    }
}

TEST (ComboSlider, WheelStepsOneItemPerNotch)
{
    requireDisplay();

    // Wheel delta of one notch up as these cases use it; its negative is one notch down.
    constexpr float up = 50.0f / 256.0f;

    struct Case
    {
        const char* name;
        int startIndex;
        float deltaY;
        bool smooth, reversed;
        bool overLabel;
        bool enabled;
        int expectedIndex;
    };

    // A negative deltaY selects the next item and a positive one the previous, and reversed flips
    // that. The size of the delta does not matter, smooth deltas are ignored, and only a wheel
    // over the text counts. Ends hold without wrapping.
    const std::vector<Case> cases {
        { "notch down selects the next item", 2, -up, false, false, true, true, 3 },
        { "notch up selects the previous item", 2, up, false, false, true, true, 1 },
        { "notch down on the last item", itemCount - 1, -up, false, false, true, true, itemCount - 1 },
        { "notch up on the first item", 0, up, false, false, true, true, 0 },
        { "a big notch is still one step", 2, -4.0f * up, false, false, true, true, 3 },
        { "trackpad scroll does nothing", 2, -up, true, false, true, true, 2 },
        { "reversed wheel turned up selects the next item", 2, up, false, true, true, true, 3 },
        { "reversed wheel turned down selects the previous item", 2, -up, false, true, true, true, 1 },
        { "over the end not covered by the text does nothing", 2, -up, false, false, false, true, 2 },
        { "a disabled box ignores the wheel", 2, -up, false, false, true, false, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel panel (c.startIndex);
        panel.box.setEnabled (c.enabled);
        UiTestWindow window (panel);

        // (3, 12) from the box's top-left lands on the left end, outside the label that covers the
        // middle.
        const auto where = c.overLabel ? panel.centre() : panel.box.getBounds().getTopLeft().translated (3, 12);
        menuprobe::movePointerTo (panel.localPointToGlobal (where));
        window.wheel (where, c.deltaY, c.smooth, c.reversed);

        EXPECT_EQ (panel.box.getSelectedItemIndex(), c.expectedIndex);
        // A wheel step must never open the list.
        EXPECT_FALSE (listOpens());
    }
}

TEST (ComboSlider, AltClickSelectsTheFirstItemWithoutOpeningTheList)
{
    requireDisplay();

    struct Case
    {
        const char* name;
        int startIndex;
        bool boxEnabled, parentEnabled;
        int expectedIndex;
    };

    // Alt-click goes to index 0 from any item, but only when both the box and its parent are
    // enabled.
    const std::vector<Case> cases {
        { "from the middle", 3, true, true, 0 },
        { "from the last item", itemCount - 1, true, true, 0 },
        { "on the first item", 0, true, true, 0 },
        { "a disabled box does not change", 3, false, true, 3 },
        { "a box in a disabled parent does not change", 3, true, false, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel panel (c.startIndex);
        panel.box.setEnabled (c.boxEnabled);
        panel.setEnabled (c.parentEnabled);
        UiTestWindow window (panel);

        clickAt (window, panel, panel.centre(), altLeft);

        EXPECT_EQ (panel.box.getSelectedItemIndex(), c.expectedIndex);
        EXPECT_FALSE (listOpens());
        // The alt-reset flag lasts only for its own press and has been cleared by the release.
        EXPECT_FALSE (panel.box.altResetThisPress);
        menuprobe::dismiss();
    }
}

TEST (ComboSlider, AClickOpensTheListAndItsDismissingClickDoesNotReopenIt)
{
    requireDisplay();

    struct Case
    {
        const char* name;
        bool overLabel;
    };

    const std::vector<Case> cases { { "clicking the text", true }, { "clicking the end", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel panel (2);
        UiTestWindow window (panel);
        const auto where = c.overLabel ? panel.centre() : panel.box.getBounds().getTopLeft().translated (3, 12);

        // A menu stays open only while the window is active.
        ASSERT_TRUE (window.takeFocus());
        clickAt (window, panel, where);
        ASSERT_TRUE (listOpens());
        auto* menuWindow = menuprobe::openMenuWindow();
        ASSERT_NE (menuWindow, nullptr);
        const auto shown = menuprobe::rows (*menuWindow);
        ASSERT_EQ (shown.size(), (size_t) itemCount);
        EXPECT_EQ (shown.front().text, "Item 1");

        // The click that closes the list, held for a moment as a hand holds it,
        // so the list has gone before the button comes up.
        UiTestWindow::pump (300);
        menuprobe::movePointerTo (panel.localPointToGlobal (where));
        ASSERT_TRUE (menuprobe::menuIsOpen());
        // The press closes the list while the button is still down, and the following release must
        // not reopen it. The check after 200 more of pumping confirms this.
        window.press (where, leftButton);
        EXPECT_TRUE (UiTestWindow::pumpUntil ([]
                                              { return ! menuprobe::menuIsOpen(); }));
        window.release (where);
        UiTestWindow::pump (200);
        EXPECT_FALSE (menuprobe::menuIsOpen());

        // The next click opens it again.
        clickAt (window, panel, where);
        EXPECT_TRUE (listOpens());
        EXPECT_TRUE (menuprobe::dismiss());
        // Opening the list and dismissing it twice leaves the selection at the start index of 2.
        EXPECT_EQ (panel.box.getSelectedItemIndex(), 2);
    }
}

TEST (ComboSlider, ChoosingFromTheListSelectsTheItem)
{
    requireDisplay();

    Panel panel (0);
    UiTestWindow window (panel);
    clickAt (window, panel, panel.centre());
    ASSERT_TRUE (listOpens());

    // Labels count from 1, so "Item 5" is index 4; the selection may arrive only after the menu
    // closes, which is why the test pumps until it does.
    ASSERT_TRUE (menuprobe::clickItem ("Item 5"));
    ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return panel.box.getSelectedItemIndex() == 4; }));
    // Choosing an item also closes the list.
    EXPECT_FALSE (menuprobe::menuIsOpen());
}
