#pragma once

#include "host/Lilv.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <vector>

namespace vlk::test
{
    // The built LV2 bundle read through lilv, as a host reads it, in a
    // temporary home: its control ports and factory presets.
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

        TempHome home;
        Lilv lilv;
        std::vector<Lv2ControlPort> ports;
        std::vector<Lv2Preset> presets;
    };
} // namespace vlk::test
