#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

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

    // Held around every read and every write of the product file, by any
    // instance on any thread. Recursive and priority-inheriting. Lock order:
    // a state manager's mutex, then the settings-cache lock, then this one;
    // whoever holds this lock takes neither of the others.
    extern juce::CriticalSection fileLock;

    // The absolute path of a file in the maker's data folder.
    juce::File getFile (const juce::String& fileName);

    // Creates the maker's data folder when it is missing; true when it exists.
    bool createFolder();

    // The document element of a file, or null when the file is missing, is not
    // a file or does not parse. Parsed from the text, so a document type in a
    // hand-edited file cannot pull in other files.
    std::unique_ptr<juce::XmlElement> read (const juce::File& file);

    // Writes a document through a temporary file in the same folder renamed
    // over the target. True only when the new file is in place.
    bool write (const juce::XmlElement& document, const juce::File& target);

    // Counts the writes this process made to any product file. File times can
    // be coarse (whole seconds on some file systems) and two writes can fall in
    // one millisecond, so the settings cache compares this count, not only the
    // modification time, to learn that a preset was saved behind its back.
    uint64_t getWriteCount() noexcept;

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
}
