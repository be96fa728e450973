#pragma once

// A small parameter manager built from the product's own parameter laws, plus
// the fixture for tests that touch the product file.

#include "core/parameters/DiscreteParameter.h"
#include "core/state/ParamManager.h"
#include "core/state/ProductSettings.h"

#include "core/parameters/ProductParameters.h"
#include "core/parameters/SettingsFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <memory>

namespace StateTest
{
    // Parameter indexes of makeManager's list.
    enum Index
    {
        threshold = 0, // -50..0 dB, default 0
        peakCrest,     // -6..16 dB, labels "Peak|RMS", default 3
        softKnee,      // key "softKneeParam", alternative key "kneeParam", 0..16, default 1
        releaseRms,    // 20..2000 ms, default 220
        keyHPSlope,    // choices "Flat|3dB/oct|6dB/Oct|12dB/Oct", default 1
        dryMix,        // -60..0 dB, minimum label "off", default -60
        quality,       // NotInPresets, "Eco|Precise", default 1
        hidden,        // NotSaved, 0..10, default 5
        attack,        // 0.02..250 ms, default 10
        numParameters
    };

    inline std::unique_ptr<ParamManager> makeManager (int factoryCount = 3, int userCount = 4)
    {
        auto manager = std::make_unique<ParamManager> (numParameters, factoryCount, userCount);
        manager->setParameter (threshold, ProductParameters::threshold().release());
        manager->setParameter (peakCrest, ProductParameters::peakCrest().release());
        manager->setParameter (softKnee, new Parameter ("softKneeParam|kneeParam", "Soft Knee", "dB", 1, "",
                                                        0.0, 16.0, 1.0, 0));
        manager->setParameter (releaseRms, ProductParameters::releaseRms().release());
        manager->setParameter (keyHPSlope, ProductParameters::keyHPSlope().release());
        manager->setParameter (dryMix, ProductParameters::dryMix().release());
        manager->setParameter (quality, new DiscreteParameter ("qualityParam", "Quality", "", 0, 1, 1, "Eco|Precise",
                                                               ParameterFlags::NotInPresets));
        manager->setParameter (hidden, new Parameter ("hiddenParam", "Hidden", "", 1, "", 0.0, 10.0, 5.0,
                                                      ParameterFlags::NotSaved));
        manager->setParameter (attack, ProductParameters::attack().release());
        return manager;
    }

    // A manager set up with no factory document: every slot holds the
    // constructors' defaults.
    inline std::unique_ptr<ParamManager> makeSetUpManager (int factoryCount = 3, int userCount = 4)
    {
        auto manager = makeManager (factoryCount, userCount);
        manager->setupPresets (nullptr);
        return manager;
    }

    inline std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        auto element = juce::XmlDocument::parse (text);
        EXPECT_NE (element, nullptr) << text;
        return element;
    }

    // Makes every file write of this process fail (as on a full disk) while it
    // lives; creating empty files still works.
    class FailingFileWrites
    {
    public:
        FailingFileWrites()
        {
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            ::getrlimit (RLIMIT_FSIZE, &previous);
            rlimit limited = previous;
            limited.rlim_cur = 0;
            ::setrlimit (RLIMIT_FSIZE, &limited);
        }

        ~FailingFileWrites()
        {
            ::setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

    private:
        rlimit previous {};
        void (*previousHandler) (int) = nullptr;

        JUCE_DECLARE_NON_COPYABLE (FailingFileWrites)
    };

    // A temporary home and a fresh process-wide settings cache for each test.
    class ProductFileFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (home.redirectsApplicationData()) << "refusing to touch the real home folder";
            ProductSettings::destroySettingsCache();
            // The notices are process-wide: what an earlier test left is not this one's.
            SettingsFile::takeNotices();
        }

        void TearDown() override
        {
            ProductSettings::destroySettingsCache();
            SettingsFile::takeNotices();
        }

        // Spelled out here rather than taken from the code under test.
        juce::File dataFolder() const { return home.getConfigFolder().getChildFile ("Velkorin"); }
        juce::File productFile() const { return dataFolder().getChildFile (fileName); }

        std::unique_ptr<juce::XmlElement> readProductFile() const
        {
            return juce::XmlDocument::parse (productFile().loadFileAsString());
        }

        void writeProductFile (const juce::String& text) const
        {
            ASSERT_TRUE (dataFolder().createDirectory().wasOk());
            ASSERT_TRUE (productFile().replaceWithText (text));
        }

        // The file's inode: every write goes through a new file renamed over
        // the old one, so an unchanged inode means the file was not written.
        juce::uint64 fileIdentity() const { return productFile().getFileIdentifier(); }

        // Moves the file's modification time to a whole second, as a hand edit
        // (newer) or a coarse file system (same time) would show it.
        void setFileTime (juce::int64 milliseconds) const
        {
            ASSERT_TRUE (productFile().setLastModificationTime (juce::Time (milliseconds)));
        }

        const juce::String fileName { "VLK Brisemont.conf" };
        TempHome home;
    };
}
