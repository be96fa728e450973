// The case fold for outside texts, in the C locale and in a Turkish one.

#include "core/text/AsciiCase.h"
#include "support/ScopedCLocale.h"

#include <gtest/gtest.h>

namespace
{
    // Decodes the bytes as UTF-8, so each non-ASCII character in the tables below reaches
    // AsciiCase as one character and search indices count characters, not bytes.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    void checkFold()
    {
        struct Match
        {
            const char* a;
            const char* b;
            bool equal;
        };
        const Match matches[] = {
            { "PRECISE", "Precise", true },
            { "diff", "DIFF", true },
            { "Total Gain", "TOTAL GAIN", true },
            { "", "", true },
            { "Eco", "Ec", false },
            { "Ec", "Eco", false },
            { "ZIP", "Z\u0130P", false },      // a dotted capital I is no "i"
            { "zip", "z\u0131p", false },      // nor is a dotless small one
            { "\u00c9co", "\u00e9CO", false }, // letters beyond A-Z keep their case
            { "\u00e9co", "\u00e9CO", true },
        };

        for (const auto& m : matches)
        {
            SCOPED_TRACE (juce::String (m.a) + " / " + m.b);
            // Each pair is compared both ways, so the fold must be symmetric, and pairs of unequal
            // length such as "Eco" and "Ec" must fail whichever side comes first.
            EXPECT_EQ (AsciiCase::equalsIgnoreCase (utf8 (m.a), utf8 (m.b)), m.equal);
            EXPECT_EQ (AsciiCase::equalsIgnoreCase (utf8 (m.b), utf8 (m.a)), m.equal);
        }

        struct Search
        {
            const char* text;
            const char* wanted;
            int index; // in characters
        };
        // -1 means not found and an empty needle is found at 0. The second case expects 3 because
        // each é counts as one character, although it takes two UTF-8 bytes.
        const Search searches[] = {
            { "Try this: <VLKBRISEMONT a=\"1\"/>", "<VLKBrisemont", 10 },
            { "\u00e9\u00e9 <vlkbrisemont", "<VLKBrisemont", 3 },
            { "<VLKBrisemon", "<VLKBrisemont", -1 },
            { "", "<a", -1 },
            { "abc", "", 0 },
            { "ab", "B", 1 },
        };

        for (const auto& s : searches)
        {
            SCOPED_TRACE (juce::String (s.text) + " / " + s.wanted);
            EXPECT_EQ (AsciiCase::indexOfIgnoreCase (utf8 (s.text), utf8 (s.wanted)), s.index);
        }

        EXPECT_EQ (AsciiCase::toLowerCase (utf8 ("UI_Scale \u00c9CO \u0130I")), utf8 ("ui_scale \u00c9co \u0130i"));
    }
}

TEST (AsciiCase, FoldsAToZOnlyInEveryLocale)
{
    checkAlsoUnderATurkishLocale (checkFold);
}
