#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

struct stat;

// Reads the maker's settings files ("global.conf", the product file). They sit
// in the user's folder where anything may replace them, and every instance a
// DAW's plug-in scan creates reads them, so a bad file must cost little and
// never hang or crash: only regular files (no pipe, device or endless link
// target), a size cap, the bounded non-recursive XML reader, and every parse,
// failed or good, remembered until the file changes (device, inode, size,
// modification and change time), so that a host creating many instances over a large
// file parses it once.
namespace SettingsFileReader
{
    // A product file holding every tick list and all user presets stays far below this.
    constexpr int64_t maxBytes = 16 * 1024 * 1024;

    // The document element, or null when the file is missing, not a regular
    // file, too large, unreadable or not well-formed XML.
    std::unique_ptr<juce::XmlElement> read (const juce::File& file);

    // The same document, shared and read-only: no copy when this version of
    // the file was parsed before. For readers that change nothing.
    std::shared_ptr<const juce::XmlElement> readShared (const juce::File& file);

    // The same for a writer, which bases a change on it: the text is read and
    // checked against what is remembered, never the file's status alone.
    std::shared_ptr<const juce::XmlElement> readForWriting (const juce::File& file);

    // The same, with the text it was read from (the file's bytes as read).
    std::shared_ptr<const juce::XmlElement> readSharedWithText (const juce::File& file, std::vector<char>& text);

    // After a write of document to file, made under the file's lock, as the
    // bytes text: the version now on disk (identity, the file's status taken
    // once the write was in place, so that a version another save put in
    // place a moment later is never taken for this one) is known without
    // parsing it again.
    void rememberWritten (const juce::File& file, std::shared_ptr<const juce::XmlElement> document,
                          const struct stat& identity, const char* text, size_t numBytes);

    // A hash of a file's text, remembered with its document.
    uint64_t hashOf (const char* text, size_t numBytes) noexcept;

    // Whether file is still the version document was last read from (a null
    // document: the file is missing, or that version did not parse). False
    // when in doubt (that version is no longer remembered).
    bool isUnchangedSince (const juce::File& file, const std::shared_ptr<const juce::XmlElement>& document);

    enum class ReadResult
    {
        read,
        notARegularFile,
        tooLarge,
        unreadable
    };

    // The whole text of a regular file of at most maxFileBytes, read without
    // blocking on anything that is not a regular file (a link is followed to
    // its target and judged by it). identity, when given, receives the status
    // of the file as opened.
    ReadResult readRegularFile (const juce::File& file, int64_t maxFileBytes, std::vector<char>& text,
                                struct stat* identity = nullptr);

    // How many times a file's text has been handed to the XML reader since
    // start-up; lets tests see that a known-bad file is not parsed again.
    uint64_t getParseCount() noexcept;
}
