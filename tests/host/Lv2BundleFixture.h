#pragma once

#include "host/Lilv.h"
#include "host/Lv2DirectHost.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vlk::test
{
    // The built LV2 bundle read through lilv, as a host reads it, in a
    // temporary home: its control ports and factory presets, and instances
    // started as a host starts them.
    class Lv2BundleFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (home.redirectsApplicationData());
            ASSERT_TRUE (lilv.ok) << "lilv (liblilv-0.so.0, installed with Ardour) did not load";
            Lv2BundleView bundle (lilv);
            ASSERT_TRUE (bundle.found());
            ports = bundle.controlPorts();
            presets = bundle.presets();
        }

        // A host starts every input control port at its default.
        std::unique_ptr<Lv2DirectHost> instantiate (uint32_t portCount,
                                                    int64_t maxBlockLength = Lv2DirectHost::Setup {}.maxBlockLength) const
        {
            Lv2DirectHost::Setup setup;
            setup.maxBlockLength = maxBlockLength;
            auto host = std::make_unique<Lv2DirectHost> (setup, portCount);
            if (host->instantiated())
                for (const auto& p : ports)
                    if (p.input)
                        host->control (p.index) = p.defaultValue;
            return host;
        }

        TempHome home;
        Lilv lilv;
        std::vector<Lv2ControlPort> ports;
        std::vector<Lv2Preset> presets;
    };
} // namespace vlk::test
