/*
 * Tests the one-line state code that StateCode writes from a processor's state and reads back out
 * of pasted text. The write test changes two parameters on a processor whose application data
 * points at a temporary home, then parses the code to check its shape and its attribute order
 * against tableKeys. The read test runs a table of texts through StateCode::read with a reader
 * tag, checks each outcome (accepted, refused or noCode) and, when accepted, the threshold and
 * _preset_name the element carries, and runs the whole table again under a Turkish locale. The
 * last test checks that each refusal's message names its reason.
 */
#include "core/state/StateCode.h"

#include "core/state/ProductSettings.h"
#include "product/VelkorinTemplateAudioProcessor.h"
#include "core/text/AsciiCase.h"
#include "support/ScopedCLocale.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
    using Outcome = StateCode::Reading::Outcome;

    // The reader tag most cases pass; as the table shows, it also matches a code whose tag differs
    // only in letter case or ends in "KX".
    const juce::String tag = "VLKBrisemont";

    // The 21 keys in the order the written code must list them; the write test checks both their
    // count and their order, so a parameter added to or moved in the code needs the same change
    // here.
    const char* const tableKeys[] = {
        "thresholdParam", "peakCrestParam", "softKneeParam", "ratioParam", "attackParam", "releasePeakParam",
        "releaseRMSParam", "makeUpParam", "dryMixParam", "dryWetParam", "dryMixModeParam", "outGainParam",
        "keyHPFrequencyParam", "keyHPSlopeParam", "keyStereoDiffParam", "deltaParam", "bypassParam",
        "qualityParam", "modeParam", "grDispScaleParam", "grDispModeParam"
    };

    juce::String repeated (juce::StringRef piece, int times)
    {
        return juce::String::repeatedString (piece, times);
    }
}

TEST (StateCode, WritesTheCurrentStateAsOneLineInTableOrder)
{
    // Points application data at a throwaway folder, and the settings cache is destroyed before
    // the processor exists and again at the end, so this test neither reads settings cached by an
    // earlier one nor leaves its own behind.
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    ProductSettings::destroySettingsCache();

    VelkorinTemplateAudioProcessor processor;
    // Parameter 0 is thresholdParam, the first key, so -17.5 must open the code.
    processor.getParamManager().getParameter (0)->setValue (true, -17.5);
    // Index 18 in tableKeys is modeParam, and its value 3.0 must be written as its label "Diff",
    // not as a number.
    processor.getParamManager().getParameter (18)->setValue (true, 3.0); // "Diff"

    const auto code = StateCode::write (processor.getStateManager(), StateCode::tagFor (processor.getName()));

    EXPECT_TRUE (code.startsWith ("<VLKBrisemont thresholdParam=\"-17.5"));
    EXPECT_TRUE (code.endsWith ("/>"));
    // The code must fit on one line, with no CR, no LF and no XML declaration.
    EXPECT_FALSE (code.containsAnyOf ("\r\n"));
    EXPECT_FALSE (code.contains ("<?xml"));
    EXPECT_TRUE (code.contains (" modeParam=\"Diff\""));

    const auto parsed = juce::parseXML (code);
    ASSERT_NE (parsed, nullptr);
    // A single element with no children, so unlike a stored preset it carries no logical child,
    // and exactly one attribute per table key.
    EXPECT_EQ (parsed->getNumChildElements(), 0);
    ASSERT_EQ (parsed->getNumAttributes(), (int) std::size (tableKeys));

    for (int i = 0; i < (int) std::size (tableKeys); ++i)
        EXPECT_EQ (parsed->getAttributeName (i), tableKeys[i]);

    ProductSettings::destroySettingsCache();
}

TEST (StateCode, FindsAcceptsOrRefusesCodesInPastedText)
{
    struct Case
    {
        const char* name;
        juce::String text;
        juce::String readerTag;
        Outcome outcome;
        juce::String threshold;  // accepted: the value the element carries
        juce::String presetName; // accepted: the _preset_name it carries, if any
    };

    const juce::String code = "<VLKBrisemont thresholdParam=\"-12.0\" ratioParam=\"4.0\"/>";
    // 200000 opening tags that are never closed, refused as nested too deep before any closing tag
    // is missed.
    const juce::String deep = "<VLKBrisemont thresholdParam=\"-1\">" + repeated ("<a>", 200000);
    // Over 1.1 million characters against a limit of 1 MB.
    const juce::String huge = "<VLKBrisemont thresholdParam=\"-3\" pad=\"" + repeated ("x", 1100000) + "\"/>";
    // The name limit is 32 characters: fullName sits on it and longName is one over.
    const auto longName = juce::String::repeatedString ("a", 33);
    const auto fullName = juce::String::repeatedString ("b", 32);

    // Accepted cases come first, then refused ones, then text with no code. The padded name is
    // accepted and returned with its blanks, since only the trimmed length counts; a blank name
    // still passes so that the name dialog can ask for one.
    const std::vector<Case> cases = {
        { "code alone", code, tag, Outcome::accepted, "-12.0", {} },
        { "words before and after", "Try this:\n" + code + "\nCheers, Ann", tag, Outcome::accepted, "-12.0", {} },
        { "tag in lower case", "<vlkbrisemont thresholdParam=\"-2\"/>", tag, Outcome::accepted, "-2", {} },
        { "tag in capitals", "<VLKBRISEMONT thresholdParam=\"-3\"/>", tag, Outcome::accepted, "-3", {} },
        { "paid edition tag in capitals", "<VLKBRISEMONTKX thresholdParam=\"-4\"/>", tag, Outcome::accepted, "-4", {} },
        { "paid edition tag", "<VLKBrisemontKX thresholdParam=\"-4\"/>", tag, Outcome::accepted, "-4", {} },
        { "code of the edition without the suffix, read by the paid edition",
          "<VLKBrisemont thresholdParam=\"-5\" _preset_name=\"VLKBrisemont 1\"/>", "VLKBrisemontKX",
          Outcome::accepted, "-5", "VLKBrisemont 1" },
        { "factory preset element, its values applied as written",
          "<preset _Name_=\"x\"><Velkorin thresholdParam=\"-6\" _preset_name=\"Velkorin Bus\"/></preset>", tag,
          Outcome::accepted, "-6", "Velkorin Bus" },
        { "two codes: the first one", code + " and <VLKBrisemont thresholdParam=\"-30\"/>", tag, Outcome::accepted, "-12.0", {} },
        { "code with a logical child", "<VLKBrisemont thresholdParam=\"-7\"><logical thresholdParam=\"-7\"/></VLKBrisemont>", tag, Outcome::accepted, "-7", {} },
        { "short code followed by a lot of text", code + repeated ("more words ", 120000), tag, Outcome::accepted, "-12.0", {} },
        { "preset name of 32 allowed characters", "<VLKBrisemont thresholdParam=\"-8\" _preset_name=\"" + fullName + "\"/>",
          tag, Outcome::accepted, "-8", fullName },
        { "preset name with every allowed kind of character",
          "<VLKBrisemont thresholdParam=\"-8\" _preset_name=\"Bus (2) -3+4, ok\"/>", tag, Outcome::accepted, "-8",
          "Bus (2) -3+4, ok" },
        { "preset name padded with blanks, 32 characters once trimmed",
          "<VLKBrisemont thresholdParam=\"-8\" _preset_name=\"  " + fullName + " \"/>", tag, Outcome::accepted, "-8",
          "  " + fullName + " " },
        { "blank preset name goes on to the name dialog, which asks for one",
          "<VLKBrisemont thresholdParam=\"-8\" _preset_name=\"   \"/>", tag, Outcome::accepted, "-8", "   " },
        { "attribute differing from _preset_name in case is no preset name",
          "<VLKBrisemont thresholdParam=\"-9\" _Preset_Name=\"a.b\"/>",
          tag,
          Outcome::accepted,
          "-9",
          {} },

        { "cut off by a mail program", "<VLKBrisemont thresholdParam=\"-12.0\" ratioParam=\"4", tag, Outcome::refused, {}, {} },
        { "malformed", "<VLKBrisemont thresholdParam=-12.0/>", tag, Outcome::refused, {}, {} },
        { "nested far too deep", deep, tag, Outcome::refused, {}, {} },
        { "over a megabyte", huge, tag, Outcome::refused, {}, {} },
        { "preset name too long", "<VLKBrisemont thresholdParam=\"-1\" _preset_name=\"" + longName + "\"/>", tag, Outcome::refused, {}, {} },
        { "preset name with a full stop", "<VLKBrisemont thresholdParam=\"-1\" _preset_name=\"v1.2\"/>", tag, Outcome::refused, {}, {} },
        { "preset name with an accented letter", juce::CharPointer_UTF8 ("<VLKBrisemont _preset_name=\"Caf\xc3\xa9\"/>"), tag, Outcome::refused, {}, {} },

        { "empty text", {}, tag, Outcome::noCode, {}, {} },
        { "garbage", "hello <b>world</b> /> <<", tag, Outcome::noCode, {}, {} },
        { "another element starting with the tag", "<VLKBrisemontFoo thresholdParam=\"-1\"/>", tag, Outcome::noCode, {}, {} },
        { "factory element name in other case", "<velkorin thresholdParam=\"-1\"/>", tag, Outcome::noCode, {}, {} },
    };

    // A host that adopted a Turkish user's locale reads the same: there "I"
    // is not the capital of "i".
    const auto check = [&cases]
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Each case names its own reader tag, so the paid edition can be shown to read the
            // other edition's code.
            const auto r = StateCode::read (c.text, c.readerTag);
            ASSERT_EQ (r.outcome, c.outcome);

            if (c.outcome == Outcome::accepted)
            {
                ASSERT_NE (r.element, nullptr);
                // Every accepted element, the one taken out of a factory preset included, is
                // expected under a tag starting with these letters in some letter case.
                EXPECT_EQ (AsciiCase::indexOfIgnoreCase (r.element->getTagName(), "VLKBrisemo"), 0);
                EXPECT_EQ (r.element->getStringAttribute ("thresholdParam"), c.threshold);
                EXPECT_EQ (r.element->getStringAttribute ("_preset_name"), c.presetName);
                EXPECT_TRUE (r.message.isEmpty());
            }
            else
            {
                EXPECT_EQ (r.element, nullptr);
                // Refused results carry a message for the user; noCode results carry none, so
                // finding no code in text is not reported as a fault.
                EXPECT_EQ (r.message.isNotEmpty(), c.outcome == Outcome::refused);
            }
        }
    };

    checkAlsoUnderATurkishLocale (check);
}

TEST (StateCode, RefusalsSayWhy)
{
    // One input for each kind of refusal: over the size limit, cut off before the attribute
    // closes, and a semicolon in the preset name.
    const auto tooLong = StateCode::read ("<VLKBrisemont pad=\"" + repeated ("x", 1100000) + "\"/>", tag);
    const auto cut = StateCode::read ("<VLKBrisemont thresholdParam=\"-1", tag);
    const auto badName = StateCode::read ("<VLKBrisemont _preset_name=\"a;b\"/>", tag);

    EXPECT_TRUE (tooLong.message.contains ("longer than 1 MB"));
    EXPECT_TRUE (cut.message.contains ("incomplete or damaged"));
    EXPECT_TRUE (badName.message.contains ("preset name"));
}
