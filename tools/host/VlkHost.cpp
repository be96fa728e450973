// A small plug-in host: loads a VST3 or LV2 binary the way a DAW does, lists
// what it exposes, renders audio files through it and plays a file through
// it in real time with its editor open. Used by the set-up
// script's demo and by the tests that check the built plug-in.

#include "tools/host/HostXErrors.h"
#include "tools/host/Lv2Bundle.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <iostream>
#include <limits>
#include <memory>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "vlk_host: " << message << std::endl;
    return 1;
}

struct Options
{
    juce::String plugin;
    juce::StringArray positional;
    juce::StringPairArray parameters;
    juce::String program; // a program number, or a program's name
    int blockSize = 512;
    double sampleRate = 44100.0;
    double seconds = 8.0;
    double level = 0.0;
    double skip = 0.0;
};

bool parseOptions (const juce::StringArray& args, Options& options, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto next = [&]() -> juce::String
        {
            if (i + 1 >= args.size())
            {
                error = a + " needs a value";
                return {};
            }
            return args[++i];
        };
        if (a == "--program")
            options.program = next();
        else if (a == "--block")
            options.blockSize = juce::jmax (1, next().getIntValue());
        else if (a == "--rate")
            options.sampleRate = next().getDoubleValue();
        else if (a == "--seconds")
            options.seconds = next().getDoubleValue();
        else if (a == "--level")
            options.level = next().getDoubleValue();
        else if (a == "--skip")
            options.skip = next().getDoubleValue();
        else if (a == "--param")
        {
            const auto pair = next();
            if (! pair.contains ("="))
            {
                error = "--param takes id=text";
                return false;
            }
            options.parameters.set (pair.upToFirstOccurrenceOf ("=", false, false), pair.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (a.startsWith ("--"))
        {
            error = "unknown option " + a;
            return false;
        }
        else
            options.positional.add (a);
        if (error.isNotEmpty())
            return false;
    }
    return true;
}


// The bundle folder in the format's usual places that declares the plug-in
// with this URI; a non-existent file when there is none.
juce::File findLv2Bundle (juce::AudioPluginFormat& format, const juce::String& uri)
{
    const auto places = format.getDefaultLocationsToSearch();
    for (int i = 0; i < places.getNumPaths(); ++i)
        for (const auto& bundle : places[i].findChildFiles (juce::File::findDirectories, false))
            if (lv2PluginUri (bundle) == uri)
                return bundle;
    return {};
}

// A VST3 bundle is given by its path; an LV2 plug-in by its bundle folder
// (searched as an LV2 path) or its URI. lv2Bundle is the LV2 plug-in's
// bundle folder, when known.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormatManager& formats, const juce::String& what,
                                                       double rate, int block, juce::File& lv2Bundle, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats.getFormats())
    {
        if (format->getName() == "VST3" && what.endsWithIgnoreCase (".vst3"))
            format->findAllTypesForFile (found, juce::File (what).getFullPathName());
        else if (format->getName() == "LV2" && ! what.endsWithIgnoreCase (".vst3"))
        {
            const juce::File bundle (what);
            if (bundle.isDirectory())
            {
                // JUCE's LV2 format ignores LV2_PATH: search the bundle's folder
                // ourselves, then ask for the plug-in the bundle declares.
                format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
                const auto uri = lv2PluginUri (bundle);
                if (uri.isNotEmpty())
                    format->findAllTypesForFile (found, uri);
                lv2Bundle = bundle;
            }
            else
            {
                format->findAllTypesForFile (found, what);
                lv2Bundle = findLv2Bundle (*format, what);
            }
        }
    }
    if (found.isEmpty())
    {
        error = "no plug-in found in " + what;
        return nullptr;
    }
    auto instance = formats.createPluginInstance (*found.getFirst(), rate, block, error);
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& id)
{
    for (auto* param : p.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            if (withId->getParameterID() == id || withId->getName (256) == id)
                return param;
    return nullptr;
}

bool isLv2 (const juce::AudioPluginInstance& p)
{
    return p.getPluginDescription().pluginFormatName == "LV2";
}

// The host's index of the only program of that name; -1 with the reason in
// error otherwise.
int findProgramByName (juce::AudioPluginInstance& p, const juce::String& name, juce::String& error)
{
    int index = -1;
    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        if (p.getProgramName (i) != name)
            continue;
        if (index >= 0)
        {
            error = "more than one program is called \"" + name + "\"";
            return -1;
        }
        index = i;
    }
    if (index < 0)
        error = "no program called \"" + name + "\"";
    return index;
}

// The host's index of the program the user asked for: by name, or by the
// plug-in's own program number. A VST3 host lists programs in the plug-in's
// order; JUCE's LV2 hosting lists the bundle's presets in whatever order its
// preset library returns them, which changes from run to run, so there the
// number is looked up in the preset that holds it. -1 with the reason in
// error when there is no such program.
int resolveProgram (juce::AudioPluginInstance& p, const juce::String& choice, const juce::File& lv2Bundle, juce::String& error)
{
    if (! choice.containsOnly ("0123456789") || choice.isEmpty())
        return findProgramByName (p, choice, error);

    const int number = choice.getIntValue();

    if (! isLv2 (p))
    {
        if (number < p.getNumPrograms())
            return number;
        error = "program " + choice + " out of range";
        return -1;
    }

    if (! lv2Bundle.isDirectory())
    {
        error = "the LV2 bundle's folder was not found, so the program numbers its presets hold are unknown: "
                "choose the program by name";
        return -1;
    }

    for (const auto& preset : lv2ProgramPresets (lv2Bundle))
        if (preset.program == number)
            return findProgramByName (p, preset.label, error);

    error = "no preset of " + lv2Bundle.getFullPathName() + " holds program " + choice;
    return -1;
}

bool applySettings (juce::AudioPluginInstance& p, const Options& o, const juce::File& lv2Bundle, juce::String& error)
{
    // JUCE's LV2 hosting reads a value text as a plain number in the
    // parameter's range (0 to 1 here) and has no way to ask the plug-in to
    // parse it: "-20.0" would silently become 0.
    if (isLv2 (p) && o.parameters.size() > 0)
    {
        error = "--param gives a value as text, and an LV2 plug-in cannot be asked to read one through JUCE's "
                "LV2 hosting; use the VST3 to set parameters";
        return false;
    }

    if (o.program.isNotEmpty())
    {
        const int index = resolveProgram (p, o.program, lv2Bundle, error);
        if (index < 0)
            return false;
        p.setCurrentProgram (index);
        std::cout << "program: " << p.getProgramName (index) << "\n";
    }
    for (const auto& key : o.parameters.getAllKeys())
    {
        auto* param = findParameter (p, key);
        if (param == nullptr)
        {
            error = "no parameter " + key;
            return false;
        }
        param->setValueNotifyingHost (param->getValueForText (o.parameters[key]));
    }
    return true;
}

struct Levels
{
    float peak = 0.0f;
    double sumSquares = 0.0;
    juce::int64 count = 0;

    void add (const juce::AudioBuffer<float>& b, int n)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
            {
                const float v = b.getSample (c, i);
                peak = juce::jmax (peak, std::abs (v));
                sumSquares += static_cast<double> (v) * v;
                ++count;
            }
    }

    double rms() const { return count > 0 ? std::sqrt (sumSquares / static_cast<double> (count)) : 0.0; }

    double crestDb() const
    {
        return juce::Decibels::gainToDecibels (static_cast<double> (peak), -200.0) - juce::Decibels::gainToDecibels (rms(), -200.0);
    }

    juce::String describe() const
    {
        return "peak " + juce::String (juce::Decibels::gainToDecibels (peak, -200.0f), 2) + " dBFS, rms "
               + juce::String (juce::Decibels::gainToDecibels (rms(), -200.0), 2) + " dBFS";
    }
};

// The latency the plug-in reports, once it has processed a block since it
// was prepared. JUCE's LV2 hosting reads the plug-in's latency port after each
// run. Its VST3 hosting asks while preparing, before the plug-in has prepared
// at the new rate, and learns the new figure only from a restart message
// delivered later on the message thread: ask the VST3's processor itself.
int reportedLatency (juce::AudioPluginInstance& p)
{
    struct Vst3Latency : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            auto* component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
            Steinberg::Vst::IAudioProcessor* processor = nullptr;
            if (component == nullptr
                || component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor) != Steinberg::kResultOk
                || processor == nullptr)
                return;
            latency = static_cast<int> (processor->getLatencySamples());
            processor->release();
        }

        int latency = -1;
    } vst3;

    p.getExtensions (vst3);
    return juce::jmax (0, vst3.latency >= 0 ? vst3.latency : p.getLatencySamples());
}

// The latency at this rate: prepared, one block of silence run, released.
int preparedLatency (juce::AudioPluginInstance& p, double rate, int blockSize)
{
    p.setNonRealtime (true);
    p.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> silence (juce::jmax (1, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    p.processBlock (silence, midi);
    const int latency = reportedLatency (p);
    p.releaseResources();
    return latency;
}

int info (juce::AudioPluginInstance& p, const Options& o)
{
    std::cout << "name: " << p.getName() << "\n";
    std::cout << "latency: " << preparedLatency (p, o.sampleRate, o.blockSize) << " samples at "
              << juce::String (o.sampleRate, 0) << " Hz\n";
    std::cout << "tail: " << juce::String (p.getTailLengthSeconds(), 9) << "\n";
    std::cout << "parameters: " << p.getParameters().size() << "\n";
    for (auto* param : p.getParameters())
    {
        juce::String id;
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            id = withId->getParameterID();
        std::cout << "  param " << id << " | " << param->getName (256) << " | default " << param->getDefaultValue()
                  << " | value " << param->getValue() << " | text " << param->getCurrentValueAsText() << " | unit "
                  << param->getLabel() << "\n";
    }
    std::cout << "programs: " << p.getNumPrograms() << "\n";
    for (int i = 0; i < p.getNumPrograms(); ++i)
        std::cout << "  program " << i << " | " << p.getProgramName (i) << "\n";
    return 0;
}

// Opens a file to run through the plug-in; null, with the reason in error,
// when it cannot be read or is neither mono nor stereo.
std::unique_ptr<juce::AudioFormatReader> openMonoOrStereo (const juce::File& in, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (in));
    if (reader == nullptr)
    {
        error = "cannot read " + in.getFullPathName();
        return nullptr;
    }

    const int channels = static_cast<int> (reader->numChannels);
    if (channels < 1 || channels > 2)
    {
        error = "only mono and stereo files are supported";
        return nullptr;
    }

    return reader;
}

// Gives the plug-in the file's channel count on input and output.
bool setMatchingLayout (juce::AudioPluginInstance& p, int channels, juce::String& error)
{
    auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    if (p.setBusesLayout (buses))
        return true;

    error = "the plug-in refuses a " + juce::String (channels) + "-channel layout";
    return false;
}

int render (juce::AudioPluginInstance& p, const juce::File& in, const juce::File& out, const Options& o)
{
    juce::String error;
    auto reader = openMonoOrStereo (in, error);
    if (reader == nullptr)
        return fail (error);

    const int channels = static_cast<int> (reader->numChannels);

    if (! setMatchingLayout (p, channels, error))
        return fail (error);

    p.setNonRealtime (true);
    p.prepareToPlay (reader->sampleRate, o.blockSize);

    out.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (out.createOutputStream().release());
    if (stream == nullptr)
        return fail ("cannot write " + out.getFullPathName());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), reader->sampleRate,
                                                                          static_cast<unsigned> (channels), 32, {}, 0));
    if (writer == nullptr)
        return fail ("cannot write a WAV file");
    stream.release(); // the writer owns it now

    // Render the file and then the latency, and drop the latency from the
    // start, so the output lines up with the input. The latency is read after
    // the first block (see reportedLatency).
    juce::int64 total = reader->lengthInSamples;
    bool latencyKnown = false;
    juce::AudioBuffer<float> buffer (channels, o.blockSize);
    juce::MidiBuffer midi;
    Levels before, after;
    juce::int64 skip = 0;
    for (juce::int64 pos = 0; pos < total; pos += o.blockSize)
    {
        const int n = static_cast<int> (juce::jmin<juce::int64> (o.blockSize, total - pos));
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        if (pos < reader->lengthInSamples)
            reader->read (&buffer, 0, static_cast<int> (juce::jmin<juce::int64> (n, reader->lengthInSamples - pos)), pos, true, true);
        before.add (buffer, n);
        p.processBlock (buffer, midi);

        if (! latencyKnown)
        {
            latencyKnown = true;
            skip = reportedLatency (p);
            total += skip;
        }

        const int drop = static_cast<int> (juce::jmin<juce::int64> (skip, n));
        skip -= drop;
        if (n - drop > 0)
        {
            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), channels, drop, n - drop);
            after.add (part, n - drop);
            writer->writeFromAudioSampleBuffer (part, 0, n - drop);
        }
    }
    p.releaseResources();

    std::cout << "input:  " << before.describe() << "\n";
    std::cout << "output: " << after.describe() << "\n";
    // Peak-to-RMS ratio: compression lowers it whatever the output gain does.
    std::cout << "crest factor: " << juce::String (before.crestDb(), 2) << " dB before, " << juce::String (after.crestDb(), 2)
              << " dB after\n";
    return 0;
}

// Feeds a file through the plug-in one block per block duration from its own
// thread, as a sound card's callback would, so the editor sees the audio at
// its real pace. The output is not kept.
class PacedPlayer : public juce::Thread
{
public:
    PacedPlayer (juce::AudioPluginInstance& p, const juce::AudioBuffer<float>& file, double rate, int blockSize) :
        juce::Thread ("vlk_host audio"), plugin (p), source (file), sampleRate (rate), block (file.getNumChannels(), blockSize)
    {
    }

    ~PacedPlayer() override { stopThread (2000); }

    void run() override
    {
        const double blockMs = 1000.0 * block.getNumSamples() / sampleRate;
        double next = juce::Time::getMillisecondCounterHiRes();
        juce::MidiBuffer midi;

        for (int pos = 0; pos < source.getNumSamples() && ! threadShouldExit(); pos += block.getNumSamples())
        {
            const int n = juce::jmin (block.getNumSamples(), source.getNumSamples() - pos);
            block.clear();
            for (int c = 0; c < block.getNumChannels(); ++c)
                block.copyFrom (c, 0, source, c, pos, n);
            {
                const juce::ScopedLock lock (plugin.getCallbackLock());
                plugin.processBlock (block, midi);
            }
            midi.clear();

            next += blockMs;
            const double wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0.0)
                juce::Thread::sleep ((int) wait);
        }
        finished = true;
    }

    std::atomic<bool> finished { false };

private:
    juce::AudioPluginInstance& plugin;
    const juce::AudioBuffer<float>& source;
    const double sampleRate;
    juce::AudioBuffer<float> block;
};

// A plain host window that owns the plug-in's editor and follows its size
// when the editor changes its scale. Going, it deletes the editor while the
// window is still on screen, as DAWs do: the hosted view must detach from a
// live window.
class HostWindow : public juce::DocumentWindow
{
public:
    HostWindow (const juce::String& title, juce::AudioProcessorEditor* editor) :
        juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton, false)
    {
        // Onto the desktop only with its content and place: switching an X
        // window to the native title bar maps it at once at its first bounds,
        // and a slow window manager may take it on with those and keep them.
        setUsingNativeTitleBar (true);
        setContentOwned (editor, true);
        centreWithSize (getWidth(), getHeight());
        addToDesktop();
        setVisible (true);
    }

    void closeButtonPressed() override { closed = true; }

    bool closed = false;
};

volatile std::sig_atomic_t stopRequested = 0;

void requestStop (int) { stopRequested = 1; }

int play (juce::AudioPluginInstance& p, const juce::File& in, const Options& o)
{
    juce::String error;
    auto reader = openMonoOrStereo (in, error);
    if (reader == nullptr)
        return fail (error);

    const int channels = static_cast<int> (reader->numChannels);
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        return fail ("the file is too long to play");

    if (! setMatchingLayout (p, channels, error))
        return fail (error);

    // Read up front: the audio thread does no file I/O.
    const int length = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> file (channels, length);
    reader->read (&file, 0, length, 0, true, true);

    p.setNonRealtime (false);
    p.prepareToPlay (reader->sampleRate, o.blockSize);

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        p.releaseResources();
        return fail ("no display to open the editor on");
    }

    vlk::tolerateXErrors();
    auto* editor = p.createEditorIfNeeded();
    if (editor == nullptr)
    {
        p.releaseResources();
        return fail ("the plug-in has no editor");
    }

    // Ctrl+C or a polite kill ends the run like closing the window does.
    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);

    {
        auto window = std::make_unique<HostWindow> (p.getName(), editor);
        PacedPlayer player (p, file, reader->sampleRate, o.blockSize);
        player.startThread (juce::Thread::Priority::high);

        while (! player.finished && ! window->closed && stopRequested == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        player.stopThread (2000);
        window.reset();
    }
    p.releaseResources();

    std::signal (SIGINT, SIG_DFL);
    std::signal (SIGTERM, SIG_DFL);

    // JUCE's LV2 hosting has no way to ask the plug-in for a value's text: it
    // names choices and switches, but gives a continuous parameter's value as
    // a bare number, so those are printed as what they are, positions.
    const bool positions = isLv2 (p);
    if (positions)
        std::cout << "(LV2: continuous parameters are printed as positions from 0 to 1, not as value texts; "
                     "the VST3 prints texts)\n";
    for (auto* param : p.getParameters())
    {
        std::cout << param->getName (256) << ": ";
        if (positions && ! param->isDiscrete() && ! param->isBoolean())
            std::cout << "position " << juce::String (param->getValue()) << "\n";
        else
            std::cout << param->getCurrentValueAsText() << "\n";
    }
    return 0;
}

// A programme-like test signal: kick, snare and hats over a bass line, with
// loud and quiet passages, so compression is easy to hear and measure.
int writeDemoSignal (const juce::File& out, double rate, double seconds)
{
    const int length = static_cast<int> (rate * seconds);
    juce::AudioBuffer<float> b (2, length);
    b.clear();
    juce::Random random (1234);
    const double beat = 60.0 / 110.0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const double inBeat = std::fmod (t, beat);
        const int beatIndex = static_cast<int> (t / beat);
        const double bar = std::fmod (t, 4.0 * beat);
        const double loudness = (static_cast<int> (t / (8.0 * beat)) % 2 == 0) ? 1.0 : 0.35;

        const double kick = std::exp (-inBeat * 18.0) * std::sin (twoPi * (45.0 * inBeat + 60.0 * (1.0 - std::exp (-inBeat * 30.0)) / 30.0));
        const double snareT = std::fmod (t + beat, 2.0 * beat);
        const double snare = (snareT < 0.25 ? std::exp (-snareT * 25.0) : 0.0) * (random.nextDouble() * 2.0 - 1.0);
        const double hatT = std::fmod (t, beat * 0.5);
        const double hat = std::exp (-hatT * 90.0) * (random.nextDouble() * 2.0 - 1.0) * 0.3;
        const double bassNote = (beatIndex % 8 < 4) ? 55.0 : 41.2;
        const double bass = 0.35 * std::sin (twoPi * bassNote * t) * (0.6 + 0.4 * std::exp (-bar * 2.0));
        const double pad = 0.08 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t) + std::sin (twoPi * 329.6 * t));

        const double mono = loudness * (0.9 * kick + 0.45 * snare + bass + pad);
        b.setSample (0, i, static_cast<float> (0.8 * (mono + 0.6 * hat)));
        b.setSample (1, i, static_cast<float> (0.8 * (mono - 0.6 * hat)));
    }
    b.applyGain (0.89f / juce::jmax (0.001f, b.getMagnitude (0, length)));

    out.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (out.createOutputStream().release());
    if (stream == nullptr)
        return fail ("cannot write " + out.getFullPathName());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return fail ("cannot write a WAV file");
    stream.release();
    writer->writeFromAudioSampleBuffer (b, 0, length);
    std::cout << "wrote " << out.getFullPathName() << " (" << seconds << " s)\n";
    return 0;
}

// Independent uniform white noise per channel, peak amplitude at `levelDb`:
// the same kind of signal as the noise generator that ships with Ardour.
int writeNoiseSignal (const juce::File& out, double rate, double seconds, double levelDb)
{
    const int length = static_cast<int> (rate * seconds);
    juce::AudioBuffer<float> b (2, length);
    juce::Random random (99);
    const float amplitude = static_cast<float> (std::pow (10.0, levelDb / 20.0));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));

    out.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (out.createOutputStream().release());
    if (stream == nullptr)
        return fail ("cannot write " + out.getFullPathName());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    if (writer == nullptr)
        return fail ("cannot write a WAV file");
    stream.release();
    writer->writeFromAudioSampleBuffer (b, 0, length);
    std::cout << "wrote " << out.getFullPathName() << "\n";
    return 0;
}

// Levels of a file, optionally skipping its first seconds (settling time).
bool readForStats (const juce::File& in, double skipSeconds, juce::AudioBuffer<float>& b)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (in));
    if (reader == nullptr)
        return fail ("cannot read " + in.getFullPathName()), false;
    const auto skip = static_cast<juce::int64> (skipSeconds * reader->sampleRate);
    if (reader->lengthInSamples <= skip)
        return fail ("the file is shorter than the part to skip"), false;
    const int n = static_cast<int> (reader->lengthInSamples - skip);
    b.setSize (static_cast<int> (reader->numChannels), n);
    reader->read (&b, 0, n, skip, true, true);
    return true;
}

// With a second file, also the level of the difference of the two, in dB
// below the first file's RMS: how closely two renders agree.
int printStats (const juce::File& in, const juce::File& other, double skipSeconds)
{
    juce::AudioBuffer<float> b;
    if (! readForStats (in, skipSeconds, b))
        return 1;
    Levels levels;
    levels.add (b, b.getNumSamples());
    const double rms = std::sqrt (levels.sumSquares / juce::jmax<double> (1.0, static_cast<double> (levels.count)));
    std::cout << "rms_db " << juce::String (juce::Decibels::gainToDecibels (rms, -200.0), 3) << "\n";
    std::cout << "peak_db " << juce::String (juce::Decibels::gainToDecibels (levels.peak, -200.0f), 3) << "\n";

    if (other == juce::File())
        return 0;

    juce::AudioBuffer<float> c;
    if (! readForStats (other, skipSeconds, c))
        return 1;
    if (c.getNumChannels() != b.getNumChannels() || c.getNumSamples() != b.getNumSamples())
        return fail ("the two files differ in channels or length");
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        b.addFrom (ch, 0, c, ch, 0, b.getNumSamples(), -1.0f);
    Levels difference;
    difference.add (b, b.getNumSamples());
    const double diffRms = std::sqrt (difference.sumSquares / juce::jmax<double> (1.0, static_cast<double> (difference.count)));
    const double relative = rms > 0.0 ? diffRms / rms : diffRms;
    std::cout << "difference_db " << juce::String (juce::Decibels::gainToDecibels (relative, -200.0), 3) << "\n";
    return 0;
}

void usage()
{
    std::cout << "usage:\n"
                 "  vlk_host info <plugin.vst3 | lv2-bundle | lv2-uri> [--program N|name] [--param id=text]... [--rate R]\n"
                 "  vlk_host render <plugin> <in.wav> <out.wav> [--program N|name] [--param id=text]... [--block N]\n"
                 "  vlk_host play <plugin> <in.wav> [--program N|name] [--param id=text]... [--block N]\n"
                 "  (--program N is the plug-in's program number; --param is for VST3 only; info prints the\n"
                 "  latency at --rate, 44100 by default; play prints an LV2's continuous parameters as positions)\n"
                 "  vlk_host demo-signal <out.wav> [--rate R] [--seconds S]\n"
                 "  vlk_host noise-signal <out.wav> [--level dB] [--rate R] [--seconds S]\n"
                 "  vlk_host stats <file.wav> [<other.wav>] [--skip S]\n"
                 "  (with a second file, also how far below the first file's RMS their difference lies)\n";
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    if (args.isEmpty())
    {
        usage();
        return 2;
    }

    const auto command = args[0];
    args.remove (0);
    Options options;
    juce::String error;
    if (! parseOptions (args, options, error))
        return fail (error);

    if (command == "demo-signal")
    {
        if (options.positional.size() != 1)
            return usage(), 2;
        return writeDemoSignal (juce::File::getCurrentWorkingDirectory().getChildFile (options.positional[0]), options.sampleRate, options.seconds);
    }

    if (command == "stats" && options.positional.size() == 2)
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        return printStats (cwd.getChildFile (options.positional[0]), cwd.getChildFile (options.positional[1]), options.skip);
    }

    if (command == "noise-signal" || command == "stats")
    {
        if (options.positional.size() != 1)
            return usage(), 2;
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.positional[0]);
        return command == "stats" ? printStats (file, {}, options.skip)
                                  : writeNoiseSignal (file, options.sampleRate, options.seconds, options.level);
    }

    if ((command != "info" && command != "render" && command != "play") || options.positional.isEmpty())
        return usage(), 2;

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    auto target = options.positional[0];
    if (! target.contains (":"))
        target = cwd.getChildFile (target).getFullPathName();
    juce::File lv2Bundle;
    auto plugin = loadPlugin (formats, target, options.sampleRate, options.blockSize, lv2Bundle, error);
    if (plugin == nullptr)
        return fail (error);
    if (! applySettings (*plugin, options, lv2Bundle, error))
        return fail (error);

    if (command == "info")
        return info (*plugin, options);

    if (command == "play")
    {
        if (options.positional.size() != 2)
            return usage(), 2;
        return play (*plugin, cwd.getChildFile (options.positional[1]), options);
    }

    if (options.positional.size() != 3)
        return usage(), 2;
    return render (*plugin, cwd.getChildFile (options.positional[1]), cwd.getChildFile (options.positional[2]), options);
}
