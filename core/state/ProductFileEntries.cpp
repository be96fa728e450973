/*
 * Tells SettingsFile how the product file's queued records behave. keysOf maps a preset or setting
 * record to the one entry it changes, and formOf reads that entry's current form from a document.
 * isValid decides whether a record may be written, and make replays it. get hands out one shared
 * instance. placeInFree moves a new preset's store to a free user number when its own is taken,
 * and sends linked later saves where their first save ended.
 */
#include "core/state/ProductFileEntries.h"

#include "core/state/PresetNameRule.h"
#include "core/state/ProductFile.h"
#include "core/state/ProductSettings.h"
#include "core/text/AsciiCase.h"

namespace
{
    const char* const presetKey = "preset ";
    // The line breaks split a setting key into three parts, "setting", element and attribute,
    // which formOf and describe expect.
    const char* const settingKey = "setting\n";

    // Every element and attribute name in element, and its own.
    bool hasValidNames (const juce::XmlElement& element, juce::String& bad)
    {
        if (element.isTextElement())
            return true;

        if (! juce::XmlElement::isValidXmlName (element.getTagName()))
        {
            bad = element.getTagName();
            return false;
        }

        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            if (! juce::XmlElement::isValidXmlName (element.getAttributeName (i)))
            {
                bad = element.getAttributeName (i);
                return false;
            }
        }

        for (const auto* child : element.getChildIterator())
            if (! hasValidNames (*child, bad))
                return false;

        return true;
    }

    juce::String presetKeyOf (int number) { return presetKey + juce::String (number); }
}

std::shared_ptr<const ProductFileEntries> ProductFileEntries::get()
{
    // A function-local static, made once on first call and shared by every caller.
    static const auto entries = std::make_shared<const ProductFileEntries>();
    return entries;
}

juce::StringArray ProductFileEntries::keysOf (const juce::XmlElement& record) const
{
    // Stores and deletions of one number share a key, so both kinds for preset 1003 key as "preset
    // 1003".
    if (AsciiCase::equalsIgnoreCase (record.getTagName(), ProductFile::presetTag)
        || AsciiCase::equalsIgnoreCase (record.getTagName(), ProductFile::deletedRecordTag))
        return { presetKeyOf (ProductFile::readNumber (record)) };

    // Elements match ignoring case in the file, attributes exactly.
    if (AsciiCase::equalsIgnoreCase (record.getTagName(), "setting"))
        return { settingKey + AsciiCase::toLowerCase (record.getStringAttribute ("element")) + "\n" + record.getStringAttribute ("attribute") };

    return {};
}

std::optional<juce::String> ProductFileEntries::formOf (const juce::XmlElement* document, const juce::String& key) const
{
    if (document == nullptr)
        return std::nullopt;

    if (key.startsWith (presetKey))
    {
        // The number is read back from the key's text. The first preset entry with it, deleted or
        // not, is returned on one line without a header.
        const int number = key.substring (juce::String (presetKey).length()).getIntValue();
        const auto* list = ProductFile::findChild (*document, ProductFile::presetsTag);

        for (auto* child = list != nullptr ? list->getFirstChildElement() : nullptr; child != nullptr; child = child->getNextElement())
            if (! child->isTextElement() && AsciiCase::equalsIgnoreCase (child->getTagName(), ProductFile::presetTag)
                && ProductFile::readNumber (*child) == number)
                return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

        return std::nullopt;
    }

    const auto parts = juce::StringArray::fromTokens (key, "\n", "");
    juce::String value;

    // Setting values are looked up through getSettingFromXml from the document's first child
    // element.
    if (parts.size() == 3 && getSettingFromXml (document->getFirstChildElement(), parts[1], parts[2], {}, value))
        return value;

    return std::nullopt;
}

std::unique_ptr<juce::XmlElement> ProductFileEntries::without (const juce::XmlElement& record, const juce::StringArray& keys) const
{
    // Each record changes one entry.
    return keys.isEmpty() ? std::make_unique<juce::XmlElement> (record) : nullptr;
}

bool ProductFileEntries::make (const juce::File& file, const juce::XmlElement& record, juce::String& reason) const
{
    return ProductSettings::replayKeptSave (file, record, reason);
}

bool ProductFileEntries::isValid (const juce::XmlElement& record, juce::String& reason) const
{
    juce::String bad;

    // Names are checked first, so no record with a name XML cannot hold passes as valid.
    if (! hasValidNames (record, bad))
    {
        reason = "it holds the name \"" + bad.substring (0, 40) + "\", which a settings file cannot hold";
        return false;
    }

    // Setting records are judged only by their element and attribute names, their own and each
    // default's.
    if (AsciiCase::equalsIgnoreCase (record.getTagName(), "setting"))
    {
        juce::StringArray names { record.getStringAttribute ("element"), record.getStringAttribute ("attribute") };

        for (const auto* d : record.getChildWithTagNameIterator ("default"))
            names.addArray ({ d->getStringAttribute ("element"), d->getStringAttribute ("attribute") });

        for (const auto& name : names)
        {
            if (! juce::XmlElement::isValidXmlName (name))
            {
                reason = "its setting name \"" + name.substring (0, 40) + "\" is not one a settings file can hold";
                return false;
            }
        }

        return true;
    }

    const int number = ProductFile::readNumber (record);

    // Only 1 and the user range pass. With userPresetCount 100, 1099 is accepted and 1100 refused;
    // deletion records are held to this too.
    if (number != 1 && (number < 1000 || number >= 1000 + userPresetCount))
    {
        reason = "its preset number " + juce::String (number) + " is not one a user preset can have";
        return false;
    }

    // Only stores carry a name. The form alone is checked, since a clash depends on a state
    // manager.
    if (AsciiCase::equalsIgnoreCase (record.getTagName(), ProductFile::presetTag)
        && PresetNameRule::checkForm (record.getStringAttribute (ProductFile::nameAttribute)) != PresetNameRule::Verdict::accepted)
    {
        reason = "its preset name is not one a preset can have (1 to " + juce::String (PresetNameRule::maxLength)
                 + " letters, digits, spaces and " + juce::String ("()-+,") + ")";
        return false;
    }

    return true;
}

juce::String ProductFileEntries::describe (const juce::String& key) const
{
    // "preset 1003" reads as "preset 1003", and a setting key as the setting "audio Rate".
    if (key.startsWith (presetKey))
        return "preset " + key.substring (juce::String (presetKey).length());

    const auto parts = juce::StringArray::fromTokens (key, "\n", "");
    return parts.size() == 3 ? "the setting \"" + parts[1] + " " + parts[2] + "\"" : key;
}

std::unique_ptr<juce::XmlElement> ProductFileEntries::placeInFree (const juce::XmlElement* document, const juce::XmlElement& record,
                                                                  const juce::StringArray& avoid) const
{
    // A later save of a new preset goes where the preset's first save made
    // it, whoever holds its own number now.
    if (const auto follows = record.getStringAttribute (ProductFile::followsAttribute); follows.isNotEmpty())
    {
        // 0 means the first save has not been made in this process yet.
        if (const int made = ProductFile::numberMadeFor (follows); made > 0)
        {
            auto placed = std::make_unique<juce::XmlElement> (record);
            placed->setAttribute (ProductFile::numberAttribute, made);
            return placed;
        }

        // The preset never got into the file: nothing to delete, and a store
        // or rename, which holds the whole preset, is a new preset itself.
        if (AsciiCase::equalsIgnoreCase (record.getTagName(), ProductFile::deletedRecordTag))
            return std::make_unique<juce::XmlElement> (ProductFile::noChangeTag);
    }

    // Apart from linked cases, only preset stores are placed; any other record gives null.
    if (! AsciiCase::equalsIgnoreCase (record.getTagName(), ProductFile::presetTag))
        return nullptr;

    // taken marks live user numbers 1000 to 1000 + userPresetCount - 1. Deleted entries leave
    // their number free, and ownTaken records whether the record's own number is live.
    std::vector<bool> taken ((size_t) juce::jmax (0, userPresetCount), false);
    const auto* list = document != nullptr ? ProductFile::findChild (*document, ProductFile::presetsTag) : nullptr;
    const int own = ProductFile::readNumber (record);
    bool ownTaken = false;

    for (auto* child = list != nullptr ? list->getFirstChildElement() : nullptr; child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement() || ! AsciiCase::equalsIgnoreCase (child->getTagName(), ProductFile::presetTag) || ProductFile::isDeleted (*child))
            continue;

        const int number = ProductFile::readNumber (*child);
        ownTaken = ownTaken || number == own;

        if (number >= 1000 && number < 1000 + userPresetCount)
            taken[(size_t) (number - 1000)] = true;
    }

    // When its own number is free, the record goes in unchanged.
    if (! ownTaken)
        return std::make_unique<juce::XmlElement> (record);

    // Picks the lowest user number neither live nor in avoid. With 1000 and 1001 live and "preset
    // 1002" avoided, the store goes to 1003.
    for (int i = 0; i < userPresetCount; ++i)
    {
        if (taken[(size_t) i] || avoid.contains (presetKeyOf (1000 + i)))
            continue;

        auto placed = std::make_unique<juce::XmlElement> (record);
        placed->setAttribute (ProductFile::numberAttribute, 1000 + i);
        return placed;
    }

    // Null when every user number is taken or avoided.
    return nullptr;
}
