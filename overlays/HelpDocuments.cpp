/*
 * Reads the help texts and looks entries up in them: embedded XML goes through the bounded XML
 * reader, while JSON comes from an embedded resource or from the user's file in the data folder.
 * Every JSON text passes through parseJson, which checks its UTF-8 size and its nesting depth
 * before JUCE's parser sees it, and gives back either a document or an error message. readUserFile
 * reads only a regular file, up to the byte cap. The two lookUp functions then copy the headline
 * and text for one id into an Entry, and leave the Entry unchanged when the id is absent.
 */
#include "overlays/HelpDocuments.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFileReader.h"
#include "core/text/AsciiCase.h"
#include "core/text/StateXmlReader.h"
#include "resources/EmbeddedResources.h"

namespace
{
    // Deepest nesting of objects and arrays, strings skipped; stops counting
    // once past the cap. JUCE's parser takes strings in single quotes as
    // well, so both quotes open a string, which only its own quote closes.
    int jsonDepth (const juce::String& text)
    {
        // depth is the current nesting and deepest the highest it reached; for {"a":[1,{}]} depth
        // goes 1, 2, 3, so the result is 3.
        int depth = 0, deepest = 0;
        juce::juce_wchar quote = 0;
        bool escaped = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            // Inside a string a backslash hides the next character, so "a\"b" stays one string and
            // its brackets are never counted.
            if (quote != 0)
            {
                if (escaped) escaped = false;
                else if (c == '\\') escaped = true;
                else if (c == quote) quote = 0;
                continue;
            }

            if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '{' || c == '[')
            {
                // Once deepest passes the cap the scan stops and returns maxJsonDepth + 1, which
                // is enough for the caller's > test, so the rest of the text is never walked.
                deepest = juce::jmax (deepest, ++depth);

                if (deepest > HelpDocuments::maxJsonDepth)
                    break;
            }
            else if ((c == '}' || c == ']') && depth > 0)
            {
                --depth;
            }
        }

        return deepest;
    }

    juce::String tooLargeMessage()
    {
        return "The help file is larger than 1 MB and was not read. The built-in help texts are shown.";
    }
}

namespace HelpDocuments
{
    std::unique_ptr<juce::XmlElement> parseXml (const char* data, int numBytes)
    {
        if (data == nullptr || numBytes <= 0)
            return {};

        return StateXmlReader::parse (data, (size_t) numBytes);
    }

    JsonReading parseJson (const juce::String& text)
    {
        JsonReading reading;

        // The size is measured as UTF-8 bytes, the same unit as the file cap, so text from an
        // embedded resource is held to the same 1 MB limit.
        if ((juce::int64) text.getNumBytesAsUTF8() > maxUserFileBytes)
        {
            reading.error = tooLargeMessage();
            return reading;
        }

        // The depth is checked before parsing because the parser recurses once for each level.
        if (jsonDepth (text) > maxJsonDepth)
        {
            reading.error = "The help file nests objects or arrays more than " + juce::String (maxJsonDepth)
                            + " levels deep and was not read. The built-in help texts are shown.";
            return reading;
        }

        juce::var document;
        const auto result = juce::JSON::parse (text, document);

        // When parsing fails, document stays void and only the error is set.
        if (result.failed())
            reading.error = result.getErrorMessage();
        else
            reading.document = document;

        return reading;
    }

    JsonReading readUserFile (const juce::File& file)
    {
        // Only a plain file: a pipe or device there would block or never end.
        std::vector<char> bytes;

        switch (SettingsFileReader::readRegularFile (file, maxUserFileBytes, bytes))
        {
            // No file, or a folder, gives a reading with neither a document nor an error, so the
            // caller falls back without a message.
            case SettingsFileReader::ReadResult::notARegularFile:
                return {};

            case SettingsFileReader::ReadResult::tooLarge:
            {
                JsonReading reading;
                reading.error = tooLargeMessage();
                return reading;
            }

            case SettingsFileReader::ReadResult::unreadable:
                bytes.clear();
                break;

            case SettingsFileReader::ReadResult::read:
                break;
        }

        // createStringFromData decodes the bytes, and an empty vector gives empty text.
        return parseJson (juce::String::createStringFromData (bytes.data(), (int) bytes.size()));
    }

    juce::File userFileFor (const juce::String& productName)
    {
        // For the product name "Synth" the file name is "Synth_help.json".
        return juce::File (getDataFolderFile (productName + "_help.json"));
    }

    juce::var parseNamedResource (const char* name)
    {
        int size = 0;
        const auto* data = EmbeddedResources::getNamedResource (name, size);

        if (data == nullptr || size <= 0)
            return {};

        const auto text = juce::String::createStringFromData (data, size);

        // Empty text returns void without reaching the parser.
        if (text.isEmpty())
            return {};

        // The error text is dropped here: text that is refused or does not parse gives a void
        // document.
        return parseJson (text).document;
    }

    void lookUpXml (const juce::XmlElement* document, const juce::String& id, Entry& entry)
    {
        if (document == nullptr)
            return;

        // Only direct children are searched, and the first one whose tag matches wins.
        for (auto* child : document->getChildIterator())
        {
            if (! AsciiCase::equalsIgnoreCase (child->getTagName(), id))
                continue;

            const auto* first = child->getFirstChildElement();
            // The text is taken from the child's first child element; a child without elements
            // gives empty text.
            entry.text = first != nullptr ? first->getText() : juce::String();
            // A missing title still fills the headline, with a warning, so the gap shows in the
            // tip.
            entry.headline = child->hasAttribute ("title") ? child->getStringAttribute ("title")
                                                           : juce::String ("Warning: Missing headline");
            return;
        }
    }

    void lookUpJson (const juce::var& document, const juce::String& id, Entry& entry)
    {
        const auto help = document.getProperty ("help", {});

        // A missing or non-object "help" leaves the entry unchanged.
        if (! help.isObject())
            return;

        // The lookup is case-sensitive; an absent id gives the string "Error", which is not an
        // object, so the entry is left alone.
        const auto item = help.getProperty (id, "Error");

        if (! item.isObject())
            return;

        // An item that exists but lacks a field gets a placeholder string for that field instead
        // of empty text.
        entry.headline = item.getProperty ("title", "Error: title").toString();
        entry.text = item.getProperty ("description", "Error: description").toString();
    }
}
