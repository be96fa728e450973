#pragma once

#include "core/parameters/ParamList.h"
#include "core/state/PresetState.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

// The product's parameter list together with the records behind presets and
// A/B comparison: one PresetState per factory and user slot, the untouched copy
// of each as the product built it, and the two A/B slots. It also reads and
// writes the state element, the XML form in which one set of values travels
// (factory presets, product file, host state, clipboard).
//
// No lock of its own: the state manager calls everything here under its
// mutex, except the product-file operations that read or write the file,
// which it does not call at all (they are for single-threaded users: tests,
// tools); the writing ones wait for the file's SettingsFile::ScopedLock
// against other processes. presetListChanged and
// presetChanged are read and cleared by the editor without that mutex, so each
// raise and each exchange is one atomic operation.
class ParamManager : public ParamList
{
public:
    // parameterCount empty parameter slots, factoryCount + userCount empty
    // preset records, A and B empty, slot 0 current, A active and linked.
    ParamManager (int parameterCount, int factoryCount, int userCount);
    ~ParamManager() override;

    //==============================================================================
    // Fills states with factoryPresetCount + userPresetCount empty records of
    // the list's count.
    void makePresetStates (std::vector<PresetState>& states) const;

    // Seeds every slot from the live parameters, reads the factory presets
    // (a "presets" element; null when the document did not parse), marks every
    // slot as loaded, takes the initial copies and applies the current slot.
    // Call once the parameters are in the list (and, if the product names its
    // slots, after naming them).
    void setupPresets (const juce::XmlElement* factoryPresets);

    // Every slot as just loaded: modified cleared, stored values = values.
    void markPresetsLoaded();

    int getPresetCount() const noexcept { return (int) presets.size(); }
    int getPresetNumber (int slot) const noexcept;
    // The slot a preset number names, or -1.
    int getSlotForNumber (int number) const noexcept;

    //==============================================================================
    // The state element.
    void writeStateToXml (const PresetState& state, juce::XmlElement& element, bool logical) const;
    void writeCurrentValuesToXml (juce::XmlElement& element, bool logical) const;
    void readStateFromXml (PresetState& state, const juce::XmlElement& element) const;
    void readValuesFromXml (const juce::XmlElement& element, bool resetMissing);

    // Reads a preset list element ("presets" with "preset" children) into the
    // slots; slots the list does not mention keep what they hold.
    void readPresets (const juce::XmlElement& presetList, bool keepActive);

    //==============================================================================
    // Makes a record the live parameter set; NotInPresets parameters keep their
    // values, a partial record changes only its included parameters.
    void applyState (const PresetState& state);

    // Applies a slot to every parameter (value with the force flag, default =
    // stored value) and takes its extra attributes: what preset operations
    // (forced) and A/B switching (unforced) do.
    void applySlot (const PresetState& state, bool force);

    // Selects slot i (ignored outside the slots): the live values go into the
    // current slot first, then slot i is applied and becomes current.
    void selectSlot (int slot);

    void syncCurrentPreset();
    void restoreOriginalPreset();
    bool isABEqual() const;
    bool isPresetModified() const;

    //==============================================================================
    // Product-file operations; fileName names a file in the maker's data folder.

    // Writes the current slot into the file (creating it when missing). False
    // when nothing reached the file: the folder cannot be created, an existing
    // file does not parse (it is left alone) or the write failed. A failed save
    // leaves every record's modified flag as it was.
    bool savePresetToFile (const juce::String& fileName);
    // The same for any slot; a slot other than the current one is written as
    // its record holds it.
    bool saveSlotToFile (const juce::String& fileName, int slot);

    // The entry savePresetToFile writes for slot: number, name, values and
    // their logical child. Marks the slot used; the current slot takes the
    // live values first. Null for an index outside the slots.
    std::unique_ptr<juce::XmlElement> makePresetEntry (int slot);
    // The same entry as the slot's record holds it now, changing nothing.
    std::unique_ptr<juce::XmlElement> makeEntryOfRecord (int slot) const;

    // Puts the current slot back to its initial copy, then reads its stored
    // version from the file when there is one, and applies it.
    void reloadPresetFromFile (const juce::String& fileName);
    // The same from a product-file document read beforehand (null: none).
    void reloadPresetFrom (const juce::XmlElement* document);

    // Marks slot's entry in the file deleted. False when the file exists but
    // does not parse, or the write failed; true when the file holds no presets.
    bool markPresetDeleted (const juce::String& fileName, int slot);

    // The first user slot whose number the file does not hold undeleted, or -1
    // when all are stored. The in-memory used flags are not consulted.
    int findFreeUserPresetSlot (const juce::String& fileName) const;

    //==============================================================================
    std::set<juce::String> extraAttributeKeys;
    std::map<juce::String, juce::String> extraAttributes;
    std::map<juce::String, juce::String> defaultExtraAttributes;
    std::vector<PresetState> presets;
    std::vector<PresetState> initialPresets;
    int32_t factoryPresetCount = 0;
    int32_t userPresetCount = 0;
    int32_t currentPreset = 0;
    bool presetSelected = false;
    // The live values are the host's, not edits of the current preset (a new
    // LV2 instance starts where the host's controls stand): they stay out of
    // its slot until a preset is selected or a state restored.
    bool valuesFromHost = false;
    PresetState stateA;
    PresetState stateB;
    bool bIsActive = false;
    bool abLinked = true;
    std::atomic<bool> presetListChanged { false };
    std::atomic<bool> presetChanged { true };

private:
    bool isValidSlot (int slot) const noexcept { return slot >= 0 && slot < getPresetCount(); }
    // The slot's own values: on a "Velkorin" child when there is one, else on
    // the preset element itself.
    static const juce::XmlElement& getValuesElement (const juce::XmlElement& preset);
    void syncState (PresetState& state);

    JUCE_DECLARE_NON_COPYABLE (ParamManager)
};
