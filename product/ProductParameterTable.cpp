/*
 * Builds the compressor's parameter set and its ParamManager from a fixed table keyed by
 * ProductParameterTable::Index. createParameter maps each index to a parameter object, and
 * getBuiltInTicks maps the ticked indexes to their tick text. createParamManager puts these
 * together: it fills the manager with one parameter per index, gives default ticks to parameters
 * without steps, names the preset slots, loads the embedded factory presets, and finally takes
 * each parameter's default from the "Default" slot. The order matters, because defaults can only
 * be read once setupPresets has filled slot 0.
 */
#include "product/ProductParameterTable.h"

#include "core/parameters/BooleanParameter.h"
#include "core/parameters/DecibelParameter.h"
#include "core/parameters/DiscreteParameter.h"
#include "core/parameters/FrequencyParameter.h"
#include "core/parameters/RatioParameter.h"
#include "core/parameters/TimeParameter.h"
#include "resources/EmbeddedResources.h"

namespace ProductParameterTable
{

    // Each Index value has one case, which builds a freshly allocated parameter of the class that
    // row needs; the caller owns the result.
    std::unique_ptr<Parameter> createParameter (int index)
    {
        using F = ParameterFlags;

        switch (index)
        {
            case threshold:
                return std::make_unique<Parameter> ("thresholdParam", "Threshold", "dB", 1, "", -50.0, 0.0, 0.0,
                                                    F::ResetWithBypass | F::Inverted);
            case peakCrest:
                return std::make_unique<Parameter> ("peakCrestParam", "Peak Crest", "dB", 1, "Peak|RMS", -6.0, 16.0, 3.0, 0);
            case softKnee:
                return std::make_unique<Parameter> ("softKneeParam", "Soft Knee", "dB", 1, "", 0.0, 16.0, 1.0, 0);
            case ratio:
                return std::make_unique<RatioParameter> ("ratioParam", "Ratio", 1.1);
            case attack:
                return std::make_unique<PowerTimeParameter> ("attackParam", "Attack", "", 0.02, 250.0, 10.0, 4.0);
            case releasePeak:
                return std::make_unique<LogTimeParameter> ("releasePeakParam", "Release Peak", "", 10.0, 80.0);
            case releaseRms:
                return std::make_unique<LogTimeParameter> ("releaseRMSParam", "Release RMS", "", 20.0, 220.0);
            case makeUp:
                return std::make_unique<MakeupParameter> ("makeUpParam", "Makeup", 1, "", -60.0, 18.0, 0.0,
                                                          F::ResetWithBypass, 0.0, 0.0);
            case dryMix:
                return std::make_unique<DecibelParameter> ("dryMixParam", "Dry Mix", 1, "off", -60.0, 0.0, -60.0,
                                                           F::ResetWithBypass);
            case dryWet:
                return std::make_unique<Parameter> ("dryWetParam", "Dry Wet", "%", 1, "", 0.0, 100.0, 100.0,
                                                    F::ResetWithBypass | F::Inverted);
            case dryMixMode:
                return std::make_unique<DiscreteParameter> ("dryMixModeParam", "Dry Mix Mode", "", 0, 1, 0,
                                                            "Dry Mix|Dry Wet", 0);
            case outGain:
                return std::make_unique<DecibelParameter> ("outGainParam", "Out Gain", 1, "", -20.0, 20.0, 0.0,
                                                           F::ResetWithBypass);
            case keyHPFrequency:
                return std::make_unique<FrequencyParameter> ("keyHPFrequencyParam", "SC HP Freq", "", 25.0, 500.0, 90.0, 0);
            case keyHPSlope:
                return std::make_unique<DiscreteParameter> ("keyHPSlopeParam", "SC HP Slope", "", 0, 3, 1,
                                                            "Flat|3dB/oct|6dB/Oct|12dB/Oct", 0);
            case keyStereoDiff:
                return std::make_unique<Parameter> ("keyStereoDiffParam", "SC Stereo Diff", "%", 0, "", 0.0, 100.0, 60.0, 0);
            case delta:
                return std::make_unique<BooleanParameter> ("deltaParam", "Delta", "Off|On", F::NoUndo);
            case bypass:
                return std::make_unique<BooleanParameter> ("bypassParam", "Bypass", "Off|On", F::NoUndo | F::Bypass);
            // Quality is the only row with F::NotInPresets, while delta, bypass and the two
            // display parameters are the rows carrying F::NoUndo.
            case quality:
                return std::make_unique<DiscreteParameter> ("qualityParam", "Quality", "", 0, 1, 1, "Eco|Precise",
                                                            F::NotInPresets);
            case mode:
                return std::make_unique<DiscreteParameter> ("modeParam", "Mode", "", 0, 5, 1,
                                                            "Mono|Stereo|Sum|Diff|Left|Right", 0);
            case grDispScale:
                return std::make_unique<DiscreteParameter> ("grDispScaleParam", "GR Disp Scale", "", 0, 6, 0, "", F::NoUndo);
            case grDispMode:
                return std::make_unique<DiscreteParameter> ("grDispModeParam", "GR Disp Mode", "", 0, 1, 0,
                                                            "Gain Reduction|Total Gain", F::NoUndo);
            // Any index outside threshold to grDispMode, parameterCount included, gets null.
            default:
                return nullptr;
        }
    }

    const char* getBuiltInTicks (int index) noexcept
    {
        // Both release parameters share this one static string, so they return the same pointer.
        static const char* const releaseTicks =
            "10.0,12.0,15.0,18.0,20.0,25.0,30.0,35.0,40.0,50.0,60.0,80.0,100.0,150.0,180.0,200.0,250.0,"
            "300.0,400.0,500.0,600.0,800.0,1000.0,1500.0,2000.0";

        switch (index)
        {
            case threshold: return ":::1.0";
            case peakCrest: return ":::0.5";
            case softKnee: return ":::1.0";
            case ratio: return "1.1,1.2,1.3,1.4,1.5,1.7,2.0,2.5,3.0,4.0,5.0,7.0";
            case attack: return "0.02,0.01,0.02,0.05,0.1,0.5,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,10.0,12.0,15.0,"
                                "18.0,20.0,25.0,30.0,35.0,40.0,50.0,60.0,80.0,100.0,150.0,180.0,200.0,250.0";
            case releasePeak: return releaseTicks;
            case releaseRms: return releaseTicks;
            case makeUp: return ":::1.0";
            case dryMix: return "-60.0,-50.0,-40.0,-30.0,-25.0,-20.0,-16.0,-12.0,-10.0,-9.0,-8.0,-7.0,-6.0,"
                                "-5.0,-4.0,-3.5,-3.0,-2.5,-2.0,-1.5,-1.0,-0.5,0.0";
            case dryWet: return ":0:100:2.0";
            case outGain: return ":::1.0";
            case keyHPFrequency: return "25.0,40.0,80.0,100.0,120.0,150.0,180.0,200.0,250.0,300.0,400.0,500.0";
            case keyStereoDiff: return ":0.0:100.0:5.0";
            // The non-null cases are exactly the 13 indexes in tickedParameters, and the processor
            // walks that array to install tick lists; a new ticked parameter needs both a case
            // here and an entry there, or its built-in list is never installed.
            default: return nullptr;
        }
    }

    std::unique_ptr<ParamManager> createParamManager()
    {
        auto manager = std::make_unique<ParamManager> (parameterCount, factoryPresetCount, userPresetCount);

        // Every index below parameterCount has a case in createParameter, so no null is stored
        // here and the tick loop below can dereference each parameter; release() hands the raw
        // pointer over, so the unique_ptr no longer deletes it.
        for (int i = 0; i < parameterCount; ++i)
            manager->setParameter (i, createParameter (i).release());

        // The processor's constructor replaces these with the built-in or stored lists.
        for (int i = 0; i < parameterCount; ++i)
            if (auto* p = manager->getParameter (i); p->getNumSteps() == 0)
                p->buildDefaultTicks();

        // Slot 0 is named "Default" and slots 1 to 9 become "PRST001" to "PRST009". User slots
        // count again from 1, so slot 12 gives 12 − 10 + 1 = 3, which becomes "USER003".
        for (int slot = 0; slot < manager->getPresetCount(); ++slot)
        {
            auto& preset = manager->presets[(size_t) slot];

            if (slot == 0)
                preset.name = "Default";
            else if (slot < factoryPresetCount)
                preset.name = juce::String::formatted ("PRST%03d", slot);
            else
                preset.name = juce::String::formatted ("USER%03d", slot - factoryPresetCount + 1);
        }

        // Seeds every slot from the initial values, reads the factory document
        // over slots 0-9 and applies "Default" (forced: every change bit set, so
        // the first dispatch reaches every engine setting).
        const auto document = juce::XmlDocument::parse (
            juce::String::fromUTF8 (EmbeddedResources::presets_xml, EmbeddedResources::presets_xmlSize));
        manager->setupPresets (document.get());

        // Every parameter starts at, and resets to, the "Default" preset.
        const auto& defaults = manager->presets.front();

        // This loop must follow setupPresets, since slot 0 holds the document's "Default" values
        // only after that call; parameter i takes the value stored at index i of that slot.
        for (int i = 0; i < parameterCount; ++i)
            manager->getParameter (i)->setDefaultValue (defaults.getStoredValue (i));

        // The processor takes this manager with release() and passes the raw pointer on to its
        // base class.
        return manager;
    }

} // namespace ProductParameterTable
