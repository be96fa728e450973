#include "core/state/ProductSettings.h"

#include "core/parameters/GlobalParamList.h"
#include "core/state/ProductFile.h"

juce::CriticalSection ProductSettings::settingsCacheLock;
std::unique_ptr<juce::XmlElement> ProductSettings::settingsCache;
int64_t ProductSettings::settingsFileTime = 0;
uint64_t ProductSettings::settingsWriteCountSeen = 0;
std::atomic<int> ProductSettings::settingsGeneration { 0 };

ProductSettings::ProductSettings (const juce::String& fileName, ParamList& params)
    : productFileName (fileName),
      productFilePath (ProductFile::getFile (fileName).getFullPathName()),
      paramList (params)
{
}

//==============================================================================
void ProductSettings::reloadSettingsIfChanged()
{
    const juce::ScopedLock cacheScope (settingsCacheLock);

    if (settingsCache != nullptr && productFilePath.isNotEmpty() && juce::File (productFilePath).existsAsFile()
        && GlobalParamList::getFileModificationMs (productFilePath) == settingsFileTime
        && ProductFile::getWriteCount() == settingsWriteCountSeen)
        return;

    const juce::ScopedLock fileScope (ProductFile::fileLock);

    if (! ProductFile::createFolder())
        return;

    productFilePath = ProductFile::getFile (productFileName).getFullPathName();
    const juce::File file (productFilePath);

    // Taken before the file is read: a change made while reading then shows
    // as a newer time on the next check instead of hiding behind this one.
    const auto fileTime = GlobalParamList::getFileModificationMs (productFilePath);
    const auto writeCount = ProductFile::getWriteCount();
    bool filled = false;

    if (productFileName.isEmpty() || ! file.exists())
    {
        settingsCache = std::make_unique<juce::XmlElement> (ProductFile::rootTag);
        filled = true;
    }
    else
    {
        settingsCache = ProductFile::read (file);
        filled = settingsCache != nullptr && settingsCache->getTagName().equalsIgnoreCase (ProductFile::rootTag);
    }

    if (filled)
    {
        settingsFileTime = fileTime;
        settingsWriteCountSeen = writeCount;
        settingsGeneration.fetch_add (1);
    }
}

bool ProductSettings::getSetting (const juce::String& element, const juce::String& attribute,
                                  const juce::String& alternative, juce::String& value)
{
    const juce::ScopedLock cacheScope (settingsCacheLock);

    if (settingsCache == nullptr)
        reloadSettingsIfChanged();

    if (settingsCache == nullptr)
        return false;

    return getSettingFromXml (settingsCache->getFirstChildElement(), element, attribute, alternative, value);
}

bool ProductSettings::setSetting (const juce::String& element, const juce::String& attribute,
                                  const juce::String& value)
{
    const juce::ScopedLock cacheScope (settingsCacheLock);

    if (settingsCache != nullptr)
    {
        juce::String current;

        if (getSettingFromXml (settingsCache->getFirstChildElement(), element, attribute, {}, current)
            && current == value)
            return true;
    }

    // The file lock is held from the reload to the write, so no preset saved
    // by another instance can land between them and be overwritten by the
    // cached "presets" element.
    const juce::ScopedLock fileScope (ProductFile::fileLock);
    reloadSettingsIfChanged();

    if (settingsCache == nullptr)
        return false;

    setSettingInXml (*settingsCache, element, attribute, value);
    return writeCache();
}

void ProductSettings::setParameterTicks (int index, const juce::String& tickText, bool useStored)
{
    auto* p = paramList.getParameter (index);

    if (! useStored)
    {
        p->parseTicks (tickText);
        return;
    }

    const juce::ScopedLock cacheScope (settingsCacheLock);
    juce::String stored;

    if (getSetting (ProductFile::snapTag, p->getName(), {}, stored))
        p->parseTicks (stored);
    else
        p->parseTicks (tickText);
}

bool ProductSettings::saveParameterTicks()
{
    const juce::ScopedLock cacheScope (settingsCacheLock);
    const juce::ScopedLock fileScope (ProductFile::fileLock);
    reloadSettingsIfChanged();

    if (settingsCache == nullptr)
        return false;

    bool added = false;

    for (int i = 0; i < paramList.getCount(); ++i)
    {
        const auto* p = paramList.getParameter (i);
        const auto& ticks = p->getTicks();

        if (p->isInvalid() || ticks.empty())
            continue;

        if (const auto* snap = ProductFile::findChild (*settingsCache, ProductFile::snapTag))
            if (snap->hasAttribute (p->getName()) || (p->hasAltName() && snap->hasAttribute (p->getAltName())))
                continue;

        juce::String text;

        for (const auto tick : ticks)
            text << p->valueToText (tick) << ",";

        setSettingInXml (*settingsCache, ProductFile::snapTag, p->getName(), text.dropLastCharacters (1));
        added = true;
    }

    return ! added || writeCache();
}

bool ProductSettings::writeCache()
{
    if (ProductFile::write (*settingsCache, juce::File (productFilePath)))
    {
        settingsGeneration.fetch_add (1);
        return true;
    }

    // The change did not reach the file: forget it, so the cache keeps
    // mirroring the file and a repeated write is not skipped as "unchanged".
    settingsCache.reset();
    settingsFileTime = 0;
    return false;
}

//==============================================================================
int ProductSettings::getSettingsGeneration() noexcept
{
    return settingsGeneration.load();
}

void ProductSettings::destroySettingsCache()
{
    const juce::ScopedLock cacheScope (settingsCacheLock);
    settingsCache.reset();
}

//==============================================================================
void setSettingInXml (juce::XmlElement& document, const juce::String& element,
                      const juce::String& attribute, const juce::String& value)
{
    auto* group = ProductFile::findChild (document, element);

    if (group == nullptr)
        group = document.createNewChildElement (element);

    group->setAttribute (attribute, value);
}

bool getSettingFromXml (const juce::XmlElement* firstChild, const juce::String& element,
                        const juce::String& attribute, const juce::String& alternative, juce::String& value)
{
    for (auto* e = firstChild; e != nullptr; e = e->getNextElement())
    {
        if (e->isTextElement() || ! e->getTagName().equalsIgnoreCase (element))
            continue;

        if (e->hasAttribute (attribute))
        {
            value = e->getStringAttribute (attribute);
            return true;
        }

        if (alternative.isNotEmpty() && e->hasAttribute (alternative))
        {
            value = e->getStringAttribute (alternative);
            return true;
        }

        return false;
    }

    return false;
}
