/*
 * Builds, copies and reads preset records sized for a parameter count, with reads that return zero
 * outside the record and growth that never changes count.
 */
#include "core/state/PresetState.h"

// A negative numValues becomes 0, giving empty vectors and count 0, so every read returns 0.0.
PresetState::PresetState (int numValues) :
    values ((size_t) juce::jmax (0, numValues), 0.0),
    included ((size_t) juce::jmax (0, numValues), false),
    storedValues ((size_t) juce::jmax (0, numValues), 0.0),
    count (juce::jmax (0, numValues))
{
}

PresetState& PresetState::operator= (const PresetState& other)
{
    if (this != &other)
    {
        extraAttributes = other.extraAttributes;
        name = other.name;
        values = other.values;
        included = other.included;
        storedValues = other.storedValues;
        modified = other.modified;
        used = other.used;
    }

    return *this;
}

double PresetState::getValue (int index) const noexcept
{
    // Both bounds are needed. After ensureSize the vectors can be longer than count, and after
    // assignment from a smaller record they can be shorter than count.
    if (index < 0 || index >= count || (size_t) index >= values.size())
        return 0.0;

    return values[(size_t) index];
}

double PresetState::getStoredValue (int index) const noexcept
{
    if (index < 0 || index >= count || (size_t) index >= storedValues.size())
        return 0.0;

    return storedValues[(size_t) index];
}

void PresetState::ensureSize (int n)
{
    const auto size = (size_t) juce::jmax (0, n);

    if (values.size() < size) values.resize (size, 0.0);
    if (included.size() < size) included.resize (size, false);
    if (storedValues.size() < size) storedValues.resize (size, 0.0);
}
