#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The product's parameters and its factory programs as the preset document
// in the source tree writes them: what a host must read after choosing a
// program, known without asking the plug-in.
namespace vlk::test
{
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        const char* unit;
    };

    // Table order, as the processor adds them.
    inline const ExpectedParameter expectedParameters[] = {
        { "thresholdParam", "Threshold", "dB" },
        { "peakCrestParam", "Peak Crest", "dB" },
        { "softKneeParam", "Soft Knee", "dB" },
        { "ratioParam", "Ratio", ":1" },
        { "attackParam", "Attack", "ms" },
        { "releasePeakParam", "Release Peak", "ms" },
        { "releaseRMSParam", "Release RMS", "ms" },
        { "makeUpParam", "Makeup", "dB" },
        { "dryMixParam", "Dry Mix", "dB" },
        { "dryWetParam", "Dry Wet", "%" },
        { "dryMixModeParam", "Dry Mix Mode", "" },
        { "outGainParam", "Out Gain", "dB" },
        { "keyHPFrequencyParam", "SC HP Freq", "Hz" },
        { "keyHPSlopeParam", "SC HP Slope", "" },
        { "keyStereoDiffParam", "SC Stereo Diff", "%" },
        { "deltaParam", "Delta", "" },
        { "bypassParam", "Bypass", "" },
        { "qualityParam", "Quality", "" },
        { "modeParam", "Mode", "" },
        { "grDispScaleParam", "GR Disp Scale", "" },
        { "grDispModeParam", "GR Disp Mode", "" },
    };

    inline const char* factoryNames[] = {
        "Default",
        "Mastering - Tight",
        "Mastering - Smooth",
        "Mastering - Warm",
        "Mastering - Punchy",
        "Drum Bus - Deep Control",
        "Drum Bus - Smasher",
        "Drum Bus - Ger:Bra 2014",
        "Vocal Bus - Tight",
        "Vocal Bus - Warm",
    };

    struct FactoryProgram
    {
        juce::String name;
        juce::StringPairArray texts; // parameter id -> value text
    };

    // Empty when the document cannot be read.
    inline std::vector<FactoryProgram> readFactoryPrograms()
    {
        std::vector<FactoryProgram> programs;
        const auto document = juce::parseXML (juce::File (VLK_FACTORY_PRESETS));

        if (document == nullptr)
            return programs;

        for (auto* preset : document->getChildWithTagNameIterator ("preset"))
        {
            FactoryProgram program { preset->getStringAttribute ("_Name_"), {} };

            if (auto* values = preset->getFirstChildElement())
                for (int i = 0; i < values->getNumAttributes(); ++i)
                    program.texts.set (values->getAttributeName (i), values->getAttributeValue (i));

            programs.push_back (program);
        }

        return programs;
    }
} // namespace vlk::test
