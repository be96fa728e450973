// What a host reads for every parameter after it changes the program or
// restores a state, without the editor open: the built plug-in loaded through
// JUCE's hosting, values read back on the host side only.

#include "host/FactoryPrograms.h"
#include "host/BuiltPluginFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace vlk::test;

namespace
{
    class HostParameterSync : public BuiltPluginFixture
    {
    protected:
        void SetUp() override
        {
            BuiltPluginFixture::SetUp();
            if (HasFatalFailure())
                return;
            // Value texts come from the VST3 view: JUCE's LV2 hosting shows none.
            view = loadBuiltPlugin (Format::vst3);
            ASSERT_NE (view, nullptr);
            plugin->prepareToPlay (44100.0, 256);
        }

        void TearDown() override
        {
            if (plugin != nullptr)
                plugin->releaseResources();
        }

        // One block of silence, then the messages it caused: an LV2 host hears
        // the plug-in's values only from a run, and sends its own writes with it.
        void runBlock (juce::AudioPluginInstance& p)
        {
            juce::AudioBuffer<float> silence (2, 256);
            silence.clear();
            juce::MidiBuffer midi;
            p.processBlock (silence, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        // What the host reads that differs from what it should, one
        // "name: read, expected" a line.
        juce::String differences (juce::AudioPluginInstance& p, const std::function<juce::String (const ExpectedParameter&)>& expectedText)
        {
            juce::String result;

            for (const auto& e : expectedParameters)
            {
                const auto read = shownByHost (p, e);
                const auto expected = expectedText (e);

                if (read != expected)
                    result << e.name << ": " << read << ", expected " << expected << "\n";
            }

            return result;
        }

        // Runs blocks and messages until the host reads what it should, or ten
        // seconds pass; what still differs. JUCE's VST3 hosting hands the
        // plug-in's edits back to it from a 60 Hz timer: the host has settled
        // once it still reads the same after that timer has run again.
        juce::String waitForHostToRead (juce::AudioPluginInstance& p, const std::function<juce::String (const ExpectedParameter&)>& expectedText)
        {
            juce::String result;
            const auto end = juce::Time::getMillisecondCounter() + 10000;
            bool readBefore = false;

            do
            {
                runBlock (p);
                result = differences (p, expectedText);

                if (result.isEmpty() && ! readBefore)
                {
                    readBefore = true;
                    waitForTheHostsTimer();
                    result = "settling";
                }
            } while (result.isNotEmpty() && juce::Time::getMillisecondCounter() < end);

            return result;
        }

        // Returns once every timer of the host's that falls due within one
        // period of a 60 Hz timer has run: JUCE calls due timers in the order
        // they fall due, so they run before a timer of that period started now.
        static void waitForTheHostsTimer()
        {
            struct Once : juce::Timer
            {
                void timerCallback() override
                {
                    stopTimer();
                    fired = true;
                }
                bool fired = false;
            } once;

            once.startTimer (1000 / 60 + 1);
            const auto end = juce::Time::getMillisecondCounter() + 10000;
            while (! once.fired && juce::Time::getMillisecondCounter() < end)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        juce::String shown (const ExpectedParameter& e, float value)
        {
            return findParameter (*view, e.id, e.name)->getText (value, 64);
        }

        // What the host's value of a parameter means to the plug-in, as the
        // VST3 view shows it (an LV2 host's value is the control port's).
        juce::String shownByHost (juce::AudioPluginInstance& p, const ExpectedParameter& e)
        {
            auto* hosted = findParameter (p, e.id, e.name);
            return shown (e, pluginPosition (*hosted, hosted->getValue(), *findParameter (*view, e.id, e.name)));
        }

        // The host's value that moves the plug-in to a position.
        float hostValue (juce::AudioPluginInstance& p, const ExpectedParameter& e, float position)
        {
            return hostValueFor (*findParameter (p, e.id, e.name), position, *findParameter (*view, e.id, e.name));
        }

        juce::String shownForText (const ExpectedParameter& e, const juce::String& text)
        {
            auto* v = findParameter (*view, e.id, e.name);
            return v->getText (v->getValueForText (text), 64);
        }

        // The host's program index of a factory program: VST3 keeps the slot
        // order, LV2 hosts list presets in their own order.
        int hostProgramIndex (juce::AudioPluginInstance& p, const FactoryProgram& program, int factoryIndex)
        {
            if (GetParam() == Format::vst3)
                return factoryIndex;

            for (int i = 0; i < p.getNumPrograms(); ++i)
                if (p.getProgramName (i) == program.name)
                    return i;

            return -1;
        }

        // A program change as each format's host makes it. A VST3 host writes the
        // "Program" parameter, here from another thread, so that the write
        // reaches the plug-in from the host's own flush on the message thread, as
        // DAWs and validators do; an LV2 host applies the preset's state.
        void changeProgram (juce::AudioPluginInstance& p, int hostIndex)
        {
            if (GetParam() == Format::lv2)
            {
                p.setCurrentProgram (hostIndex);
                return;
            }

            auto* program = findProgramParameter (p);
            ASSERT_NE (program, nullptr);
            writeFromAnotherThread (*program, (float) hostIndex / (float) (p.getNumPrograms() - 1));
        }

        // JUCE's VST3 hosting queues such a write and hands it to the plug-in
        // from its message thread a little later, or before a state call.
        static void writeFromAnotherThread (juce::AudioProcessorParameter& param, float value)
        {
            std::thread ([&param, value]
                         { param.setValue (value); })
                .join();
        }

        static juce::AudioProcessorParameter* findProgramParameter (juce::AudioPluginInstance& p)
        {
            for (auto* param : p.getParameters())
                if (param->getName (64) == "Program")
                    return param;
            return nullptr;
        }

        // A few values of the host's own on top of the program, written the
        // way the program was, so that they queue up behind the host's own
        // echo of the program's values (a write on the message thread goes
        // straight to the plug-in and could be overtaken by that echo); then
        // saved. What the host shows for every parameter, by id.
        juce::StringPairArray editAndSave (juce::AudioPluginInstance& p, juce::MemoryBlock& state)
        {
            writeFromAnotherThread (*findParameter (p, "thresholdParam", "Threshold"), hostValue (p, expectedParameters[0], 0.62f));
            writeFromAnotherThread (*findParameter (p, "ratioParam", "Ratio"), hostValue (p, expectedParameters[3], 0.81f));
            writeFromAnotherThread (*findParameter (p, "modeParam", "Mode"), hostValue (p, expectedParameters[18], 1.0f));
            runBlock (p);

            juce::StringPairArray texts;
            for (const auto& e : expectedParameters)
                texts.set (e.id, shownByHost (p, e));
            p.getStateInformation (state);
            return texts;
        }

        // Every parameter of the plug-in written by the host to value, delivered.
        void hostWritesEverything (juce::AudioPluginInstance& p, float value)
        {
            for (const auto& e : expectedParameters)
                findParameter (p, e.id, e.name)->setValue (hostValue (p, e, value));
            runBlock (p);
        }

        std::unique_ptr<juce::AudioPluginInstance> view;
    };
} // namespace

TEST_P (HostParameterSync, AfterAProgramChangeTheHostReadsTheProgramsValues)
{
    const auto programs = readFactoryPrograms();
    ASSERT_EQ (programs.size(), 10u);

    // Each program differs from the one before it. (Host writes before the
    // first change would stay with "Default" as its edits, and come back with it.)
    for (int factory : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0 })
    {
        const auto& program = programs[(size_t) factory];
        SCOPED_TRACE (program.name.toStdString());
        const int index = hostProgramIndex (*plugin, program, factory);
        ASSERT_GE (index, 0);

        changeProgram (*plugin, index);
        const auto programText = [&] (const ExpectedParameter& e)
        { return shownForText (e, program.texts[e.id]); };

        if (GetParam() == Format::vst3 && factory % 2 == 1)
        {
            // As a validator does: the host's state call hands the queued
            // program write over first, and the host reads its parameters as
            // soon as the call returns. The saved state holds the program too.
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            EXPECT_EQ (differences (*plugin, programText), "");
            auto check = loadBuiltPlugin (Format::vst3);
            ASSERT_NE (check, nullptr);
            check->setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_EQ (differences (*check, programText), "");
        }

        EXPECT_EQ (waitForHostToRead (*plugin, programText), "");

        if (GetParam() == Format::vst3)
        {
            EXPECT_EQ (plugin->getCurrentProgram(), factory);
        }
    }
}

TEST_P (HostParameterSync, AfterAStateRestoreTheHostReadsTheStatesValues)
{
    const auto programs = readFactoryPrograms();
    ASSERT_EQ (programs.size(), 10u);
    const auto selectAndWait = [&] (juce::AudioPluginInstance& p, int factory)
    {
        const auto& program = programs[(size_t) factory];
        changeProgram (p, hostProgramIndex (p, program, factory));
        return waitForHostToRead (p, [&] (const ExpectedParameter& e)
                                  { return shownForText (e, program.texts[e.id]); });
    };

    // The saved session: a program with a few values moved from it.
    ASSERT_EQ (selectAndWait (*plugin, 5), "");
    juce::MemoryBlock state;
    const auto saved = editAndSave (*plugin, state);

    // Another instance on another program, with other values the host wrote.
    auto target = loadBuiltPlugin (GetParam());
    ASSERT_NE (target, nullptr);
    target->prepareToPlay (44100.0, 256);
    ASSERT_EQ (selectAndWait (*target, 8), "");
    hostWritesEverything (*target, 0.37f);

    if (GetParam() == Format::vst3)
    {
        // As a validator does: writes the host still holds when the state
        // comes, the program among them, flushed by the restore itself.
        for (const auto& e : expectedParameters)
            writeFromAnotherThread (*findParameter (*target, e.id, e.name), 0.9f);
        changeProgram (*target, 2);
    }

    target->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (waitForHostToRead (*target, [&] (const ExpectedParameter& e)
                                  { return saved[e.id]; }),
               "");

    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (target->getCurrentProgram(), 5);
    }

    target->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostParameterSync, ::testing::Values (Format::vst3, Format::lv2), formatLabel);

namespace
{
    // A validator's program change: the VST3 host writes its "Program"
    // parameter, makes a state call at once and reads every parameter as soon
    // as that returns, without its message loop running in between.
    using ValidatorProgramChange = HostParameterSync;
}

TEST_P (ValidatorProgramChange, TheHostEndsUpReadingWhatThePluginHolds)
{
    const auto programs = readFactoryPrograms();
    ASSERT_EQ (programs.size(), 10u);
    auto* programParameter = findProgramParameter (*plugin);
    ASSERT_NE (programParameter, nullptr);
    const auto programValue = [&] (int factory)
    { return (float) factory / (float) (plugin->getNumPrograms() - 1); };

    // A session to restore: a program with values of the host's own on top,
    // settled, so that it differs from every program in a few parameters.
    // The program keeps those edits: chosen again, it comes back with them.
    const int sessionProgram = 5;
    changeProgram (*plugin, sessionProgram);
    ASSERT_EQ (waitForHostToRead (*plugin, [&] (const ExpectedParameter& e)
                                  { return shownForText (e, programs[sessionProgram].texts[e.id]); }),
               "");
    juce::MemoryBlock session;
    const auto sessionTexts = editAndSave (*plugin, session);

    struct Way
    {
        const char* name;
        bool writeOnThisThread; // else from another thread, handed over by the state call's flush
        bool restore;           // the state call: a restore of the session, else a save
    };
    const Way ways[] = {
        { "written on the host's thread, then saved", true, false },
        { "written from another thread, then saved", false, false },
        { "written on the host's thread, then the session restored", true, true },
        { "written from another thread, then the session restored", false, true },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);

        for (int round = 0; round < 3; ++round)
        {
            for (int factory : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0 })
            {
                SCOPED_TRACE (programs[(size_t) factory].name.toStdString());

                if (way.writeOnThisThread)
                    programParameter->setValue (programValue (factory));
                else
                    writeFromAnotherThread (*programParameter, programValue (factory));

                juce::MemoryBlock state;
                if (way.restore)
                    plugin->setStateInformation (session.getData(), (int) session.getSize());
                else
                    plugin->getStateInformation (state);

                const auto expected = [&] (const ExpectedParameter& e)
                {
                    return way.restore || factory == sessionProgram ? sessionTexts[e.id]
                                                                    : shownForText (e, programs[(size_t) factory].texts[e.id]);
                };
                // As soon as the call returns (a validator reads at once),
                // and still once the host's loop and a block have run.
                ASSERT_EQ (differences (*plugin, expected), "");
                ASSERT_EQ (waitForHostToRead (*plugin, expected), "");

                // And the plug-in holds what the host shows: its next saved
                // state, restored, reads the same (the host's flush at the
                // start of that save hands back whatever it still held).
                plugin->getStateInformation (state);
                plugin->setStateInformation (state.getData(), (int) state.getSize());
                ASSERT_EQ (differences (*plugin, expected), "");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, ValidatorProgramChange, ::testing::Values (Format::vst3), formatLabel);
