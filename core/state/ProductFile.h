#pragma once

#include "core/parameters/SettingsFile.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>

// The per-user product file that every instance of the product shares: user
// presets, settings groups and stored tick lists in one XML document in the
// maker's data folder. This group holds the names used in it, the process-wide
// lock held around every read and write, and the read and write helpers every
// user of the file goes through.
namespace ProductFile
{
    // Element and attribute names of the file.
    extern const char* const rootTag;          // "Velkorin"
    extern const char* const presetsTag;       // "presets"
    extern const char* const presetTag;        // "preset"
    extern const char* const numberAttribute;  // "_No_"
    extern const char* const nameAttribute;    // "_Name_"
    extern const char* const deletedAttribute; // "_Deleted_"
    extern const char* const activeAttribute;  // "active"
    extern const char* const snapTag;          // "snap"
    extern const char* const deletedRecordTag; // "presetDeleted", a kept deletion

    // A new preset's first save may wait for another process and then go to
    // another number than its own (SettingsFile::Save::takesFreePlace); the
    // saves of that preset asked meanwhile (rename, store again, delete) must
    // go where it went, never over the preset another program put at its own
    // number. Their records are linked: the first one carries newSaveAttribute
    // with an id of its own, the later ones followsAttribute with that id.
    // The links never reach the file.
    extern const char* const newSaveAttribute; // "_NewSave_"
    extern const char* const followsAttribute; // "_Follows_"
    // Where a deletion that follows a new preset the file never got lands:
    // it has nothing to delete.
    extern const char* const noChangeTag;      // "noChange"

    // Held around the reads of the product file and the moment each write
    // puts its new version in place, by any instance on any thread; never
    // while waiting for another process. Recursive and priority-inheriting.
    // Lock order: the file's SettingsFile::ScopedLock (other processes), a
    // state manager's mutex, the settings-cache lock, then this one; whoever
    // holds this lock takes none of the others, only SettingsFile's placement
    // lock, which is taken last of all.
    extern juce::CriticalSection fileLock;

    // The absolute path of a file in the maker's data folder.
    juce::File getFile (const juce::String& fileName);

    // Creates the maker's data folder when it is missing; true when it exists.
    bool createFolder();

    // The document element of a file, shared and read-only, or null when the
    // file is missing, is not a file or does not parse. Parsed from the text,
    // so a document type in a hand-edited file cannot pull in other files;
    // parsed once per version of the file. Writers change a copy.
    std::shared_ptr<const juce::XmlElement> readShared (const juce::File& file);

    // Writes a changed copy of original (the document last read from the
    // file, null when there was none) through a temporary file in the same
    // folder renamed over the target (through a link, to the file it names);
    // only the elements that differ from original are written anew. True only
    // when the new file is in place. Callers hold a SettingsFile::ScopedLock
    // on the target from their read of the file on.
    bool write (std::shared_ptr<const juce::XmlElement> document,
                const std::shared_ptr<const juce::XmlElement>& original, const juce::File& target);

    // Put one preset entry ("preset" with its number, name and values) into
    // the file, replacing the stored entry of that number in its place (and
    // undeleting it), or appended; the file is made when missing. Callers hold
    // the file's SettingsFile::ScopedLock. False, with why in reason, when the
    // file does not parse (it is left alone) or could not be written.
    bool writePresetEntry (const juce::File& file, const juce::XmlElement& entry, juce::String& reason);

    // Marks the entry of number deleted; true with nothing written when the
    // file or the entry is missing. Locks and failures as writePresetEntry.
    bool writePresetDeleted (const juce::File& file, int number, juce::String& reason);

    // The file's document as this process's queued preset saves will make
    // it: a preset whose save still waits reads as saved.
    std::shared_ptr<const juce::XmlElement> readWithQueuedSaves (const juce::File& file);

    // The saves of writePresetEntry and writePresetDeleted for
    // SettingsFile::save, each with the record that lets another process make
    // it again if this one ends before it could (the entry itself; a
    // "presetDeleted" element with the number).
    SettingsFile::Save makePresetEntrySave (const juce::File& file, std::shared_ptr<const juce::XmlElement> entry,
                                            const juce::String& failure);
    SettingsFile::Save makePresetDeletedSave (const juce::File& file, int number, const juce::String& failure);

    // Links a save of a preset to a new preset's first save (see
    // newSaveAttribute): newSave, that first save's id, makes save the first
    // one; follows makes it a later save of the preset that first save
    // makes. Either way it takes a free place as a new preset does, which
    // for a later save is the number the first one ended in.
    void linkNewPresetSave (SettingsFile::Save& save, const juce::String& newSave, const juce::String& follows);

    // A copy of record without its links: what goes into the file.
    std::unique_ptr<juce::XmlElement> withoutSaveLinks (const juce::XmlElement& record);

    // The number a linked save with this id (the first save's) was made
    // under in this process, or 0 when none was made yet; noteMade records it.
    int numberMadeFor (const juce::String& id);
    void noteMade (const juce::XmlElement& record);

    // Makes such a kept save again; nothing when the record is of another kind.
    std::optional<bool> replayPresetSave (const juce::File& file, const juce::XmlElement& record, juce::String& reason);

    // The document's first "presets" list (ignoring case) cut down to what a
    // manager with slotCount slots (factoryCount of them factory) reads from
    // it: deleted entries and numbers outside the slots are left out, so the
    // result reads the same. Null when there is no list. Derived once per
    // document, so instances over a file of 100,000 presets stay cheap.
    std::shared_ptr<const juce::XmlElement> findReadablePresets (const std::shared_ptr<const juce::XmlElement>& document,
                                                                 int factoryCount, int slotCount);

    // The first child element whose tag equals tag ignoring case, or null.
    juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& tag);

    // Preset numbers: factory slot i is number i + 1, user slot i is
    // 1000 + (i - factoryCount).
    int numberForSlot (int slot, int factoryCount) noexcept;

    // The slot a number names (number - 1 below 1000, number - 1000 +
    // factoryCount from 1000 on), or -1 when that lies outside 0..slotCount-1.
    int slotForNumber (int number, int factoryCount, int slotCount) noexcept;

    // The "_No_" attribute read like atoi: leading integer, 0 when absent or
    // unreadable.
    int readNumber (const juce::XmlElement& preset);

    // True when the "_Deleted_" attribute reads as true.
    bool isDeleted (const juce::XmlElement& preset);

    // The first entry of preset number in a product-file document's list that
    // is not marked deleted, or null (no such entry, or not a product file).
    const juce::XmlElement* findLivePreset (const juce::XmlElement* document, int number);
}
