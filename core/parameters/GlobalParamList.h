#pragma once

#include "core/parameters/ParamList.h"

// The maker-wide settings shared by every product and instance through
// "global.conf" in the maker's data folder. Each processor holds its own copy;
// copies meet only through the file.
class GlobalParamList : public ParamList
{
public:
    // Entry indexes, in list order.
    enum Entry
    {
        sliderMode = 0,   // 0 velocity drag, 1 linear drag
        mouseSensitivity, // percent, 1..200
        useOpenGL,
        checkForUpdate,
        showUpdateNotifications,
        cacheAnalyzedAudioFiles,
        id, // random number drawn once, kept by the file
        numEntries
    };

    // Seven empty entries, no file yet.
    GlobalParamList();

    // Creates the seven entries with their defaults (a fresh random id), loads
    // "global.conf" (writing it when missing) and remembers its modification time.
    void initialise();

    // Writes "global.conf" now, or in the background while another process
    // holds it; a save written now remembers the file's new modification
    // time. False when it failed (the user is told through the settings-file
    // notices). The entries set since the last load or save are its changes,
    // even where set back to the file's value: each goes in only where the
    // change the file holds there was asked before it. The others are written
    // only where the file lacks them.
    bool save();

    // Modification time of a file in milliseconds, 0 when it cannot be examined.
    static juce::int64 getFileModificationMs (const juce::String& path);

    juce::String fileName;
    juce::String filePath;
    juce::int64 lastModifiedMs = 0;
    // Wall-clock time of the editor's last look at the file.
    juce::int64 lastCheckMs = 0;
};
