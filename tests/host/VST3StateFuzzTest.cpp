// Damaged VST3 states handed to the built plug-in through the host: whatever
// the bytes, restoring them must not crash or hang, and a state that is not
// ours leaves the plug-in processing with the "Default" preset (a state that
// still is ours, only changed, may of course give other values).
//
// The plug-in's bytes are its own document followed by the wrapper's trailer:
// a zero word, the private data, the private data's size as a 64-bit word and
// the trailer's identifier. The damage aims at both parts.
//
// Each table case runs on a fresh instance. The random cases run on fresh
// instances for a sample and on one instance for the bulk: restoring replaces
// the whole state, so an instance is as good as new for the next case once it
// holds a known state again. VLK_VST3_STATE_FUZZ_CASES overrides the number of
// random cases.

#include "host/HostedPlugin.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vlk::test;

namespace
{
    using Bytes = std::vector<unsigned char>;

    constexpr size_t identifierSize = 15; // "JUCEPrivateData"
    constexpr size_t trailerSize = identifierSize + 2 * sizeof (std::uint64_t);

    int randomCases()
    {
        if (const char* v = std::getenv ("VLK_VST3_STATE_FUZZ_CASES"))
            return juce::jmax (1, std::atoi (v));
        return 100000;
    }

    // The host keeps the plug-in's bytes base64-encoded under "IComponent".
    Bytes pluginBytesOf (const juce::MemoryBlock& hostState)
    {
        const auto document = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        juce::MemoryBlock bytes;
        if (document != nullptr)
            if (auto* component = document->getChildByName ("IComponent"))
                bytes.fromBase64Encoding (component->getAllSubText());
        const auto* data = static_cast<const unsigned char*> (bytes.getData());
        return Bytes (data, data + bytes.getSize());
    }

    juce::MemoryBlock hostStateWith (const Bytes& pluginBytes)
    {
        juce::XmlElement document ("VST3PluginState");
        // JUCE's own base64 form (MemoryBlock's), as the host writes it.
        const juce::MemoryBlock bytes (pluginBytes.data(), pluginBytes.size());
        document.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (document, result);
        return result;
    }

    void putWord (Bytes& b, size_t at, std::uint64_t v)
    {
        if (at + sizeof v <= b.size())
            std::memcpy (b.data() + at, &v, sizeof v); // little-endian, as the wrapper writes it
    }

    // Offset of the trailer's size word, counted from the end.
    size_t sizeWordAt (const Bytes& b) { return b.size() - identifierSize - sizeof (std::uint64_t); }

    struct Change
    {
        const char* id;
        const char* name;
        float value;
    };
    const Change validChanges[] = {
        { "thresholdParam", "Threshold", 0.62f },
        { "ratioParam", "Ratio", 0.81f },
        { "attackParam", "Attack", 0.27f },
        { "keyHPFrequencyParam", "SC HP Freq", 0.44f },
        { "deltaParam", "Delta", 1.0f },
        { "modeParam", "Mode", 1.0f },
    };

    enum class Outcome
    {
        defaultPreset,
        validState,
        either
    };

    class VST3StateFuzz : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (home.redirectsApplicationData());
            auto source = load();
            ASSERT_NE (source, nullptr);
            for (auto* p : source->getParameters())
                defaults.push_back (p->getDefaultValue());

            for (const auto& c : validChanges)
                findParameter (*source, c.id, c.name)->setValueNotifyingHost (c.value);
            runBlock (*source);

            source->getStateInformation (validHostState);
            valid = pluginBytesOf (validHostState);
            ASSERT_GT (valid.size(), trailerSize);
            ASSERT_EQ (std::memcmp (valid.data() + valid.size() - identifierSize, "JUCEPrivateData", identifierSize), 0);

            // The plug-in keeps values at their display precision, the host what it
            // wrote: the valid state's values are those a restore gives.
            auto restored = load();
            ASSERT_NE (restored, nullptr);
            restore (*restored, valid);
            for (auto* p : restored->getParameters())
                validValues.push_back (p->getValue());
            ASSERT_FALSE (holds (*restored, defaults));
        }

        static std::unique_ptr<juce::AudioPluginInstance> load()
        {
            auto p = loadBuiltPlugin (Format::vst3, 44100.0, 64);
            if (p != nullptr)
                p->prepareToPlay (44100.0, 64);
            return p;
        }

        // One block of a half-scale sine; false when the output is not finite.
        static bool runBlock (juce::AudioPluginInstance& p)
        {
            juce::AudioBuffer<float> buffer (2, 64);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (0.07 * i));
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        return false;
            return true;
        }

        bool holds (juce::AudioPluginInstance& p, const std::vector<float>& values) const
        {
            const auto& parameters = p.getParameters();
            for (int i = 0; i < parameters.size(); ++i)
                if (std::abs (parameters[i]->getValue() - values[(size_t) i]) > 1e-5f)
                    return false;
            return true;
        }

        void restore (juce::AudioPluginInstance& p, const Bytes& bytes)
        {
            const auto state = hostStateWith (bytes);
            p.setStateInformation (state.getData(), (int) state.getSize());
        }

        // Restores the damaged bytes and checks the outcome; an instance left with
        // a changed but readable state gets the valid one back for the next case.
        void check (juce::AudioPluginInstance& p, const Bytes& damaged, Outcome expected, const std::string& what)
        {
            restore (p, damaged);
            const bool isDefault = holds (p, defaults), isValid = holds (p, validValues);

            if (expected == Outcome::defaultPreset)
            {
                EXPECT_TRUE (isDefault) << what;
            }
            else if (expected == Outcome::validState)
            {
                EXPECT_TRUE (isValid) << what;
            }

            for (auto* parameter : p.getParameters())
            {
                const float v = parameter->getValue();
                if (! (v >= 0.0f && v <= 1.0f))
                {
                    ADD_FAILURE() << what << ": " << parameter->getName (64) << " = " << v;
                    break;
                }
            }

            EXPECT_TRUE (runBlock (p)) << what;

            if (! isDefault && ! isValid)
                restore (p, valid); // a changed but readable state: back to a known one
        }

        TempHome home;
        juce::MemoryBlock validHostState;
        Bytes valid;
        std::vector<float> defaults, validValues;
    };

    // Random damage of the kinds a broken file, transfer or host gives, with the
    // outcome the host-state rules fix for it where they fix one.
    Outcome damage (Bytes& b, const Bytes& valid, juce::Random& r)
    {
        const auto word = [&]
        {
            const std::uint64_t picks[] = {
                0x7fffffffffffffffull,
                0xffffffffffffffffull,
                0x8000000000000000ull,
                0x7fffffffull,
                0x80000000ull,
                0xffffffffull,
                (std::uint64_t) b.size(),
                (std::uint64_t) b.size() - trailerSize + 1,
                (std::uint64_t) (-(std::int64_t) b.size()),
                (std::uint64_t) r.nextInt64(),
            };
            return picks[r.nextInt ((int) std::size (picks))];
        };

        switch (r.nextInt (6))
        {
            case 0: // truncated: cut inside the document, or inside the trailer only
            {
                const auto documentEnd = valid.size() - trailerSize - 1; // before its zero byte
                const auto keep = (size_t) r.nextInt ((int) valid.size());
                b.resize (keep);
                if (keep < 9)
                    return Outcome::either; // too short to be anything: the host may not even hand it over
                return keep < documentEnd ? Outcome::defaultPreset : Outcome::validState;
            }
            case 1: // the trailer's size made huge, negative or just too big
            {
                const auto v = word();
                putWord (b, sizeWordAt (b), v);
                return v > b.size() - trailerSize ? Outcome::defaultPreset : Outcome::either;
            }
            case 2: // the document's own length field
            {
                const auto v = (std::uint32_t) word();
                std::memcpy (b.data() + 4, &v, sizeof v);
                return Outcome::either;
            }
            case 3: // a random tail appended
            {
                for (int n = 1 + r.nextInt (64); --n >= 0;)
                    b.push_back ((unsigned char) r.nextInt (256));
                return Outcome::either;
            }
            case 4: // bytes flipped anywhere
            {
                for (int n = 1 + r.nextInt (8); --n >= 0;)
                    b[(size_t) r.nextInt ((int) b.size())] ^= (unsigned char) (1 + r.nextInt (255));
                return Outcome::either;
            }
            default: // random bytes from a point on, trailer included
            {
                for (auto i = (size_t) r.nextInt ((int) b.size()); i < b.size(); ++i)
                    b[i] = (unsigned char) r.nextInt (256);
                return Outcome::either;
            }
        }
    }
} // namespace

TEST_F (VST3StateFuzz, DamagedTrailersAndDocumentsTakeTheResetPath)
{
    const auto n = valid.size();
    struct Case
    {
        const char* name;
        Bytes bytes;
        Outcome expected;
    };
    std::vector<Case> cases;
    const auto withSizeWord = [&] (const char* name, std::uint64_t v, Outcome expected)
    {
        Bytes b = valid;
        putWord (b, sizeWordAt (b), v);
        cases.push_back ({ name, b, expected });
    };

    withSizeWord ("trailer size the largest 64-bit number", 0x7fffffffffffffffull, Outcome::defaultPreset);
    withSizeWord ("trailer size -1", 0xffffffffffffffffull, Outcome::defaultPreset);
    withSizeWord ("trailer size the whole length", n, Outcome::defaultPreset);
    withSizeWord ("trailer size one byte more than fits", n - trailerSize + 1, Outcome::defaultPreset);
    // Unchecked, this size left the plug-in told of 2,147,483,647 bytes.
    withSizeWord ("trailer size that wraps the rest to 2^31 - 1", (std::uint64_t) n - trailerSize - 0x7fffffffull,
                  Outcome::defaultPreset);
    withSizeWord ("trailer size the lowest 64-bit number", 0x8000000000000000ull, Outcome::defaultPreset);

    Bytes b = valid;
    b[n - identifierSize] ^= 0x20;
    cases.push_back ({ "trailer identifier damaged: the whole block is the document", b, Outcome::validState });

    b = valid;
    b.push_back (0x42);
    cases.push_back ({ "one byte after the trailer", b, Outcome::validState });

    for (size_t keep : { (size_t) 9, (size_t) 40, n / 2, n - trailerSize - 2 })
        cases.push_back ({ "truncated inside the document", Bytes (valid.begin(), valid.begin() + (std::ptrdiff_t) keep),
                           Outcome::defaultPreset });

    cases.push_back ({ "truncated inside the trailer", Bytes (valid.begin(), valid.end() - 4), Outcome::validState });

    b = valid;
    b.insert (b.end() - (std::ptrdiff_t) identifierSize - 8, 64, 0xff);
    cases.push_back ({ "private data grown without its size", b, Outcome::validState });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = load();
        ASSERT_NE (p, nullptr);
        restore (*p, valid);
        ASSERT_TRUE (holds (*p, validValues));
        check (*p, c.bytes, c.expected, c.name);
    }
}

TEST_F (VST3StateFuzz, RandomDamageNeverCrashesHangsOrLeavesAnUnusableInstance)
{
    const int total = randomCases();
    const int onFreshInstances = juce::jmin (total, 50);
    juce::Random random (20251214);

    auto bulk = load();
    ASSERT_NE (bulk, nullptr);
    restore (*bulk, valid);

    for (int i = 0; i < total; ++i)
    {
        Bytes b = valid;
        const auto expected = damage (b, valid, random);
        const auto what = "case " + std::to_string (i);

        if (i < onFreshInstances)
        {
            auto fresh = load();
            ASSERT_NE (fresh, nullptr);
            restore (*fresh, valid);
            check (*fresh, b, expected, what);
        }
        else
        {
            check (*bulk, b, expected, what);
        }

        if (::testing::Test::HasFailure())
            break; // one case with its number is enough to reproduce
    }
}
