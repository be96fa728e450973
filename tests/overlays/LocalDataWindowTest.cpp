/*
 * Drives the settings dialog's Local Data page and the data folder check through real windows, as
 * a person would. Each test opens the dialog, clicks a page button, then waits for each alert box
 * by its title, checks its text and clicks an answer; paths go in by typing into JUCE's file
 * browser or through a desktop chooser (zenity, or a kdialog script). Before and after, treeOf
 * pictures the data folder, its backup or a neighbouring folder, and the test compares those
 * pictures, zip entries or file contents. answerBox returns only once its box has closed, so boxes
 * that share a title are answered in order. The fixture decides which chooser is in reach:
 * LocalDataPage keeps the desktop's chooser out of the path, while LocalDataPageWithZenity
 * requires zenity.
 */
#include "DesktopChooserTestSupport.h"
#include "LocalDataTestSupport.h"
#include "SettingsTestSupport.h"

#include "core/parameters/DataFolder.h"
#include "platform/FakeXdgOpen.h"
#include "overlays/AlertTestSupport.h"
#include "localdata/LocalDataPackage.h"
#include "localdata/UserAccount.h"
#include "overlays/UserDataFolderCheck.h"
#include "support/FullDisk.h"
#include "support/X11Probe.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sys/mount.h>
#include <thread>

// The Local Data page and the data folder check as a user meets them: real
// windows, real clicks on the boxes' and the chooser's buttons, typed paths.

namespace
{
    using namespace LocalDataTest;

    // Looks through the desktop's top-level components from the highest index down and returns the
    // first showing one of the type, also matching the name when one is given; null when there is
    // none.
    template <typename Type>
    Type* findWindow (const juce::String& name = {})
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* w = dynamic_cast<Type*> (desktop.getComponent (i)))
                if ((name.isEmpty() || w->getName() == name) && w->isShowing())
                    return w;
        return nullptr;
    }

    // Keeps the message loop running until findWindow finds a match or timeoutMs passes, so the
    // window can appear while the test waits; null on timeout.
    template <typename Type>
    Type* waitForWindow (const juce::String& name = {}, int timeoutMs = 5000)
    {
        Type* found = nullptr;
        UiTestWindow::pumpUntil ([&]
                                 { return (found = findWindow<Type> (name)) != nullptr; },
                                 timeoutMs);
        return found;
    }

    // Depth first: a component is tested before its children, and a child's whole subtree before
    // the next sibling. Returns the first match, or null.
    template <typename Type>
    Type* findChild (juce::Component& root, const std::function<bool (Type&)>& matches)
    {
        for (auto* c : root.getChildren())
        {
            if (auto* t = dynamic_cast<Type*> (c))
                if (matches (*t))
                    return t;
            if (auto* inner = findChild<Type> (*c, matches))
                return inner;
        }
        return nullptr;
    }

    // Only a showing button counts, so a hidden button with the same text elsewhere in the window
    // is passed over.
    juce::Button* buttonNamed (juce::Component& root, const juce::String& text)
    {
        return findChild<juce::Button> (root, [&] (juce::Button& b)
                                        { return b.getButtonText() == text && b.isShowing(); });
    }

    using OverlayTest::alertText;

    // The data folder with settings and one user preset, as an export finds it.
    juce::File fillDataFolder()
    {
        // An empty name gives the data folder itself; writeBytes creates it and presets/ as
        // needed.
        const auto data = juce::File (getDataFolderFile ({}));
        EXPECT_TRUE (writeBytes (data.getChildFile ("global.conf"), "<global sliderMode=\"1\"/>"));
        EXPECT_TRUE (writeBytes (data.getChildFile ("presets/mine.conf"), "mine"));
        return data;
    }

    // Clicks a button of a window the code under test opened.
    void clickIn (juce::Component& window, juce::Button& button)
    {
        // Wraps the window that the code under test made, so the click goes to it as a user's
        // click would; the 60 ms pump lets the click be handled before the caller looks again.
        UiTestWindow driver (window, UiTestWindow::Existing {});
        driver.click (driver.centreOf (button));
        UiTestWindow::pump (60);
    }

    // Waits for the box, checks it, answers it with a click.
    void answerBox (const juce::String& title, const juce::String& says, const juce::String& button,
                    const juce::String& screenshot = {})
    {
        // An ASSERT here ends only answerBox; the calling test continues, and its next step then
        // fails on its own.
        auto* box = waitForWindow<juce::AlertWindow> (title);
        ASSERT_NE (box, nullptr) << title;
        EXPECT_TRUE (alertText (*box).contains (says)) << alertText (*box);

        if (screenshot.isNotEmpty())
        {
            // Lets the box finish drawing before the snapshot is taken.
            UiTestWindow::pump (100);
            EXPECT_TRUE (UiTestWindow::writePng (box->createComponentSnapshot (box->getLocalBounds()),
                                                 UiTestWindow::buildFolderFile ("screenshots/localdata/" + screenshot + ".png")));
        }

        auto* b = buttonNamed (*box, button);
        ASSERT_NE (b, nullptr) << button;
        // The SafePointer becomes null when the box is deleted, so the wait below can still test
        // it after the click.
        juce::Component::SafePointer<juce::AlertWindow> answered (box);
        clickIn (*box, *b);
        // The next box may carry the same title: this one has to go.
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return answered == nullptr || ! answered->isShowing(); }));
    }

    // Types a path into the open chooser and confirms it with its button.
    void choose (const juce::File& file, const juce::String& confirmText)
    {
        auto* chooser = waitForWindow<juce::FileChooserDialogBox>();
        ASSERT_NE (chooser, nullptr);

        auto* nameBox = findChild<juce::TextEditor> (*chooser, [] (juce::TextEditor& t)
                                                     { return t.isShowing() && ! t.isReadOnly(); });
        ASSERT_NE (nameBox, nullptr);

        UiTestWindow driver (*chooser, UiTestWindow::Existing {});
        // Typing may not land at first (the focus can still be elsewhere), so up to three rounds
        // of focus, click, select all, delete and type; the loop stops as soon as the field holds
        // the full path.
        for (int attempt = 0; attempt < 3 && nameBox->getText() != file.getFullPathName(); ++attempt)
        {
            driver.takeFocus();
            driver.click (driver.centreOf (*nameBox));
            // JUCE's commandModifier is Ctrl on Linux, so this is select-all.
            driver.key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
            driver.key (juce::KeyPress (juce::KeyPress::backspaceKey));
            driver.type (file.getFullPathName());
        }
        ASSERT_EQ (nameBox->getText(), file.getFullPathName());

        // The confirm button's text tells the two apart: "Save" for an export, "Open" for an
        // import.
        auto* confirm = buttonNamed (*chooser, confirmText);
        ASSERT_NE (confirm, nullptr);
        driver.click (driver.centreOf (*confirm));
        // The chooser must be gone before the caller waits for the outcome box.
        EXPECT_TRUE (UiTestWindow::pumpUntil ([]
                                              { return findWindow<juce::FileChooserDialogBox>() == nullptr; }));
    }

    // Where the desktop has no chooser of its own: JUCE's browser.
    class LocalDataPage : public SettingsTest::DialogFixture
    {
    protected:
        void SetUp() override
        {
            // PathWithoutDesktopChooser keeps the desktop's chooser out of reach, so JUCE falls
            // back to its own FileChooserDialogBox; the ASSERT catches a process in which JUCE
            // already looked.
            SettingsTest::DialogFixture::SetUp();
            path = std::make_unique<DesktopChooserTest::PathWithoutDesktopChooser>();
            ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable())
                << "this process already looked for the desktop's chooser: run each test in its own process, as ctest does";
        }

        void TearDown() override
        {
            // The dialog closes before the path is restored.
            SettingsTest::DialogFixture::TearDown();
            path.reset();
        }

        std::unique_ptr<DesktopChooserTest::PathWithoutDesktopChooser> path;
    };

    // How far a component's text stands out of its field, as drawn: the
    // field is the median brightness (text covers the fewer pixels), the text
    // the pixel furthest from it.
    float textContrastIn (juce::Component& c)
    {
        // Every pixel's perceived brightness goes into one list, which is sorted once.
        const auto image = c.createComponentSnapshot (c.getLocalBounds());
        std::vector<float> brightness;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                brightness.push_back (image.getPixelAt (x, y).getPerceivedBrightness());

        // An empty snapshot scores 0 and so fails any positive threshold.
        if (brightness.empty())
            return 0.0f;

        std::sort (brightness.begin(), brightness.end());
        // Example: 100 pixels, 90 of field at 0.9 and 10 of text at 0.1. The median (index 50) is
        // 0.9, the front is 0.1 and the back is 0.9, so the result is max (0.8, 0.0) = 0.8. Dark
        // text on light and light text on dark score alike.
        const auto field = brightness[brightness.size() / 2];
        return juce::jmax (field - brightness.front(), brightness.back() - field);
    }

    // The editor's settings dialog, opened with the gear and turned to its
    // The box titled so shows above the dialog, and stays above it when the
    // user clicks the dialog beside the box: the window manager raises the
    // window clicked, above a box merely kept on top.
    void expectBoxStaysAboveTheDialogWhenItIsClicked (const juce::String& title, juce::Component& dialogWindow)
    {
        // Waits up to 5 s for the window manager to stack the box above the dialog before anything
        // is clicked.
        juce::Component::SafePointer<juce::AlertWindow> box (waitForWindow<juce::AlertWindow> (title));
        ASSERT_NE (box, nullptr) << title;
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return box != nullptr && X11Probe::isStackedAbove (*box, dialogWindow); },
                                              5000));

        const auto dialogArea = dialogWindow.getScreenBounds();
        const auto boxArea = box->getScreenBounds();
        // The spot lies in the dialog, beside the box: 10 px in from the dialog's left edge when
        // the box starts more than 20 px to the right of it, otherwise 10 px in from the right
        // edge, at mid height. Example: dialog from x 100 and box from x 300 give 200 > 20, so the
        // click lands at x 110.
        const auto spot = boxArea.getX() - dialogArea.getX() > 20 ? juce::Point<int> (dialogArea.getX() + 10, dialogArea.getCentreY())
                                                                  : juce::Point<int> (dialogArea.getRight() - 10, dialogArea.getCentreY());
        // A click inside the box would say nothing about raising the dialog.
        ASSERT_FALSE (boxArea.contains (spot)) << boxArea.toString() << " in " << dialogArea.toString();
        // Clicked through X rather than JUCE, so the window manager sees a real click and raises
        // the dialog if it would.
        X11Probe::click (spot);
        UiTestWindow::pump (60);
        // Waits until the window manager has handled the click before reading the stacking order.
        ASSERT_TRUE (X11Probe::syncWithManager());

        // The box must still exist after the click.
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (X11Probe::isStackedAbove (*box, dialogWindow));
    }

    // Local Data page as a person does; null when no dialog opened.
    SettingsOverlay* openLocalDataPage (SettingsTest::EditorHost& host)
    {
        // The page button is clicked only when a dialog opened; callers check for null.
        auto* d = host.openSettings();
        if (d != nullptr)
            host.clickInDialog (d->pageButtons[SettingsOverlay::localData]);
        return d;
    }
}

TEST_F (LocalDataPage, JuceBrowserDrawsItsFieldsReadably)
{
    // Opened from the editor, which lends its overlay look to the dialogs.
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";
    processor = makeProcessor();
    SettingsTest::EditorHost host (*processor);
    auto* d = openLocalDataPage (host);
    ASSERT_NE (d, nullptr);
    host.clickInDialog (d->importButton);

    auto* chooser = waitForWindow<juce::FileChooserDialogBox>();
    ASSERT_NE (chooser, nullptr);

    auto* browser = findChild<juce::FileBrowserComponent> (*chooser, [] (juce::FileBrowserComponent&)
                                                           { return true; });
    ASSERT_NE (browser, nullptr);
    auto* pathBox = findChild<juce::ComboBox> (*browser, [] (juce::ComboBox& b)
                                               { return b.isShowing(); });
    auto* nameBox = findChild<juce::TextEditor> (*browser, [] (juce::TextEditor& t)
                                                 { return t.isShowing() && ! t.isReadOnly(); });
    ASSERT_NE (pathBox, nullptr);
    ASSERT_NE (nameBox, nullptr);
    // false: no change message is sent, so the browser does not act on the name.
    nameBox->setText ("my local data.zip", false);

    for (auto* field : { static_cast<juce::Component*> (pathBox), static_cast<juce::Component*> (nameBox) })
    {
        SCOPED_TRACE (field == pathBox ? "path" : "name");
        EXPECT_GT (textContrastIn (*field), 0.5f);
    }

    EXPECT_TRUE (UiTestWindow::writePng (chooser->createComponentSnapshot (chooser->getLocalBounds()),
                                         UiTestWindow::buildFolderFile ("screenshots/localdata/juce browser.png")));

    // Cancel closes the chooser, and nothing is imported.
    auto* cancel = buttonNamed (*chooser, "Cancel");
    ASSERT_NE (cancel, nullptr);
    clickIn (*chooser, *cancel);
    EXPECT_TRUE (UiTestWindow::pumpUntil ([]
                                          { return findWindow<juce::FileChooserDialogBox>() == nullptr; }));
}

TEST_F (LocalDataPage, ExportDeleteImportAndRevealThroughTheirWindows)
{
    // Export, deletion, import and reveal with one package; each step depends on the one before
    // it.
    open();
    FakeXdgOpen xdgOpen;
    ASSERT_TRUE (xdgOpen.isInstalled());

    const auto data = fillDataFolder();
    // Taken before the export, to compare the imported files' contents with.
    const auto exported = treeOf (data);
    const auto package = home->getFolder().getChildFile ("my local data.zip");

    clickPage (SettingsOverlay::localData);

    click (dialog->exportButton);
    // Types the package's full path into JUCE's browser and confirms with Save.
    choose (package, "Save");
    answerBox ("Local data export complete", "The local data package has been exported.", "Ok");
    EXPECT_TRUE (package.existsAsFile());

    click (dialog->deleteLocalDataButton);
    // Deletion asks twice; the first question names the user account.
    answerBox ("Deletion of local data", "\"" + UserAccount::fullUserName() + "\".\n\nDo you really want to proceed?", "Yes");
    answerBox ("Confirm deletion of local data", "You are absolutely sure?", "Yes, totally!");
    answerBox ("Local data deleted", "Local data has been deleted.", "Ok");
    EXPECT_FALSE (data.exists());

    click (dialog->importButton);
    choose (package, "Open");
    // The import's box names the backup folder; its screenshot is kept as "import complete".
    answerBox ("Local data import complete", LocalDataPackage::backupFolderFor (data).getFullPathName(), "Ok", "import complete");
    const auto imported = treeOf (data);
    // Only the two files' contents must survive the round trip.
    EXPECT_EQ (imported.at ("global.conf").content, exported.at ("global.conf").content);
    EXPECT_EQ (imported.at ("presets/mine.conf").content, "mine");

    click (dialog->revealLocalDataButton);
    juce::String count, argument;
    ASSERT_TRUE (xdgOpen.waitForRecord (count, argument));
    // Exactly one call, with the data folder as its argument.
    EXPECT_EQ (count, "1");
    EXPECT_EQ (argument, data.getFullPathName());
}

TEST_F (LocalDataPage, RefusedQuestionsAndCancelledChooserChangeNothing)
{
    open();
    const auto data = juce::File (getDataFolderFile ({}));
    ASSERT_TRUE (writeBytes (data.getChildFile ("global.conf"), "<global/>"));
    // Each step declines something, and afterwards no box may remain and the folder's picture must
    // equal this one, down to modes and times.
    const auto before = treeOf (data);
    clickPage (SettingsOverlay::localData);

    struct Step
    {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Step> steps {
        { "first question refused", [&]
          {
              click (dialog->deleteLocalDataButton);
              answerBox ("Deletion of local data", "Do you really want to proceed?", "Cancel"); } },
        { "second question refused", [&]
          {
              click (dialog->deleteLocalDataButton);
              answerBox ("Deletion of local data", "Do you really want to proceed?", "Yes");
              answerBox ("Confirm deletion of local data", "You are absolutely sure?", "Cancel"); } },
        { "import chooser cancelled", [&]
          {
              click (dialog->importButton);
              auto* chooser = waitForWindow<juce::FileChooserDialogBox>();
              ASSERT_NE (chooser, nullptr);
              auto* cancel = buttonNamed (*chooser, "Cancel");
              ASSERT_NE (cancel, nullptr);
              clickIn (*chooser, *cancel); } },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        s.run();
        // Gives a late box or file change 200 ms to show before checking.
        UiTestWindow::pump (200);
        EXPECT_EQ (findWindow<juce::AlertWindow>(), nullptr);
        EXPECT_EQ (treeOf (data), before);
    }
}

TEST_F (LocalDataPage, ExportWithoutGlobalConfSaysSoWithoutAChooser)
{
    // Without global.conf, the export stops at once with a box and never opens a chooser.
    open();
    const auto data = juce::File (getDataFolderFile ({}));
    data.getChildFile ("global.conf").deleteFile();
    clickPage (SettingsOverlay::localData);

    click (dialog->exportButton);
    answerBox ("Can't find local data", "Error: Invalid local data structure.", "Ok");
    EXPECT_EQ (findWindow<juce::FileChooserDialogBox>(), nullptr);
}

//==============================================================================
namespace
{
    // Where zenity is installed (tools/common.sh installs it for the suite):
    // the desktop's chooser, driven through its own window.
    class LocalDataPageWithZenity : public SettingsTest::DialogFixture
    {
    protected:
        void SetUp() override
        {
            SettingsTest::DialogFixture::SetUp();
            ASSERT_TRUE (juce::FileChooser::isPlatformDialogAvailable()) << "zenity is not installed";
        }

        // session is declared before zenity, so it is constructed first and the reference binds to
        // a finished object.
        DesktopChooserTest::ZenitySession session;
        DesktopChooserTest::RecordedZenity& zenity = session.zenity;

        // The desktop chooser's process ends a while after its window: the
        // outcome box comes once the dialog has seen that end.
        void waitForOutcome (const juce::String& title)
        {
            // Up to 30 s, as the chooser's process may end well after its window does. On timeout
            // the message names any other box, zenity's runs and both chooser windows.
            EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  { return findWindow<juce::AlertWindow> (title) != nullptr; },
                                                  30000))
                << (findWindow<juce::AlertWindow>() != nullptr ? "another box: " + findWindow<juce::AlertWindow>()->getName() : juce::String ("no box"))
                << "\n"
                << zenity.runs()
                << DesktopChooserTest::describeZenityWindows ("Select local data package to be imported")
                << DesktopChooserTest::describeZenityWindows ("File to be exported");
        }
    };
}

TEST_F (LocalDataPageWithZenity, ExportAndImportThroughTheDesktopChooser)
{
    // The same round trip as with JUCE's browser, with the path going in through zenity's own
    // window.
    open();
    const auto data = fillDataFolder();
    const auto exported = treeOf (data);
    const auto package = home->getFolder().getChildFile ("my local data.zip");
    clickPage (SettingsOverlay::localData);

    click (dialog->exportButton);
    ASSERT_TRUE (DesktopChooserTest::chooseInZenity ("File to be exported", package, false)) << zenity.runs();
    // No JUCE browser may open alongside the desktop chooser.
    EXPECT_EQ (findWindow<juce::FileChooserDialogBox>(), nullptr);
    waitForOutcome ("Local data export complete");
    answerBox ("Local data export complete", "The local data package has been exported.", "Ok");
    ASSERT_TRUE (package.existsAsFile()) << zenity.runs();

    // Changed before the import, so reading "mine" again shows the package was applied.
    ASSERT_TRUE (writeBytes (data.getChildFile ("presets/mine.conf"), "changed"));
    click (dialog->importButton);
    ASSERT_TRUE (DesktopChooserTest::chooseInZenity ("Select local data package to be imported", package, true)) << zenity.runs();
    waitForOutcome ("Local data import complete");
    answerBox ("Local data import complete", LocalDataPackage::backupFolderFor (data).getFullPathName(), "Ok");
    const auto imported = treeOf (data);
    EXPECT_EQ (imported.at ("global.conf").content, exported.at ("global.conf").content);
    EXPECT_EQ (imported.at ("presets/mine.conf").content, "mine");
}

TEST_F (LocalDataPageWithZenity, CancelledDesktopChooserChangesNothing)
{
    open();
    const auto data = juce::File (getDataFolderFile ({}));
    ASSERT_TRUE (writeBytes (data.getChildFile ("global.conf"), "<global/>"));
    const auto before = treeOf (data);
    clickPage (SettingsOverlay::localData);

    struct Step
    {
        const char* button;
        const char* title;
    };
    // Both buttons in turn; cancelling zenity must leave no box and the data as before.
    for (const auto& s : { Step { "import", "Select local data package to be imported" }, Step { "export", "File to be exported" } })
    {
        SCOPED_TRACE (s.button);
        click (juce::String (s.button) == "import" ? dialog->importButton : dialog->exportButton);
        ASSERT_TRUE (DesktopChooserTest::cancelZenity (s.title)) << zenity.runs();
        // The chooser's end reaches the dialog on its next poll.
        UiTestWindow::pump (300);
        EXPECT_EQ (findWindow<juce::AlertWindow>(), nullptr);
        EXPECT_EQ (treeOf (data), before);
    }
}

TEST_F (LocalDataPageWithZenity, TheChooserIsAboveTheDialogAndTheEditorAndHandsTheFocusBack)
{
    // Built through EditorHost rather than the fixture's open(), so the editor window can be kept
    // above as a host might keep it.
    processor = makeProcessor();
    fillDataFolder();
    SettingsTest::EditorHost host (*processor);

    // A host that keeps its plug-in window above the others.
    X11Probe::keepAbove (*host.editor);
    // Waits until the window manager has applied the keep-above state.
    ASSERT_TRUE (X11Probe::syncWithManager());

    auto* d = openLocalDataPage (host);
    ASSERT_NE (d, nullptr);
    auto& dialogWindow = *host.editor->dialog;

    struct Case
    {
        const char* name;
        juce::TextButton& button;
        const char* title;
    };
    const Case cases[] = { { "import", d->importButton, "Select local data package to be imported" },
                           { "export", d->exportButton, "File to be exported" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.clickInDialog (c.button);
        const auto id = DesktopChooserTest::waitForZenity (c.title);
        ASSERT_TRUE (id.isNotEmpty()) << zenity.runs();
        // The text waitForZenity returns is the chooser's X window id.
        const auto chooser = (X11Probe::WindowId) id.getLargeIntValue();

        // The chooser must be above both the dialog and the editor, and hold the keyboard focus.
        const auto onTopWithTheKeys = [&]
        {
            return X11Probe::isStackedAbove (chooser, X11Probe::idOf (dialogWindow))
                   && X11Probe::isStackedAbove (chooser, X11Probe::idOf (*host.editor))
                   && DesktopChooserTest::holdsFocus (id);
        };
        // Builds the failure message: the stacking, the active window, the chooser's focus and the
        // windows' X properties.
        const auto where = [&]
        {
            return juce::String ("chooser ") + id + (X11Probe::isStackedAbove (chooser, X11Probe::idOf (dialogWindow)) ? " above" : " below")
                   + " the dialog, " + (X11Probe::isStackedAbove (chooser, X11Probe::idOf (*host.editor)) ? "above" : "below")
                   + " the editor; active window " + DesktopChooserTest::run ({ "xdotool", "getactivewindow" }).trim()
                   + ", focus at the chooser: " + (X11Probe::hasInputFocus (chooser) ? "yes" : "no") + "\n"
                   + DesktopChooserTest::run ({ "xprop", "-id", id, "_NET_WM_STATE", "WM_TRANSIENT_FOR" })
                   + DesktopChooserTest::run ({ "xprop", "-id", juce::String ((juce::uint64) X11Probe::idOf (dialogWindow)), "_NET_WM_STATE" })
                   + DesktopChooserTest::run ({ "xprop", "-root", "_NET_CLIENT_LIST_STACKING" });
        };
        EXPECT_TRUE (UiTestWindow::pumpUntil (onTopWithTheKeys, 10000)) << where() << zenity.runs();

        // A click on the dialog meanwhile opens nothing and brings the
        // chooser back up with the keys.
        host.clickInDialog (d->exportButton);
        EXPECT_TRUE (UiTestWindow::pumpUntil (onTopWithTheKeys, 10000)) << where() << zenity.runs();
        // One zenity start per case so far: 1 after the import case, 2 after the export case. The
        // index comes from &c - cases, and the extra click started none.
        EXPECT_EQ (zenity.starts(), (int) (&c - cases) + 1) << zenity.runs();

        ASSERT_TRUE (DesktopChooserTest::cancelZenity (c.title)) << zenity.runs();

        // The dialog is the window in front again, with the keys. The window
        // manager may hand them back as soon as the chooser's window goes; the
        // dialog takes clicks again once the chooser's process has ended,
        // which the dialog learns a moment later.
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return X11Probe::hasInputFocus (dialogWindow)
                                                       && X11Probe::isStackedAbove (dialogWindow, *host.editor); },
                                              10000));
        // The dialog must also stop being blocked by a modal component once the chooser's end has
        // been seen.
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return ! dialogWindow.isCurrentlyBlockedByAnotherModalComponent(); },
                                              10000))
            << zenity.runs();
    }

    // No box may be left over from either case.
    EXPECT_EQ (findWindow<juce::AlertWindow>(), nullptr);
}

TEST_F (LocalDataPageWithZenity, ClosingTheEditorWhileTheChooserIsUpClosesTheChooser)
{
    // Destroying the host while zenity is up must end zenity within 10 s and leave no modal
    // component or box behind.
    processor = makeProcessor();
    fillDataFolder();
    auto host = std::make_unique<SettingsTest::EditorHost> (*processor);
    auto* d = host->openSettings();
    ASSERT_NE (d, nullptr);
    host->clickInDialog (d->pageButtons[SettingsOverlay::localData]);
    host->clickInDialog (d->exportButton);
    ASSERT_TRUE (DesktopChooserTest::waitForZenity ("File to be exported").isNotEmpty()) << zenity.runs();

    // Destroys the editor with the chooser still open.
    host.reset();

    EXPECT_TRUE (DesktopChooserTest::zenityIsGone ("File to be exported", 10000)) << zenity.runs();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (findWindow<juce::AlertWindow>(), nullptr);
}

TEST_F (LocalDataPageWithZenity, ExportStartsOnTheDesktopWithNoNameAndSavesAZip)
{
    open();
    const auto data = fillDataFolder();
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    ASSERT_TRUE (desktop.createDirectory());
    const auto package = desktop.getChildFile ("my package.zip");
    clickPage (SettingsOverlay::localData);

    // Saving at once saves nothing: there is no name to save under.
    click (dialog->exportButton);
    // chooseInZenity then types a plain name, without .zip, into the chooser with the same title.
    ASSERT_TRUE (DesktopChooserTest::pressInZenity ("File to be exported", "Return")) << zenity.runs();
    ASSERT_TRUE (DesktopChooserTest::chooseInZenity ("File to be exported", "my package", false)) << zenity.runs();
    waitForOutcome ("Local data export complete");
    answerBox ("Local data export complete", "The local data package has been exported.", "Ok");

    // zenity was started with the desktop folder and a trailing '/', that is, in that folder with
    // an empty name.
    EXPECT_TRUE (zenity.runs().contains ("[--filename=" + desktop.getFullPathName() + "/]")) << zenity.runs();
    // Only the package, with .zip added, is on the desktop: no file under the bare name and no
    // temporary.
    EXPECT_EQ (desktop.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
    ASSERT_TRUE (package.existsAsFile()) << zenity.runs();
    {
        // The ZipFile lives in its own block, so it is closed before the file is read again below.
        juce::ZipFile zip (package);
        EXPECT_NE (zip.getEntry ("global.conf"), nullptr);
    }

    // The same name again: the question names the file with ".zip".
    ASSERT_TRUE (writeBytes (data.getChildFile ("presets/mine.conf"), "changed"));
    // The package's bytes before the two cases; mine.conf was changed just above, so a new export
    // differs from them.
    juce::MemoryBlock before;
    ASSERT_TRUE (package.loadFileAsData (before));

    struct Case
    {
        const char* typed;
        const char* answer;
        bool replaced;
    };
    // Typed without .zip and cancelled, the file stays as it was; typed with .zip and replaced, it
    // holds the new export. Either way the question names "my package.zip".
    for (const auto& c : { Case { "my package", "Cancel", false }, Case { "my package.zip", "Replace", true } })
    {
        SCOPED_TRACE (c.typed);
        click (dialog->exportButton);
        ASSERT_TRUE (DesktopChooserTest::chooseInZenity ("File to be exported", c.typed, false)) << zenity.runs();
        // The overwrite question carries the chooser's title.
        waitForOutcome ("File to be exported");
        answerBox ("File to be exported", "A file named \"my package.zip\" already exists", c.answer);

        if (c.replaced)
        {
            waitForOutcome ("Local data export complete");
            answerBox ("Local data export complete", "The local data package has been exported.", "Ok");
        }

        UiTestWindow::pump (100);
        EXPECT_EQ (findWindow<juce::AlertWindow>(), nullptr);
        juce::MemoryBlock after;
        ASSERT_TRUE (package.loadFileAsData (after));
        // The bytes must differ exactly when the file was replaced.
        EXPECT_EQ (after != before, c.replaced);
        EXPECT_EQ (desktop.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
    }
}

//==============================================================================
namespace
{
    // The file's bytes as a string; a file that cannot be read gives an empty string.
    std::string contentOf (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return std::string ((const char*) m.getData(), m.getSize());
    }
}

TEST_F (LocalDataPageWithZenity, ExportOverAZipOnAFullDiskKeepsTheZipAndSaysWhy)
{
    open();
    fillDataFolder();
    // 64 KiB of product presets, so the new package cannot fit on the filled disk.
    ASSERT_TRUE (writeBytes (juce::File (getDataFolderFile ("VLK Brisemont.conf")), std::string (64 * 1024, 'p')));

    // A small file system mounted under home; without root the test is skipped.
    FullDisk disk (home->getFolder().getChildFile ("full disk"));
    if (! disk.mounted)
        GTEST_SKIP() << "no small file system could be mounted to fill (" << disk.why << "); this needs root";

    const auto package = disk.mountPoint.getChildFile ("package.zip");
    // The older package is placed on that disk before it is filled.
    ASSERT_TRUE (writeBytes (package, makeZip ({ { "global.conf", "<global old=\"1\"/>" } })));
    const auto older = contentOf (package);
    ASSERT_TRUE (disk.fill());

    clickPage (SettingsOverlay::localData);
    click (dialog->exportButton);
    ASSERT_TRUE (DesktopChooserTest::chooseInZenity ("File to be exported", package, false)) << zenity.runs();
    waitForOutcome ("File to be exported");
    // Replace is chosen, so the failure comes while writing over the older zip.
    answerBox ("File to be exported", "A file named \"package.zip\" already exists", "Replace");

    waitForOutcome ("Export failed");
    // The box gives the system's error text; it is answered, and its screenshot kept.
    answerBox ("Export failed", "No space left on device", "Ok", "export on a full disk");
    auto* box = findWindow<juce::AlertWindow>();
    EXPECT_EQ (box, nullptr);

    // The older zip keeps every byte it had.
    EXPECT_EQ (contentOf (package), older);
    const auto left = disk.mountPoint.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    EXPECT_EQ (left.size(), 2) << "only the older zip and the filler, no temporary";
}

TEST_F (LocalDataPageWithZenity, ExportAndImportThroughLinksKeepTheLinks)
{
    open();
    clickPage (SettingsOverlay::localData);
    const auto data = juce::File (getDataFolderFile ({}));
    const auto otherDisk = home->getFolder().getChildFile ("other disk");
    const auto package = home->getFolder().getChildFile ("linked data.zip");

    struct Case
    {
        const char* name;
        juce::File linked; // what stays a link
        juce::File real;   // where it leads
    };
    const Case cases[] = {
        { "data folder a link", data, otherDisk.getChildFile ("Velkorin") },
        { "product file a link", data.getChildFile ("VLK Brisemont.conf"), otherDisk.getChildFile ("my presets.conf") },
    };

    // Each case starts from nothing: the data folder, its link, the other disk, the backup and the
    // package are removed first.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // If the data folder is still a link from the previous case, unlink removes it.
        data.deleteRecursively();
        ::unlink (data.getFullPathName().toRawUTF8());
        otherDisk.deleteRecursively();
        LocalDataPackage::backupFolderFor (data).deleteRecursively();
        package.deleteFile();

        // First case: the whole data folder is a link to a folder on the other disk. Second case:
        // a real data folder whose product file is a link.
        if (&c == cases)
        {
            ASSERT_TRUE (writeBytes (c.real.getChildFile ("global.conf"), "<global/>"));
            ASSERT_TRUE (writeBytes (c.real.getChildFile ("VLK Brisemont.conf"), "<presets first=\"1\"/>"));
            ASSERT_TRUE (writeBytes (c.real.getChildFile ("presets/mine.conf"), "mine"));
            // The link is made at the data folder's path, so only its parent must exist.
            ASSERT_TRUE (data.getParentDirectory().createDirectory());
        }
        else
        {
            ASSERT_TRUE (writeBytes (data.getChildFile ("global.conf"), "<global/>"));
            ASSERT_TRUE (writeBytes (data.getChildFile ("presets/mine.conf"), "mine"));
            ASSERT_TRUE (writeBytes (c.real, "<presets first=\"1\"/>"));
        }
        // false: an existing file at the link's place is not replaced.
        ASSERT_TRUE (c.real.createSymbolicLink (c.linked, false));
        // This machine's moments of the product file, which packages leave out.
        ASSERT_TRUE (writeBytes (data.getChildFile (".VLK Brisemont.conf.moments"), "<moments/>"));

        click (dialog->exportButton);
        ASSERT_TRUE (DesktopChooserTest::chooseInZenity ("File to be exported", package, false)) << zenity.runs();
        waitForOutcome ("Local data export complete");
        answerBox ("Local data export complete", "The local data package has been exported.", "Ok");

        const auto entries = entriesOf<juce::String> (package);
        // Three entries: global.conf, the mine preset and the product file read through its link;
        // the moments file is left out.
        EXPECT_EQ (entries.size(), 3u);
        EXPECT_EQ (entries.count ("global.conf"), 1u);
        EXPECT_EQ (entries.count ("presets/mine.conf"), 1u);
        ASSERT_EQ (entries.count ("VLK Brisemont.conf"), 1u);
        EXPECT_EQ (entries.at ("VLK Brisemont.conf"), "<presets first=\"1\"/>");

        // Two imports: the first must leave nothing that stops the second.
        for (const auto* round : { "first import", "second import" })
        {
            SCOPED_TRACE (round);
            // Written through the link, as a save writes.
            {
                // A truncating write through the link, so its destination holds this round's
                // presets before the import.
                std::ofstream through (data.getChildFile ("VLK Brisemont.conf").getFullPathName().toStdString(), std::ios::trunc);
                through << "<presets changed=\"" << round << "\"/>";
                ASSERT_TRUE (through.good());
            }
            // The write must not have replaced the link with a file.
            ASSERT_TRUE (c.linked.isSymbolicLink());

            click (dialog->importButton);
            ASSERT_TRUE (DesktopChooserTest::chooseInZenity ("Select local data package to be imported", package, true)) << zenity.runs();
            waitForOutcome ("Local data import complete");
            answerBox ("Local data import complete", LocalDataPackage::backupFolderFor (data).getFullPathName(), "Ok");

            // After each import the link is still a link to the same place, and reading through it
            // gives the package's presets.
            EXPECT_TRUE (c.linked.isSymbolicLink());
            EXPECT_EQ (c.linked.getLinkedTarget(), c.real);
            EXPECT_EQ (contentOf (data.getChildFile ("VLK Brisemont.conf")), "<presets first=\"1\"/>");
            EXPECT_EQ (contentOf (data.getChildFile ("presets/mine.conf")), "mine");

            // The backup holds what the data was, not a link to where it is now.
            const auto backup = LocalDataPackage::backupFolderFor (data);
            EXPECT_FALSE (backup.isSymbolicLink());
            EXPECT_FALSE (backup.getChildFile ("VLK Brisemont.conf").isSymbolicLink());
            // The backup holds a copy of the presets as changed in this round, so each import
            // backs up what was there at that moment.
            EXPECT_EQ (contentOf (backup.getChildFile ("VLK Brisemont.conf")), std::string ("<presets changed=\"") + round + "\"/>");
        }
    }
}

TEST_F (LocalDataPageWithZenity, APathWithLettersBeyondAsciiUnderTheCLocale)
{
    open();
    const auto data = fillDataFolder();

    // The desktop, where both choosers start, is a folder of a user named
    // Jérôme: a plain name typed there gives a path beyond ASCII.
    const auto desktop = home->getFolder().getChildFile (juce::CharPointer_UTF8 ("J\xc3\xa9r\xc3\xb4me"));
    ASSERT_TRUE (desktop.createDirectory());
    // XDG's user-dirs.dirs in the config folder moves the desktop to that folder; the next line
    // checks that JUCE reads it.
    ASSERT_TRUE (home->getConfigFolder().getChildFile ("user-dirs.dirs").replaceWithText ("XDG_DESKTOP_DIR=\"$HOME/" + desktop.getFileName() + "\"\n"));
    ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userDesktopDirectory), desktop);
    const auto package = desktop.getChildFile ("package.zip");
    clickPage (SettingsOverlay::localData);

    // The chooser starts with the click, in a C locale with nothing else
    // set, as some desktops start hosts.
    const auto clickUnderCLocale = [&] (juce::Button& button)
    {
        // The variables hold only while the click runs and are restored when the lambda returns.
        ScopedEnvironment lang ("LANG", "C"), all ("LC_ALL", ""), ctype ("LC_CTYPE", "");
        click (button);
    };

    clickUnderCLocale (dialog->exportButton);
    ASSERT_TRUE (DesktopChooserTest::chooseInZenity ("File to be exported", "package.zip", false)) << zenity.runs();
    waitForOutcome ("Local data export complete");
    answerBox ("Local data export complete", "The local data package has been exported.", "Ok");
    ASSERT_TRUE (package.existsAsFile()) << zenity.runs();
    // Only package.zip is on that desktop: no file under another spelling of the path.
    EXPECT_EQ (desktop.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    ASSERT_TRUE (writeBytes (data.getChildFile ("presets/mine.conf"), "changed"));
    clickUnderCLocale (dialog->importButton);
    ASSERT_TRUE (DesktopChooserTest::chooseInZenity ("Select local data package to be imported", "package.zip", true)) << zenity.runs();
    waitForOutcome ("Local data import complete");
    answerBox ("Local data import complete", LocalDataPackage::backupFolderFor (data).getFullPathName(), "Ok");
    // mine.conf was changed before the import, so "mine" shows the package's copy was taken.
    EXPECT_EQ (treeOf (data).at ("presets/mine.conf").content, "mine");
}

// KDE's chooser, where there is one: a stand-in for kdialog that answers
// with a path as kdialog prints it, in its locale's character set, where
// a C locale has '?' for every byte beyond ASCII.
TEST_F (LocalDataPage, KdialogHandsBackAPathBeyondAsciiUnderTheCLocale)
{
    open();
    fillDataFolder();
    const auto folder = home->getFolder().getChildFile (juce::CharPointer_UTF8 ("J\xc3\xa9r\xc3\xb4me"));
    ASSERT_TRUE (folder.createDirectory());
    const auto package = folder.getChildFile (juce::CharPointer_UTF8 ("donn\xc3\xa9\x65s.zip"));

    const auto bin = home->getFolder().getChildFile ("kde bin");
    const auto log = bin.getChildFile ("log"), answer = bin.getChildFile ("answer");
    // The answer file holds the package's full path in UTF-8.
    ASSERT_TRUE (writeBytes (answer, package.getFullPathName().toStdString()));
    // The script logs the charmap its locale gives and its arguments, then prints the answer:
    // unchanged under UTF-8, otherwise with every byte outside 0 to 127 turned into '?'.
    ASSERT_TRUE (writeBytes (bin.getChildFile ("kdialog"),
                             "#!/bin/sh\n"
                             "charmap=\"$(locale charmap)\"\n"
                             "printf '%s\\n' \"$charmap\" \"$@\" > '"
                                 + log.getFullPathName().toStdString() + "'\n"
                                                                         "case \"$charmap\" in\n"
                                                                         "UTF-8) cat '"
                                 + answer.getFullPathName().toStdString() + "' ;;\n"
                                                                            "*) LC_ALL=C tr -c '\\000-\\177' '?' < '"
                                 + answer.getFullPathName().toStdString() + "' ;;\n"
                                                                            "esac\n"));
    ASSERT_TRUE (bin.getChildFile ("kdialog").setExecutePermission (true));

    // The script's folder comes first on PATH, so kdialog is found there.
    ScopedEnvironment path ("PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}));
    // Marks the session as KDE's, where kdialog is the chooser to use.
    ScopedEnvironment kde ("KDE_FULL_SESSION", "true");
    clickPage (SettingsOverlay::localData);
    {
        // The C locale applies only for the click that starts kdialog.
        ScopedEnvironment lang ("LANG", "C"), all ("LC_ALL", ""), ctype ("LC_CTYPE", "");
        click (dialog->exportButton);
    }

    auto* box = waitForWindow<juce::AlertWindow>();
    ASSERT_NE (box, nullptr) << log.loadFileAsString();
    // The export must succeed although the answer came back with '?'s; the log shows what the
    // script received and its charmap.
    EXPECT_EQ (box->getName(), "Local data export complete") << alertText (*box) << "\n"
                                                             << log.loadFileAsString();
    // An empty text matches any box; only the Ok click matters here.
    answerBox (box->getName(), "", "Ok");
    EXPECT_TRUE (package.existsAsFile());
    // Attached to the dialog's window, as JUCE attaches it.
    EXPECT_TRUE (log.loadFileAsString().contains ("--attach\n" + juce::String ((juce::uint64) X11Probe::idOf (*dialog)) + "\n--getsavefilename\n"))
        << log.loadFileAsString();
}

TEST_F (LocalDataPage, AMessageBoxStaysAboveItsDialogWhenTheDialogIsClicked)
{
    // The dialog as the editor shows it: a window kept above the others.
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";
    processor = makeProcessor();
    SettingsTest::EditorHost host (*processor);
    auto* d = openLocalDataPage (host);
    ASSERT_NE (d, nullptr);
    auto& dialogWindow = *host.editor->dialog;

    // A box the page shows: the one about missing local data.
    ASSERT_TRUE (juce::File (getDataFolderFile ("global.conf")).deleteFile());
    host.clickInDialog (d->exportButton);
    expectBoxStaysAboveTheDialogWhenItIsClicked ("Can't find local data", dialogWindow);
    // A fatal failure inside the helper returns only from the helper, so the test stops here too.
    if (HasFatalFailure())
        return;
    answerBox ("Can't find local data", "Error: Invalid local data structure.", "Ok");
}

//==============================================================================
namespace
{
    // A pkexec that writes down its arguments, then either runs the command
    // it was given (the prompt accepted: root may change any owner), refuses
    // (cancelled) or waits (the prompt still open).
    class ScriptedPkexec
    {
    public:
        // The script writes its arguments to record.tmp and renames that to record, so a reader
        // never sees a half-written record. The action line comes last and decides the outcome:
        // exec "$@" runs the command, exit 126 refuses, and a sleep leaves it waiting.
        ScriptedPkexec (const juce::File& folder, const juce::String& action) :
            program (folder.getChildFile ("pkexec")), record (folder.getChildFile ("record"))
        {
            folder.createDirectory();
            // No byte-order mark and '\n' line ends, so the "#!" line stays first for the shell.
            program.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.getFullPathName() + ".tmp'\n"
                                                                                                         "mv '"
                                         + record.getFullPathName() + ".tmp' '" + record.getFullPathName() + "'\n"
                                         + action + "\n",
                                     false, false, "\n");
            program.setExecutePermission (true);
            // The check uses the script while this object lives; the destructor puts the previous
            // program back.
            previous = UserDataFolderCheck::pkexecProgram;
            UserDataFolderCheck::pkexecProgram = program;
        }

        ~ScriptedPkexec() { UserDataFolderCheck::pkexecProgram = previous; }

        juce::File program, record, previous;
    };

    class DataFolderCheckInEditor : public SettingsTest::DialogFixture
    {
    protected:
        void SetUp() override
        {
            // Skips without a display; otherwise makes the data folder a plain file owned by
            // nobody, so the check meets both problems at the first gear click.
            SettingsTest::DialogFixture::SetUp();
            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "no display";

            processor = makeProcessor();
            host = std::make_unique<SettingsTest::EditorHost> (*processor);

            // Not even root can write into a folder that is a file; owned by
            // another user, it also gets the owner change.
            dataFolder = juce::File (getDataFolderFile ({}));
            ASSERT_TRUE (dataFolder.deleteRecursively());
            ASSERT_TRUE (writeBytes (dataFolder, "not a folder"));
            ASSERT_TRUE (chownTo (dataFolder, nobody));
        }

        void TearDown() override
        {
            // The editor is destroyed before the file it checks is removed.
            host.reset();
            dataFolder.deleteFile();
            SettingsTest::DialogFixture::TearDown();
        }

        void clickGear()
        {
            // Clicks the editor's gear through the host window, then pumps so the check can start.
            host->window->click (SettingsTest::centreOf (*host->editor, host->editor->settingsButton));
            UiTestWindow::pump (60);
        }

        juce::File dataFolder;
        std::unique_ptr<SettingsTest::EditorHost> host;
    };

    // The exact owner warning both tests expect; the owner is 'nobody' because SetUp, and each
    // case, give the folder that owner.
    const juce::String foreignOwner = "Warning: The config directory is currently owned by 'nobody'. "
                                      "To function properly, the owner should be 'root'. Press 'Ok' to fix it.";
}

TEST_F (DataFolderCheckInEditor, OwnerChangeThenWriteAccessBoxThenTheDialog)
{
    struct Case
    {
        const char* name;
        const char* action;
        bool corrected;
    };
    const std::vector<Case> cases {
        { "prompt accepted", "exec \"$@\"", true },
        { "prompt cancelled", "exit 126", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Reset at every case, since an accepted prompt changes the owner to root.
        ASSERT_TRUE (chownTo (dataFolder, nobody));
        ScriptedPkexec pkexec (home->getFolder().getChildFile ("pkexec"), c.action);
        FakeXdgOpen xdgOpen;

        clickGear();
        answerBox ("VLK Brisemont", foreignOwner, "Ok", juce::String ("owner warning ") + c.name);
        // The dialog must not open while the check's boxes are up.
        EXPECT_EQ (host->editor->dialog, nullptr);

        // A box saying so appears only when the chown ran.
        if (c.corrected)
            answerBox ("VLK Brisemont", "The ownership of the config directory has been corrected.", "Ok");

        // Writing still fails, as the data folder is a file; the box names its path.
        answerBox ("VLK Brisemont", "Can't get write access to config directory: " + dataFolder.getFullPathName() + "\nPlease verify the access rights for your computer user.", "Ok");

        // The arguments pkexec received: chown with -h, so a link itself would be changed, then --
        // to end the options, the owner root and the folder's path.
        EXPECT_EQ (pkexec.record.loadFileAsString(),
                   "/usr/bin/chown\n-h\n--\nroot\n" + dataFolder.getFullPathName() + "\n");
        // 0 is root: the owner changes only when the prompt was accepted.
        EXPECT_EQ (ownerOf (dataFolder), c.corrected ? 0u : nobody);

        juce::String count, argument;
        ASSERT_TRUE (xdgOpen.waitForRecord (count, argument));
        // The folder holding the data folder is then opened for the user.
        EXPECT_EQ (argument, dataFolder.getParentDirectory().getFullPathName());

        // The dialog opens only after the last box; it is closed through a driver, so the next
        // case starts from the gear again.
        ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                              { return host->editor->dialog != nullptr; },
                                              3000));
        host->dialogWindow = std::make_unique<UiTestWindow> (*host->editor->dialog, UiTestWindow::Existing {});
        host->closeSettings();
    }
}

TEST_F (DataFolderCheckInEditor, ClosingTheEditorWhileABoxOrTheOwnerChangeWaitsIsSafe)
{
    struct Case
    {
        const char* name;
        bool answerWarning;
    };
    const std::vector<Case> cases {
        { "box open", false },
        { "owner change runs", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The host is destroyed in each case, so from the second case on a new one is made.
        if (host == nullptr)
            host = std::make_unique<SettingsTest::EditorHost> (*processor);

        const auto pidFile = home->getFolder().getChildFile ("pkexec/pid");
        pidFile.deleteFile();
        // The script stores its shell's pid, and exec then replaces the shell with sleep under
        // that same pid, so the stored number is the waiting process.
        ScriptedPkexec pkexec (home->getFolder().getChildFile ("pkexec"), "echo $$ > '" + pidFile.getFullPathName() + "'\nexec sleep 30");

        clickGear();
        // Only the first box is waited for.
        ASSERT_NE (waitForWindow<juce::AlertWindow> ("VLK Brisemont"), nullptr);

        int pid = 0;
        // Answering the warning starts the owner change; its pid appears once the script runs.
        if (c.answerWarning)
        {
            answerBox ("VLK Brisemont", foreignOwner, "Ok");
            ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  { return pidFile.loadFileAsString().trim().getIntValue() > 0; },
                                                  5000));
            pid = pidFile.loadFileAsString().trim().getIntValue();
        }

        // Closes the editor while a box is open or the owner change is still waiting.
        host.reset();
        UiTestWindow::pump (300);

        EXPECT_EQ (findWindow<juce::AlertWindow>(), nullptr);
        if (pid > 0)
        {
            // Signal 0 only checks whether the pid exists; a nonzero result means the process is
            // gone.
            EXPECT_NE (::kill (pid, 0), 0) << "the owner change still runs";
        }
    }
}

//==============================================================================
// Users with linked data (another disk, a dotfiles manager, a shortcut to
// the backup), each through the dialog and its chooser as a person goes.
namespace
{
    // Moves the data folder to another disk and links it back, as users do.
    juce::File moveDataToAnotherDisk (const juce::File& home)
    {
        // Moves the data folder to home/other disk/Velkorin and leaves a link at the old place
        // that leads there; returns the real folder.
        const auto data = juce::File (getDataFolderFile ({}));
        const auto live = home.getChildFile ("other disk/Velkorin");
        EXPECT_TRUE (live.getParentDirectory().createDirectory());
        // A rename where it can; copied, links followed, to another file system.
        if (data.isDirectory() && ! data.isSymbolicLink() && ! data.moveFileTo (live))
        {
            EXPECT_TRUE (data.copyDirectoryTo (live) && data.deleteRecursively());
        }
        // Makes the folder when there was no data folder to move, so the link always has a
        // destination.
        EXPECT_TRUE (live.createDirectory());
        // false: an existing path at the data folder is not replaced, so the move above must
        // already have removed it.
        EXPECT_TRUE (live.createSymbolicLink (data, false));
        return live;
    }

    // A picture of a folder without the paths under the given names.
    Tree treeWithout (const juce::File& folder, const std::vector<std::string>& left)
    {
        auto tree = treeOf (folder);
        for (auto it = tree.begin(); it != tree.end();)
        {
            // p and everything under p + '/' are dropped: with "docs", both "docs" and "docs/a"
            // go, but "docsX" stays.
            const bool drop = std::any_of (left.begin(), left.end(), [&] (const std::string& p)
                                           { return it->first == p || it->first.rfind (p + "/", 0) == 0; });
            // erase returns the following iterator, so the loop skips no entry.
            it = drop ? tree.erase (it) : std::next (it);
        }
        return tree;
    }
}

TEST_F (LocalDataPage, AnImportNeverWritesThroughALinkUpToTheConfigFolder)
{
    // The package holds a file under "up", which in the live folder is a link up to ~/.config; the
    // import must put a real folder there and leave ~/.config as it was.
    open();
    fillDataFolder();
    const auto data = juce::File (getDataFolderFile ({}));
    const auto config = data.getParentDirectory();
    const auto live = moveDataToAnotherDisk (home->getFolder());
    ASSERT_TRUE (writeBytes (live.getChildFile ("my own.txt"), "mine"));
    ASSERT_TRUE (writeBytes (config.getChildFile ("another-app/settings.ini"), "another program's"));
    // A dotfiles manager's link, up to ~/.config.
    ASSERT_TRUE (config.createSymbolicLink (live.getChildFile ("up"), false));
    // Everything under ~/.config except the backup's place; the data folder shows here only as a
    // link, with nothing below it pictured.
    const auto before = treeWithout (config, { "Velkorin.old" });
    // The live data as it was, link included, to compare the backup with.
    const auto dataBefore = treeOf (live);

    const auto package = home->getFolder().getChildFile ("package.zip");
    ASSERT_TRUE (writeBytes (package, makeZip ({ { "global.conf", "<global imported=\"1\"/>" }, { "up/readme.txt", "the package's" } })));

    clickPage (SettingsOverlay::localData);
    click (dialog->importButton);
    choose (package, "Open");
    answerBox ("Local data import complete", LocalDataPackage::backupFolderFor (data).getFullPathName(), "Ok", "import beside an up link");

    EXPECT_EQ (contentOf (config.getChildFile ("another-app/settings.ini")), "another program's");
    // ~/.config is unchanged, another program's file included.
    EXPECT_EQ (treeWithout (config, { "Velkorin.old" }), before) << describe (treeOf (config));
    EXPECT_TRUE (data.isSymbolicLink());
    EXPECT_FALSE (live.getChildFile ("up").isSymbolicLink());
    EXPECT_EQ (contentOf (live.getChildFile ("up/readme.txt")), "the package's");
    // The import replaces the data's contents rather than merging them.
    EXPECT_FALSE (live.getChildFile ("my own.txt").exists());

    // The backup is what the data folder held, the link kept as a link.
    const auto backup = LocalDataPackage::backupFolderFor (data);
    EXPECT_EQ (treeOf (backup), dataBefore) << describe (treeOf (backup));
    // The backup's "up" is still a link to ~/.config.
    EXPECT_EQ (backup.getChildFile ("up").getLinkedTarget(), config);
}

TEST_F (LocalDataPage, ExportNeverTakesTheBackupThroughAShortcutAndImportKeepsTheBackupWhole)
{
    open();
    fillDataFolder();
    const auto data = juce::File (getDataFolderFile ({}));
    const auto backup = LocalDataPackage::backupFolderFor (data);
    ASSERT_TRUE (writeBytes (backup.getChildFile ("from an earlier import.txt"), "earlier"));
    // oldrel is a relative link from inside the data folder to the backup; oldabs is an absolute
    // one.
    ASSERT_EQ (::symlink ("../Velkorin.old", data.getChildFile ("oldrel").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (backup.createSymbolicLink (data.getChildFile ("oldabs"), false));
    // Both lead to the backup, so following links would take the backup into the package.
    ASSERT_TRUE (data.getChildFile ("oldrel").isDirectory());

    const auto package = home->getFolder().getChildFile ("package.zip");
    clickPage (SettingsOverlay::localData);
    click (dialog->exportButton);
    choose (package, "Save");
    answerBox ("Local data export complete", "The local data package has been exported.", "Ok");

    for (const auto& [name, content] : entriesOf<juce::String> (package))
    {
        // Neither link, nothing reached through them, and no lock file is packed.
        EXPECT_FALSE (name.startsWith ("old")) << name;
        EXPECT_FALSE (name.endsWith (".lock")) << name;
    }

    // Then moved to another disk, the shortcut kept; a file made since.
    const auto live = moveDataToAnotherDisk (home->getFolder());
    // The move keeps links as links, so oldabs survives it.
    ASSERT_TRUE (live.getChildFile ("oldabs").isSymbolicLink());
    ASSERT_TRUE (writeBytes (live.getChildFile ("made after the export.txt"), "after"));
    const auto dataBefore = treeOf (live);

    click (dialog->importButton);
    choose (package, "Open");
    answerBox ("Local data import complete", backup.getFullPathName(), "Ok");

    // The backup equals the live data just before the import, links included.
    EXPECT_EQ (treeOf (backup), dataBefore) << describe (treeOf (backup));
    EXPECT_EQ (contentOf (backup.getChildFile ("made after the export.txt")), "after");
    EXPECT_FALSE (backup.getChildFile ("from an earlier import.txt").exists()) << "the backup is a copy, not a merge";
    // The package's preset is back in the live folder.
    EXPECT_EQ (contentOf (live.getChildFile ("presets/mine.conf")), "mine");
}

TEST_F (LocalDataPage, ABackupOnAFullDiskLeavesTheOlderBackupWholeAndSaysWhy)
{
    // ~/.config on a disk of its own, nearly full; the data on another.
    FullDisk disk (home->getConfigFolder());
    if (! disk.mounted)
        GTEST_SKIP() << "no small file system could be mounted to fill (" << disk.why << "); this needs root";

    open();
    const auto data = juce::File (getDataFolderFile ({}));
    const auto backup = LocalDataPackage::backupFolderFor (data);
    const auto live = moveDataToAnotherDisk (home->getFolder());
    ASSERT_TRUE (writeBytes (live.getChildFile ("global.conf"), "<global/>"));
    // About 30 KB of live data, so its backup cannot fit on the filled disk.
    ASSERT_TRUE (writeBytes (live.getChildFile ("VLK Brisemont.conf"), "<presets>" + std::string (30000, 'p') + "</presets>"));

    // The older backup, of about the same size, must still be there afterwards.
    const auto older = "<presets older=\"1\">" + std::string (30000, 'o') + "</presets>";
    ASSERT_TRUE (writeBytes (backup.getChildFile ("VLK Brisemont.conf"), older));
    ASSERT_TRUE (writeBytes (backup.getChildFile ("global.conf"), "<global older=\"1\"/>"));
    const auto package = home->getFolder().getChildFile ("package.zip");
    ASSERT_TRUE (writeBytes (package, makeZip ({ { "global.conf", "<global imported=\"1\"/>" }, { "VLK Brisemont.conf", "<presets/>" } })));

    const auto dataBefore = treeOf (live);
    const auto backupBefore = treeOf (backup);
    ASSERT_TRUE (disk.fill());
    // Taken after fill(), so the filler is part of the picture.
    const auto configBefore = treeOf (disk.mountPoint);

    clickPage (SettingsOverlay::localData);
    click (dialog->importButton);
    choose (package, "Open");
    auto* box = waitForWindow<juce::AlertWindow>();
    ASSERT_NE (box, nullptr);
    // The box names the failure, the full disk's mount point, the system's error text, and says
    // that nothing was changed.
    EXPECT_EQ (box->getName(), "Import failed") << alertText (*box);
    EXPECT_TRUE (alertText (*box).contains ("could not be backed up")) << alertText (*box);
    EXPECT_TRUE (alertText (*box).contains (disk.mountPoint.getFullPathName())) << alertText (*box);
    EXPECT_TRUE (alertText (*box).contains ("No space left on device")) << alertText (*box);
    EXPECT_TRUE (alertText (*box).contains ("Your local data was not changed.")) << alertText (*box);
    // An empty text matches any box; the checks above already read it.
    answerBox (box->getName(), "", "Ok", "import with the backup on a full disk");

    // Backup, live data and the whole config disk are unchanged: no half-written backup and no
    // temporary is left.
    EXPECT_EQ (contentOf (backup.getChildFile ("VLK Brisemont.conf")), older);
    EXPECT_EQ (treeOf (backup), backupBefore);
    EXPECT_EQ (treeOf (live), dataBefore);
    EXPECT_EQ (treeOf (disk.mountPoint), configBefore) << describe (treeOf (disk.mountPoint));
}

TEST_F (LocalDataPage, TheDeleteResultStaysAboveTheDialogWhenTheDialogIsClicked)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";
    processor = makeProcessor();
    SettingsTest::EditorHost host (*processor);
    auto* d = openLocalDataPage (host);
    ASSERT_NE (d, nullptr);
    auto& dialogWindow = *host.editor->dialog;
    // Filled after the dialog opens, so the deletion has files to remove.
    fillDataFolder();

    host.clickInDialog (d->deleteLocalDataButton);
    answerBox ("Deletion of local data", "Do you really want to proceed?", "Yes");
    answerBox ("Confirm deletion of local data", "You are absolutely sure?", "Yes, totally!");

    // It is the result box, not the questions, whose stacking is checked.
    expectBoxStaysAboveTheDialogWhenItIsClicked ("Local data deleted", dialogWindow);
    if (HasFatalFailure())
        return;
    answerBox ("Local data deleted", "Local data has been deleted.", "Ok");
}

//==============================================================================
// Data folders as some users have them: full of presets beside the files the
// running product keeps there, with links a dotfiles manager made, with a
// folder of another disk mounted inside; each through the page's buttons,
// the chooser and the boxes.
namespace
{
    // A folder bind-mounted on another, as a user mounts ~/Documents inside
    // the data folder; undone however the test ends. mounted says whether it
    // worked and why whether not (mounting needs root and a kernel that lets
    // this process mount).
    class BindMount
    {
    public:
        // Mounts source at at with MS_BIND, so the same files show in a second place. On failure
        // mounted stays false and why holds the error text from errno.
        BindMount (const juce::File& source, const juce::File& at) :
            mountPoint (at)
        {
            at.createDirectory();
            if (::mount (source.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8(), nullptr, MS_BIND, nullptr) == 0)
                mounted = true;
            else
                why = std::strerror (errno);
        }

        ~BindMount()
        {
            // MNT_DETACH unmounts at once even while the mount is in use, so a failed test does
            // not leave it busy.
            if (mounted)
                ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
        }

        juce::File mountPoint;
        // Public, so a test that unmounts by hand can clear it and keep the destructor from
        // unmounting a second time.
        bool mounted = false;
        juce::String why;
    };

    // The settings and lock files the running product keeps beside its
    // settings, which no package holds.
    void addRuntimeFiles (const juce::File& data)
    {
        // A lock file and a moments file beside each of the two settings files.
        for (const auto* name : { ".global.conf.lock", ".global.conf.moments", ".VLK Brisemont.conf.lock", ".VLK Brisemont.conf.moments" })
            EXPECT_TRUE (writeBytes (data.getChildFile (name), "<runtime/>"));
    }
}

TEST_F (LocalDataPage, TenThousandFilesBesideTheRuntimeFilesExportWholeAndImportAndExportAgain)
{
    open();
    const auto data = juce::File (getDataFolderFile ({}));
    const auto package = home->getFolder().getChildFile ("many.zip");
    clickPage (SettingsOverlay::localData);

    struct Case
    {
        const char* name;
        int files; // global.conf included
        bool complete;
    };
    // At the limit the export succeeds; with one file more it fails with a box and writes no
    // package.
    for (const auto& c : { Case { "as many files as a package may hold", LocalDataPackage::maxEntries, true },
                           Case { "one more", LocalDataPackage::maxEntries + 1, false } })
    {
        SCOPED_TRACE (c.name);
        data.deleteRecursively();
        package.deleteFile();
        // The presets in a sub-folder, which a walk may reach before global.conf.
        ASSERT_TRUE (writeBytes (data.getChildFile ("global.conf"), "<global/>"));
        // Names are padded to five digits: i = 7 gives presets/p00007.txt, and each file holds its
        // own number.
        for (int i = 1; i < c.files; ++i)
            ASSERT_TRUE (writeBytes (data.getChildFile ("presets/p" + juce::String (i).paddedLeft ('0', 5) + ".txt"), std::to_string (i)));
        // Added afterwards; they must neither count toward the limit nor appear in the package.
        addRuntimeFiles (data);

        click (dialog->exportButton);
        choose (package, "Save");

        if (! c.complete)
        {
            answerBox ("Export failed", "the local data holds more than 10000 files, the most a package may hold", "Ok");
            // Not even a partial package is left.
            EXPECT_FALSE (package.exists());
            continue;
        }

        answerBox ("Local data export complete", "The local data package has been exported.", "Ok");
        auto entries = entriesOf<juce::String> (package);
        // The entry count equals files exactly, with the runtime files left out.
        EXPECT_EQ ((int) entries.size(), c.files);
        EXPECT_EQ (entries.count ("global.conf"), 1u);
        for (int i = 1; i < c.files; ++i)
        {
            const auto name = "presets/p" + juce::String (i).paddedLeft ('0', 5) + ".txt";
            ASSERT_EQ (entries.count (name), 1u) << name;
            EXPECT_EQ (entries.at (name), std::to_string (i));
        }

        // What the import takes, the export takes again.
        click (dialog->importButton);
        choose (package, "Open");
        answerBox ("Local data import complete", LocalDataPackage::backupFolderFor (data).getFullPathName(), "Ok");
        // The runtime files are added again, as the running product would make them anew.
        addRuntimeFiles (data);
        const auto again = home->getFolder().getChildFile ("again.zip");
        click (dialog->exportButton);
        choose (again, "Save");
        answerBox ("Local data export complete", "The local data package has been exported.", "Ok");
        // The second package has the same names and contents as the first.
        EXPECT_EQ (entriesOf<juce::String> (again), entries);
    }
}

// Only the product's own settings files are written through their links, as
// its saves write; any other link, named *.conf or not, chained or not, is
// replaced by the package's file and kept as a link in the backup.
TEST_F (LocalDataPage, AnImportWritesThroughTheProductsOwnSettingsLinksAndNoOther)
{
    open();
    const auto data = fillDataFolder();
    const auto dotfiles = home->getFolder().getChildFile ("dotfiles");
    ASSERT_TRUE (writeBytes (dotfiles.getChildFile ("shell.rc"), "the shell's"));
    ASSERT_TRUE (writeBytes (dotfiles.getChildFile ("c2.conf"), "the end of a chain"));
    ASSERT_TRUE (writeBytes (dotfiles.getChildFile ("notes.txt"), "notes"));
    ASSERT_TRUE (writeBytes (dotfiles.getChildFile ("presets.conf"), "<presets mine=\"1\"/>"));
    // c1 is a link to c2.conf, so chain.conf below is a link to a link.
    ASSERT_TRUE (dotfiles.getChildFile ("c2.conf").createSymbolicLink (dotfiles.getChildFile ("c1"), false));

    struct Link
    {
        const char* name;
        const char* leadsTo; // under dotfiles
        bool writtenThrough;
    };
    // Each link in the data folder leads into dotfiles; only the product file's link is written
    // through.
    const Link links[] = {
        { "evil.conf", "shell.rc", false },
        { "chain.conf", "c1", false },
        { "notes.txt", "notes.txt", false },
        { "VLK Brisemont.conf", "presets.conf", true },
    };
    std::vector<RawEntry> entries { { "global.conf", "<global imported=\"1\"/>" } };
    for (const auto& l : links)
    {
        // The real file at that name is removed before the link takes its place.
        ASSERT_TRUE (data.getChildFile (l.name).deleteFile());
        ASSERT_TRUE (dotfiles.getChildFile (l.leadsTo).createSymbolicLink (data.getChildFile (l.name), false));
        // Each entry gets its own content in the package, naming the entry.
        entries.push_back ({ l.name, std::string ("the package's ") + l.name });
    }
    const auto package = home->getFolder().getChildFile ("package.zip");
    ASSERT_TRUE (writeBytes (package, makeZip (entries)));
    const auto dotfilesBefore = treeOf (dotfiles);

    clickPage (SettingsOverlay::localData);
    click (dialog->importButton);
    choose (package, "Open");
    answerBox ("Local data import complete", LocalDataPackage::backupFolderFor (data).getFullPathName(), "Ok");

    const auto backup = LocalDataPackage::backupFolderFor (data);
    // Expected dotfiles: unchanged except the file that the product file's link leads to.
    auto dotfilesExpected = dotfilesBefore;
    for (const auto& l : links)
    {
        SCOPED_TRACE (l.name);
        EXPECT_EQ (contentOf (data.getChildFile (l.name)), std::string ("the package's ") + l.name);
        EXPECT_EQ (data.getChildFile (l.name).isSymbolicLink(), l.writtenThrough);
        if (l.writtenThrough)
        {
            dotfilesExpected[l.leadsTo].content = std::string ("the package's ") + l.name;
            // The backup has the product file's old content, as a copy.
            EXPECT_EQ (contentOf (backup.getChildFile (l.name)), "<presets mine=\"1\"/>");
        }
        else
        {
            // For any other link, the backup keeps the link itself, leading to the same file.
            EXPECT_TRUE (backup.getChildFile (l.name).isSymbolicLink());
            EXPECT_EQ (backup.getChildFile (l.name).getLinkedTarget(), dotfiles.getChildFile (l.leadsTo));
        }
    }
    // Modification times aside (a file written through gets the package's).
    auto dotfilesAfter = treeOf (dotfiles);
    for (auto* tree : { &dotfilesExpected, &dotfilesAfter })
        for (auto& [path, node] : *tree)
            node.mtime = 0;
    EXPECT_EQ (dotfilesAfter, dotfilesExpected) << describe (dotfilesAfter);
}

// A folder of another file system mounted inside the data folder is never
// entered: an export leaves it out and says so, an import stops before it
// changes anything, a deletion leaves it as it is; each box says what
// happened to it. A data folder that is itself a mount point cannot be
// replaced: the import says so plainly.
TEST_F (LocalDataPage, AMountInsideTheDataFolderIsLeftAsItIsAndEachBoxSaysSo)
{
    open();
    const auto data = fillDataFolder();
    const auto documents = home->getFolder().getChildFile ("Documents");
    ASSERT_TRUE (writeBytes (documents.getChildFile ("letter.txt"), "dear"));
    ASSERT_TRUE (writeBytes (documents.getChildFile ("taxes/2026.txt"), "numbers"));
    // Documents' picture, which must never change.
    const auto documentsBefore = treeOf (documents);

    const auto docs = data.getChildFile ("docs");
    // docs inside the data folder shows Documents' files, through the mount.
    BindMount mount (documents, docs);
    if (! mount.mounted)
        GTEST_SKIP() << "no folder could be bind-mounted (" << mount.why << "); this needs root and a kernel that lets it mount";

    clickPage (SettingsOverlay::localData);

    // Export: everything but the mount.
    const auto package = home->getFolder().getChildFile ("package.zip");
    click (dialog->exportButton);
    choose (package, "Save");
    // The export's box names the mount that was left out.
    answerBox ("Local data export complete", "Left out, as another file system is mounted there", "Ok", "export beside a mount");
    for (const auto& [name, content] : entriesOf<juce::String> (package))
        EXPECT_FALSE (name.startsWith ("docs/")) << name;
    EXPECT_EQ (entriesOf<juce::String> (package).count ("presets/mine.conf"), 1u);

    // Import: refused before anything changes.
    const auto dataBefore = treeWithout (data, { "docs" });
    click (dialog->importButton);
    choose (package, "Open");
    answerBox ("Import failed", "Another file system is mounted inside the local data folder, at " + docs.getFullPathName(), "Ok",
               "import beside a mount");
    EXPECT_EQ (treeWithout (data, { "docs" }), dataBefore);
    EXPECT_EQ (treeOf (documents), documentsBefore);
    // No backup either: the import stopped before making one.
    EXPECT_FALSE (LocalDataPackage::backupFolderFor (data).exists());

    // Delete: all but the mount and the folder it lies in.
    click (dialog->deleteLocalDataButton);
    answerBox ("Deletion of local data", "Do you really want to proceed?", "Yes");
    answerBox ("Confirm deletion of local data", "You are absolutely sure?", "Yes, totally!");
    answerBox ("Local data not fully deleted", "the mount was left as it is, with everything on it", "Ok", "delete beside a mount");
    EXPECT_EQ (treeOf (documents), documentsBefore);
    // docs still shows Documents' files, so the mount is still in place.
    EXPECT_EQ (treeOf (docs), documentsBefore);
    EXPECT_FALSE (data.getChildFile ("global.conf").exists());
    EXPECT_FALSE (data.getChildFile ("presets").exists());

    // The data folder itself a mount point: the import says why it cannot, once.
    ASSERT_EQ (::umount2 (docs.getFullPathName().toRawUTF8(), MNT_DETACH), 0);
    mount.mounted = false;
    data.deleteRecursively();
    ASSERT_TRUE (writeBytes (documents.getChildFile ("global.conf"), "<global/>"));
    // Now the data folder itself is the mount, holding a global.conf from Documents.
    BindMount whole (documents, data);
    ASSERT_TRUE (whole.mounted) << whole.why;
    const auto mountedBefore = treeOf (data);

    click (dialog->importButton);
    choose (package, "Open");
    auto* box = waitForWindow<juce::AlertWindow> ("Import failed");
    ASSERT_NE (box, nullptr);
    const auto said = alertText (*box);
    EXPECT_TRUE (said.contains ("is where a file system is mounted")) << said;
    EXPECT_TRUE (said.contains ("make " + data.getFullPathName() + " a link to that folder")) << said;
    // Only the mount-point explanation, without the general "could not be replaced" text.
    EXPECT_FALSE (said.contains ("could not be replaced")) << said;
    answerBox ("Import failed", "", "Ok", "import into a mount point");
    // Nothing under the mounted data folder changed.
    EXPECT_EQ (treeOf (data), mountedBefore);
}

//==============================================================================
namespace
{
    // An editor of the product in a process of its own, as another host's
    // instance: what its preset box lists as selectable, line by line as it
    // changes (see the settings writer's "editor-presets").
    class EditorInAnotherProcess
    {
    public:
        // Starts the settings writer with "editor-presets" and the stop file's path; a thread
        // copies the process's output into output byte by byte, and the test thread reads it under
        // lock.
        explicit EditorInAnotherProcess (const juce::File& folder) :
            stop (folder.getChildFile ("stop"))
        {
            // Removed so that only the destructor makes it.
            stop.deleteFile();
            started = process.start (juce::StringArray { VLK_SETTINGS_WRITER, "editor-presets", stop.getFullPathName() });
            if (started)
                reader = std::thread ([this]
                                      {
                    // A byte at a time: a larger read waits until it is full.
                    for (char c; process.readProcessOutput (&c, 1) == 1;)
                    {
                        const std::lock_guard<std::mutex> guard (lock);
                        output += c;
                    } });
        }

        // Creates the stop file, waits up to 10 s for the process to end and kills it otherwise,
        // then joins the reader.
        ~EditorInAnotherProcess()
        {
            stop.create();
            if (started && ! process.waitForProcessToFinish (10000))
                process.kill();
            if (reader.joinable())
                reader.join();
        }

        juce::String everything()
        {
            // The lock keeps the reader from appending while the text is copied.
            const std::lock_guard<std::mutex> guard (lock);
            return juce::String::fromUTF8 (output.c_str());
        }

        // The last list it printed; "?" before the first.
        juce::String lastList()
        {
            const std::lock_guard<std::mutex> guard (lock);
            const auto lines = juce::StringArray::fromLines (juce::String::fromUTF8 (output.c_str()));
            // Searches from the last line back, so the latest "presets " line wins. A line
            // "presets " with nothing after it gives "", an empty list, which differs from "?"
            // before any list.
            for (int i = lines.size(); --i >= 0;)
                if (lines[i].startsWith ("presets "))
                    return lines[i].fromFirstOccurrenceOf ("presets ", false, false);
            return "?";
        }

        juce::File stop;
        juce::ChildProcess process;
        bool started = false;
        std::thread reader;
        std::mutex lock;
        std::string output;
    };

    // The user presets a preset box lists as selectable, "|" between.
    juce::String selectableUserPresets (VelkorinEditor& editor, int factoryCount)
    {
        juce::StringArray listed;
        auto& box = editor.presetBox;
        // Items with an id above factoryCount are user presets, and disabled ones are left out.
        // Example: with 3 factory presets, ids 4 and up count, giving "Imported 1|Imported 2".
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemId (i) > factoryCount && box.isItemEnabled (box.getItemId (i)))
                listed.add (box.getItemText (i));
        return listed.joinIntoString ("|");
    }
}

TEST_F (LocalDataPage, AnImportsPresetsAreListedAtOnceInEveryOpenEditor)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";
    processor = makeProcessor();
    SettingsTest::EditorHost host (*processor);
    const int factory = processor->getParamManager().factoryPresetCount;
    // No user preset is listed before the import.
    ASSERT_EQ (selectableUserPresets (*host.editor, factory), "");

    EditorInAnotherProcess other (home->getFolder().getChildFile ("other process"));
    ASSERT_TRUE (other.started);
    // Waits until the other process has printed its first, empty list.
    ASSERT_TRUE (UiTestWindow::pumpUntil ([&] { return other.lastList() == ""; }, 20000)) << other.everything();

    // Five user presets, as another machine exported them.
    juce::String presets;
    juce::StringArray names;
    for (int i = 0; i < 5; ++i)
    {
        names.add ("Imported " + juce::String (i + 1));
        // Five presets numbered 1000 to 1004, named Imported 1 to Imported 5, each with its own
        // threshold and CRLF line ends.
        presets << "<preset _No_=\"" << (1000 + i) << "\" _Name_=\"" << names[i] << "\" thresholdParam=\"-" << (10 + i) << ".0\"/>\r\n";
    }
    const auto package = home->getFolder().getChildFile ("presets.zip");
    ASSERT_TRUE (writeBytes (package, makeZip ({ { "global.conf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Velkorin/>\r\n" },
                                                 { "VLK Brisemont.conf", ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Velkorin>\r\n<presets>\r\n"
                                                                          + presets + "</presets>\r\n</Velkorin>\r\n")
                                                                             .toStdString() } })));

    auto* d = openLocalDataPage (host);
    ASSERT_NE (d, nullptr);
    host.clickInDialog (d->importButton);
    choose (package, "Open");
    answerBox ("Local data import complete", "The local data package has been imported.", "Ok");

    // This editor at its next ticks; the other process's within its
    // once-a-second look at the data folder.
    const auto expected = names.joinIntoString ("|");
    // The expected order is the import's: Imported 1 to Imported 5, joined by '|'.
    EXPECT_TRUE (UiTestWindow::pumpUntil ([&] { return selectableUserPresets (*host.editor, factory) == expected; }, 2000))
        << selectableUserPresets (*host.editor, factory);
    EXPECT_TRUE (UiTestWindow::pumpUntil ([&] { return other.lastList() == expected; }, 5000)) << other.everything();
}
