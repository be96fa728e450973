#pragma once

#include "core/parameters/ParamList.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

// Settings of the product and its editor, and the stored tick lists, kept as
// element/attribute string pairs in the product file. Every instance in the
// process reads them through one shared cache of the file's document element,
// refilled when the file changed; the generation counter tells each editor
// that another instance changed a setting.
//
// Locks: settingsCacheLock around every cache access, ProductFile::fileLock
// (taken after it, never before) around every file read and write, and the
// file's SettingsFile::ScopedLock (last) from the reload before a write until
// the file is replaced, so that other processes' saves are not lost.
class ProductSettings
{
public:
    // fileName is the product file's name in the maker's data folder; params
    // is the list whose tick lists setParameterTicks and saveParameterTicks
    // serve (it must outlive this object).
    ProductSettings (const juce::String& fileName, ParamList& params);

    //==============================================================================
    // Refills the cache unless it is filled and the file is unchanged (same
    // device, inode, size and modification time: every save replaces the
    // file, so another process's save always shows). Callers hold
    // settingsCacheLock (it is taken here too).
    void reloadSettingsIfChanged();

    // The value of element/attribute (or alternative, when not empty) from the
    // cache; false, with value untouched, when there is none.
    bool getSetting (const juce::String& element, const juce::String& attribute,
                     const juce::String& alternative, juce::String& value);

    // Stores element/attribute = value and writes the whole document back.
    // True when the file holds the value: already there, or written. A write
    // that failed drops the cache (the next access reads the file again), so
    // the cache never claims a value the file does not hold and writing the
    // same value again retries.
    bool setSetting (const juce::String& element, const juce::String& attribute, const juce::String& value);

    // Installs a tick list on parameter index: with useStored, a list stored
    // under the file's "snap" element replaces the given tick text.
    void setParameterTicks (int index, const juce::String& tickText, bool useStored);

    // Stores the tick list of every parameter that the "snap" element lacks
    // (under its key or its alternative key) and writes the file when any was
    // added. False only when a needed write failed.
    bool saveParameterTicks();

    //==============================================================================
    // Process-wide.
    static juce::CriticalSection settingsCacheLock;

    // Raised every time the cache is refilled from the file or written back.
    static int getSettingsGeneration() noexcept;

    // Releases the cached document; the next access reads the file again.
    // Called when the last processor goes, at process exit, and by tests.
    static void destroySettingsCache();

    const juce::String productFileName;
    // Recomputed by every reload.
    juce::String productFilePath;

private:
    // Writes a changed copy of the cached document to productFilePath and
    // makes it the cache; the caller holds both locks and the file's
    // SettingsFile::ScopedLock from its reload on.
    bool writeCache (std::shared_ptr<const juce::XmlElement> changed);

    ParamList& paramList;

    // Read-only and shared with the reader's memory of the file, so another
    // instance over an unchanged file costs no parse and no copy; a change
    // is made on a copy.
    static std::shared_ptr<const juce::XmlElement> settingsCache;
    // The cache stands for a missing file.
    static bool settingsCacheIsStandIn;
    static std::atomic<int> settingsGeneration;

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
