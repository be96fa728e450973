// Where the help tips' texts come from: the built-in XML documents and the
// user's JSON file, which overrides or adds entries and is outside input.

#include "core/parameters/DataFolder.h"
#include "overlays/AlertTestSupport.h"
#include "overlays/DynamicHelpOverlay.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

namespace
{
    // Goes through getDataFolderFile, so the file lands in the data folder that the fixture's
    // TempHome redirects. The tests expect an overlay built with the same product name to read
    // this file.
    juce::File userHelpFile()
    {
        return juce::File (getDataFolderFile ("VLK Brisemont_help.json"));
    }

    void writeUserHelp (const juce::String& text)
    {
        auto f = userHelpFile();
        // Creates the parent folder first, because the data folder of a fresh temporary home may
        // not exist yet.
        f.getParentDirectory().createDirectory();
        // Writes the text as-is, without Unicode conversion or header bytes, and with "\n" line
        // endings.
        ASSERT_TRUE (f.replaceWithText (text, false, false, "\n"));
    }

    // Titles and buttons of the message boxes now open; they are closed.
    juce::StringArray takeAlerts()
    {
        // Joins each box's title and buttons with "|", giving entries such as "Help.json
        // Error|[Ok]". Taking the boxes also closes them, so the next check starts with none open.
        return OverlayTest::takeAlerts ("|");
    }

    juce::String repeated (const char* s, int n)
    {
        return juce::String::repeatedString (s, n);
    }

    class DynamicHelpTexts : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The redirect is checked before the skip, so that no test can read or write the real
            // user help file.
            ASSERT_TRUE (home.redirectsApplicationData()) << "refusing to touch the real home folder";

            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "no display";
        }

        // gtest builds a new fixture for each test, so each test gets its own temporary home.
        TempHome home;
    };
}

TEST_F (DynamicHelpTexts, LookUpsAcrossTheDocuments)
{
    // One entry of each shape: a full override, a new id, a value that is not an object, a missing
    // title, a missing description, and an empty description under an odd title.
    writeUserHelp (R"({ "help": {
        "threshold": { "title": "My threshold", "description": "Mine." },
        "myKnob":    { "title": "Mine", "description": "Added." },
        "ratio":     5,
        "knee":      { "description": "Only text" },
        "attack":    { "title": "Only title" },
        "settings":  { "title": "*BLIND*", "description": "" }
    } })");

    DynamicHelpOverlay layer ("VLK Brisemont");
    // None of these shapes counts as a file error. Each faulty entry shows up only in its own
    // headline or text below.
    EXPECT_TRUE (layer.userFileError.isEmpty()) << layer.userFileError;

    struct Case
    {
        const char* id;
        const char* headline;
        // A built-in text only has to be longer than 40 characters, so changes to its wording do
        // not break the test.
        const char* text; // nullptr: the built-in text, not checked word for word
    };

    // JSON answers first, and only for its exact id. For example, "knee" has a description but no
    // title, so its headline becomes "Error: title". "MYKNOB" matches neither document, so both
    // fields come back empty.
    const std::vector<Case> cases {
        { "threshold", "My threshold", "Mine." },
        { "THRESHOLD", "Threshold", nullptr }, // XML ignores case, JSON does not
        { "Threshold", "Threshold", nullptr },
        { "myKnob", "Mine", "Added." },
        { "MYKNOB", "", "" },          // JSON ids are exact
        { "ratio", "Ratio", nullptr }, // a number keeps the built-in
        { "knee", "Error: title", "Only text" },
        { "attack", "Only title", "Error: description" },
        { "undoRedo", "Undo/Redo", nullptr }, // framework document
        { "help", "Dynamic help mode", nullptr },
        { "settings", "*BLIND*", "" },
        { "noSuchControl", "", "" },
        { "", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // lookUp returns the headline and text together. An id that no document knows gives two
        // empty strings.
        const auto entry = layer.lookUp (c.id);
        EXPECT_EQ (entry.headline, juce::String (c.headline));

        if (c.text != nullptr)
            EXPECT_EQ (entry.text, juce::String (c.text));
        else
            EXPECT_GT (entry.text.length(), 40);
    }

    // Faulty entries raise no message box; only a whole file that cannot be used does.
    EXPECT_TRUE (takeAlerts().isEmpty());
}

TEST_F (DynamicHelpTexts, EveryProductAndToolbarIdHasItsHeadline)
{
    // No user file exists here, so only the built-in documents answer.
    DynamicHelpOverlay layer ("VLK Brisemont");

    const std::vector<std::pair<const char*, const char*>> ids {
        { "releaseState", "Release state indicators" },
        { "threshold", "Threshold" },
        { "ratio", "Ratio" },
        { "peakCrest", "Peak Crest" },
        { "knee", "Soft Knee" },
        { "makeup", "Makeup gain" },
        { "dryMix", "Dry mix" },
        { "dryWet", "Dry/wet" },
        { "outGain", "Output gain" },
        { "attack", "Attack" },
        { "releasePeak", "Release peak" },
        { "releaseRMS", "Release RMS" },
        { "scHPSlope", "Sidechain filter slope" },
        { "scHPFreq", "Sidechain highpass filter frequency" },
        { "scStereoDiff", "Sidechain stereo difference" },
        { "bypass", "Bypass" },
        { "delta", "Delta" },
        { "quality", "Process quality" },
        { "gainReduction", "Gain reduction meter" },
        { "lowRelaxDisplay", "Low relax display" },
        { "stereoSensitivityDisplay", "Stereo sensitivity display" },
        { "stereoMode", "Process mode" },
        { "undoRedo", "Undo/Redo" },
        { "presetManagement", "Preset management" },
        { "abStates", "A/B States" },
        { "settings", "Settings" },
        { "kxEdition", "Corvane Edition" },
        { "help", "Dynamic help mode" },
    };

    for (const auto& [id, headline] : ids)
    {
        SCOPED_TRACE (id);
        const auto entry = layer.lookUp (id);
        EXPECT_EQ (entry.headline, juce::String (headline));
        // The text is trimmed first, so text made only of whitespace fails.
        EXPECT_FALSE (entry.text.trim().isEmpty());
    }
}

TEST_F (DynamicHelpTexts, TipsNameTheGestureThePanelAnswers)
{
    DynamicHelpOverlay layer ("VLK Brisemont");

    // The mix captions swap the knob on a double-click only; A and B switch
    // on a single click.
    struct Case
    {
        const char* id;
        const char* says;
        const char* neverSays;
    };
    // Each neverSays string starts with "\n", so it matches only a sentence that begins a line
    // with "Click". The contains check is case-sensitive, so "Double-click the DRY MIX caption"
    // does not trigger it.
    const std::vector<Case> cases {
        { "dryMix", "Double-click the DRY MIX caption to switch to the Dry/Wet control.", "\nClick the DRY MIX caption" },
        { "dryWet", "Double-click the WET DRY caption to switch back to the Dry Mix control.", "\nClick the WET DRY caption" },
        { "abStates", "Click A or B to switch between them", "Double-click A or B" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto text = layer.lookUp (c.id).text;
        EXPECT_TRUE (text.contains (c.says)) << text;
        EXPECT_FALSE (text.contains (c.neverSays)) << text;
    }
}

TEST_F (DynamicHelpTexts, AnXmlEntryWithoutTitleWarns)
{
    // The knob entry has CDATA text but no title attribute; the bare entry has a title but no
    // text.
    const char* text = "<?xml version=\"1.0\"?><helpResources><knob><![CDATA[Turn it.]]></knob><bare title=\"Bare\"/></helpResources>";
    const auto doc = HelpDocuments::parseXml (text, (int) std::strlen (text));
    ASSERT_NE (doc, nullptr);

    HelpDocuments::Entry knob, bare;
    // "KNOB" still finds <knob>, because XML lookups ignore case.
    HelpDocuments::lookUpXml (doc.get(), "KNOB", knob);
    HelpDocuments::lookUpXml (doc.get(), "bare", bare);

    // Unlike the JSON "Error: …" headlines, a missing XML title gives a warning headline. A
    // missing XML text is simply empty.
    EXPECT_EQ (knob.headline, "Warning: Missing headline");
    EXPECT_EQ (knob.text, "Turn it.");
    EXPECT_EQ (bare.headline, "Bare");
    EXPECT_EQ (bare.text, "");
}

TEST_F (DynamicHelpTexts, UnusableUserFilesAreReportedAndTheBuiltInTextsStay)
{
    // This string is 57 characters long, so "just under 1 MiB" pads it to exactly 1048576
    // characters. "over 1 MiB" adds 1048576 characters of padding to it.
    const juce::String valid = R"({"help":{"threshold":{"title":"Mine","description":"x"}}})";

    struct Case
    {
        const char* name;
        juce::String content;
        bool reported;
        const char* thresholdHeadline;
        const char* says = "";
    };

    // Depth counts every bracket and brace outside strings. "65 levels" is the outer object plus
    // 64 brackets, so it is refused. "64 levels" is three objects plus 61 brackets, so it is
    // accepted. A double quote inside a single-quoted string must not start a string in the depth
    // count; otherwise the 100000 brackets after it would be skipped as string content.
    const std::vector<Case> cases {
        { "malformed", R"({"help": {"threshold": )", true, "Threshold", "Syntax error" },
        { "over 1 MiB", valid + repeated (" ", 1024 * 1024), true, "Threshold", "larger than 1 MB" },
        { "very deep", repeated ("[", 200000), true, "Threshold", "64 levels" },
        { "65 levels", "{\"help\":" + repeated ("[", 64) + repeated ("]", 64) + "}", true, "Threshold", "64 levels" },
        { "64 levels", "{\"help\":{\"threshold\":{\"title\":\"Mine\",\"x\":" + repeated ("[", 61) + repeated ("]", 61) + "}}}",
          false, "Mine" },
        { "brackets inside a string", R"({"help":{"threshold":{"title":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"{{"}}})",
          false, "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"{{" },
        { "deep after a quote in single quotes", "{\"help\":['\"'," + repeated ("[", 100000), true, "Threshold", "64 levels" },
        { "brackets in single quotes", "{\"help\":{\"threshold\":{\"title\":'[[[\"[[[',\"description\":'x'}}}", false, "[[[\"[[[" },
        { "just under 1 MiB", valid + repeated (" ", 1024 * 1024 - valid.length()), false, "Mine" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case overwrites the same file.
        writeUserHelp (c.content);

        // A fresh overlay is built for each case, so each one reads the file just written.
        DynamicHelpOverlay layer ("VLK Brisemont");
        EXPECT_EQ (layer.userFileError.isNotEmpty(), c.reported) << layer.userFileError;
        EXPECT_EQ (layer.lookUp ("threshold").headline, juce::String (c.thresholdHeadline));
        // "ratio" is never overridden, so its built-in headline shows that a failed file leaves
        // the built-in texts in place.
        EXPECT_EQ (layer.lookUp ("ratio").headline, "Ratio");

        const auto alerts = takeAlerts();

        if (c.reported)
        {
            // A failed load raises exactly one box: the title followed by a single Ok button.
            ASSERT_EQ (alerts.size(), 1);
            EXPECT_EQ (alerts[0], "Help.json Error|[Ok]");
            EXPECT_TRUE (layer.userFileError.contains (c.says)) << layer.userFileError;
        }
        else
        {
            EXPECT_TRUE (alerts.isEmpty());
        }
    }
}

TEST_F (DynamicHelpTexts, NoFileOrAFolderInItsPlaceIsNotAnError)
{
    {
        DynamicHelpOverlay layer ("VLK Brisemont");
        EXPECT_TRUE (layer.userFileError.isEmpty());
    }

    // A folder at the file's path is treated like a missing file, with no error and no box.
    ASSERT_TRUE (userHelpFile().createDirectory());
    DynamicHelpOverlay layer ("VLK Brisemont");
    EXPECT_TRUE (layer.userFileError.isEmpty());
    EXPECT_EQ (layer.lookUp ("threshold").headline, "Threshold");
    EXPECT_TRUE (takeAlerts().isEmpty());
}
