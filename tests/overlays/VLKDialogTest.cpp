/*
 * Tests VLKDialog as a desktop window that holds a WindowOverlay as its content. It checks how the
 * title bar height follows setScale, that the window asks for no taskbar entry but keeps a close
 * button, how a real click on the close button reaches listeners, and that deleting the window
 * dismisses a popup menu at once. Every window is built by openDialog, which scales the dialog and
 * its content together before sizing and showing it. openDialog then pumps the message loop so the
 * native peer exists before anything is checked. The last test also writes PNG screenshots at
 * three scales into the build folder.
 */
#include "OverlayTestSupport.h"
#include "support/TextFit.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
    // Appends its name to a log shared by several listeners, so a test can read the order of
    // close-button calls, then runs an optional action such as deleting the window.
    struct NamedListener : VLKDialog::Listener
    {
        NamedListener (juce::String n, std::vector<juce::String>& log) :
            name (std::move (n)), calls (log) {}

        void dialogCloseButtonPressed (VLKDialog* d) override
        {
            calls.push_back (name);
            if (onPress)
                onPress (d);
        }

        juce::String name;
        // Refers to a vector owned by the test body, which must outlive the listener.
        std::vector<juce::String>& calls;
        std::function<void (VLKDialog*)> onPress;
    };

    // Titles the dialog after the content, or "Dialog" when content is null, and scales the dialog
    // and the content alike. It hands the content over with resize-to-fit, then centres the window
    // at the size that produced and shows it. The 100 ms pump gives the peer time to be created
    // before the caller inspects it.
    std::unique_ptr<VLKDialog> openDialog (float scale, WindowOverlay* content)
    {
        auto d = std::make_unique<VLKDialog> (content != nullptr ? content->title : juce::String ("Dialog"));
        d->setUsingNativeTitleBar (false);
        d->setTitleBarTextCentred (false);
        d->setScale (scale);
        if (content != nullptr)
        {
            content->setScale (scale);
            d->setContentOwned (content, true);
        }
        d->centreWithSize (d->getWidth(), d->getHeight());
        d->setVisible (true);
        UiTestWindow::pump (100);
        return d;
    }
}

// The expected heights are 30 times the scale, rounded: 1.25 gives 37.5, which becomes 38. The
// second half of each case checks that a repeated setScale call does not reapply the height.
TEST (VLKDialog, TitleBarHeightFollowsTheScaleFromTheFirstCallOn)
{
    struct Case
    {
        float scale;
        int titleBar;
    };
    const Case cases[] = { { 1.0f, 30 }, { 1.25f, 38 }, { 1.5f, 45 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        VLKDialog dialog ("Scaled");
        dialog.setScale (c.scale);
        EXPECT_EQ (dialog.getTitleBarHeight(), c.titleBar);

        // The same scale again leaves a height set by other means alone.
        dialog.setTitleBarHeight (12);
        dialog.setScale (c.scale);
        EXPECT_EQ (dialog.getTitleBarHeight(), 12);
    }
}

// Checks both the style flags the dialog requests and the flags its live peer reports.
TEST (VLKDialog, AsksForNoTaskBarEntry)
{
    auto dialog = openDialog (1.0f, new OverlayTest::SampleDialog());
    ASSERT_NE (dialog->getPeer(), nullptr);

    EXPECT_EQ (dialog->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
    EXPECT_EQ (dialog->getPeer()->getStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
    EXPECT_NE (dialog->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton, 0);
}

// Listeners are added as a, b, a again, then c. The duplicate a is called only once, and calls run
// from the last added back to the first. When a listener deletes the window, the ones after it are
// skipped: with b as the deleter, the log reads "c, b" and a never runs.
TEST (VLKDialog, CloseButtonTellsListenersLastAddedFirstAndStopsWhenOneDeletesTheWindow)
{
    struct Case
    {
        const char* name;
        const char* deleter; // listener that deletes the window, or ""
        const char* expectedCalls;
    };
    const Case cases[] = {
        { "nobody deletes", "", "c, b, a" },
        { "the last added does", "c", "c" },
        { "the middle one does", "b", "c, b" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<juce::String> calls;
        NamedListener a ("a", calls), b ("b", calls), cl ("c", calls);

        auto owned = openDialog (1.0f, new OverlayTest::SampleDialog());
        // The SafePointer turns null once the window is deleted, so the end of the case can tell
        // whether a listener destroyed it without touching a dangling pointer.
        juce::Component::SafePointer<VLKDialog> window (owned.get());

        // Only the listener named by the case gets the deleting action; an empty deleter matches
        // none.
        for (auto* l : { &a, &b, &cl })
            if (l->name == c.deleter)
                l->onPress = [&owned] (VLKDialog*)
                { owned.reset(); };

        owned->addListener (&a);
        owned->addListener (&b);
        owned->addListener (&a); // once only
        owned->addListener (&cl);

        // The title bar's own close button, clicked as a person does.
        {
            // The driver lives in its own block, so it is gone before the results are read, even
            // when a listener has already deleted the window it drove.
            UiTestWindow driver (*owned, UiTestWindow::Existing {});
            EXPECT_TRUE (driver.click (driver.centreOf (*owned->getCloseButton()))) << "the pointer left the close button";
        }

        EXPECT_EQ (OverlayTest::joined (calls), c.expectedCalls);
        // The window never closes itself.
        EXPECT_EQ (window != nullptr, juce::String (c.deleter).isEmpty());
        if (window != nullptr)
        {
            EXPECT_TRUE (window->isVisible());
        }
    }
}

// With no listener the click has nothing to act on, so the window stays visible and on the
// desktop; the 1.25 scale moves the close button to a scaled spot.
TEST (VLKDialog, CloseButtonWithoutListenersLeavesTheWindowOpen)
{
    auto dialog = openDialog (1.25f, new OverlayTest::SampleDialog());
    UiTestWindow driver (*dialog, UiTestWindow::Existing {});
    driver.click (driver.centreOf (*dialog->getCloseButton()));

    EXPECT_TRUE (dialog->isVisible());
    EXPECT_TRUE (dialog->isOnDesktop());
}

// A popup menu aimed at a button inside the content becomes modal, and resetting the dialog must
// leave no modal component behind.
TEST (VLKDialog, DeletingTheWindowClosesAMenuOpenedFromIt)
{
    auto* content = new OverlayTest::SampleDialog();
    auto dialog = openDialog (1.0f, content);

    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&content->confirmButton));
    auto* modal = juce::ModalComponentManager::getInstance();
    // Waits until the asynchronous menu is really open; otherwise the check after the reset would
    // pass trivially.
    ASSERT_TRUE (UiTestWindow::pumpUntil ([modal]
                                          { return modal->getNumModalComponents() > 0; }));

    // At once, not when the menu's own timer notices its target has gone.
    dialog.reset();
    EXPECT_EQ (modal->getNumModalComponents(), 0);
}

TEST (VLKDialog, ScreenshotsOfAnEmptyDialogAtThreeScales)
{
    struct EmptyDialog : WindowOverlay
    {
        EmptyDialog() :
            WindowOverlay ("Empty dialog") { setSize (420, 200); }
        // Resizes with the scale. At 1.25 the size becomes (int) 525.625 by (int) 250.625, that is
        // 525 by 250, and at 1.5 it becomes 630 by 300.
        void setScale (float s) override
        {
            WindowOverlay::setScale (s);
            setSize ((int) (420.5f * s), (int) (200.5f * s));
        }
    };

    // The editor makes the overlay look the default one, title bar included.
    struct DefaultLook
    {
        // Sets the process-wide default look for the test's lifetime and clears it on exit, so no
        // default points at the destroyed local afterwards.
        DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        LookAndFeelOverlay look;
    } defaultLook;

    struct Case
    {
        float scale;
        int titleBar;
    };
    const Case cases[] = { { 1.0f, 30 }, { 1.25f, 38 }, { 1.5f, 45 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        // Matches the default look's scale to the dialog's scale for this case.
        defaultLook.look.scale = c.scale;
        auto* content = new EmptyDialog();
        auto dialog = openDialog (c.scale, content);

        // The window fits its content under the scaled title bar.
        EXPECT_EQ (dialog->getTitleBarHeight(), c.titleBar);
        // The content must start right under the title bar, at the top of the content border.
        EXPECT_EQ (content->getY(), dialog->getContentComponentBorder().getTop());

        // The picture shows the content inside the window and the whole title.
        const auto shot = dialog->createComponentSnapshot (dialog->getLocalBounds());
        EXPECT_FALSE (TextFit::isBlank (shot));
        EXPECT_TRUE (dialog->getLocalBounds().contains (content->getBoundsInParent()));
        EXPECT_TRUE (TextFit::drawnWhole (TextFit::glyphsOf (*dialog), "Empty dialog"));
        EXPECT_EQ (TextFit::joined (TextFit::faults (*dialog)), "");

        // Names each file by percent: 1.25 gives dialog-empty-125.png.
        const auto name = "screenshots/dialog-empty-" + juce::String (juce::roundToInt (c.scale * 100)) + ".png";
        EXPECT_TRUE (UiTestWindow::writePng (shot, UiTestWindow::buildFolderFile (name)));
    }
}
