#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The help texts behind the tips: XML documents built into the program and
// JSON documents, one of them a file the user may write.
//
// The user's file is outside input. It is read only up to maxUserFileBytes and
// refused when it nests deeper than maxJsonDepth, checked before JUCE's JSON
// parser sees it: that parser recurses once per level, so a deep enough file
// would overflow the stack.
namespace HelpDocuments
{
    constexpr juce::int64 maxUserFileBytes = 1024 * 1024;
    constexpr int maxJsonDepth = 64;

    struct Entry
    {
        juce::String headline;
        juce::String text;
    };

    // An embedded helpResources document (plain ASCII, read byte by byte),
    // through the bounded XML reader; null when it does not parse.
    std::unique_ptr<juce::XmlElement> parseXml (const char* data, int numBytes);

    struct JsonReading
    {
        juce::var document; // void when nothing was read
        juce::String error; // not empty: why the text was refused
    };

    // JSON text, checked against the caps first.
    JsonReading parseJson (const juce::String& text);

    // The user's file: nothing (no error) when there is no such file or it is
    // a folder; an error when it is too large or does not parse. A file that
    // cannot be opened reads as empty text, as JUCE's loader gives it.
    JsonReading readUserFile (const juce::File& file);

    // "<product name>_help.json" in the maker's data folder.
    juce::File userFileFor (const juce::String& productName);

    // An embedded JSON resource by name ("help_json"); void when the product
    // carries none or its text is empty or refused.
    juce::var parseNamedResource (const char* name);

    // Fills entry from the first child of an XML document whose tag equals id
    // ignoring case; leaves it alone when there is none.
    void lookUpXml (const juce::XmlElement* document, const juce::String& id, Entry& entry);

    // Fills entry from document["help"][id] when that is an object (ids match
    // exactly); leaves it alone otherwise.
    void lookUpJson (const juce::var& document, const juce::String& id, Entry& entry);
}
