#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// A new folder in the temporary directory that no other process can be given:
// ctest runs the tests of one program in parallel processes, and a name checked
// free and then created lets two of them share (and delete) one folder.
inline juce::File makeUniqueTempFolder (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + "-XXXXXX")
                       .getFullPathName()
                       .toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (pattern);
}
