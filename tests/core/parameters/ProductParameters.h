#pragma once

// The product's parameters that carry built-in tick lists, built with the
// constructor values of the product's parameter table, so the parameter tests
// exercise the laws and texts exactly as the product uses them.

#include "core/parameters/BooleanParameter.h"
#include "core/parameters/DecibelParameter.h"
#include "core/parameters/DiscreteParameter.h"
#include "core/parameters/FrequencyParameter.h"
#include "core/parameters/Parameter.h"
#include "core/parameters/RatioParameter.h"
#include "core/parameters/TimeParameter.h"

#include <memory>

namespace ProductParameters
{
    inline std::unique_ptr<Parameter> threshold()
    {
        return std::make_unique<Parameter> ("thresholdParam", "Threshold", "dB", 1, "", -50.0, 0.0, 0.0,
                                            ParameterFlags::ResetWithBypass | ParameterFlags::Inverted);
    }

    inline std::unique_ptr<Parameter> peakCrest()
    {
        return std::make_unique<Parameter> ("peakCrestParam", "Peak Crest", "dB", 1, "Peak|RMS", -6.0, 16.0, 3.0, 0);
    }

    inline std::unique_ptr<Parameter> softKnee()
    {
        return std::make_unique<Parameter> ("softKneeParam", "Soft Knee", "dB", 1, "", 0.0, 16.0, 1.0, 0);
    }

    inline std::unique_ptr<Parameter> ratio()
    {
        return std::make_unique<RatioParameter> ("ratioParam", "Ratio", 1.1);
    }

    inline std::unique_ptr<Parameter> attack()
    {
        return std::make_unique<PowerTimeParameter> ("attackParam", "Attack", "", 0.02, 250.0, 10.0, 4.0);
    }

    inline std::unique_ptr<Parameter> releasePeak()
    {
        return std::make_unique<LogTimeParameter> ("releasePeakParam", "Release Peak", "", 10.0, 80.0);
    }

    inline std::unique_ptr<Parameter> releaseRms()
    {
        return std::make_unique<LogTimeParameter> ("releaseRMSParam", "Release RMS", "", 20.0, 220.0);
    }

    inline std::unique_ptr<Parameter> makeUp()
    {
        return std::make_unique<MakeupParameter> ("makeUpParam", "Makeup", 1, "", -60.0, 18.0, 0.0,
                                                  ParameterFlags::ResetWithBypass, 0.0, 0.0);
    }

    inline std::unique_ptr<Parameter> dryMix()
    {
        return std::make_unique<DecibelParameter> ("dryMixParam", "Dry Mix", 1, "off", -60.0, 0.0, -60.0,
                                                   ParameterFlags::ResetWithBypass);
    }

    inline std::unique_ptr<Parameter> dryWet()
    {
        return std::make_unique<Parameter> ("dryWetParam", "Dry Wet", "%", 1, "", 0.0, 100.0, 100.0,
                                            ParameterFlags::ResetWithBypass | ParameterFlags::Inverted);
    }

    inline std::unique_ptr<Parameter> outGain()
    {
        return std::make_unique<DecibelParameter> ("outGainParam", "Out Gain", 1, "", -20.0, 20.0, 0.0,
                                                   ParameterFlags::ResetWithBypass);
    }

    inline std::unique_ptr<Parameter> keyHPFrequency()
    {
        return std::make_unique<FrequencyParameter> ("keyHPFrequencyParam", "SC HP Freq", "", 25.0, 500.0, 90.0, 0);
    }

    inline std::unique_ptr<Parameter> keyHPSlope()
    {
        return std::make_unique<DiscreteParameter> ("keyHPSlopeParam", "SC HP Slope", "", 0, 3, 1,
                                                    "Flat|3dB/oct|6dB/Oct|12dB/Oct", 0);
    }

    inline std::unique_ptr<Parameter> keyStereoDiff()
    {
        return std::make_unique<Parameter> ("keyStereoDiffParam", "SC Stereo Diff", "%", 0, "", 0.0, 100.0, 60.0, 0);
    }

    inline std::unique_ptr<Parameter> delta()
    {
        return std::make_unique<BooleanParameter> ("deltaParam", "Delta", "Off|On", ParameterFlags::NoUndo);
    }

    inline std::unique_ptr<Parameter> grDispScale()
    {
        return std::make_unique<DiscreteParameter> ("grDispScaleParam", "GR Disp Scale", "", 0, 6, 0, "",
                                                    ParameterFlags::NoUndo);
    }
}
