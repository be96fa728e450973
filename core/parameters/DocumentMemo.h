#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

// What readers derive from a settings document, kept for as long as the
// reader's memory answers with that same document (the file is unchanged), so
// that another instance over a file with 100,000 presets or entries does not
// walk them all again. One document and one key at a time; any thread.
template <typename Key, typename Value>
class DocumentMemo
{
public:
    // document must not be null.
    template <typename Derive>
    Value get (const std::shared_ptr<const juce::XmlElement>& document, const Key& key, Derive&& derive)
    {
        const std::lock_guard<std::mutex> scope (lock);

        // A document that died cannot match: lock() then gives null.
        if (source.lock() != document || ! (sourceKey == key))
        {
            value = derive (*document);
            source = document;
            sourceKey = key;
        }

        return value;
    }

private:
    std::mutex lock;
    std::weak_ptr<const juce::XmlElement> source;
    Key sourceKey {};
    Value value {};
};
