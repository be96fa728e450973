#include "core/parameters/DataFolder.h"

#include "core/parameters/SettingsFile.h"

namespace
{
    juce::XmlElement::TextFormat makeSettingsFileFormat()
    {
        juce::XmlElement::TextFormat format;
        format.lineWrapLength = 255;
        format.newLineChars = "\r\n";
        return format;
    }

    const juce::XmlElement::TextFormat settingsFileFormat = makeSettingsFileFormat();
}

juce::String getDataFolderFile (const juce::String& fileName)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName()
                        + "/" + "Velkorin";

    if (fileName.isEmpty())
        return folder;

    return folder + "/" + fileName;
}

const juce::XmlElement::TextFormat& getSettingsFileFormat()
{
    return settingsFileFormat;
}

bool writeXmlFileAtomically (const juce::XmlElement& document, const juce::File& target,
                             const std::function<bool (const juce::File&)>& mayReplace)
{
    return writeFileAtomically (
        target, [&document] (juce::OutputStream& out)
        {
        document.writeTo (out, getSettingsFileFormat());
        return true; },
        mayReplace);
}

bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                          const std::function<bool (const juce::File&)>& mayReplace)
{
    // Through a link to the file it names, so the link stays; beside that
    // file, so the final rename stays within one file system.
    juce::File destination;

    if (! SettingsFile::resolveWriteTarget (target, destination))
        return false;

    // The temporary file is hidden so that one left behind by a crash does not
    // show up beside the settings files.
    juce::TemporaryFile temporary (destination, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! write (out))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (mayReplace && ! mayReplace (temporary.getFile()))
        return false;

    // On POSIX systems this is a rename() over the target.
    return temporary.overwriteTargetFileWithTemporary();
}
