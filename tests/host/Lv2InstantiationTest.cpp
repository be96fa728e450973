// The built LV2 in hosts that hand over their block lengths in other ways
// than JUCE's own hosting does: Audacity 3.2 gives them as 8-byte atom:Int
// (its size_t), others as atom:Long, and hosts on PipeWire offer no
// bufs:boundedBlockLength and may run blocks of any length.

#include "host/Lv2DirectHost.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vlk::test;

namespace
{
    constexpr uint32_t fixedPortCount = Lv2DirectHost::enabled + 1;

    std::vector<float> testSignal (int frames, double rate)
    {
        std::vector<float> s ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            s[(size_t) i] = (float) (0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
        return s;
    }
} // namespace

TEST (Lv2Instantiation, EveryWayOfGivingTheBlockLengthsInstantiatesAndRunsLongBlocksWhole)
{
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());

    struct Case
    {
        const char* name;
        Lv2DirectHost::Setup setup;
        // A block longer than the host's maximum: only hosts without
        // bounded block lengths may run one.
        int longBlock;
    };

    const auto with = [] (const char* type, uint32_t size, bool bounded, bool lengths)
    {
        Lv2DirectHost::Setup s;
        s.lengthType = type;
        s.lengthSize = size;
        s.boundedBlockLength = bounded;
        s.giveBlockLengths = lengths;
        return s;
    };

    const Case cases[] = {
        { "4-byte atom:Int, bounded (JUCE's and Ardour's way)", with (LV2_ATOM__Int, 4, true, true), 512 },
        { "8-byte atom:Int (Audacity 3.2)", with (LV2_ATOM__Int, 8, true, true), 512 },
        { "8-byte atom:Long", with (LV2_ATOM__Long, 8, true, true), 512 },
        { "4-byte atom:Long", with (LV2_ATOM__Long, 4, true, true), 512 },
        { "no bufs:boundedBlockLength, blocks beyond the maximum", with (LV2_ATOM__Int, 4, false, true), 3001 },
        { "no block lengths and no bound at all", with (LV2_ATOM__Int, 4, false, false), 20000 },
    };

    const auto signal = testSignal (24000, 48000.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lv2DirectHost whole (c.setup, fixedPortCount);
        ASSERT_TRUE (whole.instantiated()) << "instantiate returned no instance";
        Lv2DirectHost inSmallBlocks (c.setup, fixedPortCount);
        ASSERT_TRUE (inSmallBlocks.instantiated());

        const auto a = whole.render (signal, c.longBlock);
        const auto b = inSmallBlocks.render (signal, 64);
        ASSERT_EQ (a.size(), b.size());

        double energy = 0.0;
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (a[i])) << "at frame " << i;
            energy += (double) a[i] * a[i];
            differing += a[i] != b[i] ? 1 : 0;
        }
        EXPECT_GT (energy, 1.0) << "the output is silent";
        // The plug-in's output does not depend on the host's block length.
        EXPECT_EQ (differing, 0u) << "the long blocks' output differs from the short blocks'";
    }
}

TEST (Lv2Instantiation, HostsThatLeaveOptionalPortsUnconnectedOrGiveNoFeaturesRunItAsAFullHostDoes)
{
    // GStreamer's element connects audio and control ports only; lv2apply
    // and ecasound also give no features at all (no urid:map, no options)
    // and crash on a failed instantiation.
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());

    using H = Lv2DirectHost;
    const auto with = [] (std::vector<uint32_t> unconnected, bool features)
    {
        H::Setup s;
        s.unconnected = std::move (unconnected);
        s.giveFeatures = features;
        return s;
    };

    struct Case
    {
        const char* name;
        H::Setup setup;
    };
    const Case cases[] = {
        { "atom input unconnected", with ({ H::eventsIn }, true) },
        { "atom output unconnected", with ({ H::eventsOut }, true) },
        { "both atom ports unconnected (GStreamer)", with ({ H::eventsIn, H::eventsOut }, true) },
        { "latency, free-wheeling and enabled unconnected", with ({ H::latency, H::freeWheeling, H::enabled }, true) },
        { "no features at all, every port connected", with ({}, false) },
        { "no features and every optional port unconnected (lv2apply)",
          with ({ H::eventsIn, H::eventsOut, H::latency, H::freeWheeling, H::enabled }, false) },
    };

    const auto signal = testSignal (24000, 48000.0);
    H full ({}, fixedPortCount);
    ASSERT_TRUE (full.instantiated());
    const auto reference = full.render (signal, 512);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        H host (c.setup, fixedPortCount);
        ASSERT_TRUE (host.instantiated()) << "instantiate returned no instance";

        const auto out = host.render (signal, 512);
        ASSERT_EQ (out.size(), reference.size());
        size_t differing = 0;
        for (size_t i = 0; i < out.size(); ++i)
            differing += out[i] != reference[i] ? 1 : 0;
        EXPECT_EQ (differing, 0u) << "the output differs from a host's that connects every port";

        // Where the latency port is connected, it tells the plug-in's latency.
        const auto connected = [&] (uint32_t port)
        { return std::find (c.setup.unconnected.begin(), c.setup.unconnected.end(), port) == c.setup.unconnected.end(); };
        if (connected (H::latency))
        {
            EXPECT_EQ (host.control (H::latency), full.control (H::latency));
        }
    }
    EXPECT_GT (full.control (H::latency), 0.0f);
}
