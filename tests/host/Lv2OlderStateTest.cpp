// States saved by earlier builds of the LV2, reopened by this one in a small
// host of the plain C interface that restores a state folder through lilv, as
// jalv and Ardour do (the plug-in's state, then the port values it holds).
// The folders in lv2-states were saved by a lilv host from two earlier builds,
// each after the "Drum Bus - Smasher" program and three changes (Threshold
// -15 dB, Out Gain +4 dB, Quality Eco): the build whose values were LV2
// properties (the ports hold no values at all) and the first build whose
// values were control ports (they hold every value, but the state carries no
// word that they do). Each must play its values after every save and reopen,
// and the host's first change of a control must be heard at once, also one
// made before the first block.

#include "host/Lv2BundleFixture.h"
#include "host/Lv2DirectHost.h"
#include "host/Lv2StateFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

using namespace vlk::test;

namespace
{
    constexpr int block = 256;
    constexpr uint32_t portCount = Lv2DirectHost::enabled + 1 + 21;

    struct OlderState
    {
        const char* folder;
        const char* build;
        // Where the state's values differ from the program's and the three changes:
        // the properties build's Threshold at 0.7 of its travel is -35 dB, and its
        // programs left the meter's scale where it stood.
        std::map<juce::String, float> otherwise;
    };

    const OlderState olderStates[] = {
        { "properties-build", "the build whose values were properties", { { "thresholdParam", -35.0f }, { "grDispScaleParam", 6.0f } } },
        { "first-ports-build", "the first build whose values were ports", {} },
    };

    std::vector<float> sine (int frames)
    {
        std::vector<float> s ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            s[(size_t) i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0);
        return s;
    }

    double rmsDb (const std::vector<float>& s, size_t from)
    {
        double sum = 0.0;
        for (size_t i = from; i < s.size(); ++i)
            sum += (double) s[i] * s[i];
        return 10.0 * std::log10 (sum / (double) (s.size() - from) + 1.0e-30);
    }

    // How far below the reference the difference of two renders lies, in dB.
    double differenceDb (const std::vector<float>& a, const std::vector<float>& reference, size_t from)
    {
        std::vector<float> d (a.size());
        for (size_t i = 0; i < a.size(); ++i)
            d[i] = a[i] - reference[i];
        return rmsDb (d, from) - rmsDb (reference, from);
    }

    class Lv2OlderStates : public Lv2BundleFixture
    {
    protected:
        void SetUp() override
        {
            ASSERT_NO_FATAL_FAILURE (Lv2BundleFixture::SetUp());
            for (const auto& preset : presets)
                if (preset.label == "Drum Bus - Smasher")
                    saved = preset.portValues;
            ASSERT_FALSE (saved.empty()) << "no factory preset \"Drum Bus - Smasher\"";
            saved["thresholdParam"] = -15.0f;
            saved["outGainParam"] = 4.0f;
            saved["qualityParam"] = 0.0f; // Eco
        }

        uint32_t indexOf (const juce::String& symbol) const
        {
            for (const auto& p : ports)
                if (p.symbol == symbol)
                    return p.index;
            ADD_FAILURE() << "no port " << symbol;
            return 0;
        }

        std::unique_ptr<Lv2DirectHost> instantiate() const { return Lv2BundleFixture::instantiate (portCount); }

        // A fresh instance whose ports hold an older state's values, changed as given.
        std::vector<float> renderAt (const OlderState& older, const std::map<juce::String, float>& changes) const
        {
            auto reference = instantiate();
            for (const auto* values : { &saved, &older.otherwise, &changes })
                for (const auto& [symbol, value] : *values)
                    reference->control (indexOf (symbol)) = value;
            return reference->render (signal, block);
        }

        bool restoreFolder (Lv2DirectHost& host, const char* folder)
        {
            return restoreStateFolder (lilv, host, ports, olderStateFile (folder));
        }

        // A host's session saved and reopened in a new instance: the plug-in's state
        // with the host's ports beside it, restored as lilv does.
        std::unique_ptr<Lv2DirectHost> saveAndReopen (Lv2DirectHost& host) const
        {
            const auto state = host.saveState();
            auto reopened = instantiate();
            if (state.empty() || ! reopened->restoreState (state))
                return nullptr;
            for (const auto& p : ports)
                if (p.input)
                    reopened->control (p.index) = host.control (p.index);
            return reopened;
        }

        std::map<juce::String, float> saved;
        // Long enough for two instances' different pasts to die out.
        const std::vector<float> signal = sine (96000);
        const size_t settled = 72000;
    };
} // namespace

TEST_F (Lv2OlderStates, PlayTheirValuesThroughEverySaveAndReopen)
{
    for (const auto& older : olderStates)
    {
        SCOPED_TRACE (older.build);
        const auto expected = renderAt (older, {});
        auto host = instantiate();
        ASSERT_TRUE (host->instantiated());
        ASSERT_TRUE (restoreFolder (*host, older.folder)) << "the fixture is missing";
        EXPECT_LT (differenceDb (host->render (signal, block), expected, settled), -60.0) << "reopened, it lost its values";

        for (int save = 1; save <= 2; ++save)
        {
            SCOPED_TRACE ("saved and reopened " + std::to_string (save) + " times");
            host = saveAndReopen (*host);
            ASSERT_NE (host, nullptr);
            EXPECT_LT (differenceDb (host->render (signal, block), expected, settled), -60.0) << "the values were lost";
        }
    }
}

// Every change of the host's is heard at once, whether it comes before the
// first block after the restore (a host that sets its ports, or plays a flat
// automation lane, before its first run) or later, also where the host's
// port held the state's value all along.
TEST_F (Lv2OlderStates, TheHostsChangesAfterTheReopenAreHeard)
{
    struct Change
    {
        const char* symbol;
        float value;
    };
    // -30 dB is Threshold's default: a port of the properties build holds it
    // while the state's value plays, and so does one whose host set it there
    // before the first block, which tells the two apart no more (see the
    // patches' README). The first ports build's ports held the state's values:
    // once a block has found them, nothing waits and that change is heard too.
    const Change changes[] = { { "outGainParam", -16.0f }, { "bypassParam", 1.0f }, { "thresholdParam", -25.0f },
                               { "thresholdParam", -30.0f } };
    const auto toThePortsDefault = [] (const Change& c) { return c.value == -30.0f; };

    for (const auto& older : olderStates)
    {
        for (const auto beforeTheFirstBlock : { true, false })
        {
            for (const auto& change : changes)
            {
                if (toThePortsDefault (change) && (beforeTheFirstBlock || juce::String (older.folder) != "first-ports-build"))
                    continue;

                SCOPED_TRACE (juce::String (older.build) + ", " + change.symbol + " to " + juce::String (change.value)
                              + (beforeTheFirstBlock ? " before the first block" : " after a block"));
                const auto expected = renderAt (older, { { change.symbol, change.value } });

                auto host = instantiate();
                ASSERT_TRUE (restoreFolder (*host, older.folder)) << "the fixture is missing";
                if (! beforeTheFirstBlock)
                    host->render (signal, block);
                host->control (indexOf (change.symbol)) = change.value;
                EXPECT_LT (differenceDb (host->render (signal, block), expected, settled), -60.0) << "the host's change was not heard";

                // Also after a save and reopen by this build.
                host = saveAndReopen (*host);
                ASSERT_NE (host, nullptr);
                EXPECT_LT (differenceDb (host->render (signal, block), expected, settled), -60.0) << "the reopened session lost the change";
            }
        }
    }
}

// A save by this build right after a change of the host's that no block has
// read: the reopened session plays that change and the state's values where
// the ports never held them.
TEST_F (Lv2OlderStates, AChangeTheHostMakesWhileNoBlockRunsIsKeptByTheSave)
{
    for (const auto& older : olderStates)
    {
        SCOPED_TRACE (older.build);
        const auto expected = renderAt (older, { { "thresholdParam", -45.0f }, { "outGainParam", -16.0f } });
        auto host = instantiate();
        ASSERT_TRUE (restoreFolder (*host, older.folder)) << "the fixture is missing";
        host->control (indexOf ("thresholdParam")) = -45.0f;
        host->render (signal, block);
        host->control (indexOf ("outGainParam")) = -16.0f;
        auto reopened = saveAndReopen (*host);
        ASSERT_NE (reopened, nullptr);
        EXPECT_LT (differenceDb (reopened->render (signal, block), expected, settled), -60.0);
    }
}
