#pragma once

#include "core/state/PresetNameRule.h"

#include <juce_core/juce_core.h>

#include <memory>

class StateManager;

// The one-line XML element that carries a state on the clipboard and in share
// codes, and the reader that finds one in any text a user pastes.
//
// Pasted text is outside input: it is parsed with the bounded StateXmlReader,
// never with juce::XmlDocument (which recurses once per nesting level), and
// only its first maxCodeBytes are looked at.
class StateCode
{
public:
    // What a paste leads to.
    struct Reading
    {
        enum class Outcome
        {
            noCode,  // the text holds no state code: nothing happens, nothing is shown
            refused, // a code was found but cannot be applied: nothing changes, message says why
            accepted // element is ready to be applied
        };

        Outcome outcome = Outcome::noCode;
        std::unique_ptr<juce::XmlElement> element; // accepted only; named with the tag
        juce::String message;                      // refused only; shown to the user
    };

    // The tag of a product: its display name with every space removed.
    static juce::String tagFor (const juce::String& productName);

    // The current state as one line: <tag key="value" .../>.
    static juce::String write (StateManager& stateManager, const juce::String& tag);

    static Reading read (const juce::String& text, const juce::String& tag);

    // A preset name whose form the preset-name rule accepts. An empty one
    // passes: the name dialog that offers the preset says what is missing.
    static bool isValidPresetName (const juce::String& name);

    static constexpr const char* presetNameAttribute = "_preset_name";
    static constexpr const char* presetNameCharacters = PresetNameRule::allowedCharacters;
    static constexpr int maxPresetNameLength = PresetNameRule::maxLength;

    // A state code of this framework is a few kilobytes; a megabyte leaves
    // room for any product while keeping a paste quick.
    static constexpr size_t maxCodeBytes = 1024 * 1024;

    // The paid edition's tag is the tag followed by this.
    static constexpr const char* paidEditionSuffix = "KX";
    // The state element inside each factory preset.
    static constexpr const char* factoryElementName = "Velkorin";
};
