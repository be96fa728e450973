#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Operation codes of an undo entry. Stored as a plain int (the host state
// writes it as "op"), so codes this build does not know survive a round trip
// as inert entries.
struct UndoOp
{
    enum : int32_t
    {
        ParameterChange = 1,
        PresetChange = 2,
        PresetValuesRestore = 3,
        ABSwitch = 4,
        CopyAToB = 5,
        CopyBToA = 6,
        PresetRename = 7,
        MultiParameterChange = 8,
        StatePaste = 9
    };
};

// One step of the undo history: the state before a change, in the shape its
// operation code needs. Undoing and redoing swap the stored state with the
// current one, so the same entry serves both directions.
class UndoEntry
{
public:
    // An empty entry: no name, zero numbers, empty containers, op 0, stamped
    // with timeMs.
    explicit UndoEntry (uint32_t timeStamp = juce::Time::getMillisecondCounter()) noexcept
        :
        timeMs (timeStamp) {}

    //==============================================================================
    // The entry as one "ui" element of the host state's "undo" list; n is the
    // parameter count, the number of "pvl" values written for states. The
    // "active" marker belongs to the history and is not written here.
    void writeToXml (juce::XmlElement& ui, int parameterCount) const;

    // Besides the attributes of the host-state format, the exact values go
    // into "xv" (code 1) and "x" + k (code 8); readers that do not know them
    // fall back to the positions.
    //
    // Reads a "ui" element that came from outside (a host state). Missing
    // attributes read as 0, empty or false. Returns nothing, so the caller
    // drops the item, when the entry could not be applied safely: a stored
    // state whose values do not number exactly parameterCount, a count "n"
    // below 0 or above parameterCount, or a number that is not finite.
    static std::optional<UndoEntry> fromXml (const juce::XmlElement& ui, int parameterCount);

    //==============================================================================
    juce::String presetName;
    int32_t parameterIndex = 0;
    float parameterPosition = 0.0f;
    std::vector<double> presetValues;
    int32_t presetIndex = 0;
    bool wasB = false;
    bool linked = false;
    std::map<int32_t, float> positions;
    std::map<juce::String, juce::String> extraAttributes;
    int32_t op = 0;
    uint32_t timeMs = 0;

    // The exact values behind parameterPosition (code 1) and positions
    // (code 8). A float position does not map back onto every value (-1 dB
    // comes back as -0.999999 dB), so without them undoing an edit would
    // leave the preset marked modified and A/B unequal. Applied only when the
    // value still maps onto the stored position; otherwise the position is.
    std::optional<double> parameterValue;
    std::map<int32_t, double> values;
};

// count fresh entries, all stamped with timeMs.
std::vector<UndoEntry> makeUndoEntries (int count, uint32_t timeMs = juce::Time::getMillisecondCounter());
