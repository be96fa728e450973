#include "core/state/StateCode.h"

#include "core/text/StateXmlReader.h"
#include "core/state/StateManager.h"
#include "core/text/AsciiCase.h"

namespace
{
    // The text from the first "<" + name (ignoring case) to the end, or empty.
    juce::String cutFromStartTag (const juce::String& text, const juce::String& name)
    {
        const auto start = AsciiCase::indexOfIgnoreCase (text, "<" + name);
        return start < 0 ? juce::String() : text.substring (start);
    }

    bool isAcceptedName (const juce::String& name, const juce::String& tag)
    {
        return AsciiCase::equalsIgnoreCase (name, tag)
               || AsciiCase::equalsIgnoreCase (name, tag + StateCode::paidEditionSuffix)
               || AsciiCase::equalsIgnoreCase (name, tag.dropLastCharacters (2));
    }

    StateCode::Reading refuse (const juce::String& message)
    {
        StateCode::Reading r;
        r.outcome = StateCode::Reading::Outcome::refused;
        r.message = message;
        return r;
    }
}

juce::String StateCode::tagFor (const juce::String& productName)
{
    return productName.removeCharacters (" ");
}

juce::String StateCode::write (StateManager& stateManager, const juce::String& tag)
{
    juce::XmlElement element (tag);
    stateManager.writeCurrentStateXml (element);

    juce::MemoryOutputStream out (256);
    element.writeTo (out, juce::XmlElement::TextFormat().withoutHeader().singleLine());
    return out.toUTF8();
}

StateCode::Reading StateCode::read (const juce::String& text, const juce::String& tag)
{
    auto cut = cutFromStartTag (text, tag);
    bool factoryElement = false;

    // Codes of the edition without the suffix carry the shorter tag, which the
    // name check below accepts as it is.
    if (cut.isEmpty() && tag.endsWith (paidEditionSuffix))
        cut = cutFromStartTag (text, tag.dropLastCharacters (2));

    if (cut.isEmpty())
    {
        cut = cutFromStartTag (text, factoryElementName);
        factoryElement = cut.isNotEmpty();
    }

    if (cut.isEmpty())
        return {};

    // The reader stops at the end of the first element, so whatever follows
    // the code (words, a second code) is never parsed, and a code that ends
    // with a "logical" child reads as well as an empty one.
    const auto utf8 = cut.toUTF8();
    const auto numBytes = cut.getNumBytesAsUTF8();
    auto element = StateXmlReader::parse (utf8.getAddress(), juce::jmin (numBytes, maxCodeBytes));

    if (element == nullptr)
    {
        if (numBytes > maxCodeBytes)
            return refuse ("The pasted state code is longer than 1 MB and was not applied. Nothing was changed.");

        return refuse ("The pasted state code is incomplete or damaged; it may have been cut off when it was "
                       "copied. Nothing was changed.");
    }

    // Only the element is renamed: attribute values are applied as written.
    if (factoryElement && element->getTagName() == factoryElementName)
        element->setTagName (tag);

    if (! isAcceptedName (element->getTagName(), tag))
        return {};

    if (element->hasAttribute (presetNameAttribute)
        && ! isValidPresetName (element->getStringAttribute (presetNameAttribute)))
    {
        return refuse ("The preset name in the pasted state code is not valid. A preset name has at most 32 "
                       "characters, using only letters, digits, spaces, parentheses, hyphens, plus signs and "
                       "commas. Nothing was changed.");
    }

    Reading r;
    r.outcome = Reading::Outcome::accepted;
    r.element = std::move (element);
    return r;
}

bool StateCode::isValidPresetName (const juce::String& name)
{
    return PresetNameRule::checkForm (name) != PresetNameRule::Verdict::badForm;
}
