#pragma once

#include <juce_core/juce_core.h>

class StateManager;

// The one rule for a preset name a user gives, shared by the name dialogs and
// the clipboard reader: the name is trimmed, then it must hold 1 to 32 of the
// allowed characters and no preset may have it, ignoring case. A dialog that
// renames a preset lets that preset keep its own exact name.
//
// Typed and pasted text is already filtered by the name field; text put in by
// code is not, so the form is checked here as well.
struct PresetNameRule
{
    enum class Verdict
    {
        accepted,
        empty,   // nothing but blanks
        badForm, // longer than 32 characters, or a character outside the set
        taken    // another preset has it, ignoring case
    };

    static constexpr const char* allowedCharacters =
        "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ()-+,";
    static constexpr int maxLength = 32;

    // White space 9 to 13 and spaces removed at both ends.
    static juce::String trim (const juce::String& name);

    // The name's form alone: empty, badForm or accepted.
    static Verdict checkForm (const juce::String& name);

    // The whole rule. ownName: the exact name of the preset being renamed,
    // which stays allowed although it exists; empty for a new preset.
    // Takes the state manager's mutex for the name query.
    static Verdict check (const juce::String& name, StateManager& stateManager, const juce::String& ownName = {});

    // What the dialog says to a refused name; empty when accepted.
    static juce::String describe (Verdict verdict);
};
