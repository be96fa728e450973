#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

// One preset or A/B slot: a name, one value per parameter and the bookkeeping
// that tells the preset menu, the host state and the modified marker what the
// slot holds.
class PresetState
{
public:
    // An empty record for numValues parameters: no name, zero values, nothing
    // included, all flags clear.
    explicit PresetState (int numValues);

    PresetState (const PresetState&) = default;

    // Copies the contents and the modified and used flags. The target keeps its
    // own count and partial flag: they describe the slot, not the data put in it.
    PresetState& operator= (const PresetState& other);

    // The value (stored value) at index, or 0 beyond the record's count, so a
    // record made for fewer parameters reads as zeros instead of out of bounds.
    double getValue (int index) const noexcept;
    double getStoredValue (int index) const noexcept;

    // Grows the value vectors to at least n entries (new values 0, not
    // included), so writers never index past the end; count stays.
    void ensureSize (int n);

    std::map<juce::String, juce::String> extraAttributes;
    juce::String name;
    std::vector<double> values;
    std::vector<bool> included;
    std::vector<double> storedValues;
    int32_t count = 0;
    bool modified = false;
    bool used = false;
    bool partial = false;
};
