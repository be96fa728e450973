#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for the lifetime
// of the object, then restores both and deletes the folder.
//
// JUCE 7.0.5 on Linux resolves the user application-data folder on every call,
// without a cache: an "XDG_CONFIG_HOME=..." line in ~/.config/user-dirs.dirs,
// else ~/.config, where "~" is $HOME. It does not read the XDG_CONFIG_HOME
// environment variable itself; that is set to <folder>/.config as well, so
// code that does read it lands in the same place. Caches of our own (the
// product-file settings) must be reset by the tests that use them.
class TempHome
{
public:
    TempHome() :
        previousHome (readVariable ("HOME")),
        previousConfigHome (readVariable ("XDG_CONFIG_HOME"))
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("vlk-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false);
        folder.createDirectory();

        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", getConfigFolder().getFullPathName().toRawUTF8(), 1);
    }

    ~TempHome()
    {
        restoreVariable ("HOME", previousHome);
        restoreVariable ("XDG_CONFIG_HOME", previousConfigHome);

        // Only ever the folder this object created.
        if (folder.isDirectory() && folder.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)))
            folder.deleteRecursively();
    }

    juce::File getFolder() const { return folder; }
    juce::File getConfigFolder() const { return folder.getChildFile (".config"); }

    // True when JUCE's application-data folder now lies inside the temporary
    // folder; tests assert this before they write anything.
    bool redirectsApplicationData() const
    {
        return folder.isDirectory()
               && juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).isAChildOf (folder);
    }

private:
    static std::optional<std::string> readVariable (const char* name)
    {
        if (const char* v = std::getenv (name))
            return std::string (v);

        return std::nullopt;
    }

    static void restoreVariable (const char* name, const std::optional<std::string>& v)
    {
        if (v.has_value())
            ::setenv (name, v->c_str(), 1);
        else
            ::unsetenv (name);
    }

    std::optional<std::string> previousHome, previousConfigHome;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TempHome)
};
