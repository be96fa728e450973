#pragma once

#include "core/parameters/SettingsFile.h"

// The entries of a list file ("global.conf"): one child element per key,
// holding its text. A save's record ("texts") has the same shape.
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
    std::optional<std::optional<juce::String>> proposedForm (const juce::XmlElement& record, const juce::String& key) const override;
};
