#include "core/parameters/GlobalParamList.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/DiscreteParameter.h"
#include "core/parameters/ListFileEntries.h"
#include "core/parameters/SettingsFile.h"

#include <sys/stat.h>

GlobalParamList::GlobalParamList() :
    ParamList (numEntries)
{
}

void GlobalParamList::initialise()
{
    juce::Random random; // seeded randomly by its constructor
    const int newId = random.nextInt (100000000);

    setParameter (sliderMode, new DiscreteParameter ("sliderMode", {}, {}, 0, 1, 0, "velocity|linear", 0));
    setParameter (mouseSensitivity, new DiscreteParameter ("mouseSensitivity", {}, {}, 1, 200, 100, {}, 0));
    setParameter (useOpenGL, new DiscreteParameter ("useOpenGL", {}, {}, 0, 1, 0, "no|yes", 0));
    setParameter (checkForUpdate, new DiscreteParameter ("checkForUpdate", {}, {}, 0, 1, 0, "no|yes", 0));
    setParameter (showUpdateNotifications, new DiscreteParameter ("showUpdateNotifications", {}, {}, 0, 1, 0, "no|yes", 0));
    setParameter (cacheAnalyzedAudioFiles, new DiscreteParameter ("cacheAnalyzedAudioFiles", {}, {}, 0, 1, 0, "no|yes", 0));
    setParameter (id, new DiscreteParameter ("id", {}, {}, 0, 100000000, newId, {}, 0));

    for (int i = 0; i < count; ++i)
        if (getParameter (i)->getNumSteps() == 0)
            getParameter (i)->buildDefaultTicks();

    fileName = "global.conf";
    loadFromFile (fileName);
    SettingsFile::takeInKeptSaves (juce::File (getDataFolderFile (fileName)), ListFileEntries::get());
    filePath = getDataFolderFile (fileName);
    lastModifiedMs = getFileModificationMs (filePath);
}

bool GlobalParamList::save()
{
    const auto outcome = saveInBackgroundIfBusy (fileName, "The global settings could not be saved");

    // A save that lands later looks like another program's change to the
    // editor's look at the file, which then reads back the same values.
    if (outcome == SettingsFile::Outcome::saved)
        lastModifiedMs = getFileModificationMs (filePath);

    return outcome != SettingsFile::Outcome::failed;
}

juce::int64 GlobalParamList::getFileModificationMs (const juce::String& path)
{
    struct stat info;

    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return 0;

#if JUCE_MAC || JUCE_IOS
    const auto& time = info.st_mtimespec;
#else
    const auto& time = info.st_mtim;
#endif

    // Milliseconds with the sub-second part: JUCE's own file times on Linux
    // stop at whole seconds, too coarse to notice two saves in one second.
    return (juce::int64) time.tv_sec * 1000 + (juce::int64) time.tv_nsec / 1000000;
}
