// The built VST3's editor in JUCE's VST3 hosting, which embeds it in a window
// of the host's as DAWs do, driven with the X server's own pointer and keys.
// What the host hears of each parameter (beginEdit, performEdit, endEdit,
// which JUCE's hosting turns into gesture and value callbacks) must let it
// record every change as a person made it; a value typed into a value box
// must arrive whatever was clicked before.

#include "host/HostedPlugin.h"
#include "support/GestureFaults.h"
#include "support/Pictures.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"
#include "support/X11Probe.h"
#include "tools/host/HostXErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>

using namespace vlk::test;

namespace
{
    // Places in the editor at the stored scale (1.0 in a fresh home), below
    // the 28-pixel toolbar.
    const juce::Point<int> thresholdKnob { 181, 28 + 33 + 32 };
    const juce::Point<int> thresholdValueBox { 181, 28 + 33 + 80 };
    const juce::Point<int> bypassButton { 684, 28 + 238 };
    const juce::Point<int> deltaButton { 684, 28 + 180 };
    const juce::Point<int> slopeBox { 82, 28 + 131 };
    // Bare background between the stereo box and the attack knob.
    const juce::Point<int> background { 138, 28 + 262 };

    // What the host heard of each parameter, in order: "begin", "value" (a
    // run of values counts once) and "end".
    class HostLog : public juce::AudioProcessorParameter::Listener
    {
    public:
        void parameterValueChanged (int index, float) override { add (index, "value"); }
        void parameterGestureChanged (int index, bool starting) override { add (index, starting ? "begin" : "end"); }

        juce::StringArray of (int index)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return heard[index];
        }

        void clear()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            heard.clear();
        }

    private:
        void add (int index, const char* what)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            auto& events = heard[index];
            if (juce::String (what) != "value" || events.isEmpty() || events[events.size() - 1] != "value")
                events.add (what);
        }

        std::mutex mutex;
        std::map<int, juce::StringArray> heard;
    };

    // The last gesture is closed and held a value: the host has heard all
    // one action tells it.
    bool actionHeard (const juce::StringArray& events)
    {
        return events.contains ("value") && events[events.size() - 1] == "end" && events.indexOf ("value") < events.size() - 1;
    }

    juce::String describe (const juce::StringArray& events)
    {
        return "[" + events.joinIntoString (" ") + "]";
    }

    // The built VST3 loaded through JUCE's hosting with its editor shown in a
    // window of the host's, listened to on every parameter.
    class HostedVst3Editor : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "no display";

            ASSERT_TRUE (home.redirectsApplicationData());
            vlk::tolerateXErrors();

            plugin = loadBuiltPlugin (Format::vst3);
            ASSERT_NE (plugin, nullptr) << "the built VST3 did not load";
            plugin->prepareToPlay (44100.0, 512);

            for (auto* p : plugin->getParameters())
                p->addListener (&log);

            editor = plugin->createEditorIfNeeded();
            ASSERT_NE (editor, nullptr);
            window = showInHostWindow (editor, "VST3 host");

            ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  { return editor->getWidth() == 734 && editor->getHeight() == 308
                                                           && X11Probe::placementOf (*window).viewable; },
                                                  4000))
                << "the editor did not show at " << editor->getBounds().toString();
            UiTestWindow::settleManager();
            // Past the opening curtain, which swallows every click.
            ASSERT_TRUE (X11Probe::waitForStillPicture (editor->getScreenBounds(), []
                                                        { UiTestWindow::pump (100); }))
                << "the editor never showed past its opening curtain";
        }

        void TearDown() override
        {
            window.reset();
            UiTestWindow::pump (50);

            if (plugin != nullptr)
            {
                for (auto* p : plugin->getParameters())
                    p->removeListener (&log);
                plugin->releaseResources();
                plugin.reset();
            }
            UiTestWindow::pump (50);
        }

        juce::Point<int> onScreen (juce::Point<int> inEditor) const { return editor->getScreenPosition() + inEditor; }

        int indexOf (const char* key, const char* name)
        {
            auto* p = findParameter (*plugin, key, name);
            return p != nullptr ? p->getParameterIndex() : -1;
        }

        // Runs the message loop (both JUCE copies' messages, as a DAW's loop
        // does) until the host has heard a whole action on the parameter.
        juce::StringArray waitForAction (int index)
        {
            UiTestWindow::pumpUntil ([&]
                                     { return actionHeard (log.of (index)); },
                                     2000);
            // What a late message of the same action would add.
            UiTestWindow::pump (50);
            return log.of (index);
        }

        void drag (juce::Point<int> from, juce::Point<int> to)
        {
            X11Probe::movePointer (onScreen (from));
            UiTestWindow::pump (20);
            X11Probe::button (1, true);
            UiTestWindow::pump (20);
            for (int i = 1; i <= 8; ++i)
            {
                X11Probe::movePointer (onScreen (from + (to - from) * i / 8));
                UiTestWindow::pump (20);
            }
            X11Probe::button (1, false);
        }

        void notch (juce::Point<int> at, bool up)
        {
            X11Probe::movePointer (onScreen (at));
            UiTestWindow::pump (20);
            X11Probe::button (up ? 4 : 5, true);
            X11Probe::button (up ? 4 : 5, false);
        }

        void doubleClick (juce::Point<int> at)
        {
            X11Probe::click (onScreen (at));
            X11Probe::click (onScreen (at));
        }

        TempHome home;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::AudioProcessorEditor* editor = nullptr;
        std::unique_ptr<juce::DocumentWindow> window;
        HostLog log;
    };
} // namespace

// A host records what a person does in Touch or Latch only between beginEdit
// and endEdit: a click on a switch or a choice's step told with no gesture
// around its value is lost there.
TEST_F (HostedVst3Editor, EveryChangeReachesTheHostInsideOneGesture)
{
    struct Row
    {
        const char* name;
        const char* key;
        const char* parameterName;
        std::function<void()> act;
    };

    // Each at a place of its own, so that no click counts as another's second.
    const Row rows[] = {
        { "drag on THRESHOLD", "thresholdParam", "Threshold", [&]
          { drag (thresholdKnob, thresholdKnob + juce::Point<int> (0, -40)); } },
        { "click on BYPASS", "bypassParam", "Bypass", [&]
          { X11Probe::click (onScreen (bypassButton)); } },
        { "wheel notch on THRESHOLD", "thresholdParam", "Threshold", [&]
          { notch (thresholdKnob, true); } },
        { "click on DELTA", "deltaParam", "Delta", [&]
          { X11Probe::click (onScreen (deltaButton)); } },
        { "wheel notch on the SLOPE box", "keyHPSlopeParam", "SC HP Slope", [&]
          { notch (slopeBox, false); } },
        { "double-click on THRESHOLD (its reset)", "thresholdParam", "Threshold", [&]
          { doubleClick (thresholdKnob); } },
        { "click on BYPASS again", "bypassParam", "Bypass", [&]
          { X11Probe::click (onScreen (bypassButton)); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const int index = indexOf (row.key, row.parameterName);
        ASSERT_GE (index, 0);

        log.clear();
        row.act();
        const auto heard = waitForAction (index);

        EXPECT_EQ (GestureFaults::of (heard), juce::String()) << "the host heard " << describe (heard);
    }
}

// Inside a host's window each click takes the X focus from the editor's
// window and gives it back; JUCE handed it back to what held it before (the
// editor after a click on the background, a button after a click on it), not
// to the value box opened meanwhile, which then ignored every key.
TEST_F (HostedVst3Editor, AValueTypedIntoAValueBoxArrivesWhateverWasClickedBefore)
{
    struct Row
    {
        const char* name;
        std::function<void()> clickBefore;
        std::vector<const char*> keys;
        const char* typed;
    };

    const Row rows[] = {
        { "nothing clicked before", [] {}, { "minus", "1", "2", "Return" }, "-12" },
        { "the background clicked before", [&]
          { X11Probe::click (onScreen (background)); },
          { "minus", "2", "0", "Return" },
          "-20" },
        { "DELTA clicked before", [&]
          { X11Probe::click (onScreen (deltaButton)); },
          { "minus", "3", "0", "Return" },
          "-30" },
        { "the host window's title bar clicked before", [&]
          { X11Probe::click (onScreen ({ 300, -12 })); },
          { "minus", "8", "Return" },
          "-8" },
    };

    auto* threshold = findParameter (*plugin, "thresholdParam", "Threshold");
    ASSERT_NE (threshold, nullptr);
    const int index = threshold->getParameterIndex();
    const auto textOf = [threshold] (float value)
    { return threshold->getText (value, 64); };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        row.clickBefore();
        UiTestWindow::pump (50);
        X11Probe::syncWithManager();

        // The box opens on the click: it looks different from the closed one.
        const auto boxArea = juce::Rectangle<int> (thresholdValueBox.x - 24, thresholdValueBox.y - 8, 48, 16) + editor->getScreenPosition();
        const auto closed = X11Probe::screenshot (boxArea);
        log.clear();
        X11Probe::click (onScreen (thresholdValueBox));
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return ! Pictures::samePixels (X11Probe::screenshot (boxArea), closed); },
                                              2000))
            << "the value box did not open";
        // The X focus has come back to the host's window (and the editor's
        // window inside it) after the click.
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return X11Probe::hasInputFocus (*window); },
                                              2000));
        X11Probe::syncWithManager();
        UiTestWindow::pump (50);

        for (const auto* k : row.keys)
            X11Probe::key (k);

        const auto expected = textOf (threshold->getValueForText (row.typed));
        UiTestWindow::pumpUntil ([&]
                                 { return textOf (threshold->getValue()) == expected; },
                                 2000);
        EXPECT_EQ (textOf (threshold->getValue()), expected) << "typed " << row.typed;

        const auto heard = waitForAction (index);
        EXPECT_EQ (GestureFaults::of (heard), juce::String()) << "the host heard " << describe (heard);
    }
}

// A turn of the wheel is one gesture that ends when the wheel pauses; a host
// that closes the editor meanwhile must still hear its end, or its lane would
// stay in touch.
TEST_F (HostedVst3Editor, AWheelRunStillOpenWhenTheEditorClosesIsEnded)
{
    const int index = indexOf ("thresholdParam", "Threshold");
    ASSERT_GE (index, 0);

    log.clear();
    notch (thresholdKnob, true);
    ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return log.of (index).contains ("value"); }));
    window.reset();
    UiTestWindow::pump (50);

    const auto heard = log.of (index);
    EXPECT_EQ (GestureFaults::of (heard), juce::String()) << "the host heard " << describe (heard);
}
