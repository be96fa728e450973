#pragma once

#include "core/parameters/SettingsFile.h"

// The entries of a list file ("global.conf"): one child element per key,
// holding its text. A save's record ("texts") has the same shape; a save
// writes every entry of its list, and those it did not change (marked
// same="1": set by nobody since the list was loaded or saved, and as the file
// held them when it was asked) are no change of its own: they have no keys
// and are written only where the file lacks them.
class ListFileEntries : public SettingsFile::Entries
{
public:
    static std::shared_ptr<const ListFileEntries> get();

    juce::StringArray keysOf (const juce::XmlElement& record) const override;
    std::optional<juce::String> formOf (const juce::XmlElement* document, const juce::String& key) const override;
    std::unique_ptr<juce::XmlElement> without (const juce::XmlElement& record, const juce::StringArray& keys) const override;
    bool make (const juce::File& file, const juce::XmlElement& record, juce::String& reason) const override;
    bool isValid (const juce::XmlElement& record, juce::String& reason) const override;
    juce::String describe (const juce::String& key) const override;
};
