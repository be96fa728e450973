// The plug-in's own editor in an LV2 host: JUCE's LV2 hosting shows the
// plug-in's X11 UI inside its window, as LV2 hosts do. The BYPASS button is
// clicked with real X events (the pointer and Alt key of the X server), and
// each click is judged by what the host then reads, by the audio and by what
// the screen shows of the button.

#include "host/HostedPlugin.h"
#include "host/SinePlayer.h"
#include "support/TempHome.h"
#include "support/Pictures.h"
#include "support/UiTestWindow.h"
#include "support/X11Probe.h"
#include "tools/host/HostXErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace vlk::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    // Reported below 70 kHz; the bypassed output keeps it.
    constexpr int latency = 184;

    // The BYPASS button in the editor at the stored scale (1.0 in a fresh
    // home): below the 28-pixel toolbar.
    const juce::Rectangle<int> bypassButtonBounds { 656, 28 + 214, 56, 49 };

    // The five level controls Alt+click on BYPASS sets back to unity.
    const char* const levelControls[][2] = {
        { "thresholdParam", "Threshold" },
        { "makeUpParam", "Makeup" },
        { "dryMixParam", "Dry Mix" },
        { "dryWetParam", "Dry Wet" },
        { "outGainParam", "Out Gain" },
    };
} // namespace

TEST (HostedLv2Editor, TheBypassButtonBypassesAndShowsWhatTheAudioDoes)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    vlk::tolerateXErrors();

    auto plugin = loadBuiltPlugin (Format::lv2, rate, blockSize);
    ASSERT_NE (plugin, nullptr) << "the built LV2 did not load";
    plugin->prepareToPlay (rate, blockSize);
    SinePlayer player (*plugin, rate, blockSize, latency);

    auto* bypass = findParameter (*plugin, "bypassParam", "Bypass");
    auto* threshold = findParameter (*plugin, "thresholdParam", "Threshold");
    auto* hostBypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    ASSERT_NE (threshold, nullptr);
    ASSERT_NE (hostBypass, nullptr);
    // -50 dB: a -1 dBFS sine is compressed by about 22 dB.
    threshold->setValueNotifyingHost (threshold->getValueForText ("-50.0"));

    auto* editor = plugin->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    auto window = showInHostWindow (editor, "LV2 host");

    // Audio runs all along, as in a host: blocks, with the messages of both
    // JUCE copies let through between them.
    const auto afterBlock = []
    { UiTestWindow::pump (2); };
    const auto playUntil = [&] (const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + 20000u * UiTestWindow::slowMachineFactor;
        bool met = condition();
        while (! met && juce::Time::getMillisecondCounter() < end)
        {
            player.play (1, 0, afterBlock);
            met = condition();
        }
        return met;
    };

    ASSERT_TRUE (playUntil ([&]
                            { return editor->getWidth() == 734 && editor->getHeight() == 308 && X11Probe::placementOf (*window).viewable; }))
        << "the editor did not show at " << editor->getBounds().toString();
    UiTestWindow::settleManager();

    const auto button = bypassButtonBounds + editor->getScreenPosition();
    const auto picture = [&]
    { return X11Probe::screenshot (button); };

    // The pointer leaves the window after every click, so no picture holds
    // the button's hover look. The button off, as the screen shows it once
    // the editor's opening curtain (all black, swallowing clicks) has gone
    // and two pictures a few blocks apart agree.
    const juce::Point<int> away { 5, 5 };
    X11Probe::movePointer (away);
    juce::Image off;
    ASSERT_TRUE (playUntil ([&]
                            {
        const auto before = picture();
        player.play (8, 0, afterBlock);
        off = picture();
        return ! Pictures::isOneColour (off) && Pictures::samePixels (before, off); }));

    struct Step
    {
        const char* name;
        std::function<void()> action;
        bool bypassReadsOn;
        // The output: the input delayed, bit for bit; else compressed, or
        // with the five levels back at unity about as loud as the input (a
        // -1 dBFS sine still reaches into the knee of a 0 dB threshold).
        bool outputIsDelayedInput;
        bool buttonLit;
        bool levelsAtDefaults = false;
    };

    const auto click = [&]
    {
        X11Probe::click (button.getCentre());
        X11Probe::movePointer (away);
    };
    const auto setHostBypass = [&] (bool on)
    {
        hostBypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
        player.play (4, 0, afterBlock);
    };

    const std::vector<Step> steps = {
        { "click", click, true, true, true },
        { "click again", click, false, false, false },
        // The host's bypass shows on the other controls, not on the button.
        { "the host's bypass", [&] { setHostBypass (true); }, false, true, false },
        { "a click while the host bypasses", click, true, true, true },
        { "the host's bypass lifted", [&] { setHostBypass (false); }, true, true, true },
        { "a click to Off", click, false, false, false },
        // Alt+click sets the five level controls back to unity and leaves
        // Bypass as it was.
        { "Alt+click", [&]
          {
              for (const auto& control : levelControls)
                  findParameter (*plugin, control[0], control[1])->setValueNotifyingHost (0.8f);
              threshold->setValueNotifyingHost (threshold->getValueForText ("-50.0"));
              player.play (4, 0, afterBlock);
              X11Probe::click (button.getCentre(), true);
              X11Probe::movePointer (away);
          },
          false, false, false, true },
    };

    const auto atDefaults = [&]
    {
        for (const auto& control : levelControls)
        {
            auto* p = findParameter (*plugin, control[0], control[1]);
            if (std::abs (p->getValue() - p->getDefaultValue()) > 1.0e-4f)
                return false;
        }
        return true;
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.action();

        const auto shows = [&]
        {
            // The lit button is filled with a bright blue (a mean
            // brightness of about 0.48 here against 0.24 off); a focus or
            // hover look moves it far less.
            const bool lit = Pictures::meanBrightness (picture()) > Pictures::meanBrightness (off) + 0.12f;
            return (bypass->getValue() >= 0.5f) == step.bypassReadsOn && lit == step.buttonLit;
        };
        EXPECT_TRUE (playUntil ([&]
                                { return shows() && (! step.levelsAtDefaults || atDefaults()); }))
            << "the host reads Bypass " << bypass->getValue();

        // The audio does what the button and the host say: at once for a
        // bypass, after the release time for the levels set back to unity.
        const auto asLoudAsTheInput = [] (const PlayedBlocks& p)
        { return p.outputDb > p.inputDb - 3.0 && p.outputDb < p.inputDb + 0.5; };
        if (step.levelsAtDefaults)
        {
            EXPECT_TRUE (playUntil ([&]
                                    { return asLoudAsTheInput (player.play (1, 1, afterBlock)); }));
        }
        const auto played = player.play (8, 6, afterBlock);
        EXPECT_EQ (played.delayedInput, step.outputIsDelayedInput) << "output " << played.outputDb << " dB, input " << played.inputDb << " dB";
        if (step.levelsAtDefaults)
        {
            EXPECT_TRUE (asLoudAsTheInput (played)) << "output " << played.outputDb << " dB, input " << played.inputDb << " dB";
        }
        else if (! step.outputIsDelayedInput)
        {
            EXPECT_LT (played.outputDb, played.inputDb - 10.0);
        }
        EXPECT_TRUE (shows()) << "the host reads Bypass " << bypass->getValue();
        if (step.levelsAtDefaults)
        {
            juce::String read;
            for (const auto& control : levelControls)
            {
                auto* p = findParameter (*plugin, control[0], control[1]);
                read << control[1] << " " << p->getText (p->getValue(), 64) << " (default " << p->getText (p->getDefaultValue(), 64) << ") ";
            }
            EXPECT_TRUE (atDefaults()) << "the host reads " << read;
        }
    }

    window.reset();
    UiTestWindow::pump (50);
    plugin->releaseResources();
}

// The scale chosen in the editor's own menu: the host's window follows the
// editor both ways, because the plug-in asks the host for every new size,
// smaller ones included. (A host that keeps the window then is one that
// took the editor for one the user may resize: see Lv2UiDescription.)
TEST (HostedLv2Editor, TheHostWindowFollowsTheEditorsScaleBothWays)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    vlk::tolerateXErrors();

    auto plugin = loadBuiltPlugin (Format::lv2, rate, blockSize);
    ASSERT_NE (plugin, nullptr) << "the built LV2 did not load";
    auto* editor = plugin->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    auto window = showInHostWindow (editor, "LV2 host");

    const auto wait = [] (const std::function<bool()>& condition)
    { return UiTestWindow::pumpUntil (condition, 10000); };
    // What the host shows: its editor and the window the X server has.
    const auto shows = [&] (int width, int height)
    {
        const auto shown = X11Probe::placementOf (*window);
        return editor->getWidth() == width && editor->getHeight() == height && shown.viewable
               && shown.screenBounds.getWidth() == width && shown.screenBounds.getHeight() == height;
    };

    ASSERT_TRUE (wait ([&]
                       { return shows (734, 308); }))
        << "the editor did not show at " << editor->getBounds().toString();
    UiTestWindow::settleManager();
    // The opening curtain (all black) swallows clicks for its first ticks:
    // it has gone once the screen shows the editor and two pictures a
    // moment apart agree.
    const auto panel = juce::Rectangle<int> (734, 308) + editor->getScreenPosition();
    ASSERT_TRUE (X11Probe::waitForStillPicture (panel, []
                                                { UiTestWindow::pump (100); }));

    // The editor's menu, opened on the background below the gain-reduction
    // meter, lists the scales under its header; an item's place is taken
    // from the menu window the X server shows, as a share of its height.
    struct Step
    {
        float from, to;
        double itemShare;
        int width, height;
    };
    const Step steps[] = {
        { 1.0f, 1.25f, 0.31, 918, 385 },
        { 1.25f, 1.0f, 0.21, 734, 308 },
        { 1.0f, 1.5f, 0.41, 1101, 462 },
        { 1.5f, 1.0f, 0.21, 734, 308 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.from) + " to " + juce::String (step.to));
        const auto ours = []
        { return X11Probe::windowsOfProcess ((long) ::getpid()); };
        const auto before = ours();

        const auto background = editor->getScreenPosition() + (juce::Point<float> (502.0f, 301.0f) * step.from).toInt();
        juce::Rectangle<int> menu;
        const auto menuShown = [&]
        {
            for (auto w : ours())
            {
                const auto shown = X11Probe::placementOf (w);
                if (std::find (before.begin(), before.end(), w) == before.end() && shown.viewable && shown.screenBounds.getHeight() > 100)
                {
                    menu = shown.screenBounds;
                    return true;
                }
            }
            return false;
        };
        // The pointer comes to rest there first, as a hand's does: the
        // editor reads where it is before the button goes down.
        X11Probe::movePointer (background);
        UiTestWindow::pump (300);
        X11Probe::rightClick (background);
        ASSERT_TRUE (wait (menuShown)) << "no menu opened";
        // Drawn (the plug-in's own message loop runs when the host lets it),
        // and past the moment in which a menu takes no click; the pointer
        // rests on the item first, as a hand's does.
        ASSERT_TRUE (wait ([&]
                           { return ! Pictures::isOneColour (X11Probe::screenshot (menu)); }))
            << "the menu was not drawn";
        const juce::Point<int> item { menu.getX() + menu.getWidth() / 3, menu.getY() + juce::roundToInt (menu.getHeight() * step.itemShare) };
        // JUCE's menu takes no click in its first quarter second.
        X11Probe::movePointer (item);
        UiTestWindow::pump (400);
        X11Probe::click (item);
        EXPECT_TRUE (wait ([&]
                           { return shows (step.width, step.height); }))
            << "the host shows " << editor->getBounds().toString() << " in " << X11Probe::placementOf (*window).screenBounds.toString();

        const auto name = "screenshots/lv2-host-scale-" + juce::String (juce::roundToInt (step.from * 100)) + "-to-"
                          + juce::String (juce::roundToInt (step.to * 100)) + ".png";
        // Once drawn at the new size: two pictures a moment apart agree.
        const auto area = X11Probe::placementOf (*window).screenBounds;
        juce::Image picture;
        EXPECT_TRUE (wait ([&]
                           {
            const auto earlier = X11Probe::screenshot (area);
            UiTestWindow::pump (100);
            picture = X11Probe::screenshot (area);
            return Pictures::samePixels (earlier, picture); }));
        EXPECT_TRUE (UiTestWindow::writePng (picture, UiTestWindow::buildFolderFile (name)));
    }

    window.reset();
    UiTestWindow::pump (50);
}
