#pragma once

#include <juce_core/juce_core.h>

#include <vector>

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

// One preset a JUCE LV2 bundle declares: its label and the program number
// its state holds (JUCE writes each program as a preset whose state is that
// number, which the plug-in then selects).
struct Lv2ProgramPreset
{
    juce::String label;
    int program = -1;
};

// The presets of the bundle's Turtle files that hold a program number, in
// file order. Reads the layout JUCE writes: one statement per line, the
// subject on a line of its own, a statement ending with " .".
inline std::vector<Lv2ProgramPreset> lv2ProgramPresets (const juce::File& bundle)
{
    std::vector<Lv2ProgramPreset> presets;

    for (const auto& file : bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
    {
        Lv2ProgramPreset current;

        for (const auto& raw : juce::StringArray::fromLines (file.loadFileAsString()))
        {
            const auto line = raw.trim();

            if (line.startsWith ("rdfs:label \""))
            {
                // A Turtle string: \" and \\ are the only escapes JUCE writes.
                const auto quoted = line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
                current.label = quoted.replace ("\\\"", "\"").replace ("\\\\", "\\");
            }
            else if (line.startsWith ("state:state") && line.contains (":Program> \""))
            {
                const auto number = line.fromFirstOccurrenceOf (":Program> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
                if (number.isNotEmpty() && number.containsOnly ("0123456789"))
                    current.program = number.getIntValue();
            }

            if (line.endsWith (" ."))
            {
                if (current.program >= 0)
                    presets.push_back (current);
                current = {};
            }
        }
    }

    return presets;
}
