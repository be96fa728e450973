#pragma once

#include "core/parameters/ParamList.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Settings of the product and its editor, and the stored tick lists, kept as
// element/attribute string pairs in the product file. Every instance in the
// process reads them through one shared cache of the file's document element,
// refilled when the file changed; the generation counter tells each editor
// that another instance changed a setting.
//
// Locks: the file's SettingsFile::ScopedLock (other processes) from the read
// before a write until the file is replaced, so that no other save is lost;
// it is taken first, holding nothing else. Then, each only for a moment,
// settingsCacheLock around every cache access and ProductFile::fileLock around
// the write. Files are parsed outside settingsCacheLock. Saves queued together
// write once after the last of them; the cache follows the outcome.
class ProductSettings
{
public:
    // fileName is the product file's name in the maker's data folder; params
    // is the list whose tick lists setParameterTicks and saveParameterTicks
    // serve (it must outlive this object).
    ProductSettings (const juce::String& fileName, ParamList& params);

    //==============================================================================
    // Refills the cache unless it is filled and the file is unchanged (same
    // device, inode, size, modification and change time: every save replaces
    // the file, so another process's save always shows).
    void reloadSettingsIfChanged();

    // The value of element/attribute (or alternative, when not empty) from the
    // cache; false, with value untouched, when there is none.
    bool getSetting (const juce::String& element, const juce::String& attribute,
                     const juce::String& alternative, juce::String& value);

    // Stores element/attribute = value in the file: at once, or in the
    // background while another process holds the file (SettingsFile::save).
    // False when it failed; the user is then told through the settings-file
    // notices. A write that failed drops the cache (the next access reads the
    // file again), so the cache never claims a value the file does not hold
    // and writing the same value again retries. A value the file holds
    // already leaves it untouched (no new settings generation) and writes
    // only the moment of the change, so that it still comes after every
    // change asked before it.
    bool setSetting (const juce::String& element, const juce::String& attribute, const juce::String& value);

    // What a new instance writes when the file lacks it (or holds it empty):
    // only when no other process holds the file at that moment, for a new
    // instance never waits; otherwise with this instance's next setSetting.
    void setDefaultSetting (const juce::String& element, const juce::String& attribute, const juce::String& value);

    // Installs a tick list on parameter index: with useStored, a list stored
    // under the file's "snap" element replaces the given tick text.
    void setParameterTicks (int index, const juce::String& tickText, bool useStored);

    // Stores the tick list of every parameter that the "snap" element lacks
    // (under its key or its alternative key), as setDefaultSetting does; an
    // instance over a file that has them all takes no lock. False only when a
    // needed write failed (or the file cannot be read).
    bool saveParameterTicks();

    // Makes a save another process kept when it ended (a setting, a preset
    // entry or a deletion) again in file.
    static bool replayKeptSave (const juce::File& file, const juce::XmlElement& record, juce::String& reason);

    //==============================================================================
    // Process-wide.
    static juce::CriticalSection settingsCacheLock;

    // Raised every time the cache is refilled from the file or written back.
    static int getSettingsGeneration() noexcept;

    // Releases the cached document; the next access reads the file again.
    // Called when the last processor goes, at process exit, when the data
    // folder was deleted, and by tests.
    static void destroySettingsCache();

    // The same after the settings files were replaced (a local-data import),
    // with a new settings generation: open editors read their settings from
    // the new files at their next tick.
    static void settingsFilesReplaced();
    // Raised by every settingsFilesReplaced.
    static int getFilesReplacedGeneration() noexcept;

    const juce::String productFileName;
    // Recomputed by every reload.
    juce::String productFilePath;

private:
    // An entry written only where the file lacks it.
    struct Default
    {
        juce::String element, attribute, alternative, value;
        bool replaceEmpty = false;
    };

    std::shared_ptr<const juce::XmlElement> getCache();
    bool writeDefaults (std::vector<Default> defaults);
    std::vector<Default> takePendingDefaults();
    static void addMissing (juce::XmlElement& document, const std::vector<Default>& defaults);

    // With the file's lock held: reads the file again, applies change to a
    // copy, writes it and makes it the cache. False, with why in reason, when
    // the file does not parse (it is left alone) or could not be written.
    static bool writeChange (const juce::String& fileName, const std::function<void (juce::XmlElement&)>& change,
                             juce::String& reason);
    static bool writeSetting (const juce::String& fileName, const juce::String& element, const juce::String& attribute,
                              const juce::String& value, const std::vector<Default>& defaults, juce::String& reason);

    // After a setting's save: the cache takes what the file now holds, or is
    // read again when the save failed.
    static void mirrorSave (const juce::File& file, bool saved);

    // Under settingsCacheLock.
    std::vector<Default> pendingDefaults;

    ParamList& paramList;

    // Read-only and shared with the reader's memory of the file, so another
    // instance over an unchanged file costs no parse and no copy; a change
    // is made on a copy.
    static std::shared_ptr<const juce::XmlElement> settingsCache;
    // The cache stands for a missing file.
    static bool settingsCacheIsStandIn;
    static std::atomic<int> settingsGeneration;
    static std::atomic<int> filesReplacedGeneration;

    JUCE_DECLARE_NON_COPYABLE (ProductSettings)
};

// Finds the first child of document whose tag equals element ignoring case,
// appending one when there is none, and sets its attribute to value.
void setSettingInXml (juce::XmlElement& document, const juce::String& element,
                      const juce::String& attribute, const juce::String& value);

// Looks for the first element tagged element (ignoring case) among firstChild
// and its siblings; its attribute, else its alternative attribute, gives value.
// False, with value untouched, when neither is there.
bool getSettingFromXml (const juce::XmlElement* firstChild, const juce::String& element,
                        const juce::String& attribute, const juce::String& alternative, juce::String& value);
