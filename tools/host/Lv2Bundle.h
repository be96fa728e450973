#pragma once

#include <juce_core/juce_core.h>

// The URI of the plug-in an LV2 bundle declares in its manifest. JUCE's LV2
// hosting ignores LV2_PATH, so hosts of ours search a bundle's folder
// themselves and then ask for this URI.
inline juce::String lv2PluginUri (const juce::File& bundle)
{
    juce::String subject;
    for (const auto& raw : juce::StringArray::fromLines (bundle.getChildFile ("manifest.ttl").loadFileAsString()))
    {
        const auto line = raw.trim();
        if (line.startsWith ("<") && line.endsWith (">"))
            subject = line.substring (1, line.length() - 1);
        else if (line.startsWith ("a lv2:Plugin") && subject.isNotEmpty())
            return subject;
        else if (line.isNotEmpty())
            subject = {};
    }
    return {};
}
