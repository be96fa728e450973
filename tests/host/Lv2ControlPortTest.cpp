// The built LV2's controls as LV2 hosts read and drive them: input control
// ports in the parameters' own units, read through lilv as Ardour, Audacity,
// Qtractor and jalv read bundles, and set only through those ports by a small
// host of the plain C interface (as Audacity does: it applies a preset by its
// port values alone).

#include "host/FactoryPrograms.h"
#include "host/HostedPlugin.h"
#include "host/Lv2BundleFixture.h"
#include "host/Lv2DirectHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

using namespace vlk::test;

namespace
{
    constexpr double rate = 48000.0;
    // The block length of the direct host's renders (and of the VST3's).
    constexpr int block = 256;
    constexpr uint32_t firstParameterPort = Lv2DirectHost::enabled + 1;
    constexpr uint32_t portCount = firstParameterPort + 21;

    enum class Scale
    {
        linear,
        logarithmic,
        choices,
        toggle
    };

    struct ExpectedPort
    {
        const char* symbol;
        uint32_t index;
        float minimum, maximum;
        const char* unit; // a units: name, or empty
        Scale scale;
    };

    // The port numbers are part of what hosts store: they never move.
    const ExpectedPort expectedPorts[] = {
        { "thresholdParam", 9, -50.0f, 0.0f, "db", Scale::linear },
        { "peakCrestParam", 10, -6.0f, 16.0f, "db", Scale::linear },
        { "softKneeParam", 11, 0.0f, 16.0f, "db", Scale::linear },
        { "ratioParam", 12, 1.1f, 7.0f, "", Scale::logarithmic },
        { "attackParam", 13, 0.02f, 250.0f, "ms", Scale::logarithmic },
        { "releasePeakParam", 14, 10.0f, 2000.0f, "ms", Scale::logarithmic },
        { "releaseRMSParam", 15, 20.0f, 2000.0f, "ms", Scale::logarithmic },
        { "makeUpParam", 16, -60.0f, 18.0f, "db", Scale::linear },
        { "dryMixParam", 17, -60.0f, 0.0f, "db", Scale::linear },
        { "dryWetParam", 18, 0.0f, 100.0f, "pc", Scale::linear },
        { "dryMixModeParam", 19, 0.0f, 1.0f, "", Scale::choices },
        { "outGainParam", 20, -20.0f, 20.0f, "db", Scale::linear },
        { "keyHPFrequencyParam", 21, 25.0f, 500.0f, "hz", Scale::logarithmic },
        { "keyHPSlopeParam", 22, 0.0f, 3.0f, "", Scale::choices },
        { "keyStereoDiffParam", 23, 0.0f, 100.0f, "pc", Scale::linear },
        { "deltaParam", 24, 0.0f, 1.0f, "", Scale::toggle },
        { "bypassParam", 25, 0.0f, 1.0f, "", Scale::toggle },
        { "qualityParam", 26, 0.0f, 1.0f, "", Scale::choices },
        { "modeParam", 27, 0.0f, 5.0f, "", Scale::choices },
        { "grDispScaleParam", 28, 0.0f, 6.0f, "", Scale::choices },
        { "grDispModeParam", 29, 0.0f, 1.0f, "", Scale::choices },
    };

    const Lv2ControlPort* findPort (const std::vector<Lv2ControlPort>& ports, const juce::String& symbol)
    {
        for (const auto& p : ports)
            if (p.symbol == symbol)
                return &p;
        return nullptr;
    }

    // A preset document's value text as a port value: a number, an end label
    // ("off"), a choice's or a switch's label.
    bool portValueMatchesText (const Lv2ControlPort& port, float value, const juce::String& text)
    {
        const auto trimmed = text.trim();
        if (trimmed.containsOnly ("-+.0123456789") && trimmed.isNotEmpty())
        {
            // The plug-in keeps a value outside the range at its end. Hosts show
            // and store the number as it is: 6, not 5.999999.
            const auto expected = juce::jlimit (port.minimum, port.maximum, trimmed.getFloatValue());
            return value == expected;
        }
        if (port.toggled)
            return value == (trimmed.equalsIgnoreCase ("On") ? 1.0f : 0.0f);
        if (port.enumeration)
        {
            const auto found = port.scalePoints.find (value);
            return found != port.scalePoints.end() && found->second.equalsIgnoreCase (trimmed);
        }
        // An end label stands for that end of the range.
        return value == port.minimum || value == port.maximum;
    }

    double rmsDb (const std::vector<float>& s, size_t from)
    {
        double sum = 0.0;
        for (size_t i = from; i < s.size(); ++i)
            sum += (double) s[i] * s[i];
        return 10.0 * std::log10 (sum / (double) (s.size() - from) + 1.0e-30);
    }

    std::vector<float> sine (int frames, float amplitude)
    {
        std::vector<float> s ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            s[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate);
        return s;
    }

    // The same signal through the built VST3 in JUCE's hosting: the plug-in's
    // own reading of a value or a program, against which the ports are judged.
    std::vector<float> renderVst3 (const std::function<void (juce::AudioPluginInstance&)>& set, const std::vector<float>& signal,
                                   int blockLength = block)
    {
        auto plugin = loadBuiltPlugin (Format::vst3, rate, blockLength);
        if (plugin == nullptr)
            return {};
        set (*plugin);
        plugin->prepareToPlay (rate, blockLength);
        juce::AudioBuffer<float> buffer (2, blockLength);
        juce::MidiBuffer midi;
        std::vector<float> out;
        for (size_t offset = 0; offset < signal.size(); offset += (size_t) blockLength)
        {
            const auto frames = (int) std::min ((size_t) blockLength, signal.size() - offset);
            buffer.setSize (2, frames, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, signal.data() + offset, frames);
            plugin->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + frames);
        }
        plugin->releaseResources();
        return out;
    }

    // How far below the reference the difference of two renders lies, in dB.
    double differenceDb (const std::vector<float>& a, const std::vector<float>& reference, size_t from = 0)
    {
        std::vector<float> d (a.size());
        for (size_t i = 0; i < a.size(); ++i)
            d[i] = a[i] - reference[i];
        return rmsDb (d, from) - rmsDb (reference, from);
    }

    // A number's text read as a float, whatever the locale; nothing when the
    // whole text is not one number.
    std::optional<float> readFloat (const juce::String& text)
    {
        const auto s = text.toStdString();
        float value = 0.0f;
        const auto [end, error] = std::from_chars (s.data(), s.data() + s.size(), value);
        if (error != std::errc() || end != s.data() + s.size())
            return std::nullopt;
        return value;
    }

    // The significant digits a decimal's text holds: 1.10000002 holds 9, 20000.0 holds 1.
    int significantDigits (const juce::String& text)
    {
        const auto digits = text.removeCharacters ("-+.").trimCharactersAtStart ("0").trimCharactersAtEnd ("0");
        return juce::jmax (1, digits.length());
    }

    // The fewest significant digits that read back as the same float.
    int fewestDigits (float value)
    {
        for (int digits = 1; digits < 9; ++digits)
        {
            char text[64];
            std::snprintf (text, sizeof (text), "%.*e", digits - 1, (double) value);
            if (readFloat (juce::String (text).replace (",", ".")) == value)
                return digits;
        }
        return 9;
    }

    class Lv2ControlPorts : public Lv2BundleFixture
    {
    protected:
        std::unique_ptr<Lv2DirectHost> instantiate (int64_t maxBlockLength = Lv2DirectHost::Setup {}.maxBlockLength) const
        {
            return Lv2BundleFixture::instantiate (portCount, maxBlockLength);
        }

        // A host that applies a preset by its port values only.
        void setPortValues (Lv2DirectHost& host, const Lv2Preset& preset) const
        {
            for (const auto& [symbol, value] : preset.portValues)
                if (const auto* port = findPort (ports, symbol))
                    host.control (port->index) = value;
        }

        const Lv2Preset* findPreset (const juce::String& label) const
        {
            for (const auto& p : presets)
                if (p.label == label)
                    return &p;
            return nullptr;
        }
    };
} // namespace

TEST_F (Lv2ControlPorts, HostsReadEveryParameterAsAnInputControlPortInItsOwnUnit)
{
    const auto programs = readFactoryPrograms();
    ASSERT_FALSE (programs.empty());
    const auto& defaults = programs.front();

    for (const auto& e : expectedPorts)
    {
        SCOPED_TRACE (e.symbol);
        const auto* port = findPort (ports, e.symbol);
        ASSERT_NE (port, nullptr) << "no control port";
        EXPECT_TRUE (port->input);
        EXPECT_EQ (port->index, e.index);
        EXPECT_NEAR (port->minimum, e.minimum, 1.0e-5f);
        EXPECT_NEAR (port->maximum, e.maximum, 1.0e-5f);
        const juce::String expectedUnit = *e.unit != 0 ? juce::String ("http://lv2plug.in/ns/extensions/units#") + e.unit : juce::String();
        if (juce::String (e.symbol) == "ratioParam")
            EXPECT_EQ (port->unit, "(a unit of its own)");
        else
            EXPECT_EQ (port->unit, expectedUnit);
        EXPECT_EQ (port->logarithmic, e.scale == Scale::logarithmic);
        EXPECT_EQ (port->enumeration, e.scale == Scale::choices);
        EXPECT_EQ (port->toggled, e.scale == Scale::toggle);
        EXPECT_EQ (port->integer, e.scale == Scale::choices || e.scale == Scale::toggle);
        // Each value of a choice has its label; the default is the "Default" program's.
        if (e.scale == Scale::choices)
        {
            EXPECT_EQ ((float) port->scalePoints.size(), e.maximum - e.minimum + 1.0f);
        }
        EXPECT_TRUE (portValueMatchesText (*port, port->defaultValue, defaults.texts[e.symbol]))
            << "default " << port->defaultValue << ", the \"Default\" program holds " << defaults.texts[e.symbol];
    }

    const auto* slope = findPort (ports, "keyHPSlopeParam");
    ASSERT_NE (slope, nullptr);
    EXPECT_EQ (slope->scalePoints.at (2.0f), "6dB/Oct");
    const auto* mode = findPort (ports, "modeParam");
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->scalePoints.at (4.0f), "Left");
}

TEST_F (Lv2ControlPorts, EveryNumberTheBundleWritesIsTheShortestDecimalOfItsFloat)
{
    // A host's dialog refused 1.1 typed at Ratio's minimum while lilv handed
    // it the float 1.10000002 for it; lilv hands a number with an exponent to
    // hosts as an atom:Double, which Ardour's presets ignore.
    Lv2BundleView bundle (lilv);
    const auto numbers = bundle.numberTexts();
    ASSERT_GT (numbers.size(), 200u) << "the ranges, scale points and presets' values are missing";

    for (const auto& n : numbers)
    {
        SCOPED_TRACE ((n.where + " = " + n.text).toStdString());
        EXPECT_FALSE (n.text.containsAnyOf ("eE")) << "written with an exponent";
        const auto read = readFloat (n.text);
        ASSERT_TRUE (read.has_value()) << "not a plain decimal";
        EXPECT_EQ (*read, n.value) << "lilv hands hosts another float than the text holds";
        EXPECT_EQ (significantDigits (n.text), fewestDigits (*read)) << "not the shortest decimal of its float";
        const auto fraction = n.text.fromFirstOccurrenceOf (".", false, false);
        EXPECT_TRUE (fraction == "0" || ! fraction.endsWithChar ('0')) << "zeros to spare";
    }

    const auto textOf = [&] (const juce::String& where) -> juce::String
    {
        for (const auto& n : numbers)
            if (n.where == where)
                return n.text;
        return "(none)";
    };

    // Each end of a range is the float nearest the parameter's own end that
    // holds the decimal the end stands for: a host reads the float back and
    // checks a value typed as that decimal against it, as a double.
    for (const auto& e : expectedPorts)
    {
        SCOPED_TRACE (e.symbol);
        const auto minimum = readFloat (textOf (juce::String (e.symbol) + " lv2:minimum"));
        const auto maximum = readFloat (textOf (juce::String (e.symbol) + " lv2:maximum"));
        ASSERT_TRUE (minimum.has_value() && maximum.has_value());
        const auto decimalOf = [] (float end)
        {
            char text[64];
            std::snprintf (text, sizeof (text), "%.*g", fewestDigits (end), (double) end);
            return std::strtod (text, nullptr);
        };
        EXPECT_LE ((double) *minimum, decimalOf (e.minimum));
        EXPECT_GE ((double) *maximum, decimalOf (e.maximum));
        EXPECT_TRUE (*minimum == e.minimum || *minimum == std::nextafter (e.minimum, -1.0e9f)) << *minimum;
        EXPECT_TRUE (*maximum == e.maximum || *maximum == std::nextafter (e.maximum, 1.0e9f)) << *maximum;
    }
    EXPECT_LE ((double) *readFloat (textOf ("ratioParam lv2:minimum")), 1.1);
    EXPECT_LE ((double) *readFloat (textOf ("attackParam lv2:minimum")), 0.02);

    // An empty <> would be the file itself: lilv gave it as the maker's mail.
    EXPECT_FALSE (juce::File (VLK_BUILT_LV2).getChildFile ("dsp.ttl").loadFileAsString().contains ("<>"));

    // The latency port has a range that holds what the plug-in reports.
    EXPECT_EQ (readFloat (textOf ("latency lv2:minimum")), 0.0f);
    const auto maximum = readFloat (textOf ("latency lv2:maximum"));
    ASSERT_TRUE (maximum.has_value());
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Lv2DirectHost::Setup setup;
        setup.sampleRate = rate;
        Lv2DirectHost host (setup, firstParameterPort);
        ASSERT_TRUE (host.instantiated());
        const std::vector<float> silence (64, 0.0f);
        host.render (silence, 64);
        EXPECT_GT (host.control (Lv2DirectHost::latency), 0.0f) << rate;
        EXPECT_LE (host.control (Lv2DirectHost::latency), *maximum) << rate;
    }
}

TEST_F (Lv2ControlPorts, EveryFactoryPresetCarriesItsProgramAsPortValues)
{
    const auto programs = readFactoryPrograms();
    ASSERT_EQ (programs.size(), std::size (factoryNames));
    // The user's slots are no presets of the bundle: it is written once, and
    // what a user stores later would play the build's values.
    EXPECT_EQ (presets.size(), programs.size());

    for (const auto& program : programs)
    {
        SCOPED_TRACE (program.name);
        const auto* preset = findPreset (program.name);
        ASSERT_NE (preset, nullptr) << "no preset of that name";

        for (const auto& e : expectedPorts)
        {
            SCOPED_TRACE (e.symbol);
            const auto found = preset->portValues.find (e.symbol);
            // Quality stays out of programs: picking one never changes it.
            if (juce::String (e.symbol) == "qualityParam")
            {
                EXPECT_TRUE (found == preset->portValues.end()) << "the preset sets the quality";
                continue;
            }
            ASSERT_TRUE (found != preset->portValues.end()) << "the preset holds no value for the port";
            EXPECT_TRUE (portValueMatchesText (*findPort (ports, e.symbol), found->second, program.texts[e.symbol]))
                << "the preset's port holds " << found->second << ", the program " << program.texts[e.symbol];
        }
    }
}

// A port's value a host may send that the parameter holds otherwise: a range's
// end as the bundle writes it (a float just outside the parameter's own end),
// and a switch (the host's "Enabled" too), which lv2:toggled makes on for any
// value above 0. Each plays exactly what the value it stands for plays.
TEST_F (Lv2ControlPorts, RangeEndsAndSwitchValuesPlayWhatTheyStandFor)
{
    const auto signal = sine (24000, 0.7f);
    const auto* ratio = findPort (ports, "ratioParam");
    ASSERT_NE (ratio, nullptr);

    struct Case
    {
        const char* symbol;
        float sent, meant;
    };
    const Case cases[] = {
        { "ratioParam", ratio->minimum, 1.1f },
        { "bypassParam", 0.4f, 1.0f },
        { "bypassParam", 0.001f, 1.0f },
        { "bypassParam", -0.5f, 0.0f },
        { "deltaParam", 0.4f, 1.0f },
        { "deltaParam", 0.0f, 0.0f },
        // The host's own bypass switch reads its values as every other switch.
        { "enabled", 0.4f, 1.0f },
        { "enabled", 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.symbol) + " " + juce::String (c.sent, 9));
        const auto* port = findPort (ports, c.symbol);
        ASSERT_NE (port, nullptr);
        auto sent = instantiate();
        auto meant = instantiate();
        ASSERT_TRUE (sent->instantiated() && meant->instantiated());
        // Low enough that the signal is compressed whenever it is not bypassed.
        sent->control (9) = meant->control (9) = -40.0f;
        sent->control (port->index) = c.sent;
        meant->control (port->index) = c.meant;
        EXPECT_TRUE (sent->render (signal, block) == meant->render (signal, block));
    }
}

TEST_F (Lv2ControlPorts, ThresholdSetOnlyThroughItsPortCompressesAsThePluginsOwnValue)
{
    const auto signal = sine (48000, 0.5f);
    const auto from = (size_t) 24000;

    struct Case
    {
        float thresholdDb;
    };
    for (const auto c : { Case { -40.0f }, Case { -12.5f }, Case { 0.0f } })
    {
        SCOPED_TRACE (c.thresholdDb);
        auto host = instantiate();
        ASSERT_TRUE (host->instantiated());
        host->control (9) = c.thresholdDb;
        const auto lv2 = host->render (signal, block);

        const auto vst3 = renderVst3 ([&] (juce::AudioPluginInstance& p)
                                      {
                                          auto* threshold = findParameter (p, "thresholdParam", "Threshold");
                                          threshold->setValueNotifyingHost (threshold->getValueForText (juce::String (c.thresholdDb, 1)));
                                      },
                                      signal);
        ASSERT_EQ (vst3.size(), lv2.size());
        EXPECT_LT (differenceDb (lv2, vst3), -60.0) << "the LV2 at " << rmsDb (lv2, from) << " dB, the VST3 at " << rmsDb (vst3, from);
        if (c.thresholdDb < -30.0f)
        {
            EXPECT_LT (rmsDb (lv2, from), rmsDb (signal, from) - 6.0) << "no compression";
        }
    }
}

TEST_F (Lv2ControlPorts, AFactoryPresetAppliedBeforeTheFirstBlockIsTheProgramAtAnyBlockLength)
{
    const auto signal = sine (48000, 0.7f);

    // While audio runs the plug-in hands a few changed values per block to
    // its signal path (one per 32 frames of the host's longest block); a
    // preset applied before the first block must play whole from its first
    // frame, at any block length, as the VST3 plays a program chosen before
    // it. Audacity applies a preset by its port values alone; lilv (jalv,
    // Ardour) restores the preset's state, which names the program, and then
    // sets its port values.
    struct Length
    {
        int64_t instanceMaximum;
        int block;
    };
    const Length lengths[] = { { 512, block }, { 64, 64 }, { 128, 128 } };

    for (const auto* name : { "Drum Bus - Smasher", "Mastering - Warm", "Vocal Bus - Tight" })
        for (const bool asLilv : { false, true })
            for (const auto length : lengths)
            {
                SCOPED_TRACE (juce::String (name) + (asLilv ? ", state and port values" : ", port values only") + ", blocks of "
                              + juce::String (length.block) + " in an instance for " + juce::String (length.instanceMaximum));
                int programIndex = -1;
                for (int i = 0; i < (int) std::size (factoryNames); ++i)
                    if (juce::String (factoryNames[i]) == name)
                        programIndex = i;
                ASSERT_GE (programIndex, 0);

                const auto* preset = findPreset (name);
                ASSERT_NE (preset, nullptr);

                auto host = instantiate (length.instanceMaximum);
                ASSERT_TRUE (host->instantiated());
                if (asLilv)
                {
                    ASSERT_TRUE (host->restoreProgram (programIndex));
                }
                setPortValues (*host, *preset);
                const auto lv2 = host->render (signal, length.block);

                const auto vst3 = renderVst3 ([&] (juce::AudioPluginInstance& p) { p.setCurrentProgram (programIndex); }, signal,
                                              length.block);
                ASSERT_EQ (vst3.size(), lv2.size());
                EXPECT_LT (differenceDb (lv2, vst3), -60.0);
            }
}

// The host's control ports own the values. Hosts apply a preset or a state
// as lilv does (the state, then the port values it holds, if any), in any
// order with their own changes and with or without blocks between; whatever
// they did, the instance must play what a fresh instance given only its port
// values plays.
TEST_F (Lv2ControlPorts, WhatAHostAppliesAsLilvDoesPlaysWhatItsPortsHold)
{
    // Renders long enough for the two instances' different pasts to die out.
    const auto signal = sine (96000, 0.7f);
    const auto settled = (size_t) 72000;
    constexpr uint32_t thresholdPort = 9, outGainPort = 20;
    const auto indexOf = [] (const char* name)
    {
        return (int) std::distance (std::begin (factoryNames),
                                    std::find_if (std::begin (factoryNames), std::end (factoryNames),
                                                  [&] (const char* n) { return juce::String (n) == name; }));
    };
    const auto smasher = indexOf ("Drum Bus - Smasher");
    const auto* smasherPreset = findPreset ("Drum Bus - Smasher");
    ASSERT_NE (smasherPreset, nullptr);
    ASSERT_NE (smasherPreset->portValues.at ("outGainParam"), 0.0f) << "the case needs a preset that changes Out Gain";

    // A state saved with the threshold at -35 dB.
    const auto stateAtMinus35 = [&]
    {
        auto saver = instantiate();
        saver->control (thresholdPort) = -35.0f;
        saver->render (signal, block);
        return saver->saveState();
    }();
    ASSERT_FALSE (stateAtMinus35.empty());

    struct Case
    {
        const char* name;
        std::function<void (Lv2DirectHost&)> act;
    };
    const Case cases[] = {
        { "a factory preset, then the host's Out Gain back where it was before a block",
          [&] (Lv2DirectHost& h)
          {
              h.render (signal, block);
              h.restoreProgram (smasher);
              setPortValues (h, *smasherPreset);
              h.control (outGainPort) = 0.0f;
          } },
        { "a session whose stored ports differ from its state (jalv, Ardour)",
          [&] (Lv2DirectHost& h)
          {
              h.render (signal, block);
              h.restoreState (stateAtMinus35);
          } },
        { "a program's state alone, the ports already at the defaults (Ardour's reset)",
          [&] (Lv2DirectHost& h)
          {
              h.restoreProgram (smasher);
              h.render (signal, block);
          } },
        { "the host sets a port back to the value the last block read, after a restore",
          [&] (Lv2DirectHost& h)
          {
              h.control (thresholdPort) = -20.0f;
              h.render (signal, block);
              h.restoreState (stateAtMinus35);
              h.control (thresholdPort) = -35.0f;
              h.render (signal, block);
              h.restoreState (stateAtMinus35);
              h.control (thresholdPort) = -20.0f;
          } },
        { "a preset, then a state, then the preset again, no block between",
          [&] (Lv2DirectHost& h)
          {
              h.restoreProgram (smasher);
              setPortValues (h, *smasherPreset);
              h.restoreState (stateAtMinus35);
              h.control (thresholdPort) = -35.0f;
              h.restoreProgram (smasher);
              setPortValues (h, *smasherPreset);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto host = instantiate();
        ASSERT_TRUE (host->instantiated());
        c.act (*host);
        const auto played = host->render (signal, block);

        auto fresh = instantiate();
        for (const auto& p : ports)
            if (p.input)
                fresh->control (p.index) = host->control (p.index);
        const auto expected = fresh->render (signal, block);
        EXPECT_LT (differenceDb (played, expected, settled), -60.0)
            << "the ports hold threshold " << host->control (thresholdPort) << " dB, Out Gain " << host->control (outGainPort) << " dB";
    }
}

// A state saved before the values were control ports (they were properties
// then) comes without port values: the host's ports stand at the defaults,
// and the state's values play until the host changes a port.
TEST_F (Lv2ControlPorts, AStateSavedBeforeTheValuesWerePortsKeepsItsValuesUntilTheHostChangesOne)
{
    const auto signal = sine (96000, 0.7f);
    const auto settled = (size_t) 72000;
    constexpr uint32_t thresholdPort = 9, outGainPort = 20;

    auto saver = instantiate();
    saver->control (thresholdPort) = -35.0f;
    saver->control (outGainPort) = -6.0f;
    saver->render (signal, block);
    auto older = saver->saveState();
    // What that build saved: the state alone.
    for (auto it = older.begin(); it != older.end();)
        it = it->first.find ("StateString") == std::string::npos ? older.erase (it) : std::next (it);
    ASSERT_EQ (older.size(), 1u);

    auto reference = instantiate();
    reference->control (thresholdPort) = -35.0f;
    reference->control (outGainPort) = -6.0f;
    const auto expected = reference->render (signal, block);

    auto host = instantiate();
    ASSERT_TRUE (host->restoreState (older));
    EXPECT_LT (differenceDb (host->render (signal, block), expected, settled), -60.0) << "the state's values were lost";

    // The host's change of one port wins; the other keeps the state's value.
    host->control (thresholdPort) = -10.0f;
    reference->control (thresholdPort) = -10.0f;
    EXPECT_LT (differenceDb (host->render (signal, block), reference->render (signal, block), settled), -60.0);
}

// A host that saves while it runs no blocks (Qtractor runs only the tracks it
// plays): the state saved beside its port values must hold its last change of
// a port, not the older value the plug-in had read, or a reopened session
// would run at that older value while the host shows its own.
TEST_F (Lv2ControlPorts, AStateSavedBeforeABlockReadTheHostsChangeHoldsThatChange)
{
    const auto signal = sine (48000, 0.7f);

    auto host = instantiate();
    ASSERT_TRUE (host->instantiated());
    host->control (9) = -35.0f;
    host->render (signal, block);
    // Back to the default, and saved before any block has run.
    host->control (9) = 0.0f;
    const auto saved = host->saveState();
    ASSERT_FALSE (saved.empty());

    // The session reopened: every port as the host stored it, then the state.
    auto reopened = instantiate();
    ASSERT_TRUE (reopened->instantiated());
    ASSERT_TRUE (reopened->restoreState (saved));
    auto untouched = instantiate();
    ASSERT_TRUE (untouched->instantiated());
    EXPECT_LT (differenceDb (reopened->render (signal, block), untouched->render (signal, block)), -60.0)
        << "the reopened plug-in does not run at the host's 0 dB";
}
