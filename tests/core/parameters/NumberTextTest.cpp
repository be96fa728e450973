/*
 * Tests NumberText's number reading, integer saturation and rounding, and that parameter texts
 * keep a dot decimal point while the C numeric locale uses a comma. CommaLocale is a scope guard:
 * its constructor saves the current LC_NUMERIC, tries installed comma locales and otherwise
 * compiles a private one, and its destructor restores the locale and LOCPATH and deletes any
 * temporary folder. The locale test must check isActive before asserting and skips when neither
 * route gives a comma.
 */
#include "core/parameters/NumberText.h"

#include "ProductParameters.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace
{
    // Switches the C library's numeric locale to one whose decimal point is a
    // comma, as some hosts do, and restores it afterwards. Uses an installed
    // German or French locale when there is one, else compiles a minimal
    // numeric-only locale into a temporary folder with localedef (LOCPATH).
    class CommaLocale
    {
    public:
        CommaLocale()
        {
            // Querying with nullptr changes nothing, and the name is copied into a std::string
            // because later setlocale calls may overwrite the returned buffer.
            previous = std::setlocale (LC_NUMERIC, nullptr);

            // The first installed locale that passes trySet's check wins, so a private locale is
            // compiled only when all four fail.
            for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" })
                if (trySet (name))
                    return;

            buildPrivateLocale();
        }

        ~CommaLocale()
        {
            // A LOCPATH saved before the private build is put back; otherwise, when a folder was
            // made, LOCPATH is removed.
            std::setlocale (LC_NUMERIC, previous.c_str());

            if (previousLocPath.has_value())
                ::setenv ("LOCPATH", previousLocPath->c_str(), 1);
            else if (folder != juce::File())
                ::unsetenv ("LOCPATH");

            if (folder != juce::File())
                folder.deleteRecursively();
        }

        bool isActive() const { return active; }

    private:
        bool trySet (const char* name)
        {
            // A nullptr result means the locale is not available and the current one is left as it
            // was.
            if (std::setlocale (LC_NUMERIC, name) == nullptr)
                return false;

            // A locale can load and still not use a comma, so formatting 1.5 and expecting "1,5"
            // proves it; a failed check reverts to the saved locale.
            char buffer[16];
            std::snprintf (buffer, sizeof (buffer), "%.1f", 1.5);
            active = juce::String (buffer) == "1,5";

            if (! active)
                std::setlocale (LC_NUMERIC, previous.c_str());

            return active;
        }

        void buildPrivateLocale()
        {
            folder = juce::File::createTempFile ("vlk-locale");

            if (! folder.createDirectory())
                return;

            const auto definition = folder.getChildFile ("comma.def");
            // The definition copies the POSIX character classes and only sets the decimal point to
            // a comma and the thousands separator to a period, grouped by three.
            definition.replaceWithText ("LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                                        "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n");

            juce::ChildProcess localedef;
            // -c makes localedef write output despite warnings, and the output path names the
            // locale vlk_COMMA, which is looked up under LOCPATH.
            const juce::StringArray args { "localedef", "-c", "-i", definition.getFullPathName(),
                                           "-f", "ANSI_X3.4-1968", folder.getChildFile ("vlk_COMMA").getFullPathName() };

            if (! localedef.start (args))
                return;

            // Draining all output lets localedef finish before trySet loads what it wrote.
            localedef.readAllProcessOutput(); // warnings about absent categories are expected

            if (const char* v = std::getenv ("LOCPATH"))
                previousLocPath = std::string (v);

            ::setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
            // The result is not needed here because trySet records it in active.
            trySet ("vlk_COMMA");
        }

        std::string previous;
        // Holds LOCPATH only when it was set before the private build replaced it.
        std::optional<std::string> previousLocPath;
        // An empty File means no temporary folder was created, which the destructor uses to decide
        // on cleanup.
        juce::File folder;
        bool active = false;
    };
}

TEST (NumberText, ReadsLikePercentLfButOnlyFiniteNumbers)
{
    struct Case
    {
        const char* text;
        bool ok;
        double expected;
    };
    const Case cases[] = {
        { "1.5", true, 1.5 },
        { "  -2e3xyz", true, -2000.0 },
        { "+.5", true, 0.5 },
        { "0x10", true, 16.0 },
        { "1e-400", true, 0.0 }, // underflow reads as zero, like "%lf"
        { "1,5", true, 1.0 },    // the comma is the caller's business
        { "", false, 0.0 },
        { "-", false, 0.0 },
        { "dB", false, 0.0 },
        { "inf", false, 0.0 },
        { "INFINITY", false, 0.0 },
        { "nan", false, 0.0 },
        { "-nan(123)", false, 0.0 },
        { "1e400", false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // out restarts at zero for each row, so failing rows expect it to be zero after the call.
        double out = 0.0;
        EXPECT_EQ (NumberText::readLeadingNumber (c.text, out), c.ok);
        EXPECT_EQ (out, c.expected);
    }
}

TEST (NumberText, IntegerReadingAndRoundingSaturate)
{
    int n = 0;
    // Reading stops at the first non-digit, and an overflowing digit run saturates to INT_MAX
    // instead of failing.
    EXPECT_TRUE (NumberText::readLeadingInt (" 4S", n));
    EXPECT_EQ (n, 4);
    EXPECT_TRUE (NumberText::readLeadingInt ("-3S", n));
    EXPECT_EQ (n, -3);
    EXPECT_TRUE (NumberText::readLeadingInt ("99999999999999999999S", n));
    EXPECT_EQ (n, INT_MAX);
    EXPECT_FALSE (NumberText::readLeadingInt ("S", n));

    // Halves round toward plus infinity (2.5 to 3, -2.5 to -2), huge values saturate, NaN gives 0,
    // and formatRounded shares the saturation.
    EXPECT_EQ (NumberText::roundToInt (2.5), 3);
    EXPECT_EQ (NumberText::roundToInt (-2.5), -2);
    EXPECT_EQ (NumberText::roundToInt (1e300), INT_MAX);
    EXPECT_EQ (NumberText::roundToInt (-1e300), INT_MIN);
    EXPECT_EQ (NumberText::roundToInt (std::nan ("")), 0);
    EXPECT_EQ (NumberText::formatRounded (1e300), juce::String (INT_MAX));
}

// A host that runs with a comma decimal locale must not change what the
// parameters write or how they read.
TEST (NumberText, ParameterTextsIgnoreACommaDecimalLocale)
{
    // Constructed first so every check below runs under the comma locale, and restored when the
    // test ends.
    CommaLocale locale;

    if (! locale.isActive())
        GTEST_SKIP() << "no comma decimal locale available and localedef could not build one";

    EXPECT_EQ (NumberText::formatFixed (1.5, 1), "1.5");

    auto peakCrest = ProductParameters::peakCrest();
    EXPECT_EQ (peakCrest->valueToText (1.5), "1.5");
    // -2.25 shown as "-2.2" follows the half-up rounding even under the comma locale.
    EXPECT_EQ (peakCrest->valueToTextWithUnit (-2.25), "-2.2 dB");

    double v = 0.0;
    EXPECT_TRUE (peakCrest->textToValue ("1.5", v));
    EXPECT_EQ (v, 1.5);
    // textToValue accepts a comma as the decimal point, although readLeadingNumber alone stops at
    // it.
    EXPECT_TRUE (peakCrest->textToValue ("2,5", v));
    EXPECT_EQ (v, 2.5);

    auto release = ProductParameters::releasePeak();
    // The value 1500 is shown as 1.5 seconds and is read back from "1.5 s".
    EXPECT_EQ (release->valueToTextWithUnit (1500.0), "1.5 sec");
    EXPECT_TRUE (release->textToValue ("1.5 s", v));
    EXPECT_EQ (v, 1500.0);

    auto attack = ProductParameters::attack();
    EXPECT_EQ (attack->valueToTextWithUnit (0.5), "0.50 ms");

    auto frequency = ProductParameters::keyHPFrequency();
    // The k suffix multiplies by a thousand: 0.25k gives 250.
    EXPECT_TRUE (frequency->textToValue ("0.25k", v));
    EXPECT_EQ (v, 250.0);

    auto ratio = ProductParameters::ratio();
    EXPECT_EQ (ratio->valueToTextWithUnit (2.5), "2.5:1");
    EXPECT_TRUE (ratio->textToValue ("2.5:1", v));
    EXPECT_EQ (v, 2.5);
}
