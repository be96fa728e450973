#include "core/state/ProductSettings.h"

#include "core/parameters/SettingsFile.h"
#include "core/state/ProductFile.h"

juce::CriticalSection ProductSettings::settingsCacheLock;
std::shared_ptr<const juce::XmlElement> ProductSettings::settingsCache;
bool ProductSettings::settingsCacheIsStandIn = false;
std::atomic<int> ProductSettings::settingsGeneration { 0 };

ProductSettings::ProductSettings (const juce::String& fileName, ParamList& params) :
    productFileName (fileName),
    productFilePath (ProductFile::getFile (fileName).getFullPathName()),
    paramList (params)
{
}

//==============================================================================
void ProductSettings::reloadSettingsIfChanged()
{
    const juce::ScopedLock cacheScope (settingsCacheLock);
    const juce::ScopedLock fileScope (ProductFile::fileLock);

    if (! ProductFile::createFolder())
        return;

    productFilePath = ProductFile::getFile (productFileName).getFullPathName();
    const juce::File file (productFilePath);
    std::shared_ptr<const juce::XmlElement> document;
    const bool missing = productFileName.isEmpty() || ! file.exists();

    if (missing)
    {
        if (settingsCache != nullptr && settingsCacheIsStandIn)
            return;

        document = std::make_shared<const juce::XmlElement> (ProductFile::rootTag);
    }
    else
    {
        // Answered from memory while the file is unchanged: the same document.
        document = ProductFile::readShared (file);

        if (document != nullptr && document == settingsCache)
            return;
    }

    settingsCache = std::move (document);
    settingsCacheIsStandIn = missing;

    if (settingsCache != nullptr && settingsCache->getTagName().equalsIgnoreCase (ProductFile::rootTag))
        settingsGeneration.fetch_add (1);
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

    // Both file locks are held from the reload to the write, so no preset
    // saved by another instance or process can land between them and be
    // overwritten by the cached "presets" element.
    const juce::ScopedLock fileScope (ProductFile::fileLock);

    if (! ProductFile::createFolder())
        return false;

    const SettingsFile::ScopedLock lock (ProductFile::getFile (productFileName));

    if (! lock.isHeld())
        return false;

    reloadSettingsIfChanged();

    if (settingsCache == nullptr)
        return false;

    auto changed = std::make_shared<juce::XmlElement> (*settingsCache);
    setSettingInXml (*changed, element, attribute, value);
    return writeCache (std::move (changed));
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

    if (! ProductFile::createFolder())
        return false;

    const SettingsFile::ScopedLock lock (ProductFile::getFile (productFileName));

    if (! lock.isHeld())
        return false;

    reloadSettingsIfChanged();

    if (settingsCache == nullptr)
        return false;

    // Copied only when a list is missing: an instance over a file that has
    // them all neither copies nor rewrites it.
    std::shared_ptr<juce::XmlElement> changed;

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

        if (changed == nullptr)
            changed = std::make_shared<juce::XmlElement> (*settingsCache);

        setSettingInXml (*changed, ProductFile::snapTag, p->getName(), text.dropLastCharacters (1));
    }

    return changed == nullptr || writeCache (std::move (changed));
}

bool ProductSettings::writeCache (std::shared_ptr<const juce::XmlElement> changed)
{
    if (ProductFile::write (changed, settingsCacheIsStandIn ? nullptr : settingsCache, juce::File (productFilePath)))
    {
        settingsCache = std::move (changed);
        settingsCacheIsStandIn = false;
        settingsGeneration.fetch_add (1);
        return true;
    }

    // The change did not reach the file: the cache keeps mirroring the file,
    // and the next access reads it again.
    settingsCache.reset();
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
