#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

// The path of a file in the maker's data folder: the user's application-data
// folder, then "Velkorin", then fileName; the folder alone for an empty name.
// Pure path arithmetic: nothing is created or checked. On Linux JUCE takes the
// application-data folder from $HOME/.config (or an XDG_CONFIG_HOME entry in
// $HOME/.config/user-dirs.dirs) on every call; nothing is cached.
juce::String getDataFolderFile (const juce::String& fileName);

// The data folder's device and inode, where a link to it leads; zeros while
// it is missing. A local-data import puts a new folder in its place and a
// deletion removes it, so every process can tell its files were replaced.
std::pair<juce::uint64, juce::uint64> getDataFolderIdentity();

// The text format of every settings file: default XML declaration (UTF-8),
// line wrap 255, "\r\n" line ends. Built once at load and reused.
const juce::XmlElement::TextFormat& getSettingsFileFormat();

// Writes a document through a hidden temporary file in the target's folder,
// synced to disk, and renames it over the target, so a crash or another
// process writing at the same time never leaves a half-written or empty file:
// readers see the old or the new one. A rename that fails leaves the target as
// it was and fails the write; nothing is ever copied over the target.
// A link is written through to the file it names; a broken link or a folder in
// the target's place is left alone and the write fails.
// mayReplace, when set, is asked last, with everything written to the
// temporary file it is given, whether that may still take the target's place;
// false drops it (mayReplace may set why to say why). A write the stream
// failed fails the whole, even where write itself did not look. why, when
// given, gets the reason of a failure (the end of a sentence: "it could not
// be replaced (Permission denied)").
// Durability::none skips both syncs, for a file that helps and may be lost in
// a crash (readers still see the old or the new one, or, after a crash, a
// version that does not parse).
enum class Durability
{
    synced,
    none
};

bool writeXmlFileAtomically (const juce::XmlElement& document, const juce::File& target,
                             const std::function<bool (const juce::File&)>& mayReplace = {}, juce::String* why = nullptr,
                             Durability durability = Durability::synced);

// The same for any content: write fills the stream and returns false when it
// could not. The target is left as it was unless everything was written; links
// are followed as above.
bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                          const std::function<bool (const juce::File&)>& mayReplace = {}, juce::String* why = nullptr,
                          Durability durability = Durability::synced);

// Moves source (a file or a folder) to target with rename(2) alone: false,
// with why in reason, when that fails; both are then left as they were.
bool replaceByRename (const juce::File& source, const juce::File& target, juce::String& reason);
