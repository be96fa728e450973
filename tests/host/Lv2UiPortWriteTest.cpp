// The built LV2's own UI in a small host of LV2's C interface, as Ardour and
// jalv run it: the host tells the UI what its control ports hold and calls its
// idle function; the UI tells the host, through its write function, the values
// changed inside the plug-in, so the host's ports never hold an older value
// that the host would write back.

#include "host/Lilv.h"
#include "host/Lv2DirectHost.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

using namespace vlk::test;

namespace
{
    constexpr uint32_t thresholdPort = 9;
    constexpr uint32_t portCount = Lv2DirectHost::enabled + 1 + 21;

    // What the host's ports hold, kept as a host keeps them: written by the
    // host itself and by the UI's write function.
    struct HostPorts
    {
        std::map<uint32_t, float> values;
        std::vector<std::pair<uint32_t, float>> writesFromUi;
    };
} // namespace

TEST (Lv2UiPortWrite, ChangesInsideThePluginReachTheHostsPortsAndTheHostsOwnChangeIsNotUndone)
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
    Lv2DirectHost host ({}, portCount);
    ASSERT_TRUE (host.instantiated());
    for (const auto& p : bundle.controlPorts())
        if (p.input)
            host.control (p.index) = p.defaultValue;

    using UiDescriptorFunction = const LV2UI_Descriptor* (*) (uint32_t);
    auto* uiEntry = reinterpret_cast<UiDescriptorFunction> (host.getFunction ("lv2ui_descriptor"));
    ASSERT_NE (uiEntry, nullptr);
    const auto* ui = uiEntry (0);
    ASSERT_NE (ui, nullptr);

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow (display, parent);
    XFlush (display);

    HostPorts ports;
    // The host restores a state (its session) and runs; the plug-in tells the
    // host its values again, as after every restore. Then the host changes a
    // port, and the UI opens before a block has read that change.
    std::vector<float> silence (256, 0.0f);
    ASSERT_TRUE (host.restoreState (host.saveState()));
    host.run (silence.data(), silence.data(), 256);
    ports.values[thresholdPort] = host.control (thresholdPort) = -40.0f;
    LV2_URID_Map map { &host, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Lv2DirectHost*> (h)->map (uri); } };
    const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, host.getHandle() };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* features[] = { &instanceAccess, &parentFeature, &mapFeature, &idleFeature, nullptr };

    LV2UI_Widget widget = nullptr;
    const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        auto& p = *static_cast<HostPorts*> (controller);
        if (protocol == 0 && size == sizeof (float))
        {
            const auto value = *static_cast<const float*> (buffer);
            p.values[port] = value;
            p.writesFromUi.emplace_back (port, value);
        }
    };
    const auto bundlePath = juce::File (VLK_BUILT_LV2).getFullPathName() + "/";
    auto* handle = ui->instantiate (ui, "https://velkorin.example/plugins/vlk-brisemont", bundlePath.toRawUTF8(), write, &ports,
                                    &widget, features);
    ASSERT_NE (handle, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);

    // The UI's first idle calls come before a block: what the plug-in told
    // before the UI opened is no news that could undo the host's value.
    for (int i = 0; i < 5; ++i)
        idle->idle (handle);
    EXPECT_TRUE (ports.writesFromUi.empty()) << "the UI wrote before a block read the host's change";
    EXPECT_EQ (ports.values[thresholdPort], -40.0f);

    // The host's run and the UI's idle, as a host's audio and GUI threads
    // take turns; until the condition holds or ten seconds pass.
    const auto cycle = [&]
    {
        for (auto& [port, value] : ports.values)
            host.control (port) = value;
        host.run (silence.data(), silence.data(), 256);
        idle->idle (handle);
    };
    const auto runUntil = [&] (const std::function<bool()>& done)
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (! done() && juce::Time::getMillisecondCounter() < end)
        {
            cycle();
            juce::Thread::sleep (5);
        }
        return done();
    };
    // More idle calls than the UI waits for a host that tells it nothing.
    const auto runCycles = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
            cycle();
    };

    // The host tells the UI what every port holds, as hosts do on opening it.
    for (uint32_t port = thresholdPort; port < portCount; ++port)
    {
        ports.values[port] = host.control (port);
        ui->port_event (handle, port, sizeof (float), 0, &ports.values[port]);
    }
    runCycles (40);
    EXPECT_TRUE (ports.writesFromUi.empty()) << "the UI wrote values the host's ports held already";

    // A program picked inside the plug-in ("Drum Bus - Smasher", -25 dB):
    // its threshold reaches the host's port.
    ASSERT_TRUE (host.restoreProgram (6));
    EXPECT_TRUE (runUntil ([&] { return std::abs (ports.values[thresholdPort] + 25.0f) < 0.01f; }))
        << "the host's port holds " << ports.values[thresholdPort];

    // The host's own change wins, and stays: the UI never writes the older value back.
    ports.writesFromUi.clear();
    ports.values[thresholdPort] = -40.0f;
    ui->port_event (handle, thresholdPort, sizeof (float), 0, &ports.values[thresholdPort]);
    runCycles (40);
    EXPECT_EQ (ports.values[thresholdPort], -40.0f);
    for (const auto& [port, value] : ports.writesFromUi)
        EXPECT_NE (port, thresholdPort) << "the UI wrote " << value << " over the host's change";

    // A change inside after the host's own one reaches the host too: another
    // program ("Drum Bus - Ger:Bra 2014", -20 dB).
    ASSERT_TRUE (host.restoreProgram (7));
    EXPECT_TRUE (runUntil ([&] { return std::abs (ports.values[thresholdPort] + 20.0f) < 0.01f; }))
        << "the host's port holds " << ports.values[thresholdPort];

    // The host's change it has not told the UI of yet (its news comes late, or
    // never), then a state restored inside back to what the UI last saw the
    // port hold: the port must still learn of it.
    const auto atMinus20 = host.saveState();
    ASSERT_FALSE (atMinus20.empty());
    ports.values[thresholdPort] = -30.0f;
    runCycles (4);
    ASSERT_TRUE (host.restoreState (atMinus20));
    EXPECT_TRUE (runUntil ([&] { return std::abs (ports.values[thresholdPort] + 20.0f) < 0.01f; }))
        << "the host's port holds " << ports.values[thresholdPort];

    ui->cleanup (handle);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}
