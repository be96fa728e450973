/*
 * Checks how the editor's dialogs, message boxes and banners behave, both in the editor's own
 * state and in what the X server reports through X11Probe about placement, stacking, focus and
 * painted pixels. The fixture builds a processor, a HostEditor on it and a UiTestWindow around
 * that, then waits four editor ticks before any test clicks. HostEditor records every action,
 * marked with whether a dialog was still open, and counts context-menu requests instead of showing
 * a menu. Tests open dialogs through openSample or the editor's own calls, drive them with clicks
 * and typing, and pump the message loop until the expected state appears or a timeout ends the
 * wait. TearDown destroys the window, then the editor, then the processor, and then pumps so
 * queued messages run out.
 */
#include "EditorTestSupport.h"
#include "overlays/OverlayTestSupport.h"
#include "overlays/AlertTestSupport.h"
#include "overlays/EditorWindowFocus.h"
#include "overlays/SettingsOverlay.h"
#include "support/Pictures.h"
#include "support/X11Probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using OverlayTest::SampleDialog;

namespace
{
    // A framework editor that notes each action with whether a dialog was
    // still open when it arrived, and each context-menu request.
    class HostEditor : public VelkorinEditor
    {
    public:
        // The base is built from the processor, and then the editor's scale member is passed back
        // through setScale.
        explicit HostEditor (VelkorinAudioProcessor& p) :
            VelkorinEditor (p)
        {
            setScale (scale);
        }

        // The suffix is chosen at arrival and needs both dialog and dialogOverlay to be non-null,
        // so a confirm from the sample dialog is recorded as "sampleDialog_confirm (dialog open)".
        // The action reaches the base handler only when carriesOutActions is set, so by default a
        // button press has no effect beyond this record.
        void actionListenerCallback (const juce::String& action) override
        {
            actions.push_back (action + (dialog != nullptr && dialogOverlay != nullptr ? " (dialog open)" : " (no dialog)"));
            if (carriesOutActions)
                VelkorinEditor::actionListenerCallback (action);
        }

        // No popup menu appears. The tests read the count to tell whether a right click got
        // through to the editor.
        void showContextMenu (const juce::MouseEvent&, juce::PopupMenu&) override { ++contextMenuRequests; }

        // Waits up to 5000 ms for the thread to stop. The update banner test calls this before it
        // sets bannerPhase by hand and calls refresh itself.
        void stopClock() { timerThread.stopThread (5000); }

        // One entry per action, in arrival order. Tests clear it before each case and compare it
        // through OverlayTest::joined.
        std::vector<juce::String> actions;
        // Off: the actions are only noted.
        bool carriesOutActions = false;
        int contextMenuRequests = 0;
    };

    // The _NET_WM_STATE atoms of a window, as the window manager sees them.
    juce::String windowManagerState (juce::Component& window)
    {
        // Without a peer there is no native window to ask about, so the result is empty and any
        // contains() check on it fails.
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return {};

        // The native handle is turned into an integer so that it can be passed to xprop in the
        // "-id 0x..." form.
        const auto id = (juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle();
        juce::ChildProcess xprop;
        // If xprop cannot be started, the result is empty, and the caller's atom checks fail
        // instead of throwing.
        if (! xprop.start (juce::StringArray { "xprop", "-id", "0x" + juce::String::toHexString ((juce::int64) id), "_NET_WM_STATE" }))
            return {};
        // Reads the whole output of the process, which is the text in which the callers search for
        // atom names.
        return xprop.readAllProcessOutput();
    }

    // Where the screen shows something else than the dialog paints itself:
    // its far corners, the middle of its right and bottom edges and its close
    // button, as the X server composes them, against a picture of the dialog
    // itself. Empty when they agree. A window grown by a new scale and not
    // painted beyond its old size shows white there.
    juce::String partsNotShownAsPainted (VLKDialog& d)
    {
        // Sizes are compared first, because probe points line up between the two pictures only
        // when the window and the dialog have the same width and height.
        const auto shown = X11Probe::placementOf (d).screenBounds;
        if (shown.getWidth() != d.getWidth() || shown.getHeight() != d.getHeight())
            return "window " + shown.toString() + ", dialog " + d.getBounds().toString();

        // The dialog's own painting, taken from the component, is compared with the X server's
        // capture of the same screen rectangle.
        const auto own = d.createComponentSnapshot (d.getLocalBounds());
        const auto screen = X11Probe::screenshot (shown);
        const int w = d.getWidth(), h = d.getHeight();
        const auto* close = d.getCloseButton();
        // When there is no close button, the top-right probe is used a second time in its place.
        const auto closeCentre = close != nullptr ? close->getBounds().getCentre() : juce::Point<int> { w - 5, 4 };
        // Each probe sits four pixels inside an edge. For a 420 by 300 dialog they are (4,4),
        // (415,4), (4,295), (415,295), (415,150), (210,295) and the close button's centre.
        const juce::Point<int> probes[] = { { 4, 4 }, { w - 5, 4 }, { 4, h - 5 }, { w - 5, h - 5 }, { w - 5, h / 2 }, { w / 2, h - 5 }, closeCentre };

        // Each channel may differ by up to 6. For example, 200 against 206 passes and 200 against
        // 207 counts as a difference.
        const auto near = [] (juce::uint8 a, juce::uint8 b)
        { return std::abs ((int) a - (int) b) <= 6; };

        // Each probe that fails adds one "at x, y painted ..., shown ...; " entry, so several
        // failures show up together in one message.
        juce::String differences;
        for (const auto p : probes)
        {
            const auto painted = own.getPixelAt (p.x, p.y);
            const auto onScreen = screen.getPixelAt (p.x, p.y);
            if (! near (painted.getRed(), onScreen.getRed()) || ! near (painted.getGreen(), onScreen.getGreen())
                || ! near (painted.getBlue(), onScreen.getBlue()))
                differences << "at " << p.toString() << " painted " << painted.toDisplayString (false) << ", shown "
                            << onScreen.toDisplayString (false) << "; ";
        }

        return differences;
    }

    // Allows one pixel of difference on each axis. For example, a window centred at x 500 counts
    // as centred on an anchor centred at x 501, but not on one centred at x 502.
    bool centredOn (juce::Rectangle<int> window, juce::Rectangle<int> anchor)
    {
        return std::abs (window.getCentreX() - anchor.getCentreX()) <= 1
               && std::abs (window.getCentreY() - anchor.getCentreY()) <= 1;
    }

    class EditorOverlays : public EditorTest::EditorFixture
    {
    protected:
        // The processor is made first because the editor is built from it. The window places the
        // editor at (200, 150) on the screen.
        void SetUp() override
        {
            EditorFixture::SetUp();
            processor = makeProcessor();
            editor = std::make_unique<HostEditor> (*processor);
            window = std::make_unique<UiTestWindow> (*editor, juce::Point<int> { 200, 150 });
            // The curtain swallows clicks until the fourth tick.
            ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                                  { return editor->tickCount >= 4; }));
        }

        // Destroys in the reverse order of SetUp: the window that wraps the editor, then the
        // editor, then the processor it was built from. The pump lets queued messages run before
        // the base teardown.
        void TearDown() override
        {
            window.reset();
            editor.reset();
            processor.reset();
            UiTestWindow::pump (30);
            EditorFixture::TearDown();
        }

        // The overlay is created with new and handed to showDialog, and the test never deletes it.
        // The returned pointer dangles once the dialog closes or is replaced, so callers that need
        // to detect that hold it in a SafePointer. The 100 ms pump gives the dialog window time to
        // appear.
        SampleDialog* openSample (const juce::String& title = "Sample dialog")
        {
            auto* overlay = new SampleDialog (title);
            editor->showDialog (overlay);
            UiTestWindow::pump (100);
            return overlay;
        }

        // The dialog shown, taken on by the window manager and centred on
        // the editor, as the X server has them.
        bool centredByTheManager (juce::Component& d) const
        {
            const auto shown = X11Probe::placementOf (d);
            return shown.viewable && shown.managed
                   && centredOn (shown.screenBounds, X11Probe::placementOf (*editor).screenBounds);
        }

        // Text for failure messages: both windows' screen bounds as the X server has them, plus
        // the dialog's mapped and managed flags.
        juce::String placementText (juce::Component& d) const
        {
            const auto shown = X11Probe::placementOf (d);
            return "dialog " + shown.screenBounds.toString() + (shown.viewable ? " viewable" : " unmapped")
                   + (shown.managed ? " managed" : " not managed") + ", editor "
                   + X11Probe::placementOf (*editor).screenBounds.toString();
        }

        std::unique_ptr<VelkorinTemplateAudioProcessor> processor;
        std::unique_ptr<HostEditor> editor;
        std::unique_ptr<UiTestWindow> window;
    };
}

TEST_F (EditorOverlays, ADialogIsOneModalWindowCentredOnTheEditorAtEveryScale)
{
    struct Case
    {
        float scale;
        int titleBar;
    };
    // The expected title bar heights follow (int) (30.5f * scale): 30.5 gives 30, 38.125 gives 38
    // and 45.75 gives 45.
    const Case cases[] = { { 1.0f, 30 }, { 1.25f, 38 }, { 1.5f, 45 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        editor->setScale (c.scale);

        // A SafePointer, so that the deletion of the first dialog's overlay can be seen once the
        // second dialog opens.
        juce::Component::SafePointer<juce::Component> first (openSample ("First"));
        auto* second = openSample ("Second");

        // The first window went, with its overlay, before the second opened.
        EXPECT_EQ (first, nullptr);
        // Exactly one dialog window exists after two openings.
        ASSERT_EQ (OverlayTest::openDialogs().size(), 1u);
        auto* d = OverlayTest::openDialogs().front();
        EXPECT_EQ (d, editor->dialog.get());
        EXPECT_EQ (editor->dialogOverlay, second);
        EXPECT_EQ (d->getContentComponent(), second);
        EXPECT_EQ (d->getName(), "Second");

        EXPECT_EQ (d->getTitleBarHeight(), c.titleBar);
        EXPECT_EQ (second->scale, c.scale);
        // The content width is truncated from 420.5f * scale: 420 at 1.0, 525 at 1.25 (from
        // 525.625) and 630 at 1.5 (from 630.75).
        EXPECT_EQ (second->getWidth(), (int) (420.5f * c.scale));
        // The dialog window is its content plus the content border on each side, in both
        // directions.
        EXPECT_EQ (d->getWidth(), second->getWidth() + d->getContentComponentBorder().getLeftAndRight());
        EXPECT_EQ (d->getHeight(), second->getHeight() + d->getContentComponentBorder().getTopAndBottom());

        // Where the X server has both windows once the manager has taken the
        // dialog on, however late it places it.
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return centredByTheManager (*d); },
                                              5000))
            << placementText (*d);

        // With false, the dialog counts as modal anywhere in the modal stack, not only when it is
        // the foremost modal component.
        EXPECT_TRUE (d->isCurrentlyModal (false));
        EXPECT_TRUE (d->isAlwaysOnTop());
        EXPECT_FALSE (d->isUsingNativeTitleBar());
        EXPECT_FALSE (d->isResizable());

        // The atoms are read from the window manager through xprop, not from JUCE flags.
        const auto state = windowManagerState (*d);
        EXPECT_TRUE (state.contains ("_NET_WM_STATE_SKIP_TASKBAR")) << state;
        EXPECT_TRUE (state.contains ("_NET_WM_STATE_ABOVE")) << state;

        // The file name carries the scale in percent, rounded: 100, 125 or 150.
        const auto name = "screenshots/editor-dialog-" + juce::String (juce::roundToInt (c.scale * 100)) + ".png";
        EXPECT_TRUE (UiTestWindow::writePng (d->createComponentSnapshot (d->getLocalBounds()), UiTestWindow::buildFolderFile (name)));

        // The screen as the user sees it: the dialog over the editor's middle.
        const auto screenName = "screenshots/editor-dialog-on-screen-" + juce::String (juce::roundToInt (c.scale * 100)) + ".png";
        // Captures the editor's screen area with 20 pixels added on every side, so that the
        // screenshot also shows the area around the editor.
        EXPECT_TRUE (UiTestWindow::writePng (X11Probe::screenshot (editor->getScreenBounds().expanded (20)),
                                             UiTestWindow::buildFolderFile (screenName)));
    }
}

TEST_F (EditorOverlays, ADialogStaysOnTheDisplayWhenTheEditorReachesPastIt)
{
    // The user area of the primary display, which is the rectangle every placement here has to
    // stay within.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    struct Case
    {
        const char* name;
        juce::Point<int> editorCentre;
    };
    // Each case places the editor's centre 60 by 40 pixels from a corner, so a dialog centred on
    // the editor would reach past the screen.
    const Case cases[] = {
        { "bottom right", screen.getBottomRight() - juce::Point<int> { 60, 40 } },
        { "top left", screen.getTopLeft() + juce::Point<int> { 60, 40 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->setCentrePosition (c.editorCentre);
        // Waits until the X server has moved the editor to the centre JUCE gave it, so the dialog
        // is not centred on a stale position.
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return X11Probe::placementOf (*editor).screenBounds.getCentre() == editor->getScreenBounds().getCentre(); },
                                              5000));

        openSample();
        auto* d = editor->dialog.get();
        ASSERT_NE (d, nullptr);

        // Taken on by the manager and whole on the screen, as near the
        // editor's centre as that allows.
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              {
            const auto shown = X11Probe::placementOf (*d);
            // Expected bounds: the dialog's size centred on the editor's centre, then moved back
            // inside the screen. For a 1920 by 1080 screen, an editor centred at (1860, 1040) and
            // a 420 by 300 dialog, the centred rectangle starts at (1650, 890) and is moved to
            // (1500, 780).
            return shown.viewable && shown.managed && screen.contains (shown.screenBounds)
                && shown.screenBounds == d->getBounds().withCentre (editor->getScreenBounds().getCentre()).constrainedWithin (screen); },
                                              5000))
            << placementText (*d);

        // Closed directly so that the next case opens a fresh dialog at the editor's new place.
        editor->dialogCloseButtonPressed (d);
    }
}

// The user picks another scale in the settings dialog: the dialog grows or
// shrinks about its centre, stays wholly on the screen, wherever the editor
// it opened from sits, and shows itself whole at its new size with the
// pointer left still where it clicked.
TEST_F (EditorOverlays, TheSettingsDialogStaysWhollyOnTheScreenWhenItsScaleChanges)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    struct Case
    {
        const char* name;
        juce::Point<int> editorCentre;
    };
    const Case cases[] = {
        // As a user had it: at 150 % the close button lay beyond the screen.
        { "right edge", { screen.getRight() - 150, screen.getCentreY() } },
        { "bottom right", screen.getBottomRight() - juce::Point<int> { 150, 100 } },
        { "middle", screen.getCentre() },
    };

    // The scale buttons reach the editor as they do in a host.
    editor->carriesOutActions = true;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case starts again at scale 1.0, so each scale step grows or shrinks the dialog
        // from the same size.
        editor->setScale (1.0f);
        editor->setCentrePosition (c.editorCentre);
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return X11Probe::placementOf (*editor).screenBounds.getCentre() == c.editorCentre; },
                                              5000));

        editor->showSettingsDialog();
        // The settings overlay is waited for rather than assumed, because dialogOverlay is checked
        // only after pumping.
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return dynamic_cast<SettingsOverlay*> (editor->dialogOverlay) != nullptr; }));
        auto* settings = dynamic_cast<SettingsOverlay*> (editor->dialogOverlay);
        // The steps below click scale buttons of the overlay after it has been switched to this
        // page.
        settings->showPage (1);
        auto* d = editor->dialog.get();
        // Wraps the dialog's existing window so that clicks and typing can be sent to it like to
        // the editor's window.
        UiTestWindow dialogWindow (*d, UiTestWindow::Existing {});
        // The editor's position at opening, as the X server has it, is the reference from which
        // any later shift of the editor is measured.
        const auto editorAtOpen = X11Probe::placementOf (*editor).screenBounds.getPosition();

        struct Step
        {
            juce::Button* button;
            float scale;
        };
        // The steps grow the dialog first, to 150 %, and then shrink it in two steps back to 100
        // %.
        const Step steps[] = { { &settings->scale150Button, 1.5f }, { &settings->scale125Button, 1.25f }, { &settings->scale100Button, 1.0f } };

        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.scale);
            dialogWindow.click (dialogWindow.centreOf (*step.button));

            // Centred where it opened, on the editor, as far as the screen
            // lets it. The manager keeps the grown editor on the screen too,
            // and the dialog goes along.
            const auto expected = [&]
            {
                // Recomputed on each poll, because the editor may still be moving and the dialog's
                // size changes with the scale.
                const auto editorShift = X11Probe::placementOf (*editor).screenBounds.getPosition() - editorAtOpen;
                return d->getLocalBounds().withCentre (c.editorCentre + editorShift).constrainedWithin (screen);
            };
            EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  { return editor->scale == step.scale && X11Probe::placementOf (*d).screenBounds == expected(); },
                                                  5000))
                << placementText (*d) << ", expected " << expected().toString();
            EXPECT_TRUE (screen.contains (X11Probe::placementOf (*d).screenBounds)) << placementText (*d);
            // The title bar follows the same truncation as in the first test: 45 at 1.5, 38 at
            // 1.25 and 30 at 1.0.
            EXPECT_EQ (d->getTitleBarHeight(), (int) (30.5f * step.scale));

            // Painted out to its new edges, not only as far as it reached
            // before.
            juce::String unpainted;
            // Retried until painting catches up. The last list of differences is kept for the
            // failure message.
            EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  {
                unpainted = partsNotShownAsPainted (*d);
                return unpainted.isEmpty(); },
                                                  5000))
                << unpainted << placementText (*d);

            // The screen as the user sees it once both windows have painted
            // at the new scale: two pictures a moment apart agree.
            juce::Image shot;
            // The result of the wait is not checked: if the screen never settles, the last shot is
            // written anyway.
            UiTestWindow::pumpUntil ([&]
                                     {
                const auto before = X11Probe::screenshot (screen);
                UiTestWindow::pump (60);
                shot = X11Probe::screenshot (screen);
                return Pictures::samePixels (before, shot); },
                                     5000);
            // For example "screenshots/settings-dialog-bottom-right-125.png".
            const auto name = "screenshots/settings-dialog-" + juce::String (c.name).replace (" ", "-") + "-"
                              + juce::String (juce::roundToInt (step.scale * 100)) + ".png";
            EXPECT_TRUE (UiTestWindow::writePng (shot, UiTestWindow::buildFolderFile (name)));
        }

        editor->dialogCloseButtonPressed (d);
    }
}

// A dialog is the editor's: when the window the editor sits in moves, the
// dialog goes along and keeps its place beside it. A host moves its own
// window without a word to the plug-in, so that case is the one that counts.
TEST_F (EditorOverlays, ADialogGoesWhereTheEditorsWindowGoes)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    // A host's plug-in window: the editor's window sits inside it.
    struct HostWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };

    struct Case
    {
        const char* name;
        bool insideAHostWindow;
    };
    // The embedded case comes last: the editor stays in the host's window.
    const Case cases[] = { { "the editor's own window", false }, { "a host's window the editor sits in", true } };

    // Declared outside the loop because the embedded case is the last one and the editor stays
    // inside the host window until the end of the test.
    std::unique_ptr<HostWindow> host;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::Point<int> start { 100, 100 };
        juce::Component* moving = editor.get();

        if (c.insideAHostWindow)
        {
            host = std::make_unique<HostWindow>();
            host->setOpaque (true);
            // The host window is 40 pixels wider and taller than the editor and sits at the start
            // position.
            host->setBounds (juce::Rectangle<int> (editor->getWidth() + 40, editor->getHeight() + 40).withPosition (start));
            host->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            host->setVisible (true);
            ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  {
                const auto shown = X11Probe::placementOf (*host);
                return shown.viewable && shown.managed && shown.screenBounds.getPosition() == start; },
                                                  5000));

            // The editor leaves the desktop and comes back as a child of the host's native window,
            // at (20, 20) inside it. Its screen position then becomes (120, 120).
            editor->removeFromDesktop();
            editor->setTopLeftPosition (20, 20);
            editor->addToDesktop (0, host->getWindowHandle());
            editor->setVisible (true);
            ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  {
                const auto shown = X11Probe::placementOf (*editor);
                return shown.viewable && shown.screenBounds.getPosition() == start + juce::Point<int> { 20, 20 }; },
                                                  5000));
            // From here on the host window is moved, not the editor, so only the X server sees the
            // editor change place.
            moving = host.get();
        }
        else
        {
            editor->setTopLeftPosition (start);
            ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  { return X11Probe::placementOf (*editor).screenBounds.getPosition() == start; },
                                                  5000));
        }

        openSample();
        auto* d = editor->dialog.get();
        ASSERT_NE (d, nullptr);
        // Both reference positions are read from the X server after the dialog has opened and has
        // been centred.
        const auto editorAtOpen = X11Probe::placementOf (*editor).screenBounds.getPosition();
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return centredOn (X11Probe::placementOf (*d).screenBounds, X11Probe::placementOf (*editor).screenBounds); },
                                              5000))
            << placementText (*d);
        const auto dialogAtOpen = X11Probe::placementOf (*d).screenBounds;

        struct Move
        {
            const char* name;
            juce::Point<int> topLeft;
        };
        // The moves go down and right, then far enough right that the dialog would leave the
        // screen, then back to the start.
        const Move moves[] = {
            { "down and right", start + juce::Point<int> { 160, 70 } },
            // The dialog stops at the edge ...
            { "past the right edge", { screen.getRight() - 120, start.y + 70 } },
            // ... and takes its place beside the editor again on the way back.
            { "back", start },
        };

        for (const auto& m : moves)
        {
            SCOPED_TRACE (m.name);
            moving->setTopLeftPosition (m.topLeft);
            ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  { return X11Probe::placementOf (*moving).screenBounds.getPosition() == m.topLeft; },
                                                  5000));

            // The editor's shift is measured on the X server, because an editor embedded in the
            // host window moves with the host without JUCE moving it.
            const auto shift = X11Probe::placementOf (*editor).screenBounds.getPosition() - editorAtOpen;
            // The dialog keeps its offset from the editor, clipped to the screen. A dialog opened
            // at (300, 250) with a shift of (160, 70) is expected at (460, 320).
            const auto expected = (dialogAtOpen + shift).constrainedWithin (screen);
            EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  { return X11Probe::placementOf (*d).screenBounds == expected; },
                                                  5000))
                << placementText (*d) << ", expected " << expected.toString();
        }

        editor->dialogCloseButtonPressed (d);
    }

    // Out of the host's window before it goes.
    editor->removeFromDesktop();
    host.reset();
}

TEST_F (EditorOverlays, TheEditorWindowHasTheKeyboardFocusAgainWhenADialogCloses)
{
    struct Case
    {
        const char* name;
        bool closeButton;
    };
    // Both ways of closing the dialog are covered: its title bar close button, and the sample's
    // confirm button.
    const Case cases[] = { { "close button", true }, { "confirmed", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* sample = openSample();
        auto* d = editor->dialog.get();
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return centredByTheManager (*d); },
                                              5000))
            << placementText (*d);

        // The user works in the dialog: it has the focus.
        UiTestWindow dialogWindow (*d, UiTestWindow::Existing {});
        // The dialog window must hold the keyboard focus before closing, otherwise the return of
        // focus to the editor would prove nothing.
        ASSERT_TRUE (dialogWindow.takeFocus (5000));
        ASSERT_FALSE (X11Probe::hasInputFocus (*editor));

        if (c.closeButton)
            dialogWindow.click (dialogWindow.centreOf (*d->getCloseButton()));
        else
            dialogWindow.click (dialogWindow.centreOf (sample->confirmButton));

        // Closing happens through the message loop, so the test pumps until the editor has let go
        // of the dialog.
        ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                              { return editor->dialog == nullptr; }));

        // Where dynamic help looks for it, and where the X server has it.
        EXPECT_TRUE (UiTestWindow::pumpUntil ([this]
                                              { return X11Probe::hasInputFocus (*editor); },
                                              5000));
        // The focus is checked three ways: on the X server, through EditorWindowFocus, and in the
        // test window's own flag.
        EXPECT_TRUE (EditorWindowFocus::isFocused (*editor));
        EXPECT_TRUE (window->hasFocus());
    }
}

TEST_F (EditorOverlays, AMessageBoxStaysAboveAFloatingEditorAndGivesTheFocusBack)
{
    // A host keeps its plug-in window above the others, behind JUCE's back.
    X11Probe::keepAbove (*editor);
    // Waits until the window manager reports the editor as kept above, so the message box is
    // tested against a floating editor.
    ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                          { return windowManagerState (*editor).contains ("_NET_WM_STATE_ABOVE"); },
                                          5000));

    editor->tellUser ("The preset \"Live\" could not be written to the preset file.");
    auto* box = OverlayTest::waitForAlert();
    ASSERT_NE (box, nullptr);

    EXPECT_TRUE (box->isAlwaysOnTop());
    // The box must be mapped and stacked above the floating editor on the X server, not only
    // flagged always-on-top in JUCE.
    EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return X11Probe::placementOf (*box).viewable && X11Probe::isStackedAbove (*box, *editor); },
                                          5000));

    const auto name = juce::String ("screenshots/editor-message-box.png");
    EXPECT_TRUE (UiTestWindow::writePng (box->createComponentSnapshot (box->getLocalBounds()), UiTestWindow::buildFolderFile (name)));

    // The user answers the box; the editor has the keys again.
    UiTestWindow boxWindow (*box, UiTestWindow::Existing {});
    ASSERT_TRUE (boxWindow.takeFocus (5000));
    // If the box has several text buttons, the last child found is the one that gets clicked.
    juce::TextButton* ok = nullptr;
    for (auto* child : box->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            ok = b;
    ASSERT_NE (ok, nullptr);

    // Detects when the box is deleted after the click, without touching a dangling pointer.
    juce::Component::SafePointer<juce::Component> boxAlive (box);
    boxWindow.click (boxWindow.centreOf (*ok));

    ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return boxAlive == nullptr; }));
    EXPECT_TRUE (UiTestWindow::pumpUntil ([this]
                                          { return X11Probe::hasInputFocus (*editor); },
                                          5000));
    EXPECT_TRUE (EditorWindowFocus::isFocused (*editor));
}

TEST_F (EditorOverlays, EditorClicksAreBlockedWhileADialogIsOpen)
{
    // A point in the middle of the editor's width, 20 pixels above its bottom edge, where a right
    // click reaches the editor's background.
    const juce::Point<int> background { editor->getWidth() / 2, editor->getHeight() - 20 };
    const auto rightButton = juce::ModifierKeys::rightButtonModifier;

    // A baseline: without a dialog, a right click there reaches the editor once.
    window->click (background, rightButton);
    ASSERT_EQ (editor->contextMenuRequests, 1);

    openSample();
    // Neither the right click nor the left click on stateAButton may reach the editor while the
    // dialog is open.
    window->click (background, rightButton);
    window->click (window->centreOf (editor->stateAButton));
    UiTestWindow::pump (60);
    EXPECT_EQ (editor->contextMenuRequests, 1);

    // The title bar's close button ends it, and the editor answers again.
    {
        // The wrapper lives in its own block so that it is destroyed before the pump lets the
        // dialog go.
        UiTestWindow dialogWindow (*editor->dialog, UiTestWindow::Existing {});
        dialogWindow.click (dialogWindow.centreOf (*editor->dialog->getCloseButton()));
    }
    UiTestWindow::pump (60);
    EXPECT_EQ (editor->dialog, nullptr);
    EXPECT_EQ (editor->dialogOverlay, nullptr);
    EXPECT_TRUE (OverlayTest::openDialogs().empty());

    window->click (background, rightButton);
    EXPECT_EQ (editor->contextMenuRequests, 2);
}

TEST_F (EditorOverlays, AnActionIsHandledWhileItsDialogStillExistsThenTheDialogCloses)
{
    struct Case
    {
        const char* name;
        bool confirm;
        const char* expectedActions;
    };
    // Confirm reports the action while the dialog is still there. Cancel reports no action at all.
    const Case cases[] = {
        { "confirm", true, "sampleDialog_confirm (dialog open)" },
        { "cancel", false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->actions.clear();
        auto* overlay = openSample();
        {
            // Scoped so that the wrapper is gone before the pump removes the dialog it refers to.
            UiTestWindow dialogWindow (*editor->dialog, UiTestWindow::Existing {});
            dialogWindow.click (dialogWindow.centreOf (c.confirm ? overlay->confirmButton : overlay->cancelButton));
        }
        UiTestWindow::pump (100);

        EXPECT_EQ (OverlayTest::joined (editor->actions), c.expectedActions);
        EXPECT_EQ (editor->dialog, nullptr);
        EXPECT_EQ (editor->dialogOverlay, nullptr);
        EXPECT_TRUE (OverlayTest::openDialogs().empty());
    }
}

TEST_F (EditorOverlays, BannerSitsOverTheToolbarAndGoesTheWayItAsks)
{
    enum class Gesture
    {
        none,
        timeOut,
        closeButton,
        textClick
    };
    struct Case
    {
        const char* name;
        const char* action;
        int timeoutMs;
        Gesture gesture;
        bool stays;
        const char* expectedActions;
    };
    // Only a text click on a banner that has an action sends that action. That banner stays,
    // because carriesOutActions is off in this test. A close button sends nothing, even when the
    // banner has an action.
    const Case cases[] = {
        { "no time-out", "", 0, Gesture::none, true, "" },
        { "time-out", "", 60, Gesture::timeOut, false, "" },
        { "close button", "updateNotificationBanner_download", 0, Gesture::closeButton, false, "" },
        { "text click without action", "", 0, Gesture::textClick, false, "" },
        { "text click with action", "updateNotificationBanner_download", 0, Gesture::textClick, true,
          "updateNotificationBanner_download (no dialog)" },
    };

    for (float scale : { 1.0f, 1.5f })
    {
        editor->setScale (scale);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (scale));
            editor->actions.clear();
            editor->showBanner (juce::Colours::yellowgreen, "Something to tell.", c.action, c.timeoutMs);
            juce::Component::SafePointer<InfoBanner> banner (editor->banner.get());
            ASSERT_NE (banner, nullptr);

            // The banner covers the toolbar strip exactly: the full editor width and toolbarHeight
            // tall, starting at the top-left corner.
            EXPECT_EQ (banner->getBounds(), juce::Rectangle<int> (0, 0, editor->getWidth(), editor->toolbarHeight));
            EXPECT_EQ (banner->scale, scale);
            EXPECT_TRUE (banner->isShowing());
            // The banner comes after presetBox among the editor's children, so it is painted over
            // the preset box.
            EXPECT_GT (editor->getIndexOfChildComponent (banner), editor->getIndexOfChildComponent (&editor->presetBox));

            switch (c.gesture)
            {
                case Gesture::none: break;
                // Nothing to do here: the 60 ms timer closes the banner on its own.
                case Gesture::timeOut: break;
                case Gesture::closeButton: window->click (window->centreOf (banner->closeButton)); break;
                // Clicks at x 60, halfway down the toolbar, on the banner's text.
                case Gesture::textClick: window->click ({ 60, editor->toolbarHeight / 2 }); break;
            }
            // A banner's time-out runs on a timer a starved machine may be
            // late with: a closing banner is waited for, a staying one given
            // the time it would have needed.
            if (c.stays)
                UiTestWindow::pump (300);
            else
                UiTestWindow::pumpUntil ([&]
                                         { return banner == nullptr && editor->banner == nullptr; });

            // A null SafePointer means the banner component was deleted, not only detached from
            // the editor.
            EXPECT_EQ (banner != nullptr, c.stays);
            EXPECT_EQ (editor->banner != nullptr, c.stays);
            EXPECT_EQ (OverlayTest::joined (editor->actions), c.expectedActions);

            if (c.stays)
            {
                EXPECT_TRUE (banner->isShowing());
                // A new banner replaces a staying one and deletes it. Then a change message from
                // the new banner removes that one as well.
                editor->showBanner (juce::Colours::orange, "Replaced.", {}, 0);
                UiTestWindow::pump (30);
                EXPECT_EQ (banner, nullptr);
                editor->changeListenerCallback (editor->banner.get());
                EXPECT_EQ (editor->banner, nullptr);
            }
        }
    }
}

TEST_F (EditorOverlays, AReplacedBannerSendsNothingMore)
{
    editor->showBanner (juce::Colours::orange, "Old.", {}, 0);
    // The old banner's close request is still queued when it is replaced.
    editor->banner->timerCallback();
    editor->showBanner (juce::Colours::yellowgreen, "New.", {}, 0);
    auto* fresh = editor->banner.get();
    // Gives the queued request time to arrive. The fresh banner must still be the one shown, with
    // its own text.
    UiTestWindow::pump (200);

    EXPECT_EQ (editor->banner.get(), fresh);
    ASSERT_NE (editor->banner, nullptr);
    EXPECT_EQ (editor->banner->text, "New.");
    EXPECT_TRUE (editor->banner->isShowing());
}

TEST_F (EditorOverlays, ABannerClosingLeavesAnOpenDialogAndItsTypedText)
{
    struct Case
    {
        const char* name;
        int timeoutMs;
        bool pressCloseButton;
    };
    const Case cases[] = {
        { "time-out", 80, false },
        // A modal dialog keeps the pointer away from the editor, so the
        // button is pressed from code here.
        { "close button", 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->actions.clear();
        auto* overlay = openSample();
        UiTestWindow dialogWindow (*editor->dialog, UiTestWindow::Existing {});
        // The dialog needs the keyboard focus before typing, so that the text goes into its field.
        ASSERT_TRUE (dialogWindow.takeFocus());
        dialogWindow.click (dialogWindow.centreOf (overlay->field));
        dialogWindow.type ("Half typed");
        ASSERT_EQ (overlay->field.getText(), "Half typed");

        editor->showBanner (juce::Colours::orange, "Something to tell.", {}, c.timeoutMs);
        if (c.pressCloseButton)
            editor->banner->closeButton.triggerClick();
        UiTestWindow::pumpUntil ([&]
                                 { return editor->banner == nullptr; });

        EXPECT_EQ (editor->banner, nullptr);
        ASSERT_NE (editor->dialog, nullptr);
        EXPECT_EQ (editor->dialogOverlay, overlay);
        // Closing the banner must not clear or move the half-typed text in the dialog.
        EXPECT_EQ (overlay->field.getText(), "Half typed");

        // The dialog still confirms what was typed.
        dialogWindow.click (dialogWindow.centreOf (overlay->confirmButton));
        UiTestWindow::pump (100);
        EXPECT_EQ (OverlayTest::joined (editor->actions), "sampleDialog_confirm (dialog open)");
        EXPECT_EQ (editor->dialog, nullptr);
    }
}

TEST_F (EditorOverlays, ScaleReachesTheOpenDialogAndTheBanner)
{
    auto* overlay = openSample();
    editor->showBanner (juce::Colours::orange, "Something to tell.", {}, 0);

    editor->setScale (1.5f);
    UiTestWindow::pump (60);

    ASSERT_NE (editor->dialog, nullptr);
    // At 1.5 the title bar is 45 and the content 630 wide, the same values as in the first test.
    EXPECT_EQ (editor->dialog->getTitleBarHeight(), 45);
    EXPECT_EQ (overlay->scale, 1.5f);
    EXPECT_EQ (overlay->getWidth(), (int) (420.5f * 1.5f));
    EXPECT_EQ (editor->dialog->getWidth(), overlay->getWidth() + editor->dialog->getContentComponentBorder().getLeftAndRight());
    ASSERT_NE (editor->banner, nullptr);
    EXPECT_EQ (editor->banner->scale, 1.5f);
    // At 1.5 the banner is 42 high, which is the toolbar height at that scale according to the
    // banner test.
    EXPECT_EQ (editor->banner->getBounds(), juce::Rectangle<int> (0, 0, editor->getWidth(), 42));

    EXPECT_TRUE (UiTestWindow::writePng (window->snapshot(), UiTestWindow::buildFolderFile ("screenshots/editor-banner-150.png")));
}

TEST_F (EditorOverlays, ClosingTheEditorLeavesNoWindowAndNoTimer)
{
    auto* overlay = openSample();
    juce::Component::SafePointer<juce::Component> content (overlay);
    // A banner whose timer would fire after the editor has gone.
    editor->showBanner (juce::Colours::orange, "Something to tell.", {}, 100);
    juce::Component::SafePointer<InfoBanner> banner (editor->banner.get());
    ASSERT_FALSE (OverlayTest::openDialogs().empty());

    // The window and the editor go while both a dialog and a banner with a 100 ms timer are still
    // alive.
    window.reset();
    editor.reset();

    EXPECT_TRUE (OverlayTest::openDialogs().empty());
    EXPECT_EQ (content, nullptr);
    EXPECT_EQ (banner, nullptr);
    // No modal component may stay registered once the editor has gone.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // Time for a forgotten timer or queued message to reach a deleted editor.
    UiTestWindow::pump (300);
}

TEST_F (EditorOverlays, UpdateBannerShowsOnceADayWhenAllowed)
{
    struct Case
    {
        const char* name;
        int showNotifications;
        juce::int64 lastPopupAgoMs; // < 0: never shown
        bool bannerAlready;
        bool expectBanner;
    };
    // Each case changes one condition: two days is 172,800,000 ms and an hour is 3,600,000 ms
    // before now. Notifications off, or a banner already showing, must prevent the update banner.
    const Case cases[] = {
        { "never shown", 1, -1, false, true },
        { "shown two days ago", 1, 2 * 86400000LL, false, true },
        { "shown an hour ago", 1, 3600000, false, false },
        { "notifications off", 0, -1, false, false },
        { "another banner is showing", 1, -1, true, false },
    };

    // Stopped first, so that bannerPhase moves only through the refresh calls below.
    editor->stopClock();
    auto* notify = processor->getGlobalParams().getParameter (GlobalParamList::showUpdateNotifications);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts without a banner.
        editor->banner.reset();
        notify->setNormalisedValue (true, 0, c.showNotifications != 0 ? 1.0f : 0.0f);
        const auto now = juce::Time::currentTimeMillis();
        // The time of the last popup is stored as milliseconds in text. An empty value stands for
        // "never shown".
        processor->getStateManager().setSetting ("last_update_check", "last_popup_time",
                                                 c.lastPopupAgoMs < 0 ? juce::String() : juce::String (now - c.lastPopupAgoMs));
        if (c.bannerAlready)
            editor->showBanner (juce::Colours::orange, "Other.", {}, 0);

        editor->latestVersion = "2.0.0";
        editor->updateAvailable = true;
        // Two refresh calls take the phase from 98 to 100. After the first one, the banner state
        // must still be unchanged, so the banner appears only at phase 100.
        editor->bannerPhase = 98;
        editor->refresh(); // phase 99
        EXPECT_EQ (editor->banner != nullptr, c.bannerAlready);
        editor->refresh(); // phase 100

        if (c.expectBanner)
        {
            ASSERT_NE (editor->banner, nullptr);
            EXPECT_EQ (editor->banner->text, "Version 2.0.0 now available! Click here to open the product page.");
            EXPECT_EQ (editor->banner->action, "updateNotificationBanner_download");
            EXPECT_EQ (editor->banner->colour.getARGB(), 0xff9acd32u);
            // The update banner has no time-out timer.
            EXPECT_FALSE (editor->banner->isTimerRunning());
            // Showing the banner clears the update flag and rewrites the popup time with a value
            // no earlier than the time read before the refresh.
            EXPECT_FALSE (editor->updateAvailable);
            EXPECT_GE (setting (*processor, "last_update_check", "last_popup_time").getLargeIntValue(), now);
        }
        else
        {
            EXPECT_TRUE (editor->updateAvailable);
            // When another banner was already showing, that banner remains, so a null banner is
            // expected only when there was none before.
            if (! c.bannerAlready)
            {
                EXPECT_EQ (editor->banner, nullptr);
            }
        }
    }
}
