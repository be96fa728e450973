/*
 * Checks what the editor reads from and writes back to stored settings (scale, frame rate and
 * version records) and what setScale changes, and how open editors hand their looks to the dialogs
 * and the process default. The table tests start each case with freshHome() and a processor seeded
 * with at most one setting, where null means absent. Each builds a ProbeEditor in an inner scope
 * so it is destroyed before the stored text is read back with setting(). The last two tests open
 * two editors and follow DialogLook and JUCE's default look as they close.
 */
#include "editor/VelkorinEditor.h"
#include "overlays/DialogLook.h"

#include "EditorTestSupport.h"

using namespace EditorTest;

namespace
{
    class VelkorinEditorSettings : public EditorFixture
    {
    };
}

TEST_F (VelkorinEditorSettings, StoredScaleIsReadLimitedAndWrittenOnlyWhenMissing)
{
    struct Case
    {
        const char* name;
        const char* stored; // null: absent
        float scale;
        const char* afterwards;
    };

    const std::vector<Case> cases {
        { "decimal comma", "1,25", 1.25f, "1,25" },
        { "above the range", "2.0", 1.5f, "2.0" },
        { "below the range", "0.5", 1.0f, "0.5" },
        { "no number", "large", 1.0f, "large" },
        { "empty", "", 1.0f, "1.0" },
        { "absent", nullptr, 1.0f, "1.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Run before each processor is made, so every case starts from its own settings alone.
        freshHome();
        auto processor = makeProcessor ({ { "ui_scale", "scale", c.stored } });
        {
            ProbeEditor editor (*processor);
            EXPECT_EQ (editor.scale, c.scale);
            // The constructor leaves the toolbar at its unscaled height; the
            // product applies the scale afterwards.
            EXPECT_EQ (editor.toolbarHeight, 28);
        }
        // Read after the editor's scope has closed, so this is what remains stored once the editor
        // has come and gone.
        EXPECT_EQ (setting (*processor, "ui_scale", "scale"), c.afterwards);
    }
}

// Zero, non-numeric and empty values give 5 fps. Six is kept as is, while 150 and even -3 give
// 100. Absent gives 25, which is then written. The interval is 1000 / fps in whole milliseconds:
// 200, 166, 10 and 40. Only the absent case changes the stored text.
TEST_F (VelkorinEditorSettings, StoredFrameRateGivesTheClockInterval)
{
    struct Case
    {
        const char* name;
        const char* stored;
        int fps;
        int intervalMs;
        const char* afterwards;
    };

    const std::vector<Case> cases {
        { "zero", "0", 5, 200, "0" },
        { "no number", "fast", 5, 200, "fast" },
        { "empty", "", 5, 200, "" },
        { "lowest taken as is", "6", 6, 166, "6" },
        { "above the range", "150", 100, 10, "150" },
        { "negative", "-3", 100, 10, "-3" },
        { "absent", nullptr, 25, 40, "25" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        freshHome();
        auto processor = makeProcessor ({ { "refreshRate", "fps", c.stored } });
        {
            ProbeEditor editor (*processor);
            EXPECT_EQ (editor.framesPerSecond, c.fps);
            EXPECT_EQ (editor.timerThread.intervalMs, c.intervalMs);
            EXPECT_TRUE (editor.timerThread.isThreadRunning());
        }
        EXPECT_EQ (setting (*processor, "refreshRate", "fps"), c.afterwards);
    }
}

// current_version is set to the running version in every case. A remembered last-check version is
// kept only when current_version already matched. On a first run or an upgrade, the last-check
// version is reset to the running version.
TEST_F (VelkorinEditorSettings, VersionBookkeepingForgetsAVersionRememberedBeforeAnUpgrade)
{
    struct Case
    {
        const char* name;
        const char* currentVersion;
        const char* lastCheckVersion;
        const char* lastCheckAfterwards;
    };

    const std::vector<Case> cases {
        { "first run", nullptr, nullptr, "1.6.6" },
        { "upgrade from an older version", "1.5.2", "1.7.0", "1.6.6" },
        { "same version keeps the newer one found", "1.6.6", "1.7.0", "1.7.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        freshHome();
        auto processor = makeProcessor ({ { "current_version", "version", c.currentVersion },
                                          { "last_update_check", "version", c.lastCheckVersion } });
        {
            ProbeEditor editor (*processor);
            EXPECT_EQ (editor.latestVersion, "1.6.6");
            EXPECT_FALSE (editor.updateAvailable);
        }
        EXPECT_EQ (setting (*processor, "current_version", "version"), "1.6.6");
        EXPECT_EQ (setting (*processor, "last_update_check", "version"), c.lastCheckAfterwards);
    }
}

// Only 1.0, 1.25 and 1.5 are accepted, so 1.2 and 2.0 fall back to 1.0, and the result is stored
// with two decimals. The toolbar is 28 times the scale (35 at 1.25). The size is the 400 x 300
// base times the scale, plus the toolbar in height: 500 x (375 + 35) = 500 x 410.
TEST_F (VelkorinEditorSettings, SetScaleTakesOnlyTheThreeScalesAndStoresTwoDecimals)
{
    struct Case
    {
        float requested;
        float scale;
        int toolbar;
        const char* stored;
        int width, height;
    };

    // The framework's own base size is 400 x 300.
    const std::vector<Case> cases {
        { 1.2f, 1.0f, 28, "1.00", 400, 328 },
        { 1.25f, 1.25f, 35, "1.25", 500, 410 },
        { 1.5f, 1.5f, 42, "1.50", 600, 492 },
        { 2.0f, 1.0f, 28, "1.00", 400, 328 },
        { 1.0f, 1.0f, 28, "1.00", 400, 328 },
    };

    auto processor = makeProcessor();
    ProbeEditor editor (*processor);
    // With the clock stopped, no refresh tick can pass a stored scale on between the setScale
    // calls.
    editor.stopClock();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.requested));
        editor.setScale (c.requested);
        EXPECT_EQ (editor.scale, c.scale);
        EXPECT_EQ (editor.toolbarHeight, c.toolbar);
        EXPECT_EQ (setting (*processor, "ui_scale", "scale"), c.stored);
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_EQ (editor.lookAndFeelToolbarSymbol.scale, c.scale);
        EXPECT_EQ (editor.lookAndFeelOverlay.scale, c.scale);
        EXPECT_EQ (editor.lookAndFeelContextMenu.scale, c.scale);
    }
}

// The newest open editor lends its looks: its overlay look to the dialogs, and
// JUCE's look with the shared typeface as the process's default, so windows
// that are not ours keep JUCE's look.
TEST_F (VelkorinEditorSettings, ClosingTheEditorThatLendsItsLooksHandsThemToAnotherOpenEditor)
{
    auto p1 = makeProcessor();
    auto p2 = makeProcessor();
    // Taken before any editor exists, so it is JUCE's own look, to which both settle once every
    // editor is gone.
    auto& jucesOwn = juce::LookAndFeel::getDefaultLookAndFeel();

    auto first = std::make_unique<ProbeEditor> (*p1);
    auto second = std::make_unique<ProbeEditor> (*p2);
    EXPECT_EQ (&DialogLook::get(), &second->lookAndFeelOverlay);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second->lookAndFeelDefault);

    // Closing the newest editor hands both looks back to the one still open.
    second.reset();
    EXPECT_EQ (&DialogLook::get(), &first->lookAndFeelOverlay);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first->lookAndFeelDefault);

    first.reset();
    EXPECT_EQ (&DialogLook::get(), &jucesOwn);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &jucesOwn);
}

// Closing the older editor, which does not lend its looks, leaves the newer editor's overlay and
// default looks in place.
TEST_F (VelkorinEditorSettings, ClosingAnEditorThatDoesNotLendItsLooksLeavesThem)
{
    auto p1 = makeProcessor();
    auto p2 = makeProcessor();

    auto first = std::make_unique<ProbeEditor> (*p1);
    auto second = std::make_unique<ProbeEditor> (*p2);

    first.reset();
    EXPECT_EQ (&DialogLook::get(), &second->lookAndFeelOverlay);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second->lookAndFeelDefault);
    second.reset();
}
