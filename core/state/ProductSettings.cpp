#include "core/state/ProductSettings.h"

#include "core/parameters/SettingsFile.h"
#include "core/parameters/SettingsFileReader.h"
#include "core/state/ParamManager.h"
#include "core/state/ProductFile.h"
#include "core/state/ProductFileEntries.h"
#include "core/text/AsciiCase.h"

namespace
{
    // The record of a kept setting save.
    const char* const settingRecordTag = "setting";
}

juce::CriticalSection ProductSettings::settingsCacheLock;
std::shared_ptr<const juce::XmlElement> ProductSettings::settingsCache;
bool ProductSettings::settingsCacheIsStandIn = false;
std::atomic<int> ProductSettings::settingsGeneration { 0 };
std::atomic<int> ProductSettings::filesReplacedGeneration { 0 };

ProductSettings::ProductSettings (const juce::String& fileName, ParamList& params) :
    productFileName (fileName),
    productFilePath (ProductFile::getFile (fileName).getFullPathName()),
    paramList (params)
{
    // Saves another process kept when it ended, before this one's own.
    if (fileName.isNotEmpty())
    {
        // Kept presets are checked against this product's user range.
        const auto* manager = dynamic_cast<const ParamManager*> (&params);
        SettingsFile::takeInKeptSaves (ProductFile::getFile (fileName),
                                       manager != nullptr ? std::make_shared<const ProductFileEntries> (manager->userPresetCount)
                                                          : ProductFileEntries::get());
    }
}

//==============================================================================
void ProductSettings::reloadSettingsIfChanged()
{
    if (! ProductFile::createFolder())
        return;

    const auto path = ProductFile::getFile (productFileName).getFullPathName();
    const juce::File file (path);
    const bool missing = productFileName.isEmpty() || ! file.exists();

    // Read before the cache lock is taken: a changed multi-megabyte file takes
    // a while to parse, and every instance's settings reads wait for that lock.
    std::shared_ptr<const juce::XmlElement> document;

    if (! missing)
        document = ProductFile::readShared (file); // answered from memory while the file is unchanged

    const juce::ScopedLock cacheScope (settingsCacheLock);
    productFilePath = path;

    if (missing)
    {
        if (settingsCache != nullptr && settingsCacheIsStandIn)
            return;

        document = std::make_shared<const juce::XmlElement> (ProductFile::rootTag);
    }
    else if (document != nullptr && document == settingsCache)
    {
        return;
    }

    settingsCache = std::move (document);
    settingsCacheIsStandIn = missing;

    if (settingsCache != nullptr && AsciiCase::equalsIgnoreCase (settingsCache->getTagName(), ProductFile::rootTag))
        settingsGeneration.fetch_add (1);
}

std::shared_ptr<const juce::XmlElement> ProductSettings::getCache()
{
    {
        const juce::ScopedLock cacheScope (settingsCacheLock);

        if (settingsCache != nullptr)
            return settingsCache;
    }

    reloadSettingsIfChanged();

    const juce::ScopedLock cacheScope (settingsCacheLock);
    return settingsCache;
}

bool ProductSettings::getSetting (const juce::String& element, const juce::String& attribute,
                                  const juce::String& alternative, juce::String& value)
{
    const auto document = getCache();

    return document != nullptr
           && getSettingFromXml (document->getFirstChildElement(), element, attribute, alternative, value);
}

bool ProductSettings::setSetting (const juce::String& element, const juce::String& attribute,
                                  const juce::String& value)
{
    // Even a value the cache holds already is saved as any change: a change
    // of another program asked earlier may still be waiting, and this one,
    // asked later, must come after it. Where the file holds the value, only
    // its moment is written (writeSetting).
    const auto file = ProductFile::getFile (productFileName);

    // The file held this value when last read (an editor writes back the
    // scale it opened with, for one): such a save that fails, or is left
    // out for a later change, loses nothing, so it is not told.
    bool heldAlready = false;
    {
        const juce::ScopedLock cacheScope (settingsCacheLock);
        juce::String current;
        heldAlready = settingsCache != nullptr && pendingDefaults.empty()
                      && getSettingFromXml (settingsCache->getFirstChildElement(), element, attribute, {}, current)
                      && current == value;
    }

    const auto failure = heldAlready ? juce::String()
                                     : "The setting \"" + element + " " + attribute + "\" could not be saved";

    if (! ProductFile::createFolder())
    {
        if (heldAlready)
            return true;

        SettingsFile::postNotice ("folder " + juce::String (juce::Time::getHighResolutionTicks()),
                                  failure + " in \"" + file.getFullPathName() + "\": its folder could not be created.");
        return false;
    }

    // Defaults this instance could not write when it started go with it.
    auto defaults = takePendingDefaults();

    auto record = std::make_shared<juce::XmlElement> (settingRecordTag);
    record->setAttribute ("element", element);
    record->setAttribute ("attribute", attribute);
    record->setAttribute ("value", value);

    for (const auto& d : defaults)
    {
        auto* kept = record->createNewChildElement ("default");
        kept->setAttribute ("element", d.element);
        kept->setAttribute ("attribute", d.attribute);
        kept->setAttribute ("alternative", d.alternative);
        kept->setAttribute ("value", d.value);
        kept->setAttribute ("replaceEmpty", d.replaceEmpty);
    }

    const auto outcome = SettingsFile::save ({ file, failure,
                                               [fileName = productFileName, element, attribute, value, defaults] (juce::String& reason)
                                               { return writeSetting (fileName, element, attribute, value, defaults, reason); },
                                               [file] (bool saved)
                                               { mirrorSave (file, saved); },
                                               std::move (record), ProductFileEntries::get(), nullptr, false, {} });

    return heldAlready || outcome != SettingsFile::Outcome::failed;
}

bool ProductSettings::writeSetting (const juce::String& fileName, const juce::String& element, const juce::String& attribute,
                                    const juce::String& value, const std::vector<Default>& defaults, juce::String& reason)
{
    // The entry holds the value already: the file stays as it is (no new
    // version for every instance to read); the queue keeps the moment.
    if (defaults.empty())
    {
        bool missing = false;
        const auto held = SettingsFile::readForWriting (ProductFile::getFile (fileName), missing);
        juce::String current;

        if (held != nullptr && AsciiCase::equalsIgnoreCase (held->getTagName(), ProductFile::rootTag)
            && getSettingFromXml (held->getFirstChildElement(), element, attribute, {}, current) && current == value)
            return true;
    }

    return writeChange (fileName, [&] (juce::XmlElement& document)
                        {
                            addMissing (document, defaults);
                            setSettingInXml (document, element, attribute, value); },
                        reason);
}

void ProductSettings::mirrorSave (const juce::File& file, bool saved)
{
    // The version just written is known to the reader: no parse.
    const auto document = saved ? ProductFile::readShared (file) : nullptr;
    const juce::ScopedLock cacheScope (settingsCacheLock);

    if (document == nullptr || document == settingsCache)
    {
        if (! saved)
            settingsCache.reset(); // read again on the next access
        return;
    }

    settingsCache = document;
    settingsCacheIsStandIn = false;
    settingsGeneration.fetch_add (1);
}

bool ProductSettings::replayKeptSave (const juce::File& file, const juce::XmlElement& record, juce::String& reason)
{
    if (const auto preset = ProductFile::replayPresetSave (file, record, reason))
        return *preset;

    if (! AsciiCase::equalsIgnoreCase (record.getTagName(), settingRecordTag))
    {
        reason = "the change kept for it is of a kind this version does not know";
        return false;
    }

    std::vector<Default> defaults;

    for (const auto* d : record.getChildWithTagNameIterator ("default"))
        defaults.push_back ({ d->getStringAttribute ("element"), d->getStringAttribute ("attribute"),
                              d->getStringAttribute ("alternative"), d->getStringAttribute ("value"),
                              d->getBoolAttribute ("replaceEmpty") });

    return writeSetting (file.getFileName(), record.getStringAttribute ("element"), record.getStringAttribute ("attribute"),
                         record.getStringAttribute ("value"), defaults, reason);
}

void ProductSettings::setDefaultSetting (const juce::String& element, const juce::String& attribute,
                                         const juce::String& value)
{
    juce::String current;

    if (getSetting (element, attribute, {}, current) && current.isNotEmpty())
        return;

    writeDefaults ({ { element, attribute, {}, value, true } });
}

void ProductSettings::setParameterTicks (int index, const juce::String& tickText, bool useStored)
{
    auto* p = paramList.getParameter (index);
    juce::String stored;

    if (useStored && getSetting (ProductFile::snapTag, p->getName(), {}, stored))
        p->parseTicks (stored);
    else
        p->parseTicks (tickText);
}

bool ProductSettings::saveParameterTicks()
{
    reloadSettingsIfChanged();
    const auto document = getCache();

    if (document == nullptr)
        return false;

    // Nothing to do, and no lock to take, over a file that has every list.
    std::vector<Default> missing;
    const auto* snap = ProductFile::findChild (*document, ProductFile::snapTag);

    for (int i = 0; i < paramList.getCount(); ++i)
    {
        const auto* p = paramList.getParameter (i);
        const auto& ticks = p->getTicks();

        if (p->isInvalid() || ticks.empty())
            continue;

        if (snap != nullptr && (snap->hasAttribute (p->getName()) || (p->hasAltName() && snap->hasAttribute (p->getAltName()))))
            continue;

        juce::String text;

        for (const auto tick : ticks)
            text << p->valueToText (tick) << ",";

        missing.push_back ({ ProductFile::snapTag, p->getName(), p->hasAltName() ? p->getAltName() : juce::String(),
                             text.dropLastCharacters (1), false });
    }

    return missing.empty() || writeDefaults (std::move (missing));
}

bool ProductSettings::writeDefaults (std::vector<Default> defaults)
{
    const auto file = ProductFile::getFile (productFileName);

    if (! ProductFile::createFolder())
        return false;

    juce::String reason;
    const auto outcome = SettingsFile::saveIfFree (file, [&] (juce::String& why)
                                                   { return writeChange (productFileName, [&] (juce::XmlElement& document)
                                                                         { addMissing (document, defaults); },
                                                                         why); });

    if (outcome == SettingsFile::Outcome::saved)
        return true;

    // Another process holds the file (or the write failed): this instance's
    // next settings save writes them.
    const juce::ScopedLock cacheScope (settingsCacheLock);
    pendingDefaults.insert (pendingDefaults.end(), defaults.begin(), defaults.end());
    return outcome != SettingsFile::Outcome::failed;
}

std::vector<ProductSettings::Default> ProductSettings::takePendingDefaults()
{
    const juce::ScopedLock cacheScope (settingsCacheLock);
    return std::exchange (pendingDefaults, {});
}

void ProductSettings::addMissing (juce::XmlElement& document, const std::vector<Default>& defaults)
{
    for (const auto& d : defaults)
    {
        const auto* group = ProductFile::findChild (document, d.element);

        if (group != nullptr && group->hasAttribute (d.attribute)
            && ! (d.replaceEmpty && group->getStringAttribute (d.attribute).isEmpty()))
            continue;

        if (group != nullptr && d.alternative.isNotEmpty() && group->hasAttribute (d.alternative))
            continue;

        setSettingInXml (document, d.element, d.attribute, d.value);
    }
}

bool ProductSettings::writeChange (const juce::String& fileName, const std::function<void (juce::XmlElement&)>& change,
                                   juce::String& reason)
{
    // Read again under the file's lock, so that no preset or setting saved by
    // another instance or process since is overwritten by an older copy.
    const auto file = ProductFile::getFile (fileName);
    bool missing = false;
    const auto original = SettingsFile::readForWriting (file, missing);

    if (! missing && original == nullptr)
    {
        // A file that does not parse may be a hand edit with a typo holding
        // every preset: it is left exactly as it is.
        const juce::ScopedLock cacheScope (settingsCacheLock);
        settingsCache.reset();
        reason = "it could not be read as a settings file, so it was left as it is";
        return false;
    }

    auto changed = original != nullptr ? std::make_shared<juce::XmlElement> (*original)
                                       : std::make_shared<juce::XmlElement> (ProductFile::rootTag);
    change (*changed);

    bool written = false;

    {
        const juce::ScopedLock fileScope (ProductFile::fileLock);
        written = ProductFile::write (changed, original, file);
    }

    // Saves that go in together are written after the last of them: the
    // cache follows once the write is done (mirrorSave).
    if (written && SettingsFile::writesLater (file))
        return true;

    const juce::ScopedLock cacheScope (settingsCacheLock);

    if (! written)
    {
        // The change did not reach the file: the cache keeps mirroring the
        // file, and the next access reads it again.
        settingsCache.reset();
        reason = "it could not be written";
        return false;
    }

    settingsCache = std::move (changed);
    settingsCacheIsStandIn = false;
    settingsGeneration.fetch_add (1);
    return true;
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

void ProductSettings::settingsFilesReplaced()
{
    const juce::ScopedLock cacheScope (settingsCacheLock);
    settingsCache.reset();
    filesReplacedGeneration.fetch_add (1);
    settingsGeneration.fetch_add (1);
}

int ProductSettings::getFilesReplacedGeneration() noexcept
{
    return filesReplacedGeneration.load();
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
        if (e->isTextElement() || ! AsciiCase::equalsIgnoreCase (e->getTagName(), element))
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
