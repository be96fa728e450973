/*
 * Checks that PresetNameRule::check sorts a typed name into empty, badForm, taken or accepted
 * against a StateManager that already holds two user presets, and that describe gives text for
 * every verdict except accepted. A table of cases runs under SCOPED_TRACE so a failure names its
 * case, and the whole table is also judged under a Turkish locale. The tests at the end check trim
 * and checkForm directly, along with the refusal texts.
 */
#include "StateManagerTestSupport.h"

#include "core/state/PresetNameRule.h"
#include "support/ScopedCLocale.h"

#include <gtest/gtest.h>

using namespace StateTest;
using Verdict = PresetNameRule::Verdict;

namespace
{
    // Adds nothing of its own; TEST_F needs it to reach the fixture's makeStateManager and the
    // user slot names.
    class PresetNameRuleTest : public StateManagerFixture
    {
    };
}

// Factory presets "Default", "Punch", "Glue"; user slots "USER001".."USER004".
TEST_F (PresetNameRuleTest, VerdictsForNewAndRenamedPresets)
{
    auto sm = makeStateManager();
    // These two stored names are what the case-insensitive "taken" cases below match against, for
    // example "my bus" against "My Bus".
    sm->storePreset (user1, "My Bus");
    sm->storePreset (user3, "Vocal Ride");

    // 32 characters is the longest accepted form: blanks around it are trimmed first and still
    // pass, while one more character gives badForm.
    const auto thirtyTwo = juce::String::repeatedString ("a", 32);

    struct Case
    {
        const char* name;
        juce::String text;
        // Empty for a new preset. When renaming, it holds the preset's present name, so that exact
        // name after trimming is not counted as taken, but a change of case only still is.
        juce::String ownName;
        Verdict expected;
    };

    const std::vector<Case> cases = {
        { "empty", "", {}, Verdict::empty },
        { "blanks of every kind", " \t\r\n\v\f ", {}, Verdict::empty },
        { "free name", "Kick Bus", {}, Verdict::accepted },
        { "every allowed kind of character", "Bus (2) -3+4, ok", {}, Verdict::accepted },
        { "32 characters", thirtyTwo, {}, Verdict::accepted },
        { "32 characters between blanks", "  " + thirtyTwo + "\t", {}, Verdict::accepted },
        { "33 characters", thirtyTwo + "a", {}, Verdict::badForm },
        { "full stop", "v1.2", {}, Verdict::badForm },
        { "accented letter", juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")), {}, Verdict::badForm },
        { "blank inside is kept, a tab inside is not allowed", "a\tb", {}, Verdict::badForm },
        { "factory name", "Default", {}, Verdict::taken },
        { "factory name in other case with a trailing blank", "default ", {}, Verdict::taken },
        { "user preset's name", "my bus", {}, Verdict::taken },
        { "user preset's name in capitals", "VOCAL RIDE", {}, Verdict::taken },
        { "name of an empty user slot", "user003", {}, Verdict::taken },
        { "own exact name while renaming", "My Bus", "My Bus", Verdict::accepted },
        { "own name trimmed while renaming", " My Bus ", "My Bus", Verdict::accepted },
        { "own name in other case while renaming", "MY BUS", "My Bus", Verdict::taken },
        { "another preset's name while renaming", "Punch", "My Bus", Verdict::taken },
        { "free name while renaming", "Snare", "My Bus", Verdict::accepted },
    };

    // A host that adopted a Turkish user's locale judges the same: there "I"
    // is not the capital of "i".
    const auto check = [&]
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto verdict = PresetNameRule::check (c.text, *sm, c.ownName);
            EXPECT_EQ (verdict, c.expected);
            // Ties describe to the verdict, so a refusal can never show an empty message.
            EXPECT_EQ (PresetNameRule::describe (verdict).isEmpty(), c.expected == Verdict::accepted);
        }
    };

    // The "VOCAL RIDE" case holds capital I's that must still match the lower-case "i" of "Vocal
    // Ride" under that locale.
    checkAlsoUnderATurkishLocale (check);
}

TEST (PresetNameRule, RefusalsSayWhy)
{
    // Only empty and taken are held to exact text; badForm is only required to mention the
    // 32-character limit.
    EXPECT_EQ (PresetNameRule::describe (Verdict::empty), "Please enter a preset name.");
    EXPECT_EQ (PresetNameRule::describe (Verdict::taken), "A preset with this name already exists.");
    EXPECT_TRUE (PresetNameRule::describe (Verdict::badForm).contains ("32"));
}

TEST (PresetNameRule, TrimsOnlyTheBlanksItNames)
{
    // Tab, space and newline go from both ends, but the inner space stays.
    EXPECT_EQ (PresetNameRule::trim ("\t a b \n"), "a b");
    // A no-break space is no blank of the rule: it stays, and the form refuses it.
    const juce::String nbsp (juce::CharPointer_UTF8 ("\xc2\xa0"
                                                     "a"));
    // Because the no-break space is not trimmed, it reaches checkForm and is refused there as a
    // character outside the allowed set.
    EXPECT_EQ (PresetNameRule::trim (nbsp), nbsp);
    EXPECT_EQ (PresetNameRule::checkForm (nbsp), Verdict::badForm);
}
