/*
 * Applies the shared preset-name rule. trim cuts ASCII blanks, checkForm judges the trimmed text's
 * length and characters, and check adds the clash test against existing presets through the state
 * manager. describe turns a refusal into dialog text.
 */
#include "core/state/PresetNameRule.h"

#include "core/state/StateManager.h"

juce::String PresetNameRule::trim (const juce::String& name)
{
    // juce::String::trim also drops Unicode spaces; the rule names only these.
    const auto isBlank = [] (juce::juce_wchar c)
    { return c == ' ' || (c >= 9 && c <= 13); };

    auto start = name.getCharPointer();
    while (! start.isEmpty() && isBlank (*start))
        ++start;

    juce::String rest (start);
    int end = rest.length();
    // Trailing blanks are counted off the copy's end. For "  Pad 1 \t", start skips two spaces,
    // rest is "Pad 1 \t" (length 7), end falls to 5, and the result is "Pad 1".
    while (end > 0 && isBlank (rest[end - 1]))
        --end;

    return rest.substring (0, end);
}

PresetNameRule::Verdict PresetNameRule::checkForm (const juce::String& name)
{
    const auto trimmed = trim (name);

    if (trimmed.isEmpty())
        return Verdict::empty;

    if (trimmed.length() > maxLength || ! trimmed.containsOnly (allowedCharacters))
        return Verdict::badForm;

    return Verdict::accepted;
}

PresetNameRule::Verdict PresetNameRule::check (const juce::String& name, StateManager& stateManager,
                                               const juce::String& ownName)
{
    const auto form = checkForm (name);

    if (form != Verdict::accepted)
        return form;

    const auto trimmed = trim (name);

    // The own-name exception compares the trimmed text exactly. " Bass" renaming "Bass" passes,
    // while "bass" goes on to the state manager's query.
    if (ownName.isNotEmpty() && trimmed == ownName)
        return Verdict::accepted;

    return stateManager.presetNameExists (trimmed, true) ? Verdict::taken : Verdict::accepted;
}

juce::String PresetNameRule::describe (Verdict verdict)
{
    switch (verdict)
    {
        case Verdict::empty: return "Please enter a preset name.";
        case Verdict::taken: return "A preset with this name already exists.";
        case Verdict::badForm: return "A preset name has at most 32 letters, digits, spaces or ( ) - + , characters.";
        case Verdict::accepted: break;
    }

    return {};
}
