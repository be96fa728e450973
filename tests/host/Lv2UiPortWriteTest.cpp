// The built LV2's own UI in a small host of LV2's C interface that runs no
// blocks while the user works (Qtractor with its transport stopped): the host
// tells the UI what its control ports hold and calls its idle function; the
// UI tells the host, through its write function, every change made in the
// editor, at once and whether or not blocks run, inside LV2's touch where the
// host offers it; the host's own change of a port wins, and a save and
// reopen, or the next block, keeps what the host's ports hold.

#include "host/Lilv.h"
#include "host/Lv2BundleFixture.h"
#include "host/Lv2DirectHost.h"
#include "host/Lv2StateFolder.h"
#include "support/Pictures.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"
#include "support/X11Probe.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace vlk::test;

namespace
{
    constexpr uint32_t thresholdPort = 9, bypassPort = 25;
    constexpr uint32_t portCount = Lv2DirectHost::enabled + 1 + 21;
    constexpr int latency = 184;

    // The BYPASS button in the editor at the stored scale (1.0 in a fresh
    // home): below the 28-pixel toolbar.
    const juce::Rectangle<int> bypassButtonBounds { 656, 28 + 214, 56, 49 };

    // What the host's ports hold, kept as a host keeps them: written by the
    // host itself and by the UI's write function.
    struct HostPorts
    {
        std::map<uint32_t, float> values;
        std::vector<std::pair<uint32_t, float>> writesFromUi;
        // The next writes of this port the host drops, as a host does that is
        // still setting the UI up, or that plays automation on the port.
        uint32_t droppedPort = 0;
        int dropsLeft = 0;
    };

    std::vector<float> sine (int frames)
    {
        std::vector<float> s ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            s[(size_t) i] = 0.7f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0);
        return s;
    }

    // The output is the input delayed by the latency, bit for bit: bypassed.
    bool isDelayedInput (const std::vector<float>& out, const std::vector<float>& in)
    {
        for (size_t i = latency; i < out.size(); ++i)
            if (out[i] != in[i - latency])
                return false;
        return true;
    }

    // The window a host gives the UI as its parent.
    struct ParentWindow
    {
        Display* display = nullptr;
        Window window = 0;

        void open()
        {
            display = XOpenDisplay (nullptr);
            ASSERT_NE (display, nullptr);
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
            XMapWindow (display, window);
            XSync (display, False);
            UiTestWindow::settleManager();
        }

        // Where the window's top left corner is on the screen, for clicks.
        juce::Point<int> screenOrigin() const
        {
            Window child = 0;
            int x = 0, y = 0;
            XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
            return { x, y };
        }

        void close()
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    };

    // The plug-in's UI opened as a host of LV2's C interface opens it. Kept in
    // one place, and not moved once opened: the UI may keep the map feature.
    struct HostedUi
    {
        const LV2UI_Descriptor* ui = nullptr;
        LV2UI_Handle handle = nullptr;
        const LV2UI_Idle_Interface* idle = nullptr;
        LV2_URID_Map map {};
        LV2UI_Widget widget = nullptr;

        void findDescriptor (Lv2DirectHost& host)
        {
            using UiDescriptorFunction = const LV2UI_Descriptor* (*) (uint32_t);
            auto* uiEntry = reinterpret_cast<UiDescriptorFunction> (host.getFunction ("lv2ui_descriptor"));
            ASSERT_NE (uiEntry, nullptr);
            ui = uiEntry (0);
            ASSERT_NE (ui, nullptr);
        }

        // With a touch feature, the host offers LV2's touch, as Ardour and JUCE's
        // hosting do.
        void instantiate (Lv2DirectHost& host, Window parent, LV2UI_Write_Function write, LV2UI_Controller controller,
                          LV2UI_Touch* touch = nullptr)
        {
            map = { &host, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Lv2DirectHost*> (h)->map (uri); } };
            const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, host.getHandle() };
            const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
            const LV2_Feature mapFeature { LV2_URID__map, &map };
            const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
            const LV2_Feature touchFeature { LV2_UI__touch, touch };
            const LV2_Feature* features[] = { &instanceAccess, &parentFeature, &mapFeature, &idleFeature,
                                              touch != nullptr ? &touchFeature : nullptr, nullptr };
            const auto bundlePath = juce::File (VLK_BUILT_LV2).getFullPathName() + "/";
            handle = ui->instantiate (ui, "https://velkorin.example/plugins/vlk-brisemont", bundlePath.toRawUTF8(), write, controller,
                                      &widget, features);
            ASSERT_NE (handle, nullptr);
        }

        void findIdle()
        {
            idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
            ASSERT_NE (idle, nullptr);
        }

        // The host's UI thread.
        void idleFor (int calls) const
        {
            for (int i = 0; i < calls; ++i)
            {
                idle->idle (handle);
                juce::Thread::sleep (2);
            }
        }

        bool idleUntil (const std::function<bool()>& done) const
        {
            const auto end = juce::Time::getMillisecondCounter() + 20000;
            while (! done() && juce::Time::getMillisecondCounter() < end)
                idleFor (1);
            return done();
        }

        void tellPort (uint32_t port, const float& value) const { ui->port_event (handle, port, sizeof (float), 0, &value); }

        void cleanup() const { ui->cleanup (handle); }
    };
} // namespace

TEST (Lv2UiPortWrite, EditorChangesReachTheHostsPortsWithoutBlocksAndTheHostsOwnChangeWins)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());

    // Every port starts at its default, as the plug-in's data gives it.
    Lilv lilv;
    ASSERT_TRUE (lilv.ok) << "lilv (liblilv-0.so.0, installed with Ardour) did not load";
    Lv2BundleView bundle (lilv);
    ASSERT_TRUE (bundle.found());
    const auto controlPorts = bundle.controlPorts();
    Lv2DirectHost host ({}, portCount);
    ASSERT_TRUE (host.instantiated());
    HostPorts ports;
    for (const auto& p : controlPorts)
        if (p.input)
            ports.values[p.index] = host.control (p.index) = p.defaultValue;
    ports.values[Lv2DirectHost::enabled] = 1.0f;
    // Low enough that the signal below is compressed whenever it is not bypassed.
    ports.values[thresholdPort] = host.control (thresholdPort) = -40.0f;

    HostedUi ui;
    ASSERT_NO_FATAL_FAILURE (ui.findDescriptor (host));
    ParentWindow parent;
    ASSERT_NO_FATAL_FAILURE (parent.open());

    const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        auto& p = *static_cast<HostPorts*> (controller);
        if (protocol == 0 && size == sizeof (float))
        {
            const auto value = *static_cast<const float*> (buffer);
            p.writesFromUi.emplace_back (port, value);
            if (port == p.droppedPort && p.dropsLeft > 0)
                --p.dropsLeft;
            else
                p.values[port] = value;
        }
    };
    ASSERT_NO_FATAL_FAILURE (ui.instantiate (host, parent.window, write, &ports));
    ASSERT_NO_FATAL_FAILURE (ui.findIdle());

    // No block at all until the save.
    const auto tellUi = [&] (uint32_t port) { ui.tellPort (port, ports.values[port]); };

    // The host tells the UI what every port holds, as hosts do on opening it:
    // nothing of that is news to write back.
    for (const auto& p : controlPorts)
        if (p.input)
            tellUi (p.index);

    const auto button = bypassButtonBounds + parent.screenOrigin();
    ASSERT_TRUE (X11Probe::waitForStillPicture (button, [&] { ui.idleFor (10); }))
        << "the editor did not show its BYPASS button";
    EXPECT_TRUE (ports.writesFromUi.empty()) << "the UI wrote values the host's ports held already";

    // Clicked three times, each change reaches the host's port at once, the
    // second one too (a UI waiting for blocks to confirm the first would never
    // write it).
    for (const auto expected : { 1.0f, 0.0f, 1.0f })
    {
        SCOPED_TRACE (expected);
        ports.writesFromUi.clear();
        X11Probe::click (button.getCentre());
        EXPECT_TRUE (ui.idleUntil ([&]
                                   {
                                       const auto& w = ports.writesFromUi;
                                       return std::find (w.begin(), w.end(), std::make_pair (bypassPort, expected)) != w.end();
                                   }))
            << "the UI did not write the click's value; the host's port holds " << ports.values[bypassPort];
        EXPECT_EQ (ports.values[bypassPort], expected);
        X11Probe::movePointer ({ 5, 5 });
    }

    // Saved with no block run, and reopened as lilv does: the state, then the
    // ports the host stored. It plays bypassed.
    const auto saved = host.saveState();
    ASSERT_FALSE (saved.empty());
    const auto signal = sine (24000);
    {
        Lv2DirectHost reopened ({}, portCount);
        ASSERT_TRUE (reopened.instantiated());
        ASSERT_TRUE (reopened.restoreState (saved));
        for (const auto& [port, value] : ports.values)
            reopened.control (port) = value;
        EXPECT_TRUE (isDelayedInput (reopened.render (signal, 256), signal)) << "the reopened session does not play bypassed";
    }

    // Played now, the instance keeps the editor's change.
    for (const auto& [port, value] : ports.values)
        host.control (port) = value;
    EXPECT_TRUE (isDelayedInput (host.render (signal, 256), signal)) << "playing put the older value back";

    // The host's own change back to the older value, told to the UI with no
    // block between: it wins, and the UI does not write over it.
    ports.writesFromUi.clear();
    ports.values[bypassPort] = 0.0f;
    tellUi (bypassPort);
    // One idle call of the host's handles all the UI's loop holds and then
    // writes whatever the UI has to write.
    ui.idleFor (1);
    EXPECT_EQ (ports.values[bypassPort], 0.0f);
    for (const auto& [port, value] : ports.writesFromUi)
        EXPECT_NE (port, bypassPort) << "the UI wrote " << value << " over the host's change";
    host.control (bypassPort) = 0.0f;
    EXPECT_FALSE (isDelayedInput (host.render (signal, 256), signal)) << "the host's change did not reach the plug-in";

    // The host drops the UI's write and then tells the UI what its port holds,
    // the older value, as a host does whose report of a new UI's ports comes
    // after the UI's first write: no change of the host's, so the click plays
    // on and the UI does not write it again.
    ports.writesFromUi.clear();
    ports.droppedPort = bypassPort;
    ports.dropsLeft = 1;
    X11Probe::click (button.getCentre());
    X11Probe::movePointer ({ 5, 5 });
    ASSERT_TRUE (ui.idleUntil ([&] { return ports.dropsLeft == 0; })) << "the UI did not write the click's value";
    tellUi (bypassPort);
    // One idle call of the host's handles all the UI's loop holds and then
    // writes whatever the UI has to write: a second write would be there.
    ui.idleFor (1);
    EXPECT_EQ (std::count_if (ports.writesFromUi.begin(), ports.writesFromUi.end(), [] (const auto& w) { return w.first == bypassPort; }), 1)
        << "the UI wrote the click again after the host's report of the older value";
    EXPECT_TRUE (isDelayedInput (host.render (signal, 256), signal)) << "the host's report of the older value undid the click";

    ui.cleanup();
    parent.close();
}

// A state saved by an earlier build, reopened by a host whose ports stand at
// other values than the state's (the properties build had no ports at all),
// or at the same ones. Opening the editor keeps what plays and tells it to the
// host's ports: the host drops what the UI writes while it sets the UI up (as
// Ardour does) and then tells the UI what its ports hold, which is no change.
TEST (Lv2UiPortWrite, AnOlderStateKeepsItsValuesAsTheEditorOpensAndTellsThemToTheHost)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    Lilv lilv;
    ASSERT_TRUE (lilv.ok) << "lilv (liblilv-0.so.0, installed with Ardour) did not load";
    Lv2BundleView bundle (lilv);
    ASSERT_TRUE (bundle.found());
    const auto controlPorts = bundle.controlPorts();

    // What the earlier builds saved: the program, then three changes.
    std::map<uint32_t, float> saved;
    for (const auto& preset : bundle.presets())
        if (preset.label == "Drum Bus - Smasher")
            for (const auto& p : controlPorts)
                if (preset.portValues.count (p.symbol) != 0)
                    saved[p.index] = preset.portValues.at (p.symbol);
    ASSERT_FALSE (saved.empty());
    saved[thresholdPort] = -15.0f;
    saved[20] = 4.0f;  // Out Gain
    saved[26] = 0.0f;  // Quality: Eco

    const auto signal = sine (96000);
    const auto render = [&] (Lv2DirectHost& h)
    {
        std::vector<float> out;
        for (size_t offset = 0; offset < signal.size(); offset += 256)
        {
            h.run (signal.data() + offset, signal.data() + offset, 256);
            out.insert (out.end(), h.output (0), h.output (0) + 256);
        }
        return out;
    };
    const auto differenceDb = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        double difference = 0.0, reference = 0.0;
        for (size_t i = 72000; i < a.size(); ++i)
        {
            difference += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
            reference += (double) b[i] * b[i];
        }
        return 10.0 * std::log10 ((difference + 1.0e-30) / (reference + 1.0e-30));
    };
    const auto instantiate = [&]
    {
        auto h = std::make_unique<Lv2DirectHost> (Lv2DirectHost::Setup {}, portCount);
        for (const auto& p : controlPorts)
            if (p.input)
                h->control (p.index) = p.defaultValue;
        return h;
    };

    ParentWindow parent;
    ASSERT_NO_FATAL_FAILURE (parent.open());

    for (const auto* folder : { "properties-build", "first-ports-build" })
    {
        SCOPED_TRACE (folder);
        // The properties build's Threshold at 0.7 of its travel is -35 dB, and its
        // programs left the meter's scale where it stood.
        auto values = saved;
        if (juce::String (folder) == "properties-build")
        {
            values[thresholdPort] = -35.0f;
            values[28] = 6.0f;
        }
        const auto expected = [&]
        {
            auto reference = instantiate();
            for (const auto& [port, value] : values)
                reference->control (port) = value;
            return render (*reference);
        }();

        auto host = instantiate();
        ASSERT_TRUE (host->instantiated());
        ASSERT_TRUE (restoreStateFolder (lilv, *host, controlPorts, olderStateFile (folder))) << "the fixture is missing";
        // The session plays a while before the user opens the editor.
        render (*host);

        struct Ports
        {
            std::map<uint32_t, float> values;
            bool settingUp = true;
        } ports;
        for (const auto& p : controlPorts)
            if (p.input)
                ports.values[p.index] = host->control (p.index);

        HostedUi ui;
        ASSERT_NO_FATAL_FAILURE (ui.findDescriptor (*host));

        const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            auto& p = *static_cast<Ports*> (controller);
            if (protocol == 0 && size == sizeof (float) && ! p.settingUp)
                p.values[port] = *static_cast<const float*> (buffer);
        };
        ASSERT_NO_FATAL_FAILURE (ui.instantiate (*host, parent.window, write, &ports));
        ports.settingUp = false;
        ASSERT_NO_FATAL_FAILURE (ui.findIdle());

        // The host tells the new UI what every port holds.
        for (const auto& p : controlPorts)
            if (p.input)
                ui.tellPort (p.index, ports.values[p.index]);

        const auto portsHoldTheSavedValues = [&]
        {
            for (const auto& [port, value] : values)
                if (ports.values[port] != value)
                    return false;
            return true;
        };
        ui.idleUntil (portsHoldTheSavedValues);
        for (const auto& [port, value] : values)
            EXPECT_EQ (ports.values[port], value) << "port " << port << " was not told the value the state holds";

        // The host now plays what its ports hold, and a session saved and reopened
        // with them plays it too.
        for (const auto& [port, value] : ports.values)
            host->control (port) = value;
        EXPECT_LT (differenceDb (render (*host), expected), -60.0) << "the editor's opening changed what plays";

        const auto state = host->saveState();
        ui.cleanup();
        auto reopened = instantiate();
        ASSERT_TRUE (reopened->restoreState (state));
        for (const auto& [port, value] : ports.values)
            reopened->control (port) = value;
        EXPECT_LT (differenceDb (render (*reopened), expected), -60.0) << "the reopened session lost the values";
    }

    parent.close();
}

// A new instance starts where the host's controls stand, at the factory
// default; the editor's "Default" entry gives the Default the user saved,
// which then reaches the host's ports.
TEST (Lv2UiPortWrite, TheDefaultEntryGivesTheSavedDefaultInANewInstance)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    {
        // Threshold -10 dB, Out Gain +4 dB saved as the Default.
        juce::ChildProcess writer;
        ASSERT_TRUE (writer.start (juce::StringArray { VLK_SETTINGS_WRITER, "save-product-default", "0=-10", "11=4" }));
        const auto said = writer.readAllProcessOutput();
        ASSERT_TRUE (writer.waitForProcessToFinish (60000));
        ASSERT_TRUE (said.contains ("saved")) << said;
    }

    Lilv lilv;
    ASSERT_TRUE (lilv.ok) << "lilv (liblilv-0.so.0, installed with Ardour) did not load";
    Lv2BundleView bundle (lilv);
    ASSERT_TRUE (bundle.found());
    const auto controlPorts = bundle.controlPorts();
    Lv2DirectHost host ({}, portCount);
    ASSERT_TRUE (host.instantiated());
    HostPorts ports;
    for (const auto& p : controlPorts)
        if (p.input)
            ports.values[p.index] = host.control (p.index) = p.defaultValue;
    ports.values[Lv2DirectHost::enabled] = 1.0f;
    const auto signal = sine (512);
    host.render (signal, 256);

    HostedUi ui;
    ASSERT_NO_FATAL_FAILURE (ui.findDescriptor (host));
    ParentWindow parent;
    ASSERT_NO_FATAL_FAILURE (parent.open());

    const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol == 0 && size == sizeof (float))
            static_cast<HostPorts*> (controller)->values[port] = *static_cast<const float*> (buffer);
    };
    ASSERT_NO_FATAL_FAILURE (ui.instantiate (host, parent.window, write, &ports));
    ASSERT_NO_FATAL_FAILURE (ui.findIdle());
    for (const auto& p : controlPorts)
        if (p.input)
            ui.tellPort (p.index, ports.values[p.index]);


    // The preset box, 66 to 280 pixels in along the editor's tool bar.
    const auto origin = parent.screenOrigin();
    const juce::Rectangle<int> box { origin.x + 66, origin.y + 3, 214, 22 };
    ASSERT_TRUE (X11Probe::waitForStillPicture (box, [&] { ui.idleFor (10); })) << "the editor did not show its preset box";
    EXPECT_EQ (ports.values[thresholdPort], 0.0f) << "a new instance does not start at the host's controls";

    // The box's menu, a window of the process's own taller than any tooltip.
    const auto windowsBefore = X11Probe::windowsOfProcess ((long) ::getpid());
    X11Probe::click ({ box.getX() + 54, box.getCentreY() });
    ASSERT_TRUE (ui.idleUntil ([&]
                               {
                                   for (const auto w : X11Probe::windowsOfProcess ((long) ::getpid()))
                                       if (std::find (windowsBefore.begin(), windowsBefore.end(), w) == windowsBefore.end())
                                           if (const auto placement = X11Probe::placementOf (w); placement.viewable && placement.screenBounds.getHeight() > 150)
                                               return true;
                                   return false;
                               }))
        << "the preset box's menu did not open";

    // Off the menu, the pointer selects no entry: the first Down selects the
    // first entry, "Default".
    X11Probe::movePointer ({ 5, 5 });
    juce::ChildProcess keys;
    ASSERT_TRUE (keys.start (juce::StringArray { "xdotool", "key", "--delay", "100", "Down", "Return" }));
    ui.idleUntil ([&] { return ! keys.isRunning(); });

    EXPECT_TRUE (ui.idleUntil ([&] { return ports.values[thresholdPort] == -10.0f && ports.values[20] == 4.0f; }))
        << "the host's ports hold Threshold " << ports.values[thresholdPort] << " dB, Out Gain " << ports.values[20] << " dB";

    ui.cleanup();
    parent.close();
}

namespace
{
    // The built bundle as lilv reads it, in a temporary home, for tests that
    // open the UI in a window.
    class Lv2UiFixture : public Lv2BundleFixture
    {
    protected:
        void SetUp() override
        {
            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "no display";
            ASSERT_NO_FATAL_FAILURE (Lv2BundleFixture::SetUp());
        }
    };

    class Lv2UiTouch : public Lv2UiFixture {};
    class Lv2PortRace : public Lv2UiFixture {};
} // namespace

// A person's changes in the editor reach a host that offers LV2's touch
// (Ardour, JUCE's hosting) between a touch's begin and its end, in the
// order the host needs to record them as its automation modes say: a drag
// (begin, the values, end), a turn of the mouse wheel, a whole gesture
// that begins, changes and ends within one of the host's idle calls, and a
// click on BYPASS, which Touch and Latch record only inside a touch.
TEST_F (Lv2UiTouch, EveryChangeInTheEditorReachesTheHostInsideATouch)
{
    auto instance = instantiate (portCount);
    auto& host = *instance;
    ASSERT_TRUE (host.instantiated());

    // What the host hears from the UI, in order.
    struct Call
    {
        enum Kind { begin, write, end } kind;
        uint32_t port;
        float value;
    };
    struct Heard
    {
        std::vector<Call> calls;
    } heard;

    LV2UI_Touch touch { &heard, [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
    {
        static_cast<Heard*> (h)->calls.push_back ({ grabbed ? Call::begin : Call::end, port, 0.0f });
    } };
    const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol == 0 && size == sizeof (float))
            static_cast<Heard*> (controller)->calls.push_back ({ Call::write, port, *static_cast<const float*> (buffer) });
    };

    HostedUi ui;
    ASSERT_NO_FATAL_FAILURE (ui.findDescriptor (host));
    ParentWindow parent;
    ASSERT_NO_FATAL_FAILURE (parent.open());
    ASSERT_NO_FATAL_FAILURE (ui.instantiate (host, parent.window, write, &heard, &touch));
    ASSERT_NO_FATAL_FAILURE (ui.findIdle());
    std::map<uint32_t, float> held;
    for (const auto& p : ports)
    {
        if (p.input)
            ui.tellPort (p.index, p.defaultValue);
        held[p.index] = p.defaultValue;
    }

    // Threshold's knob, at scale 1.0 in the panel below the 28-pixel toolbar.
    const auto knob = juce::Rectangle<int> { 146, 28 + 33, 70, 70 } + parent.screenOrigin();
    ASSERT_TRUE (X11Probe::waitForStillPicture (knob, [&] { ui.idleFor (10); })) << "the editor did not show Threshold's knob";
    ASSERT_TRUE (heard.calls.empty()) << "the UI told the host something before any change";

    // The host's calls for one port, told apart from the others'.
    const auto callsFor = [&] (uint32_t port)
    {
        std::vector<Call> calls;
        for (const auto& call : heard.calls)
            if (call.port == port)
                calls.push_back (call);
        return calls;
    };
    // Begin, at least one value, end; nothing outside. The last value is what
    // the port must hold: what the plug-in now plays.
    const auto describe = [] (const std::vector<Call>& calls)
    {
        juce::String text;
        for (const auto& call : calls)
            text << (call.kind == Call::begin ? "begin " : call.kind == Call::end ? "end " : "write " + juce::String (call.value) + " ");
        return text;
    };
    const auto isOneTouch = [] (const std::vector<Call>& calls)
    {
        return calls.size() >= 3 && calls.front().kind == Call::begin && calls.back().kind == Call::end
            && std::all_of (calls.begin() + 1, calls.end() - 1, [] (const Call& c) { return c.kind == Call::write; });
    };

    struct Gesture
    {
        const char* name;
        juce::StringArray xdotool;
        uint32_t port;
    };
    const auto centre = knob.getCentre();
    const auto at = [] (juce::Point<int> p) { return juce::StringArray { "mousemove", juce::String (p.x), juce::String (p.y) }; };
    std::vector<Gesture> gestures;
    {
        juce::StringArray drag { "xdotool" };
        drag.addArray (at (centre));
        drag.addArray ({ "mousedown", "1" });
        for (int step = 1; step <= 8; ++step)
        {
            drag.addArray ({ "sleep", "0.05" });
            drag.addArray (at (centre - juce::Point<int> { 0, 5 * step }));
        }
        drag.addArray ({ "sleep", "0.05", "mouseup", "1" });
        gestures.push_back ({ "a drag", drag, thresholdPort });

        juce::StringArray wheel { "xdotool" };
        wheel.addArray (at (centre));
        wheel.addArray ({ "click", "4" });
        gestures.push_back ({ "a turn of the wheel", wheel, thresholdPort });

        juce::StringArray click { "xdotool" };
        click.addArray (at ((bypassButtonBounds + parent.screenOrigin()).getCentre()));
        click.addArray ({ "click", "1" });
        gestures.push_back ({ "a click on BYPASS", click, bypassPort });
    }

    for (const auto& gesture : gestures)
    {
        SCOPED_TRACE (gesture.name);
        heard.calls.clear();
        juce::ChildProcess person;
        ASSERT_TRUE (person.start (gesture.xdotool));
        ui.idleUntil ([&] { return ! person.isRunning(); });
        EXPECT_TRUE (ui.idleUntil ([&] { return ! callsFor (gesture.port).empty() && callsFor (gesture.port).back().kind == Call::end; }))
            << "the host heard " << describe (callsFor (gesture.port));

        const auto calls = callsFor (gesture.port);
        EXPECT_TRUE (isOneTouch (calls)) << "the host heard " << describe (calls);
        ASSERT_FALSE (calls.size() < 3);
        EXPECT_NE (calls[calls.size() - 2].value, held[gesture.port]) << "the control did not change";
        held[gesture.port] = calls[calls.size() - 2].value;
        for (const auto& call : heard.calls)
            EXPECT_EQ (call.port, gesture.port) << "the UI told another port: " << describe ({ call });
        X11Probe::movePointer ({ 5, 5 });
    }

    ui.cleanup();
    parent.close();
}

// The host's three threads at once, as a host that plays while its UI is
// open: blocks on the audio thread, the UI's idle calls and the host's
// reports of its ports (port_event) on the UI thread, and older states
// restored on a third thread while the UI reports and writes (its writes of
// the state's values reach the ports through a queue the audio thread reads,
// as jalv's do). tools/tsan.sh runs this under ThreadSanitizer, which reports
// any access the threads share without an order. Afterwards the instance
// plays what its ports hold, as a fresh one restored the same way does.
TEST_F (Lv2PortRace, BlocksAndTheHostsReportsRaceThroughOlderStatesAndUiWrites)
{
    constexpr uint32_t outGainPort = 20;
    const auto olderState = olderStateFile ("properties-build");
    ASSERT_TRUE (olderState.existsAsFile()) << "the fixture is missing";

    auto host = instantiate (portCount);
    ASSERT_TRUE (host->instantiated());

    // Port values on their way to the audio thread, from the UI and the host.
    struct Queue
    {
        std::mutex lock;
        std::vector<std::pair<uint32_t, float>> values;

        void push (uint32_t port, float value)
        {
            const std::lock_guard<std::mutex> l (lock);
            values.emplace_back (port, value);
        }

        void applyTo (Lv2DirectHost& h)
        {
            const std::lock_guard<std::mutex> l (lock);
            for (const auto& [port, value] : values)
                h.control (port) = value;
            values.clear();
        }
    } queue;

    ParentWindow parent;
    ASSERT_NO_FATAL_FAILURE (parent.open());
    std::atomic<bool> uiOpen { false }, uiDone { false }, uiEnded { false };
    std::atomic<int> reports { 0 };
    const auto uiThreadRuns = [&] { return ! uiEnded.load(); };

    std::thread uiThread ([&]
    {
        HostedUi ui;
        // However it ends, the main thread stops waiting for it.
        struct Ended
        {
            std::atomic<bool>& flag;
            ~Ended() { flag.store (true); }
        } ended { uiEnded };
        ui.findDescriptor (*host);
        const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            if (protocol == 0 && size == sizeof (float))
                static_cast<Queue*> (controller)->push (port, *static_cast<const float*> (buffer));
        };
        ui.instantiate (*host, parent.window, write, &queue);
        ui.findIdle();
        uiOpen.store (true);

        if (ui.handle == nullptr || ui.idle == nullptr)
            return;

        // Threshold's default, the state's value and others; Out Gain likewise.
        const float thresholds[] = { -30.0f, -35.0f, -22.0f, -30.0f, -12.0f };
        const float outGains[] = { 0.0f, 4.0f, -3.0f, 0.0f, 2.0f };
        for (int i = 0; ! uiDone.load(); ++i)
        {
            const auto threshold = thresholds[i % 5], outGain = outGains[(i / 2) % 5];
            queue.push (thresholdPort, threshold);
            queue.push (outGainPort, outGain);
            ui.tellPort (thresholdPort, threshold);
            ui.tellPort (outGainPort, outGain);
            ui.idleFor (1);
            reports.fetch_add (1);
        }

        ui.cleanup();
    });

    while (! uiOpen.load() && uiThreadRuns())
        std::this_thread::yield();

    // Restored while the UI thread already reports, then played a while: three times.

    const auto signal = sine (256);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto reportsBefore = reports.load();
        std::atomic<bool> playing { true };
        EXPECT_TRUE (restoreStateFolder (lilv, *host, ports, olderState));

        std::thread audio ([&]
        {
            while (playing.load())
            {
                queue.applyTo (*host);
                host->run (signal.data(), signal.data(), (uint32_t) signal.size());
            }
        });

        while (reports.load() < reportsBefore + 100 && uiThreadRuns())
            std::this_thread::yield();
        playing.store (false);
        audio.join();
    }

    uiDone.store (true);
    uiThread.join();

    // The host's last changes, to values the race never used: the instance
    // plays what its ports hold, the state's values where they stand at their
    // defaults, as a fresh instance given the same restore and ports does.
    queue.applyTo (*host);
    host->control (thresholdPort) = -41.0f;
    host->control (outGainPort) = -7.0f;
    auto fresh = instantiate (portCount);
    ASSERT_TRUE (restoreStateFolder (lilv, *fresh, ports, olderState));
    for (const auto& p : ports)
        if (p.input)
            fresh->control (p.index) = host->control (p.index);
    const auto longSignal = sine (48000);
    const auto raced = host->render (longSignal, 256), expected = fresh->render (longSignal, 256);
    double difference = 0.0, reference = 0.0;
    for (size_t i = 24000; i < raced.size(); ++i)
    {
        difference += ((double) raced[i] - expected[i]) * ((double) raced[i] - expected[i]);
        reference += (double) expected[i] * expected[i];
    }
    EXPECT_LT (10.0 * std::log10 ((difference + 1.0e-30) / (reference + 1.0e-30)), -60.0)
        << "the instance does not play what its ports hold";

    parent.close();
}
