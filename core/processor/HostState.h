#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <optional>

class StateManager;

// The state a host keeps in its session for one processor: the state
// manager's document (values, presets, A/B, undo history) under a root named
// after the product, an "info" element with the version and the kept "param"
// element carrying the instance name, all in JUCE's binary XML form ("VC2!",
// the text length, the single-line text, a zero byte).
//
// The processor owns one and calls save from getStateInformation and restore
// from setStateInformation. The kept "param" element and the version text are
// guarded by a lock of their own, so a save on one thread and a restore or a
// read on another never meet half-written members.
class HostState
{
public:
    // productName names the root ("VLK Brisemont" gives "VLKBrisemont");
    // version is the version text a fresh instance saves.
    HostState (const juce::String& productName, const juce::String& version);

    // The root tag: the product name without its spaces.
    const juce::String& getRootTag() const noexcept { return rootTag; }

    //==============================================================================
    // The whole document: the root with the state manager's content, then
    // "info" with "version", then a copy of the kept "param" element with
    // "instance" set to instanceName.
    std::unique_ptr<juce::XmlElement> createDocument (StateManager& stateManager, const juce::String& instanceName) const;

    // createDocument in the binary form; destination is replaced.
    void save (StateManager& stateManager, const juce::String& instanceName, juce::MemoryBlock& destination) const;

    // What restore found.
    struct Restored
    {
        // The bytes held a document of this product; false means the presets
        // were reset to the product's initial state instead.
        bool accepted = false;

        // The instance name the state carries ("instance" of its "param"
        // element), when it carries one. The processor gives it to its
        // instance when it differs from the current name (without making it
        // unique first).
        std::optional<juce::String> instanceName;
    };

    // Reads bytes a host handed back. A document of this product (root tag
    // equal to getRootTag ignoring case) is applied to the state manager and
    // replaces the kept "param" element (when it has one) and the version
    // text (empty without "info"). Anything else resets the state manager to
    // the product's initial presets and keeps everything else. Never reads
    // outside the given bytes, whatever they hold.
    Restored restore (StateManager& stateManager, const void* data, int sizeInBytes);

    //==============================================================================
    // "1.6.6" until a state is restored, then the version that state carries.
    juce::String getVersionString() const;

    // A copy of the kept "param" element.
    juce::XmlElement getParamElement() const;

    //==============================================================================
    // The binary form: magic, text length, the element as a single line of
    // UTF-8 with the XML declaration, a zero byte.
    static void encode (const juce::XmlElement& document, juce::MemoryBlock& destination);

    // The document element of the binary form, or null: when there are no
    // more than 8 bytes, the magic is wrong, the length is 0 or the text is
    // not a document. The text is the first min (size - 8, length) bytes
    // after the header, up to the first zero byte.
    static std::unique_ptr<juce::XmlElement> decode (const void* data, size_t sizeInBytes);

private:
    const juce::String rootTag;
    mutable juce::CriticalSection lock;
    juce::XmlElement paramElement { "param" };
    juce::String versionString;

    JUCE_DECLARE_NON_COPYABLE (HostState)
};
