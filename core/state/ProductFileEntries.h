#pragma once

#include "core/parameters/SettingsFile.h"

// The entries of the product file that its saves change: a preset number
// (stored or marked deleted) and a setting (element, attribute). A kept save
// is checked as a live one is: a preset's number lies in the slots the
// product saves (1, or the user range from 1000 on), its name follows the
// preset-name rule, and every element and attribute name is a valid XML name.
class ProductFileEntries : public SettingsFile::Entries
{
public:
    // userCount: how many user slots the product has (numbers 1000 on).
    explicit ProductFileEntries (int userCount = 10) :
        userPresetCount (userCount) {}

    static std::shared_ptr<const ProductFileEntries> get();

    juce::StringArray keysOf (const juce::XmlElement& record) const override;
    std::optional<juce::String> formOf (const juce::XmlElement* document, const juce::String& key) const override;
    std::unique_ptr<juce::XmlElement> without (const juce::XmlElement& record, const juce::StringArray& keys) const override;
    bool make (const juce::File& file, const juce::XmlElement& record, juce::String& reason) const override;
    bool isValid (const juce::XmlElement& record, juce::String& reason) const override;
    juce::String describe (const juce::String& key) const override;

    // A new user preset: its own number when no preset holds it, else the
    // first free user number. A later save of a new preset (linked to its
    // first save, ProductFile::followsAttribute): the number the first save
    // made it under.
    std::unique_ptr<juce::XmlElement> placeInFree (const juce::XmlElement* document, const juce::XmlElement& record,
                                                   const juce::StringArray& avoid) const override;

private:
    const int userPresetCount;
};
