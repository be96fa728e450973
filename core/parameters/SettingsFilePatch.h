#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <string_view>

// Rewrites only what changed in a settings file. A file is read into a
// document and written back from it, which would turn a link's careful bytes
// into JUCE's: bytes that are not UTF-8 (in a preset name, say) would come
// back as U+FFFD, and a hand-formatted file would be reformatted. Instead, the
// elements that did not change are copied byte for byte from the file's text,
// and only changed or new ones are written out.
namespace SettingsFilePatch
{
    // The new text of the file: text is the file that original was read from,
    // changed a copy of original with children of the root, or of the root's
    // children, changed or appended. Nothing when the change is of another
    // kind (a changed root, removed children); the caller then writes the whole
    // document.
    std::optional<std::string> patch (std::string_view text, const juce::XmlElement& original,
                                      const juce::XmlElement& changed);
}
