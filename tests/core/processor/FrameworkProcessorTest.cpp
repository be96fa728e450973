#include "ProcessorTestSupport.h"
#include "ReaperTestSupport.h"

#include "support/ScopedEnvironment.h"
#include "support/UiTestWindow.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wextra-semi", "-Wnon-virtual-dtor", "-Wunused-parameter")
#include <pluginterfaces/vst/ivsthostapplication.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using namespace ProcessorTest;

namespace
{
    juce::AudioBuffer<float> makeRamp (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, (float) (c + 1) * 0.001f * (float) (i + 1));

        return buffer;
    }

    using FrameworkProcessorTest = ProcessorFixture;
}

TEST_F (FrameworkProcessorTest, ConstructionWritesDefaultSettingsAndBuildsAdaptersInTableOrder)
{
    TestProcessor p;

    EXPECT_EQ (p.getName(), "VLK Brisemont");
    EXPECT_EQ (p.getVersionString(), "1.6.6");
    EXPECT_DOUBLE_EQ (p.preparedSampleRate.load(), 44100.0);
    EXPECT_FALSE (p.prepared.load());
    EXPECT_FALSE (p.alwaysHighestQuality.load());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.createEditor(), nullptr);
    EXPECT_FALSE (p.acceptsMidi() || p.producesMidi() || p.isMidiEffect());
    EXPECT_TRUE (p.supportsDoublePrecisionProcessing());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.0);

    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), keyOf (i));
        EXPECT_EQ (p.getHostParameter (i), params[i]);
    }

    EXPECT_EQ (p.getBypassParameter(), params[bypass]);

    // The maker-wide file with its seven entries, and the three product settings.
    const auto global = juce::XmlDocument::parse (globalFile().loadFileAsString());
    ASSERT_NE (global, nullptr);

    for (auto* key : { "sliderMode", "mouseSensitivity", "useOpenGL", "checkForUpdate",
                       "showUpdateNotifications", "cacheAnalyzedAudioFiles", "id" })
        EXPECT_NE (global->getChildByName (key), nullptr) << key;

    EXPECT_EQ (fileSetting ("rendering", "always_highest_quality"), "no");
    EXPECT_EQ (fileSetting ("on_load", "AAX_stepped_force_old_behavior"), "0");
    EXPECT_EQ (fileSetting ("on_load", "AAX_useLegacyPluginID"), "0");
}

TEST_F (FrameworkProcessorTest, RenderingSettingIsReadAndRepaired)
{
    struct Case
    {
        const char* name;
        const char* stored; // null: no setting in the file
        bool expected;
        const char* fileAfter;
    };

    const std::vector<Case> cases {
        { "absent", nullptr, false, "no" },
        { "yes", "yes", true, "yes" },
        { "empty is overwritten", "", false, "no" },
        { "no", "no", false, "no" },
        { "anything else", "Yes", false, "Yes" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProductSettings::destroySettingsCache();

        if (c.stored == nullptr)
            writeProductFile ("<Velkorin/>");
        else
            writeProductFile ("<Velkorin><rendering always_highest_quality=\"" + juce::String (c.stored) + "\"/></Velkorin>");

        TestProcessor p;
        EXPECT_EQ (p.alwaysHighestQuality.load(), c.expected);
        EXPECT_EQ (fileSetting ("rendering", "always_highest_quality"), c.fileAfter);
    }
}

TEST_F (FrameworkProcessorTest, PrepareReadsTheRenderingSettingAgain)
{
    TestProcessor p;
    ASSERT_FALSE (p.alwaysHighestQuality.load());

    p.getStateManager().setSetting ("rendering", "always_highest_quality", "yes");
    prepare (p, 44100.0, 512);
    EXPECT_TRUE (p.alwaysHighestQuality.load());
    EXPECT_TRUE (p.prepared.load());

    p.getStateManager().setSetting ("rendering", "always_highest_quality", "no");
    prepare (p, 44100.0, 512);
    EXPECT_FALSE (p.alwaysHighestQuality.load());

    p.releaseResources();
    EXPECT_FALSE (p.prepared.load());
}

TEST_F (FrameworkProcessorTest, ConstructsAndProcessesWithAnUnwritableHome)
{
    // A plain file where the home folder should be: nothing below it can be
    // created, whoever runs the test.
    const auto blocked = home.getFolder().getChildFile ("not-a-folder");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    const ScopedEnvironment homeVariable ("HOME", blocked.getFullPathName());
    const ScopedEnvironment configVariable ("XDG_CONFIG_HOME", blocked.getChildFile (".config").getFullPathName());
    ProductSettings::destroySettingsCache();

    std::unique_ptr<TestProcessor> p;
    ASSERT_NO_THROW (p = std::make_unique<TestProcessor>());

    EXPECT_EQ (p->getInstanceName(), "VLK Brisemont (1)");
    EXPECT_FALSE (p->alwaysHighestQuality.load());

    prepare (*p, 48000.0, 256);
    auto buffer = makeRamp (2, 256);
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 255), 2 * 0.001f * 256);
}

TEST_F (FrameworkProcessorTest, InstancesTakeTheSmallestFreeSuffix)
{
    auto a = std::make_unique<TestProcessor>();
    auto b = std::make_unique<TestProcessor>();
    EXPECT_EQ (a->getInstanceName(), "VLK Brisemont (1)");
    EXPECT_EQ (b->getInstanceName(), "VLK Brisemont (2)");
    EXPECT_TRUE (a->isInstanceNameDefault());

    EXPECT_EQ (InstanceRegistry::getProcessRegistry().getNumMembers(), 2);

    a.reset();
    TestProcessor c;
    EXPECT_EQ (c.getInstanceName(), "VLK Brisemont (1)");

    b.reset();
    TestProcessor d;
    EXPECT_EQ (d.getInstanceName(), "VLK Brisemont (2)");
}

TEST_F (FrameworkProcessorTest, SetInstanceNameRules)
{
    TestProcessor other1, other2, self;
    other1.setInstanceName ("Kick 2", false);
    other2.setInstanceName ("Kick", false);
    ASSERT_EQ (other1.getInstanceName(), "Kick 2");
    ASSERT_EQ (other2.getInstanceName(), "Kick");
    ASSERT_EQ (self.getInstanceName(), "VLK Brisemont (3)");

    struct Case
    {
        const char* name;
        juce::String requested;
        bool makeUnique;
        juce::String expected;
        bool expectedDefault;
    };

    const std::vector<Case> cases {
        { "taken name with a number: base plus the first free suffix", "Kick 2", false, "Kick (1)", false },
        { "taken name without a number: unchanged", "Kick", false, "Kick (1)", false },
        { "name only this instance has: accepted", "Kick (1)", false, "Kick (1)", false },
        { "free name", "Snare", false, "Snare", false },
        { "made unique, even when the base is free", "Snare", true, "Snare (1)", false },
        { "taken automatic name: unchanged", "Kick (1)", false, "Snare (1)", false },
        { "empty name while nobody has one: accepted", "", false, "", false },
        { "empty name made unique: the product name, default again", "", true, "VLK Brisemont (1)", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // By now self is "Snare (1)" and "Kick (1)" is free: give it to another.
        if (juce::String (c.name) == "taken automatic name: unchanged")
            other1.setInstanceName ("Kick (1)", false);

        self.setInstanceName (c.requested, c.makeUnique);
        EXPECT_EQ (self.getInstanceName(), c.expected);
        EXPECT_EQ (self.isInstanceNameDefault(), c.expectedDefault);
    }
}

TEST_F (FrameworkProcessorTest, TheLastProcessorReleasesTheSettingsCache)
{
    auto first = std::make_unique<TestProcessor>();
    const int generationWhileAlive = StateManager::getSettingsGeneration();

    {
        // Not the last one: nothing shared is released, and the settings come
        // from the cache.
        TestProcessor second;
        EXPECT_EQ (StateManager::getSettingsGeneration(), generationWhileAlive);
    }

    first.reset();

    TestProcessor next;
    EXPECT_GT (StateManager::getSettingsGeneration(), generationWhileAlive);
}

//==============================================================================
TEST_F (FrameworkProcessorTest, FloatBlocksAreConvertedWithMissingChannelsAsZeros)
{
    using Buses = TestProcessor::Buses;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    struct Case
    {
        const char* name;
        Buses buses;
        int floatChannels;
        // Per float channel after the block: processed (input * 2), zero, or untouched.
        std::vector<char> expected;
        int doubleChannels;
    };

    const std::vector<Case> cases {
        { "stereo, full buffer", Buses().withInput ("In", stereo).withOutput ("Out", stereo), 2, { 'p', 'p' }, 2 },
        { "stereo, one float channel", Buses().withInput ("In", stereo).withOutput ("Out", stereo), 1, { 'p' }, 2 },
        { "mono in, stereo out: the second channel starts as zeros", Buses().withInput ("In", mono).withOutput ("Out", stereo), 2, { 'p', 'z' }, 2 },
        { "stereo in, mono out: the second float channel is left alone", Buses().withInput ("In", stereo).withOutput ("Out", mono), 2, { 'p', 'u' }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestProcessor p (c.buses);
        prepare (p, 44100.0, 128);
        p.getStateManager().setParameterFromHost (gain, p.param (gain).valueToNormalised (2.0));

        std::vector<std::vector<double>> seen;
        p.onBlock = [&seen] (juce::AudioBuffer<double>& b)
        {
            seen.clear();

            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                seen.emplace_back (b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples());
        };

        auto buffer = makeRamp (c.floatChannels, 100);
        const auto original = buffer;
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        ASSERT_EQ (p.lastChannelCount, c.doubleChannels);
        ASSERT_EQ ((int) seen.size(), c.doubleChannels);

        // What processDouble received: each input channel the float buffer has,
        // zeros everywhere else.
        for (int ch = 0; ch < c.doubleChannels; ++ch)
        {
            const bool fed = ch < p.getTotalNumInputChannels() && ch < c.floatChannels;

            for (int i = 0; i < 100; ++i)
                EXPECT_EQ (seen[(size_t) ch][(size_t) i], fed ? (double) original.getSample (ch, i) : 0.0) << ch << " " << i;
        }

        for (int ch = 0; ch < c.floatChannels; ++ch)
        {
            for (int i = 0; i < 100; i += 33)
            {
                const float in = original.getSample (ch, i);
                const float expected = c.expected[(size_t) ch] == 'p' ? 2.0f * in : c.expected[(size_t) ch] == 'z' ? 0.0f
                                                                                                                   : in;
                EXPECT_FLOAT_EQ (buffer.getSample (ch, i), expected) << ch << " " << i;
            }
        }
    }
}

TEST_F (FrameworkProcessorTest, BlocksAreCutIntoPiecesOfThePreparedSize)
{
    struct Case
    {
        const char* name;
        int preparedBlock; // 0: never prepared
        int hostBlock;
        std::vector<int> pieces;
    };

    const std::vector<Case> cases {
        { "zero samples still reach processDouble", 64, 0, { 0 } },
        { "exactly the prepared size", 64, 64, { 64 } },
        { "smaller", 64, 17, { 17 } },
        { "larger than announced", 64, 200, { 64, 64, 64, 8 } },
        { "never prepared: a default size", 0, 1000, { 512, 488 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestProcessor p;

        if (c.preparedBlock > 0)
            prepare (p, 44100.0, c.preparedBlock);

        p.getStateManager().setParameterFromHost (gain, p.param (gain).valueToNormalised (3.0));
        p.blockLengths.clear();

        auto buffer = makeRamp (2, c.hostBlock);
        const auto original = buffer;
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        EXPECT_EQ (p.blockLengths, c.pieces);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.hostBlock; ++i)
                ASSERT_FLOAT_EQ (buffer.getSample (ch, i), 3.0f * original.getSample (ch, i)) << ch << " " << i;
    }
}

TEST_F (FrameworkProcessorTest, ALayoutThatGrewWithoutPrepareGivesSilenceInsteadOfAllocating)
{
    TestProcessor p;
    prepare (p, 44100.0, 64);

    juce::AudioProcessor::BusesLayout wide;
    wide.inputBuses.add (juce::AudioChannelSet::create5point1());
    wide.outputBuses.add (juce::AudioChannelSet::create5point1());
    ASSERT_TRUE (p.setBusesLayout (wide));

    auto buffer = makeRamp (6, 64);
    juce::MidiBuffer midi;
    p.blockLengths.clear();
    p.processBlock (buffer, midi);

    EXPECT_TRUE (p.blockLengths.empty());
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);

    prepare (p, 44100.0, 64);
    buffer = makeRamp (6, 64);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.lastChannelCount, 6);
    EXPECT_GT (buffer.getMagnitude (5, 0, 64), 0.0f);
}

TEST_F (FrameworkProcessorTest, DoubleAndBypassedBlocksReachProcessDouble)
{
    TestProcessor p;
    prepare (p, 44100.0, 64);
    juce::MidiBuffer midi;

    juce::AudioBuffer<double> doubles (2, 300);
    doubles.clear();
    p.blockLengths.clear();
    p.processBlock (doubles, midi);
    EXPECT_EQ (p.blockLengths, std::vector<int> { 300 }); // the host's buffer, as it is
    EXPECT_FALSE (p.lastBypassed);

    p.processBlockBypassed (doubles, midi);
    EXPECT_TRUE (p.lastBypassed);

    auto floats = makeRamp (2, 64);
    p.processBlock (floats, midi);
    EXPECT_FALSE (p.lastBypassed);
    p.processBlockBypassed (floats, midi);
    EXPECT_TRUE (p.lastBypassed);
}

TEST_F (FrameworkProcessorTest, RateDependentParametersAreResentWhenTheRateChanges)
{
    TestProcessor p;
    auto& rateParam = p.param (rateDependent);

    struct Step
    {
        double rate;
        bool resent;
    };

    // The first prepare always resends, even at 44100 Hz, the rate the
    // processor assumes before it.
    const std::vector<Step> steps { { 44100.0, true }, { 44100.0, false }, { 48000.0, true }, { 48000.0, false }, { 44100.0, true } };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.rate);
        p.drainPending();
        prepare (p, s.rate, 512);

        EXPECT_EQ (rateParam.isChanged (ParameterChanges::PendingDsp), s.resent);
        EXPECT_EQ (rateParam.isChanged (ParameterChanges::PendingHost), s.resent);
        EXPECT_FALSE (p.param (gain).isChanged (ParameterChanges::PendingDsp));
        EXPECT_DOUBLE_EQ (p.preparedSampleRate.load(), s.rate);
    }
}

TEST_F (FrameworkProcessorTest, ProgramsAreThePresets)
{
    TestProcessor p;
    prepare (p, 44100.0, 512);

    EXPECT_EQ (p.getNumPrograms(), numFactory + numUser);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getProgramName (3), "Triple");
    EXPECT_EQ (p.getCurrentProgram(), 0);

    // An empty user slot and indexes outside the table select nothing.
    for (int index : { numFactory + 1, -1, numFactory + numUser })
    {
        SCOPED_TRACE (index);
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 0);
    }

    // A factory preset is selected and reaches the signal path at once when
    // the callback lock is free.
    p.drainPending();
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 3);
    EXPECT_DOUBLE_EQ (p.param (gain).getValue(), 3.0);
    EXPECT_DOUBLE_EQ (p.currentGain, 3.0);

    // A user slot that holds a preset can be selected.
    ASSERT_TRUE (p.getStateManager().storePreset (numFactory + 1, "Mine"));
    p.setCurrentProgram (0);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.setCurrentProgram (numFactory + 1);
    EXPECT_EQ (p.getCurrentProgram(), numFactory + 1);
    EXPECT_EQ (p.getProgramName (numFactory + 1), "Mine");

    p.changeProgramName (numFactory + 1, "Renamed");
    EXPECT_EQ (p.getProgramName (numFactory + 1), "Renamed");
}

TEST_F (FrameworkProcessorTest, ProgramChangeWhileAudioRendersWaitsForTheNextBlock)
{
    TestProcessor p;
    prepare (p, 44100.0, 512);
    p.drainPending();

    {
        const LockHolder audio (p.getCallbackLock());
        p.setCurrentProgram (2);
        EXPECT_TRUE (p.delivered.empty());
    }

    auto buffer = makeRamp (2, 512);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_DOUBLE_EQ (p.currentGain, 2.0);
}

namespace
{
    // What a plug-in wrapper hears: values (from the audio thread its output
    // changes, from the message thread edits) and the program change it turns
    // into a request that the host read every value again. Records, from
    // whichever thread tells it, the last value of one parameter and the
    // thread it came from, and the thread of the last program change.
    struct HostWrapper : juce::AudioProcessorListener
    {
        explicit HostWrapper (int watchedIndex = 0) :
            watched (watchedIndex) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            const std::lock_guard<std::mutex> lock (mutex);
            values.emplace_back (index, value);
            toldWhileInside = toldWhileInside || hostInside;

            if (index == watched)
            {
                lastValue = value;
                lastThread = juce::Thread::getCurrentThreadId();
            }
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            toldWhileInside = toldWhileInside || hostInside;

            if (details.programChanged)
            {
                programChangeThread = juce::Thread::getCurrentThreadId();
                ++programChanges;
            }
        }

        size_t numValues()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return values.size();
        }

        const int watched;
        std::mutex mutex;
        std::vector<std::pair<int, float>> values;
        std::atomic<float> lastValue { -1.0f };
        std::atomic<juce::Thread::ThreadID> lastThread { nullptr };
        std::atomic<int> programChanges { 0 };
        std::atomic<juce::Thread::ThreadID> programChangeThread { nullptr };
        // Set by the test while it plays a host inside its call.
        std::atomic<bool> hostInside { false };
        std::atomic<bool> toldWhileInside { false };
    };

    // Runs body on a thread of its own, as a host thread, while this (the
    // message) thread runs its loop until body is done.
    void onHostThread (const std::function<void()>& body)
    {
        std::atomic<bool> done { false };
        std::thread host ([&]
                          { body(); done = true; });

        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (! done && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        host.join();
    }

    // One block of silence on a thread of its own, as an audio thread; its id.
    juce::Thread::ThreadID blockOnAudioThread (TestProcessor& p, int samples = 512)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        buffer.clear();
        juce::MidiBuffer midi;
        juce::Thread::ThreadID audioThread = nullptr;
        std::thread ([&]
                     {
            audioThread = juce::Thread::getCurrentThreadId();
            p.processBlock (buffer, midi); })
            .join();
        return audioThread;
    }

    // The plug-in format the processors this thread makes meanwhile take
    // themselves for, as a format's wrapper sets it.
    struct ScopedWrapperType
    {
        explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type) { juce::AudioProcessor::setTypeOfNextNewPlugin (type); }
        ~ScopedWrapperType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
    };

    // The gain parameter's normalised value for a gain, as hosts hold it.
    float normalisedGain (double value)
    {
        TestProcessor probe;
        return (float) probe.param (gain).valueToNormalised (value);
    }
}

TEST_F (FrameworkProcessorTest, AProgramChangeOnTheMessageThreadIsToldOnceTheCallHasReturned)
{
    // The host's thread is the message thread (this one). A host may hold a
    // lock of its own around the call that a call back from inside it would
    // wait on for good: the host hears of the change after it, never as
    // edits (a host takes those for the user's changes), and each changed
    // value once, with the next block.
    TestProcessor p;
    HostWrapper wrapper;
    p.addListener (&wrapper);
    // Every message posted so far handled.
    const auto pump = []
    { UiTestWindow::pump (0); };
    pump(); // nothing left over from construction

    struct Case
    {
        const char* name;
        int program;
        int selected;
        double gain;
        int notices;
    };
    const Case cases[] = {
        { "factory preset", 3, 3, 3.0, 1 },
        { "empty user slot: nothing selected, nothing told", numFactory + 1, 3, 3.0, 0 },
        { "back to the first", 0, 0, 1.0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        wrapper.values.clear();
        wrapper.programChanges = 0;
        p.setCurrentProgram (c.program);

        EXPECT_EQ (p.getCurrentProgram(), c.selected);
        EXPECT_DOUBLE_EQ (p.param (gain).getValue(), c.gain);
        EXPECT_TRUE (wrapper.values.empty());
        EXPECT_EQ (wrapper.programChanges, 0);

        // Not prepared, so no block is waited for: the loop asks the host
        // to read the values again at once.
        pump();
        EXPECT_EQ (wrapper.programChanges, c.notices);
        EXPECT_TRUE (wrapper.values.empty()) << "told as edits";

        blockOnAudioThread (p);
        const auto told = std::count_if (wrapper.values.begin(), wrapper.values.end(),
                                         [] (const auto& v)
                                         { return v.first == gain; });
        EXPECT_EQ (told, c.program == c.selected ? 1 : 0);
        for (const auto& [index, value] : wrapper.values)
            EXPECT_FLOAT_EQ (value, (float) p.param (index).getNormalisedValue());

        // Told once: neither the loop nor a block tells it again.
        const auto toldNow = wrapper.values.size();
        pump();
        blockOnAudioThread (p);
        EXPECT_EQ (wrapper.values.size(), toldNow);
        EXPECT_EQ (wrapper.programChanges, c.notices);
    }

    // One undo step per program change, as when the editor chooses a preset.
    ASSERT_TRUE (p.getStateManager().undo());
    EXPECT_EQ (p.getCurrentProgram(), 3);
    ASSERT_TRUE (p.getStateManager().undo());
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (p.getStateManager().canUndo());
    p.removeListener (&wrapper);
}

namespace
{
    // A VST3 host application object that gives its name, and nothing else.
    class NamedVst3Host : public Steinberg::Vst::IHostApplication
    {
    public:
        explicit NamedVst3Host (const char* hostName) :
            name (hostName) {}

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
        {
            static constexpr Steinberg::TUID hostApplicationIid = INLINE_UID (0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

            if (std::memcmp (iid, hostApplicationIid, sizeof (Steinberg::TUID)) == 0)
            {
                addRef();
                *obj = static_cast<Steinberg::Vst::IHostApplication*> (this);
                return Steinberg::kResultOk;
            }

            *obj = nullptr;
            return Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
        Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

        Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 out) override
        {
            // Copied while the String lives: a pointer toUTF16() gives points
            // into the String and dies with it.
            juce::String (name).copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (out),
                                             sizeof (Steinberg::Vst::String128));
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override
        {
            *obj = nullptr;
            return Steinberg::kNotImplemented;
        }

        const char* name;
        std::atomic<int> references { 1 };
    };
}

TEST_F (FrameworkProcessorTest, AProgramChangeReachesTheHostOnItsOwnThread)
{
    // A program change and a state call right after it (as a validator
    // makes them), on the message thread (an editor open) or on another
    // host thread (JUCE's message thread its own). A VST3 host other than
    // Ardour is asked to read every value again inside the call, on its own
    // thread, so that it reads the program's values as soon as the call
    // returns; none hears a value as an edit (hosts take those for the
    // user's changes), and the next block tells the values with its output
    // changes. Ardour holds a lock around its calls that a request from
    // inside waits on for good: it is asked by its own loop after the call,
    // where that loop is its thread, and never from JUCE's own thread.
    struct Case
    {
        const char* name;
        juce::AudioProcessor::WrapperType wrapper;
        const char* hostName;
        bool onTheMessageThread;
        bool askedInside;
        bool askedAfter;
    };
    const Case cases[] = {
        { "VST3, a host thread", juce::AudioProcessor::wrapperType_VST3, "JUCE Host", false, true, false },
        { "VST3, the message thread", juce::AudioProcessor::wrapperType_VST3, "JUCE Host", true, true, false },
        { "VST3 in Ardour, a host thread", juce::AudioProcessor::wrapperType_VST3, "Ardour", false, false, false },
        { "VST3 in Ardour, the message thread", juce::AudioProcessor::wrapperType_VST3, "Ardour", true, false, true },
        { "LV2, a host thread", juce::AudioProcessor::wrapperType_LV2, nullptr, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedWrapperType type (c.wrapper);
        TestProcessor p;
        NamedVst3Host host (c.hostName != nullptr ? c.hostName : "");
        if (c.hostName != nullptr)
            p.setIHostApplication (&host);
        // Not prepared: the loop waits for no block before it asks.
        HostWrapper wrapper (gain);
        p.addListener (&wrapper);
        UiTestWindow::pump (0); // nothing left over from construction

        std::atomic<juce::Thread::ThreadID> hostThread { nullptr };
        std::atomic<int> askedBeforeTheCallReturned { -1 };
        const auto hostCalls = [&]
        {
            hostThread = juce::Thread::getCurrentThreadId();
            p.setCurrentProgram (3);
            juce::MemoryBlock state;
            p.getStateInformation (state);
            askedBeforeTheCallReturned = wrapper.programChanges.load();
        };
        const auto programsGain = (float) p.param (gain).valueToNormalised (3.0);

        if (c.onTheMessageThread)
            hostCalls();
        else
            std::thread (hostCalls).join();

        EXPECT_EQ (askedBeforeTheCallReturned.load(), c.askedInside ? 1 : 0);
        EXPECT_EQ (wrapper.numValues(), 0u) << "told before a block";

        // Not prepared: whatever the loop asks, it asks once it has handled
        // what the call posted.
        UiTestWindow::pump (0);
        EXPECT_EQ (wrapper.programChanges.load(), c.askedInside || c.askedAfter ? 1 : 0);
        if (wrapper.programChanges > 0)
        {
            EXPECT_EQ (wrapper.programChangeThread.load(), hostThread.load());
        }

        const auto audioThread = blockOnAudioThread (p);
        EXPECT_EQ (wrapper.lastThread.load(), audioThread);
        EXPECT_FLOAT_EQ (wrapper.lastValue.load(), programsGain);
        p.removeListener (&wrapper);
    }
}


TEST_F (FrameworkProcessorTest, TheBlockAfterAChangeWaitsForNoListenerItTells)
{
    // The block after a host's call changed values tells them to the host,
    // and again a value whose stale echo it dropped. Another thread inside a
    // listener call of the same parameter (an editor's drag, a host whose
    // listener does GUI work) holds JUCE's lock of
    // that parameter's listeners: the block must not wait for it, and tells
    // the value with the next block once the lock is free.
    const auto programsGain = normalisedGain (3.0);
    const auto restoredGain = normalisedGain (1.5);

    struct Case
    {
        const char* name;
        // What the host does before the block; the gain value it must hear.
        std::function<float (TestProcessor&, juce::AudioProcessorParameter&)> hostCall;
    };
    const Case cases[] = {
        { "a program change", [&] (TestProcessor& p, juce::AudioProcessorParameter&)
          {
              p.setCurrentProgram (3);
              return programsGain;
          } },
        { "a restore", [&] (TestProcessor& p, juce::AudioProcessorParameter& hostGain)
          {
              hostGain.setValue (restoredGain);
              juce::MemoryBlock saved;
              p.getStateInformation (saved);
              hostGain.setValue (programsGain);
              blockOnAudioThread (p, 64);
              p.setStateInformation (saved.getData(), (int) saved.getSize());
              return restoredGain;
          } },
        { "a dropped echo", [&] (TestProcessor& p, juce::AudioProcessorParameter& hostGain)
          {
              // The host heard the program with a block, then restored the
              // user's state, then handed the program's value back.
              hostGain.setValue (restoredGain);
              juce::MemoryBlock saved;
              p.getStateInformation (saved);
              p.setCurrentProgram (3);
              blockOnAudioThread (p, 64);
              p.setStateInformation (saved.getData(), (int) saved.getSize());
              blockOnAudioThread (p, 64);
              hostGain.setValue (programsGain);
              return restoredGain;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedWrapperType vst3 (juce::AudioProcessor::wrapperType_VST3);
        TestProcessor p;
        p.prepareToPlay (48000.0, 64);
        auto& hostGain = *p.getHostParameter (gain);
        const float expected = c.hostCall (p, hostGain);

        // A listener of the gain parameter that another thread stays inside.
        struct Listener : juce::AudioProcessorParameter::Listener
        {
            void parameterValueChanged (int, float value) override
            {
                if (std::this_thread::get_id() == holder.load())
                {
                    inside.signal();
                    release.wait (20000);
                    return;
                }
                heard = value;
            }
            void parameterGestureChanged (int, bool) override {}

            std::atomic<std::thread::id> holder {};
            juce::WaitableEvent inside, release;
            std::atomic<float> heard { -1.0f };
        } listener;
        hostGain.addListener (&listener);

        std::thread holder ([&]
                            {
            listener.holder = std::this_thread::get_id();
            hostGain.sendValueChangedMessageToListeners (hostGain.getValue()); });
        ASSERT_TRUE (listener.inside.wait (10000));

        std::atomic<bool> blockDone { false };
        std::thread audio ([&]
                           {
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            blockDone = true; });
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (! blockDone && juce::Time::getMillisecondCounter() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_TRUE (blockDone.load()) << "the block waited for the listener's lock";
        EXPECT_FLOAT_EQ (listener.heard.load(), -1.0f);

        listener.release.signal();
        holder.join();
        audio.join();

        blockOnAudioThread (p, 64);
        EXPECT_FLOAT_EQ (listener.heard.load(), expected);
        hostGain.removeListener (&listener);
    }
}

TEST_F (FrameworkProcessorTest, AHostWriteStillWaitingWhenARestoreComesIsReplacedByIt)
{
    // A host write that finds the state busy waits for the next dispatch. A
    // restore that comes first replaces it, as it replaces everything the
    // host wrote before; the next block must not undo the restore with it.
    TestProcessor p;
    prepare (p, 44100.0, 512);
    auto& hostGain = *p.getHostParameter (gain);
    const auto restored = (float) p.param (gain).valueToNormalised (1.5);
    hostGain.setValue (restored);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    {
        const LockHolder stateBusy (p.getStateManager().getMutex());
        hostGain.setValue ((float) p.param (gain).valueToNormalised (2.5));
    }
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (hostGain.getValue(), restored);

    auto buffer = makeRamp (2, 512);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (hostGain.getValue(), restored);
    EXPECT_DOUBLE_EQ (p.param (gain).getValue(), 1.5);
}

TEST_F (FrameworkProcessorTest, TheHostsEchoOfAValueARestoreReplacedIsDropped)
{
    // A value told from another thread comes back as a host write: JUCE's VST3
    // hosting hands it back at its next flush (the start of its next state
    // call) and with its next audio block; Ardour, reopening a session, only
    // with its first block, after a state save of its own. A program change
    // and a restore of the user's state before it (a session reopened after
    // the user chose a program and changed a value) must leave the restored
    // value, whatever the host does in between, and the host must end up
    // showing it.
    const auto programsGain = normalisedGain (3.0);
    const auto restoredGain = normalisedGain (1.5);
    const auto otherGain = normalisedGain (2.0);

    enum class Step
    {
        echo,          // the host hands back the program's value
        saveState,     // a state call of the host's
        block,         // an audio block, host writes first
        usersOwnValue, // the user moves the control after the restore
        programsValue  // the user sets the program's own value again
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        float expected;
        bool hostToldRestoredValue;
    };
    const Case cases[] = {
        { "JUCE's hosting: echo at its flush, then with audio",
          { Step::echo, Step::saveState, Step::echo, Step::block }, restoredGain, true },
        { "Ardour: a state save, then the echo with the first block",
          { Step::saveState, Step::echo, Step::block }, restoredGain, true },
        { "no echo at all", { Step::saveState, Step::block, Step::block }, restoredGain, false },
        { "the user's change after the restore goes through at once",
          { Step::usersOwnValue }, otherGain, false },
        { "once blocks after it have run, the program's value is the user's own",
          { Step::echo, Step::block, Step::block, Step::block, Step::programsValue }, programsGain, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestProcessor p;
        HostWrapper wrapper (gain);
        p.addListener (&wrapper);
        p.prepareToPlay (48000.0, 64);
        UiTestWindow::pump (0);

        auto& hostGain = *p.getHostParameter (gain);
        hostGain.setValue (restoredGain);
        juce::MemoryBlock saved;
        p.getStateInformation (saved);

        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;

        // The host hears of the program with a block, then restores.
        onHostThread ([&]
                      { p.setCurrentProgram (3); });
        buffer.clear();
        p.processBlock (buffer, midi);
        ASSERT_FLOAT_EQ (wrapper.lastValue.load(), programsGain);
        onHostThread ([&]
                      { p.setStateInformation (saved.getData(), (int) saved.getSize()); });
        ASSERT_FLOAT_EQ (hostGain.getValue(), restoredGain);
        wrapper.lastValue = -1.0f;

        for (const auto step : c.steps)
        {
            switch (step)
            {
                case Step::echo: hostGain.setValue (programsGain); break;
                case Step::saveState: { juce::MemoryBlock state; p.getStateInformation (state); break; }
                case Step::block: buffer.clear(); p.processBlock (buffer, midi); break;
                case Step::usersOwnValue: hostGain.setValue (otherGain); break;
                case Step::programsValue: hostGain.setValue (programsGain); break;
            }
        }

        EXPECT_FLOAT_EQ (hostGain.getValue(), c.expected);
        EXPECT_FLOAT_EQ ((float) p.param (gain).getNormalisedValue(), c.expected);

        // A dropped echo had set the host's control: the plug-in's own value
        // is told again, from the block, before the host's call returns.
        if (c.hostToldRestoredValue)
        {
            EXPECT_FLOAT_EQ (wrapper.lastValue.load(), restoredGain);
        }

        p.removeListener (&wrapper);
    }
}

TEST_F (FrameworkProcessorTest, AValueToldBeforeTheNextProgramChangeCannotUndoIt)
{
    // A host may still hold a value it was told when its next program change
    // replaces that value, and hand it back after: JUCE's VST3 hosting at its
    // next flush (a validator changing programs in a row, a state call in
    // between). The new program's value must stay, and the host must end up
    // being told it.
    const auto firstGain = normalisedGain (3.0);
    const auto secondGain = normalisedGain (0.5);

    struct Case
    {
        const char* name;
        bool onAHostThread; // else on the message thread
    };
    const Case cases[] = {
        { "the first change on a host thread", true },
        { "the first change on the message thread", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedWrapperType vst3 (juce::AudioProcessor::wrapperType_VST3);
        TestProcessor p;
        HostWrapper wrapper (gain);
        p.addListener (&wrapper);
        prepare (p, 48000.0, 64);
        UiTestWindow::pump (0); // nothing left over from construction
        auto& hostGain = *p.getHostParameter (gain);

        if (c.onAHostThread)
            onHostThread ([&]
                          { p.setCurrentProgram (3); });
        else
            p.setCurrentProgram (3);

        blockOnAudioThread (p, 64);
        ASSERT_FLOAT_EQ (wrapper.lastValue.load(), firstGain);

        onHostThread ([&]
                      { p.setCurrentProgram (1); });
        hostGain.setValue (firstGain); // the echo, at the host's flush
        EXPECT_FLOAT_EQ ((float) p.param (gain).getNormalisedValue(), secondGain);

        blockOnAudioThread (p, 64);
        EXPECT_FLOAT_EQ ((float) p.param (gain).getNormalisedValue(), secondGain);
        EXPECT_FLOAT_EQ (wrapper.lastValue.load(), secondGain);
        p.removeListener (&wrapper);
    }
}

//==============================================================================
namespace
{
    struct FakeHostPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setTimeInSamples (12345);
            return info;
        }
    };
}

TEST_F (FrameworkProcessorTest, PlayHeadWrapsTheHostsAndNullInstallsNull)
{
    TestProcessor p;
    FakeHostPlayHead host;

    p.setPlayHead (&host);
    auto* wrapper = p.getPlayHead();
    ASSERT_NE (wrapper, nullptr);
    EXPECT_NE (wrapper, &host);
    const auto position = wrapper->getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (*position->getTimeInSamples(), 12345);
    EXPECT_FALSE (wrapper->canControlTransport());

    p.setPlayHead (nullptr);
    EXPECT_EQ (p.getPlayHead(), nullptr);
    EXPECT_FALSE (wrapper->getPosition().hasValue()); // the wrapper itself stays valid

    p.setPlayHead (&host);
    EXPECT_EQ (p.getPlayHead(), wrapper); // one wrapper for the processor's life
}

TEST_F (FrameworkProcessorTest, StateCarriesValuesVersionAndInstanceName)
{
    juce::MemoryBlock state;

    {
        TestProcessor source;
        source.setInstanceName ("Bus Comp", false);
        source.getStateManager().setParameterFromHost (gain, source.param (gain).valueToNormalised (4.0));
        source.getStateInformation (state);
    }

    // The bytes are JUCE's binary XML with our root tag.
    ASSERT_GT (state.getSize(), 8u);
    EXPECT_EQ (juce::String ((const char*) state.getData(), 4), "VC2!");
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VLKBrisemont");

    // The restored values reach the signal path at once when nothing renders,
    // and the host hears of them (an LV2 host learns values no other way).
    struct HostListener : juce::AudioProcessorListener
    {
        std::vector<std::pair<int, float>> changes;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.emplace_back (index, value); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    TestProcessor target;
    HostListener host;
    target.addListener (&host);
    target.drainPending();
    target.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_DOUBLE_EQ (target.param (gain).getValue(), 4.0);
    EXPECT_DOUBLE_EQ (target.currentGain, 4.0);
    const auto told = std::find_if (host.changes.begin(), host.changes.end(),
                                    [] (const auto& change)
                                    { return change.first == gain; }); // host position = index here
    ASSERT_NE (told, host.changes.end());
    EXPECT_FLOAT_EQ (told->second, (float) target.param (gain).getNormalisedValue());
    target.removeListener (&host);
    EXPECT_EQ (target.getInstanceName(), "Bus Comp");
    EXPECT_FALSE (target.isInstanceNameDefault());
    EXPECT_EQ (target.getVersionString(), "1.6.6");

    // Bytes that are not ours reset to the first factory preset; the name stays.
    const char junk[] = "not a state at all";
    target.setStateInformation (junk, (int) sizeof (junk));
    EXPECT_DOUBLE_EQ (target.param (gain).getValue(), 1.0);
    EXPECT_DOUBLE_EQ (target.currentGain, 1.0);
    EXPECT_EQ (target.getCurrentProgram(), 0);
    EXPECT_EQ (target.getInstanceName(), "Bus Comp");
}

TEST_F (FrameworkProcessorTest, RestoreWhileAudioRendersLeavesTheValuesForTheNextBlock)
{
    juce::MemoryBlock state;

    {
        TestProcessor source;
        source.getStateManager().setParameterFromHost (gain, source.param (gain).valueToNormalised (3.0));
        source.getStateInformation (state);
    }

    TestProcessor target;
    prepare (target, 44100.0, 64);
    target.drainPending();

    {
        // The audio thread holds the callback lock: the restore must not wait.
        std::atomic<bool> holding { false }, release { false };
        std::thread audio ([&]
                           {
            const juce::ScopedLock sl (target.getCallbackLock());
            holding = true;

            while (! release)
                std::this_thread::yield(); });

        while (! holding)
            std::this_thread::yield();

        target.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_DOUBLE_EQ (target.currentGain, 1.0);
        release = true;
        audio.join();
    }

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    target.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 1.5f);
}

//==============================================================================
TEST_F (FrameworkProcessorTest, ReaperHostConnectsOnceAndDrivesNamesTransportAndDispatch)
{
    using namespace ReaperTest;
    world = World();
    world.trackName = "Drums";

    FakeVst3Host reaperHost (fullApi());

    {
        TestProcessor p;

        // Not REAPER (or no host object): nothing connects, the name stays.
        FakeVst3Host otherHost (fullApi(), false);
        p.setIHostApplication (nullptr);
        p.setIHostApplication (&otherHost);
        FakeHostPlayHead hostPlayHead;
        p.setPlayHead (&hostPlayHead);
        EXPECT_FALSE (p.getPlayHead()->canControlTransport());

        p.setIHostApplication (&reaperHost);
        EXPECT_TRUE (p.getPlayHead()->canControlTransport());
        EXPECT_EQ (reaperHost.references, 2); // held while connected

        // Connected once: handing the object over again changes nothing.
        p.setIHostApplication (&reaperHost);
        EXPECT_EQ (reaperHost.references, 2);

        p.getPlayHead()->transportPlay (true);
        EXPECT_EQ (world.play, 1);

        // Saving state names the instance after its track first.
        EXPECT_TRUE (p.isInstanceNameDefault());
        juce::MemoryBlock state;
        p.getStateInformation (state);
        EXPECT_EQ (p.getInstanceName(), "VLK Brisemont \"Drums\" (1)");
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);
        ASSERT_NE (xml->getChildByName ("param"), nullptr);
        EXPECT_EQ (xml->getChildByName ("param")->getStringAttribute ("instance"), "VLK Brisemont \"Drums\" (1)");

        // REAPER tells whether audio runs: a prepared processor that has run
        // a block dispatches everything at once with audio stopped, only one
        // parameter per 32 samples with audio running.
        prepare (p, 44100.0, 64);
        {
            juce::AudioBuffer<float> block (2, 64);
            block.clear();
            juce::MidiBuffer midi;
            p.processBlock (block, midi);
        }

        const auto dispatchAll = [&p]
        {
            p.drainPending();
            p.markAllPending();
            const juce::ScopedLock sl (p.getCallbackLock());
            p.dispatchParameterChanges();
            return (int) p.delivered.size();
        };

        world.audioRunning = 0;
        EXPECT_EQ (dispatchAll(), numParameters);
        world.audioRunning = 1;
        EXPECT_EQ (dispatchAll(), 1 + 64 / 32); // the Meta parameter, then the limit

        // REAPER's stepped-parameter query reaches the product table.
        EXPECT_EQ (p.handleVstManufacturerSpecific (8, choice, nullptr, 0.0f), 0xBEEF);
        EXPECT_EQ (p.handleVstManufacturerSpecific (8, gain, nullptr, 0.0f), 0);
    }

    // The processor released REAPER's host interface.
    EXPECT_EQ (reaperHost.references, 1);
}
