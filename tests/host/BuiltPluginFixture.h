/*
 * Loads, before each test, the built plug-in in the format the test parameter names, with
 * application data redirected into a temporary home; formatLabel names each instantiation after
 * its format.
 */
#pragma once

#include "host/HostedPlugin.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vlk::test
{
    // One built plug-in per format, loaded in a temporary home.
    class BuiltPluginFixture : public ::testing::TestWithParam<Format>
    {
    protected:
        void SetUp() override
        {
            // Checked before loading, so the plug-in is loaded only once the temporary home is in
            // place.
            ASSERT_TRUE (home.redirectsApplicationData());
            plugin = loadBuiltPlugin (GetParam());
            ASSERT_NE (plugin, nullptr) << "the built " << formatName (GetParam()) << " plug-in did not load";
        }

        TempHome home;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };

    inline std::string formatLabel (const ::testing::TestParamInfo<Format>& info) { return formatName (info.param); }
} // namespace vlk::test
