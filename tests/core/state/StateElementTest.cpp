/*
 * Tests how the parameter manager set up by StateTestSupport reads preset state from XML elements
 * and writes it back. Reads are checked for which source wins per parameter: the text attribute,
 * an alternative key, the numbers in a "Logical" child, the live parameter or the value the record
 * held. Further tests cover the _Partial_ marker and the included flags, when modified is raised,
 * pastes and host state applied through readValuesFromXml, exact numbers on writing, and which
 * extra attributes travel. Every input element is built by makeElement; the parameter indices and
 * numParameters come from StateTestSupport.
 */
#include "StateTestSupport.h"

#include <cstdlib>
#include <utility>
#include <vector>

using namespace StateTest;

namespace
{
    using Attributes = std::vector<std::pair<const char*, const char*>>;

    // Puts the attributes on a root named "S" and the logical ones on a child, created only when
    // there are some, so that cases without logical values have no child at all.
    juce::XmlElement makeElement (const Attributes& attributes, const Attributes& logical)
    {
        juce::XmlElement element ("S");

        for (const auto& a : attributes)
            element.setAttribute (a.first, a.second);

        if (! logical.empty())
        {
            auto* numbers = element.createNewChildElement ("Logical"); // tag found ignoring case

            for (const auto& a : logical)
                numbers->setAttribute (a.first, a.second);
        }

        return element;
    }
}

// Traced precedence for threshold: readable text wins (-12); unreadable text falls to the logical
// value (-12.5), then to the live value (-7); with no text at all the record keeps -3, also when
// the logical value is infinite. A key in another letter case counts as missing.
TEST (StateElementTest, ReadingPrecedence)
{
    struct Case
    {
        const char* name;
        int index;
        Attributes attributes;
        Attributes logical;
        double expected;
    };

    // Before each read: the record holds -3 (threshold) and 9 (knee); the live
    // parameters hold -7 and 2.
    const std::vector<Case> cases = {
        { "text is read", threshold, { { "thresholdParam", "-12" } }, {}, -12.0 },
        { "text wins over logical", threshold, { { "thresholdParam", "-12" } }, { { "thresholdParam", "-12.5" } }, -12.0 },
        { "unreadable text, logical replaces", threshold, { { "thresholdParam", "abc" } }, { { "thresholdParam", "-12.5" } }, -12.5 },
        { "unreadable text gives the live value", threshold, { { "thresholdParam", "abc" } }, {}, -7.0 },
        { "logical alone", threshold, {}, { { "thresholdParam", "-12.5" } }, -12.5 },
        { "missing keeps the record's value", threshold, {}, {}, -3.0 },
        { "key case matters", threshold, { { "ThresholdParam", "-12" } }, {}, -3.0 },
        { "decimal comma", threshold, { { "thresholdParam", "-12,5" } }, {}, -12.5 },
        { "non-finite logical is unreadable", threshold, { { "thresholdParam", "abc" } }, { { "thresholdParam", "nan" } }, -7.0 },
        { "infinite logical is unreadable", threshold, {}, { { "thresholdParam", "-inf" } }, -3.0 },
        { "time without unit retry or clamp", releaseRms, { { "releaseRMSParam", "2.0" } }, {}, 2.0 },
        { "end label ignoring case", peakCrest, { { "peakCrestParam", "peak" } }, {}, -6.0 },
        { "other end label", peakCrest, { { "peakCrestParam", "RMS" } }, {}, 16.0 },
        { "minimum label", dryMix, { { "dryMixParam", "off" } }, {}, -60.0 },
        { "choice ignoring case", keyHPSlope, { { "keyHPSlopeParam", "6dB/oct" } }, {}, 2.0 },
        { "last choice", keyHPSlope, { { "keyHPSlopeParam", "12dB/oct" } }, {}, 3.0 },
        { "alternative key alone", softKnee, { { "kneeParam", "4.5" } }, {}, 4.5 },
        { "alternative key after unreadable key", softKnee, { { "softKneeParam", "x" }, { "kneeParam", "4.5" } }, {}, 4.5 },
        { "key wins over alternative key", softKnee, { { "softKneeParam", "3" }, { "kneeParam", "4.5" } }, {}, 3.0 },
        { "alternative key's logical", softKnee, {}, { { "kneeParam", "6.25" } }, 6.25 },
        { "key's logical before alternative", softKnee, { { "kneeParam", "4.5" } }, { { "softKneeParam", "7" } }, 7.0 },
        { "unreadable key, no alternative", softKnee, { { "softKneeParam", "x" } }, {}, 2.0 },
    };

    auto manager = makeSetUpManager();
    manager->getParameter (threshold)->setValue (true, -7.0);
    manager->getParameter (softKnee)->setValue (true, 2.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A fresh record for each case, so that nothing one read wrote is seen by the next.
        PresetState state (numParameters);
        state.values[threshold] = -3.0;
        state.values[softKnee] = 9.0;
        // The record's 220 shows that the case "time without unit" takes 2.0 as written, with no
        // unit guessed and no clamping to a range.
        state.values[releaseRms] = 220.0;

        manager->readStateFromXml (state, makeElement (c.attributes, c.logical));

        EXPECT_EQ (state.values[(size_t) c.index], c.expected);
        EXPECT_TRUE (state.used);
        // No case sets _Partial_, so every read is a full one and marks each parameter included.
        EXPECT_TRUE (state.included[(size_t) c.index]); // a full element includes everything
    }
}

TEST (StateElementTest, PartialMarkerAndIncludedFlags)
{
    struct Case
    {
        const char* marker;
        bool partial;
    };
    // Leading blanks and upper case still mark an element partial; absent, "0", "no" and "false"
    // make it full.
    const std::vector<Case> cases = { { "1", true }, { "true", true }, { "yes", true }, { "  Y", true }, { "0", false }, { "no", false }, { "false", false }, { nullptr, false } };

    auto manager = makeSetUpManager();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.marker != nullptr ? c.marker : "(absent)");

        auto element = makeElement ({ { "thresholdParam", "-20" } }, {});

        if (c.marker != nullptr)
            element.setAttribute ("_Partial_", c.marker);

        PresetState state (numParameters);
        // A stale extra attribute that the element lacks is gone after the read, so reading
        // replaces the record's extras rather than merging into them.
        state.extraAttributes["stale"] = "x";
        manager->readStateFromXml (state, element);

        EXPECT_EQ (state.partial, c.partial);
        EXPECT_TRUE (state.included[threshold]);
        // A partial element includes only the keys it holds; a full one includes every parameter.
        EXPECT_EQ ((bool) state.included[peakCrest], ! c.partial);
        EXPECT_TRUE (state.extraAttributes.empty());
    }
}

TEST (StateElementTest, ReadRaisesModifiedOnlyWhenAValueChanges)
{
    auto manager = makeSetUpManager();
    PresetState state (manager->presets[0]);
    state.modified = false;

    // The record already holds 0.0 for threshold, so this read changes nothing and modified must
    // stay false; -1.0 then differs and raises it.
    manager->readStateFromXml (state, makeElement ({ { "thresholdParam", "0.0" } }, {}));
    EXPECT_FALSE (state.modified);

    manager->readStateFromXml (state, makeElement ({ { "thresholdParam", "-1.0" } }, {}));
    EXPECT_TRUE (state.modified);
}

TEST (StateElementTest, PasteAndHostStateReads)
{
    struct Case
    {
        const char* name;
        const char* partialMarker; // null: none
        bool resetMissing;
        double threshold, softKnee, quality, hidden;
    };

    // Live before each read: threshold -7, knee 2, quality 0, hidden 8. The
    // element holds threshold -20 only. Reset values: knee 1, quality 1.
    const std::vector<Case> cases = {
        { "partial paste changes only what it holds", "yes", false, -20.0, 2.0, 0.0, 8.0 },
        { "partial host state keeps the rest too", "1", true, -20.0, 2.0, 0.0, 8.0 },
        { "full paste keeps the live rest", nullptr, false, -20.0, 2.0, 0.0, 8.0 },
        { "full host state resets the rest", nullptr, true, -20.0, 1.0, 1.0, 8.0 },
        { "partial of 0 is a full element", "0", true, -20.0, 1.0, 1.0, 8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto manager = makeSetUpManager();
        manager->getParameter (threshold)->setValue (true, -7.0);
        manager->getParameter (softKnee)->setValue (true, 2.0);
        manager->getParameter (quality)->setValue (true, 0.0);
        manager->getParameter (hidden)->setValue (true, 8.0);

        auto element = makeElement ({ { "thresholdParam", "-20" } }, {});

        if (c.partialMarker != nullptr)
            element.setAttribute ("_Partial_", c.partialMarker);

        // resetMissing only matters for full elements: missing saved parameters then go to their
        // reset values, while a partial element leaves them live either way.
        manager->readValuesFromXml (element, c.resetMissing);

        EXPECT_EQ (manager->getParameter (threshold)->getValue(), c.threshold);
        EXPECT_EQ (manager->getParameter (softKnee)->getValue(), c.softKnee);
        EXPECT_EQ (manager->getParameter (quality)->getValue(), c.quality);
        EXPECT_EQ (manager->getParameter (hidden)->getValue(), c.hidden); // NotSaved: never reset
    }
}

TEST (StateElementTest, WriteHoldsEverySavedParameterWithExactNumbers)
{
    auto manager = makeSetUpManager();

    PresetState state (numParameters);
    // -(0.1 + 0.2) is not exactly -0.3 in binary: the text attribute shows "-0.3", and the logical
    // child must keep the exact double, checked with strtod further down.
    state.values[threshold] = -(0.1 + 0.2);
    state.values[peakCrest] = 16.0;
    state.values[softKnee] = 1.0 / 3.0;
    state.values[releaseRms] = 2.0;
    state.values[keyHPSlope] = 2.0;
    state.values[dryMix] = -60.0;
    state.values[quality] = 1.0;
    state.values[hidden] = 7.0;
    state.values[attack] = 1.0e-7;
    state.included.assign (numParameters, false); // not consulted
    state.included[threshold] = true;

    // Pre-filled so the write shows what it keeps: the unrelated "keep" attribute and "other"
    // child survive, "old" is overwritten, and the upper-case "LOGICAL" child is found and reused.
    juce::XmlElement element ("S");
    element.setAttribute ("keep", "me");
    element.setAttribute ("thresholdParam", "old");
    element.createNewChildElement ("other");
    auto* existingLogical = element.createNewChildElement ("LOGICAL");

    // Labels come out as on reading: 16 as "RMS", -60 as "off", slope 2.0 as "6dB/Oct", quality
    // 1.0 as "Precise".
    manager->writeStateToXml (state, element, true);

    const std::vector<std::pair<const char*, const char*>> expectedTexts = {
        { "keep", "me" },
        { "thresholdParam", "-0.3" },
        { "peakCrestParam", "RMS" },
        { "softKneeParam", "0.3" },
        { "releaseRMSParam", "2.0" },
        { "keyHPSlopeParam", "6dB/Oct" },
        { "dryMixParam", "off" },
        { "qualityParam", "Precise" },
    };

    for (const auto& t : expectedTexts)
    {
        SCOPED_TRACE (t.first);
        EXPECT_EQ (element.getStringAttribute (t.first, "<missing>"), t.second);
    }

    EXPECT_TRUE (element.hasAttribute ("attackParam"));
    EXPECT_FALSE (element.hasAttribute ("hiddenParam"));
    // The alternative key is only read, never written.
    EXPECT_FALSE (element.hasAttribute ("kneeParam"));
    EXPECT_EQ (element.getNumChildElements(), 2);
    ASSERT_EQ (element.getChildElement (1), existingLogical); // reused, not duplicated

    for (int i = 0; i < numParameters; ++i)
    {
        const auto key = manager->getParameter (i)->getName();
        SCOPED_TRACE (key);

        if (i == hidden)
        {
            EXPECT_FALSE (existingLogical->hasAttribute (key));
            continue;
        }

        ASSERT_TRUE (existingLogical->hasAttribute (key));
        // The logical child holds every saved parameter at full precision, so a reread gives back
        // the very same double.
        EXPECT_EQ (std::strtod (existingLogical->getStringAttribute (key).toRawUTF8(), nullptr), state.values[(size_t) i]);
    }
}

TEST (StateElementTest, CurrentValuesWithoutLogicalAndName)
{
    auto manager = makeSetUpManager();
    manager->getParameter (threshold)->setValue (true, -12.5);

    juce::XmlElement element ("VLKBrisemont");
    // With false the element gets no logical child, and it gets no _Name_: one text attribute per
    // saved parameter, as a copied code needs.
    manager->writeCurrentValuesToXml (element, false);

    EXPECT_EQ (element.getStringAttribute ("thresholdParam"), "-12.5");
    EXPECT_EQ (element.getNumChildElements(), 0);
    EXPECT_FALSE (element.hasAttribute ("_Name_"));
    EXPECT_EQ (element.getNumAttributes(), numParameters - 1); // all but the NotSaved one

    // And back: a paste of that text restores the value.
    manager->getParameter (threshold)->setValue (true, 0.0);
    manager->readValuesFromXml (element, false);
    EXPECT_EQ (manager->getParameter (threshold)->getValue(), -12.5);
}

TEST (StateElementTest, OnlyRegisteredExtraAttributesTravel)
{
    auto manager = makeManager();
    // A registered extra attribute and its default; only registered names are written and read.
    manager->extraAttributes["colour"] = "blue";
    manager->setupPresets (nullptr);

    PresetState state (numParameters);
    state.extraAttributes["colour"] = "green";
    juce::XmlElement written ("S");
    manager->writeStateToXml (state, written, false);
    EXPECT_EQ (written.getStringAttribute ("colour"), "green");

    written.setAttribute ("unknown", "x");
    PresetState read (numParameters);
    // The unregistered "unknown" attribute is dropped on reading, and "colour" keeps the written
    // "green".
    manager->readStateFromXml (read, written);
    EXPECT_EQ (read.extraAttributes, (std::map<juce::String, juce::String> { { "colour", "green" } }));

    // A full element without it starts from the default.
    PresetState defaults (numParameters);
    manager->readStateFromXml (defaults, juce::XmlElement ("S"));
    EXPECT_EQ (defaults.extraAttributes, (std::map<juce::String, juce::String> { { "colour", "blue" } }));
}
