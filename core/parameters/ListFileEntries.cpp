/*
 * Describes to the shared settings-file code how a list file's entries and a save's "texts" record
 * are shaped. A record's keys are its element children that are not marked same="1", and tags are
 * compared ignoring ASCII case. Making a record again is handed to ParamList::replayKeptTexts. One
 * immutable instance, created on first use, serves every caller.
 */
#include "core/parameters/ListFileEntries.h"

#include "core/parameters/ParamList.h"
#include "core/text/AsciiCase.h"

namespace
{
    const char* const textsTag = "texts";
    const char* const sameAttribute = "same";
}

std::shared_ptr<const ListFileEntries> ListFileEntries::get()
{
    // A function-local static, so it is initialised once even when several threads ask first, and
    // every caller shares the same object.
    static const auto entries = std::make_shared<const ListFileEntries>();
    return entries;
}

juce::StringArray ListFileEntries::keysOf (const juce::XmlElement& record) const
{
    juce::StringArray keys;

    // A record under any other tag has no keys.
    if (! AsciiCase::equalsIgnoreCase (record.getTagName(), textsTag))
        return keys;

    // Keys match ignoring case, as the file's readers do.
    for (const auto* child : record.getChildIterator())
        if (! child->isTextElement() && ! child->getBoolAttribute (sameAttribute))
            keys.addIfNotAlreadyThere (AsciiCase::toLowerCase (child->getTagName()));

    // Keys come back lower-cased and without duplicates. Children <Id>, <id same="1"> and
    // <mouseSensitivity> give "id" and "mousesensitivity": the marked one adds nothing, and "Id"
    // is folded to "id".
    return keys;
}

std::optional<juce::String> ListFileEntries::formOf (const juce::XmlElement* document, const juce::String& key) const
{
    // Without a parsed document there is no form.
    if (document == nullptr)
        return std::nullopt;

    // The first matching child wins. An element with no text gives an empty string, not nullopt,
    // so a present but empty entry still counts as present.
    for (const auto* child : document->getChildIterator())
        if (! child->isTextElement() && AsciiCase::equalsIgnoreCase (child->getTagName(), key))
            return child->getAllSubText();

    return std::nullopt;
}

std::unique_ptr<juce::XmlElement> ListFileEntries::without (const juce::XmlElement& record, const juce::StringArray& keys) const
{
    // Only element children survive into the copy, and keys.contains ignores case, so a key
    // removes its child whatever the child's case.
    auto rest = std::make_unique<juce::XmlElement> (record.getTagName());

    for (const auto* child : record.getChildIterator())
        if (! child->isTextElement() && ! keys.contains (child->getTagName(), true))
            rest->addChildElement (new juce::XmlElement (*child));

    // Null when nothing is left, so the caller can tell that the given keys cover the whole
    // record.
    return rest->getNumChildElements() > 0 ? std::move (rest) : nullptr;
}

bool ListFileEntries::make (const juce::File& file, const juce::XmlElement& record, juce::String& reason) const
{
    return ParamList::replayKeptTexts (file, record, reason);
}

bool ListFileEntries::isValid (const juce::XmlElement& record, juce::String& reason) const
{
    for (const auto* child : record.getChildIterator())
    {
        if (child->isTextElement())
            continue;

        // A setting's entry must have a valid XML tag, at most one child, and no attribute except
        // "same".
        if (! juce::XmlElement::isValidXmlName (child->getTagName()) || child->getNumChildElements() > 1
            || child->getNumAttributes() > (child->hasAttribute (sameAttribute) ? 1 : 0))
        {
            reason = "its entry \"" + child->getTagName() + "\" is not one a setting can have";
            return false;
        }
    }

    return true;
}

juce::String ListFileEntries::describe (const juce::String& key) const
{
    return "the entry \"" + key + "\"";
}
