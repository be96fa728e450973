#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

// Points one environment variable elsewhere for a scope, then restores it (or
// removes it again when it was not set).
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableName, const juce::String& value) :
        name (variableName)
    {
        if (const char* v = std::getenv (name))
            previous = std::string (v);

        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
};
