#pragma once

#include "core/parameters/Parameter.h"
#include "core/state/ParamManager.h"

#include <memory>

// The compressor's 21 parameters, their built-in tick lists and the
// ParamManager that holds them with the factory and user preset slots.
// The index is how the mapping, the driver, the host and the editor name a
// parameter.
namespace ProductParameterTable
{
    enum Index : int
    {
        threshold = 0,
        peakCrest,
        softKnee,
        ratio,
        attack,
        releasePeak,
        releaseRms,
        makeUp,
        dryMix,
        dryWet,
        dryMixMode,
        outGain,
        keyHPFrequency,
        keyHPSlope,
        keyStereoDiff,
        delta,
        bypass,
        quality,
        mode,
        grDispScale,
        grDispMode,
        parameterCount
    };

    constexpr int factoryPresetCount = 10;
    constexpr int userPresetCount = 10;

    // A new parameter for index, built with its class and the initial value of
    // its row (before the "Default" preset replaces value and default); null
    // for an index outside the table.
    std::unique_ptr<Parameter> createParameter (int index);

    // The built-in tick text of index, or nullptr for a parameter without one
    // (the discrete and boolean parameters).
    const char* getBuiltInTicks (int index) noexcept;

    // The indexes that carry a built-in tick list, in installation order.
    constexpr int tickedParameters[] = { threshold, peakCrest, softKnee, ratio, attack, releasePeak, releaseRms,
                                         makeUp, dryMix, dryWet, outGain, keyHPFrequency, keyStereoDiff };

    // The complete manager: 21 parameters, 10 factory presets read from the
    // embedded presets document, 10 user slots, every parameter at the value
    // and default of the "Default" preset with all its change bits set.
    std::unique_ptr<ParamManager> createParamManager();
}
