/*
 * Exercises the product processor through the host-facing juce::AudioProcessor interface. It
 * covers the processor's name, programs, buses and host parameter IDs, locale-independent parsing
 * of typed values, and latency and tail at each sample rate, including when the host is told of a
 * change. It also covers accepted bus layouts and AAX ids, the offline highest-quality setting,
 * tick lists shared with the product file, and editor and factory creation. Finally it checks
 * shared font lifetime and running without a writable settings folder. The fixture's base supplies
 * a temporary home for the settings files, so product-file reads and writes stay inside it.
 */
#include "ProductTestSupport.h"
#include "support/ScopedCLocale.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace ProductTest;

namespace
{
    // Counts the host notifications that announce a latency change.
    struct LatencyListener : juce::AudioProcessorListener
    {
        // Parameter notifications are ignored; only the change callback is counted.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Only changes flagged latencyChanged are counted, so other processor changes leave
            // the count alone.
            if (details.latencyChanged)
                ++latencyChanges;
        }

        int latencyChanges = 0;
    };

    // An empty subclass that gives these tests their own suite name over ProcessorFixture.
    class ProductProcessor : public ProcessorFixture
    {
    };
}

TEST_F (ProductProcessor, StartsFromTheDefaultPresetWithStereoBusesAndTableOrderedHostParameters)
{
    const auto processor = makeProcessor();

    EXPECT_EQ (processor->getName(), "VLK Brisemont");
    // The program list mirrors the manager's 20 slots: 0 is Default, 7 the last drum-bus preset
    // and 10 the first user slot.
    EXPECT_EQ (processor->getNumPrograms(), 20);
    EXPECT_EQ (processor->getProgramName (0), "Default");
    EXPECT_EQ (processor->getProgramName (7), "Drum Bus - Ger:Bra 2014");
    EXPECT_EQ (processor->getProgramName (10), "USER001");

    ASSERT_EQ (processor->getBusCount (true), 1);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    const auto& hostParameters = processor->getParameters();
    ASSERT_EQ (hostParameters.size(), 21);

    for (int i = 0; i < 21; ++i)
    {
        // Every host parameter must carry an ID, and the ID at position i must be the manager's
        // key at table index i.
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (hostParameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, processor->getParamManager().getParameter (i)->getName());
    }

    // The host bypass parameter is the table's bypass entry itself.
    EXPECT_EQ (processor->getBypassParameter(), hostParameters[Table::bypass]);
    EXPECT_FALSE (processor->isMonoBus());
    EXPECT_FALSE (processor->isHostBypassed());
    EXPECT_TRUE (processor->hasEditor());
}

// A value typed in a host's field, in a host that adopted a Turkish user's
// locale: every text the parameters show, typed in capitals or small letters,
// names what it names in the "C" locale.
TEST_F (ProductProcessor, HostValueFieldsReadTypedTextsAlikeUnderATurkishLocale)
{
    const auto processor = makeProcessor();
    const auto& hostParameters = processor->getParameters();

    struct Typed
    {
        juce::AudioProcessorParameter* parameter;
        juce::String text;
        float value; // in the "C" locale
    };
    std::vector<Typed> typed;

    for (auto* p : hostParameters)
    {
        // Samples each parameter at 2 to 8 evenly spaced normalised positions. Step counts above 8
        // are capped at 8, and counts of 0 or 1 are raised to 2. With 2 steps the positions are 0
        // and 1.
        const int steps = juce::jlimit (2, 8, p->getNumSteps());

        for (int i = 0; i < steps; ++i)
        {
            const auto shown = p->getText ((float) i / (float) (steps - 1), 64);
            if (! shown.containsAnyOf ("iI"))
                continue;

            // The C-locale reading of both spellings is recorded before the locale changes and
            // serves as the reference.
            for (const auto& text : { shown.toUpperCase(), shown.toLowerCase() })
                typed.push_back ({ p, text, p->getValueForText (text) });
        }
    }

    // Switches the locale for this scope only. If the locale cannot be set, the test skips rather
    // than fails.
    const ScopedCLocale turkish ("tr_TR.UTF-8");
    if (! turkish.isSet())
        GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (tools/test.sh generates it)";
    ASSERT_TRUE (ScopedCLocale::foldsTheTurkishWay());

    // The choices a user reported misread.
    const auto byId = [&hostParameters] (const char* id)
    {
        for (auto* p : hostParameters)
            if (dynamic_cast<juce::AudioProcessorParameterWithID&> (*p).paramID == id)
                return p;
        // An unknown id falls back to the first parameter, so a misspelt id shows as a wrong text
        // rather than a crash.
        return hostParameters.getFirst();
    };
    const auto read = [] (juce::AudioProcessorParameter* p, const char* text)
    { return p->getText (p->getValueForText (text), 64); };

    EXPECT_EQ (read (byId ("qualityParam"), "PRECISE"), juce::String ("Precise"));
    EXPECT_EQ (read (byId ("modeParam"), "DIFF"), juce::String ("Diff"));
    EXPECT_EQ (read (byId ("grDispModeParam"), "TOTAL GAIN"), juce::String ("Total Gain"));

    // At least one shown text must contain an i; otherwise the final loop checks nothing.
    ASSERT_FALSE (typed.empty());
    for (const auto& t : typed)
        EXPECT_EQ (t.parameter->getValueForText (t.text), t.value) << t.parameter->getName (64) << ": " << t.text;
}

TEST_F (ProductProcessor, ReportsLatencyAndTailForEveryRate)
{
    const auto processor = makeProcessor();
    // Before any prepare, the processor reports 184 samples of latency and a tail of that many
    // samples at 44100 Hz.
    EXPECT_NEAR (processor->getTailLengthSeconds(), 184.0 / 44100.0, 1e-15);
    EXPECT_EQ (processor->getLatencySamples(), 184) << "a host reading it before preparing";

    struct Case
    {
        double rate;
        int latency;
    };
    // Rates below 70000 Hz use the twice-rate path and report 184 samples; rates of 70000 Hz and
    // above report 16. For example, 69999 gives 184 samples and a 184/69999 s tail, while 70000
    // gives 16 and 16/70000 s.
    const Case cases[] = { { 44100, 184 }, { 48000, 184 }, { 69999, 184 }, { 70000, 16 }, { 88200, 16 }, { 96000, 16 }, { 192000, 16 }, { 22050, 184 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        // Every case prepares the same processor, so the cases also check switching between the
        // two paths in both directions.
        processor->prepareToPlay (c.rate, 512);
        EXPECT_EQ (processor->getLatencySamples(), c.latency);
        EXPECT_DOUBLE_EQ (processor->getTailLengthSeconds(), c.latency / c.rate);
        EXPECT_EQ (processor->getEngine().usesTwiceRatePath(), c.rate < 70000.0);
    }
}

TEST_F (ProductProcessor, TellsTheHostOnlyWhenTheLatencyChanges)
{
    const auto processor = makeProcessor();
    LatencyListener listener;
    processor->addListener (&listener);

    // Constructed with the common rates' latency: preparing at one of them is no change.
    processor->prepareToPlay (44100.0, 512);
    processor->prepareToPlay (48000.0, 256);
    EXPECT_EQ (listener.latencyChanges, 0);
    // 96000 moves the latency from 184 to 16, the first real change.
    processor->prepareToPlay (96000.0, 256);
    EXPECT_EQ (listener.latencyChanges, 1);
    // Returning to 184 samples counts as a second change.
    processor->prepareToPlay (44100.0, 256);
    EXPECT_EQ (listener.latencyChanges, 2);

    processor->removeListener (&listener);
}

TEST_F (ProductProcessor, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    const auto processor = makeProcessor();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled();

    struct Case
    {
        const char* name;
        juce::AudioChannelSet in, out;
        bool supported;
    };
    // Only matching mono or stereo pairs pass. A disabled bus, mixed channel counts, three
    // channels or a two-channel discrete set are all refused.
    const Case cases[] = {
        { "mono", mono, mono, true },
        { "stereo", stereo, stereo, true },
        { "mono to stereo", mono, stereo, false },
        { "stereo to mono", stereo, mono, false },
        { "disabled input", disabled, stereo, false },
        { "disabled both", disabled, disabled, false },
        { "LCR", juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false },
        { "two discrete", juce::AudioChannelSet::discreteChannels (2), juce::AudioChannelSet::discreteChannels (2), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.supported);
    }

    // The flag served to the editor follows the prepared layout.
    ASSERT_TRUE (setLayout (*processor, mono));
    processor->prepareToPlay (44100.0, 64);
    EXPECT_TRUE (processor->isMonoBus());
    ASSERT_TRUE (setLayout (*processor, stereo));
    processor->prepareToPlay (44100.0, 64);
    EXPECT_FALSE (processor->isMonoBus());
}

TEST_F (ProductProcessor, AnswersTheAaxIdOfEachMainBusConfiguration)
{
    const auto processor = makeProcessor();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // The input and output channel counts and the third argument each select a distinct id; the
    // values are compared exactly as given.
    EXPECT_EQ (processor->getAAXPluginIDForMainBusConfig (stereo, stereo, false), 0x6A636161);
    EXPECT_EQ (processor->getAAXPluginIDForMainBusConfig (mono, mono, false), 0x6A636162);
    EXPECT_EQ (processor->getAAXPluginIDForMainBusConfig (stereo, stereo, true), 0x6A796161);
    EXPECT_EQ (processor->getAAXPluginIDForMainBusConfig (mono, mono, true), 0x6A796162);
    // Mismatched channel counts still return an id, distinct from both matching ones.
    EXPECT_EQ (processor->getAAXPluginIDForMainBusConfig (mono, stereo, false), 0x6A636160);
    // Only the channel counts matter.
    EXPECT_EQ (processor->getAAXPluginIDForMainBusConfig (juce::AudioChannelSet::discreteChannels (2),
                                                          juce::AudioChannelSet::discreteChannels (2), false),
               0x6A636161);
}

TEST_F (ProductProcessor, OfflineRenderingWithHighestQualityRunsAtPreciseFromTheFirstPrepare)
{
    const auto processor = makeProcessor();
    // The setting is stored before the first prepare, so that prepare honours it.
    ASSERT_TRUE (processor->getStateManager().setSetting ("rendering", "always_highest_quality", "yes"));
    setParameter (*processor, Table::quality, 0.0); // "Eco", pending as every parameter is after construction

    processor->setNonRealtime (true);
    processor->prepareToPlay (44100.0, 512);
    // Offline with the setting, the engine runs at quality 1 despite the parameter's 0. At 44100
    // Hz the detector rate is the twice rate 88200 times 4, against times 2 for quality 0 below.
    EXPECT_EQ (processor->getEngine().getSettings().quality, 1);
    EXPECT_DOUBLE_EQ (processor->getEngine().getDetector().detectorRate, 4.0 * 88200.0);

    // A quality change delivered while rendering offline keeps Precise.
    setParameter (*processor, Table::quality, 1.0);
    setParameter (*processor, Table::quality, 0.0);
    juce::AudioBuffer<double> block (2, 64);
    block.clear();
    render (*processor, block);
    EXPECT_EQ (processor->getEngine().getSettings().quality, 1);

    // Realtime runs at the parameter's quality.
    processor->setNonRealtime (false);
    // After leaving offline mode, a prepare is needed before the parameter's quality 0 takes
    // effect.
    processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor->getEngine().getSettings().quality, 0);
    EXPECT_DOUBLE_EQ (processor->getEngine().getDetector().detectorRate, 2.0 * 88200.0);

    // Without the setting, offline rendering runs at the parameter's quality too.
    ASSERT_TRUE (processor->getStateManager().setSetting ("rendering", "always_highest_quality", "no"));
    // With the setting off, offline mode no longer overrides the parameter's quality.
    processor->setNonRealtime (true);
    processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor->getEngine().getSettings().quality, 0);
}

TEST_F (ProductProcessor, InstallsTheBuiltInTickListsAndWritesThemToTheProductFile)
{
    const auto processor = makeProcessor();
    auto& params = processor->getParamManager();

    const std::vector<double> ratioTicks { 1.1, 1.2, 1.3, 1.4, 1.5, 1.7, 2.0, 2.5, 3.0, 4.0, 5.0, 7.0 };
    // The processor installs these lists during construction; the table test shows the lists are
    // empty before that.
    EXPECT_EQ (params.getParameter (Table::ratio)->getTicks(), ratioTicks);

    const std::vector<double> frequencyTicks { 25, 40, 80, 100, 120, 150, 180, 200, 250, 300, 400, 500 };
    EXPECT_EQ (params.getParameter (Table::keyHPFrequency)->getTicks(), frequencyTicks);

    const auto& stereoDiff = params.getParameter (Table::keyStereoDiff)->getTicks();
    ASSERT_EQ (stereoDiff.size(), 21u);
    // The stereo diff list has 21 entries, and its second entry is 5.0.
    EXPECT_DOUBLE_EQ (stereoDiff[1], 5.0);

    // The RMS release list starts below its minimum: the minimum goes in front.
    const auto& releaseRms = params.getParameter (Table::releaseRms)->getTicks();
    ASSERT_FALSE (releaseRms.empty());
    // The list ends at the 2000 ms maximum.
    EXPECT_DOUBLE_EQ (releaseRms.front(), 20.0);
    EXPECT_DOUBLE_EQ (releaseRms.back(), 2000.0);

    // Stepped parameters keep empty lists even after installation.
    for (int i : { (int) Table::dryMixMode, (int) Table::keyHPSlope, (int) Table::delta, (int) Table::bypass,
                   (int) Table::quality, (int) Table::mode, (int) Table::grDispScale, (int) Table::grDispMode })
        EXPECT_TRUE (params.getParameter (i)->getTicks().empty()) << i;

    // Construction writes the product file. Its snap element holds a comma-separated attribute per
    // ticked parameter, with values written to one decimal, such as 2.0.
    const auto file = juce::XmlDocument::parse (productFile());
    ASSERT_NE (file, nullptr);
    const auto* snap = file->getChildByName ("snap");
    ASSERT_NE (snap, nullptr);

    for (const int i : Table::tickedParameters)
        EXPECT_TRUE (snap->hasAttribute (params.getParameter (i)->getName())) << i;

    EXPECT_EQ (snap->getStringAttribute ("ratioParam"), "1.1,1.2,1.3,1.4,1.5,1.7,2.0,2.5,3.0,4.0,5.0,7.0");
    // Stepped parameters get no attribute.
    EXPECT_FALSE (snap->hasAttribute ("keyHPSlopeParam"));
}

TEST_F (ProductProcessor, ListsStoredInTheProductFileReplaceTheBuiltInOnes)
{
    ASSERT_TRUE (dataFolder().createDirectory().wasOk());
    // The file is written before construction so the processor reads these lists; only two
    // parameters have stored lists.
    ASSERT_TRUE (productFile().replaceWithText (
        R"(<Velkorin><snap thresholdParam="-50.0,-20.0,0.0" ratioParam="1.5,3.0"/></Velkorin>)"));

    const auto processor = makeProcessor();
    auto& params = processor->getParamManager();

    EXPECT_EQ (params.getParameter (Table::threshold)->getTicks(), (std::vector<double> { -50.0, -20.0, 0.0 }));
    // A stored list gains the range ends it lacks, so ratio "1.5,3.0" becomes 1.1, 1.5, 3.0, 7.0.
    // Threshold already spans -50 to 0 and is taken as written.
    EXPECT_EQ (params.getParameter (Table::ratio)->getTicks(), (std::vector<double> { 1.1, 1.5, 3.0, 7.0 }));

    // The stored lists stay as they were; the missing ones are added.
    const auto file = juce::XmlDocument::parse (productFile());
    ASSERT_NE (file, nullptr);
    const auto* snap = file->getChildByName ("snap");
    ASSERT_NE (snap, nullptr);
    EXPECT_EQ (snap->getStringAttribute ("thresholdParam"), "-50.0,-20.0,0.0");
    EXPECT_EQ (snap->getStringAttribute ("ratioParam"), "1.5,3.0");
    // attackParam had no stored list, so its built-in list is written to the file.
    EXPECT_TRUE (snap->hasAttribute ("attackParam"));
}

TEST_F (ProductProcessor, CreatesAnEditorThatTheCallerOwns)
{
    const auto processor = makeProcessor();
    // createEditor returns a raw pointer, and the unique_ptr takes ownership so the test deletes
    // the editor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    // The editor points back to the processor that created it.
    EXPECT_EQ (editor->getAudioProcessor(), processor.get());
}

TEST_F (ProductProcessor, ThePluginFactoryMakesTheProductProcessor)
{
    // The plug-in factory returns a new processor, and the unique_ptr here owns it.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<VelkorinTemplateAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getName(), "VLK Brisemont");
}

TEST_F (ProductProcessor, TheLastProcessorReleasesTheSharedFonts)
{
    auto first = makeProcessor();
    // Pointer identity stands for the typeface's lifetime: the same pointer later means the shared
    // fonts were kept.
    const auto typefaceWhileAlive = SharedFonts::getRegularTypeface();
    ASSERT_NE (typefaceWhileAlive, nullptr);

    // Not the last one: the fonts stay.
    makeProcessor().reset();
    // Creating and destroying a second processor while the first still lives must keep the fonts.
    EXPECT_EQ (SharedFonts::getRegularTypeface(), typefaceWhileAlive);

    first.reset();

    const auto next = makeProcessor();
    // Once the last processor is gone, a new one loads the fonts afresh, so the pointer differs.
    EXPECT_NE (SharedFonts::getRegularTypeface(), typefaceWhileAlive);
}

TEST_F (ProductProcessor, WorksWhenTheSettingsFolderCannotBeCreated)
{
    // HOME names a plain file, so nothing below it can be created.
    const auto blocker = home.getFolder().getChildFile ("not-a-folder");
    // A plain file at HOME prevents any directory from being created beneath it.
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    ::setenv ("HOME", blocker.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", blocker.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    const auto processor = makeProcessor();
    // Without a usable settings folder, the 12 built-in ratio ticks still install.
    EXPECT_EQ (processor->getParamManager().getParameter (Table::ratio)->getTicks().size(), 12u);
    processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor->getLatencySamples(), 184);

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    render (*processor, block);
    // Silent input must give silent output, showing that processing runs without the settings
    // folder.
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
}
