/*
 * Checks the embedded resource table. The name lookup serves exactly the 32 listed resources,
 * returning the same pointer and size as the directly named symbols. Each resource decodes to its
 * expected PNG size, XML root or usable font. Unknown names, near-miss names and null get nothing,
 * and the name hash treats bytes as signed. Further tests check the factory presets document (ten
 * presets, their attribute order and shared values) and both help documents, which must be pure
 * ASCII with the listed entries in order, each carrying a title and a description text.
 */
#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <set>
#include <string>

namespace
{
    // Selects which decode check a resource gets.
    enum class Kind
    {
        png,
        xml,
        font
    };

    // width and height apply only to PNG entries and root only to XML entries; the defaults fill
    // the fields a kind does not use.
    struct Expected
    {
        const char* name;
        const char* direct; // the same block referred to by identifier
        int directSize;
        Kind kind;
        int width = 0; // png
        int height = 0;
        const char* root = nullptr; // xml
    };

// Expands one identifier into the first three fields (its name as text, its data symbol and its
// Size symbol), so the name and the symbols cannot drift apart.
#define VLK_RESOURCE(id) #id, EmbeddedResources::id, EmbeddedResources::id##Size

    const std::vector<Expected>& expectedResources()
    {
        // Order does not matter to the lookup test, which compares sets.
        static const std::vector<Expected> resources {
            { VLK_RESOURCE (OpenSansRegular_ttf), Kind::font },
            { VLK_RESOURCE (OpenSansSemiBold_ttf), Kind::font },
            { VLK_RESOURCE (shadowTile_png), Kind::png, 50, 50 },
            { VLK_RESOURCE (frameworkHelp_xml), Kind::xml, 0, 0, "helpResources" },
            { VLK_RESOURCE (knob_png), Kind::png, 200, 200 },
            { VLK_RESOURCE (knobLarge_png), Kind::png, 800, 800 },
            { VLK_RESOURCE (help_xml), Kind::xml, 0, 0, "helpResources" },
            { VLK_RESOURCE (background_png), Kind::png, 734, 280 },
            { VLK_RESOURCE (background125_png), Kind::png, 918, 350 },
            { VLK_RESOURCE (background150_png), Kind::png, 1101, 420 },
            { VLK_RESOURCE (bigToggleOn_png), Kind::png, 56, 49 },
            { VLK_RESOURCE (bigToggleOn125_png), Kind::png, 70, 61 },
            { VLK_RESOURCE (bigToggleOn150_png), Kind::png, 84, 74 },
            { VLK_RESOURCE (bigToggleOff_png), Kind::png, 56, 49 },
            { VLK_RESOURCE (bigToggleOff125_png), Kind::png, 70, 61 },
            { VLK_RESOURCE (bigToggleOff150_png), Kind::png, 84, 74 },
            { VLK_RESOURCE (buttonDown_png), Kind::png, 56, 26 },
            { VLK_RESOURCE (buttonDown125_png), Kind::png, 70, 33 },
            { VLK_RESOURCE (buttonDown150_png), Kind::png, 84, 39 },
            { VLK_RESOURCE (buttonUp_png), Kind::png, 56, 26 },
            { VLK_RESOURCE (buttonUp125_png), Kind::png, 70, 33 },
            { VLK_RESOURCE (buttonUp150_png), Kind::png, 84, 39 },
            { VLK_RESOURCE (stereoSensitivity_png), Kind::png, 56, 108 },
            { VLK_RESOURCE (stereoSensitivity125_png), Kind::png, 70, 135 },
            { VLK_RESOURCE (stereoSensitivity150_png), Kind::png, 84, 162 },
            { VLK_RESOURCE (led_png), Kind::png, 26, 156 },
            { VLK_RESOURCE (led125_png), Kind::png, 32, 192 },
            { VLK_RESOURCE (led150_png), Kind::png, 39, 234 },
            { VLK_RESOURCE (frame_png), Kind::png, 55, 21 },
            { VLK_RESOURCE (frame125_png), Kind::png, 68, 26 },
            { VLK_RESOURCE (frame150_png), Kind::png, 82, 31 },
            { VLK_RESOURCE (presets_xml), Kind::xml, 0, 0, "presets" },
        };
        return resources;
    }

#undef VLK_RESOURCE

    std::unique_ptr<juce::XmlElement> parseResource (const char* data, int size)
    {
        // The explicit size bounds the text, so parsing stops at the block's end. Callers assert
        // the result is non-null.
        return juce::XmlDocument::parse (juce::String::fromUTF8 (data, size));
    }
}

TEST (EmbeddedResources, TheLookupServesExactlyTheProductsResources)
{
    std::set<std::string> served, expected;

// The macro runs once for each resource the lookup serves, collecting its identifier as text.
#define VLK_COLLECT(id) served.insert (#id);
    VLK_FOR_EACH_NAMED_RESOURCE (VLK_COLLECT)
#undef VLK_COLLECT

    for (const auto& r : expectedResources())
        expected.insert (r.name);

    // The fixed count catches entries dropped from this table and from the served list together,
    // which the set comparison alone would miss.
    EXPECT_EQ (expected.size(), 32u);
    EXPECT_EQ (served, expected);
}

TEST (EmbeddedResources, EveryResourceIsFoundByNameWithItsContent)
{
    for (const auto& r : expectedResources())
    {
        SCOPED_TRACE (r.name);

        // Starting at -1 shows whether the lookup actually wrote the size.
        int size = -1;
        const auto* data = EmbeddedResources::getNamedResource (r.name, size);

        // Compares pointers, so the lookup must hand out the embedded block itself.
        ASSERT_EQ (data, r.direct);
        ASSERT_EQ (size, r.directSize);
        ASSERT_GT (size, 0);

        switch (r.kind)
        {
            case Kind::png:
            {
                // 8-bit RGBA, as the drawing code expects (IHDR bit depth and colour type).
                ASSERT_GT (size, 26);
                // Bytes 1 to 3 of the PNG signature spell "PNG".
                EXPECT_EQ (std::string (data + 1, 3), "PNG");
                EXPECT_EQ (static_cast<unsigned char> (data[24]), 8);
                EXPECT_EQ (static_cast<unsigned char> (data[25]), 6);

                const auto image = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
                ASSERT_TRUE (image.isValid());
                EXPECT_EQ (image.getWidth(), r.width);
                EXPECT_EQ (image.getHeight(), r.height);
                EXPECT_TRUE (image.hasAlphaChannel());
                break;
            }

            case Kind::xml:
            {
                const auto xml = parseResource (data, size);
                ASSERT_NE (xml, nullptr);
                EXPECT_EQ (xml->getTagName(), r.root);
                break;
            }

            case Kind::font:
            {
                const auto typeface = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
                ASSERT_NE (typeface, nullptr);
                EXPECT_EQ (typeface->getName(), "Open Sans");
                juce::GlyphArrangement glyphs;
                // Laying out "Ag" must give two glyphs, and the first glyph's outline must stand
                // taller than 10 at height 20, which shows the font has real outlines rather than
                // only a name.
                glyphs.addLineOfText (juce::Font (typeface).withHeight (20.0f), "Ag", 0.0f, 0.0f);
                ASSERT_EQ (glyphs.getNumGlyphs(), 2);
                juce::Path outline;
                glyphs.getGlyph (0).createPath (outline);
                EXPECT_GT (outline.getBounds().getHeight(), 10.0f);
                break;
            }
        }
    }
}

TEST (EmbeddedResources, TheTwoTextFontsAreTheRegularAndTheSemiBoldFace)
{
    const auto regular = juce::Typeface::createSystemTypefaceFor (EmbeddedResources::OpenSansRegular_ttf,
                                                                  static_cast<size_t> (EmbeddedResources::OpenSansRegular_ttfSize));
    const auto semiBold = juce::Typeface::createSystemTypefaceFor (EmbeddedResources::OpenSansSemiBold_ttf,
                                                                   static_cast<size_t> (EmbeddedResources::OpenSansSemiBold_ttfSize));
    // The two faces are told apart by their style strings; the semi-bold match ignores case and
    // spelling variants that contain "semibold".
    EXPECT_EQ (regular->getStyle(), "Regular");
    EXPECT_TRUE (semiBold->getStyle().containsIgnoreCase ("semibold")) << semiBold->getStyle();
}

TEST (EmbeddedResources, NamesThatAreNotResourcesAnswerNothing)
{
    // "iFlp_xml" has the hash of "help_xml": ('i' - 'h') * 31 == 'e' - 'F'.
    ASSERT_EQ (EmbeddedResources::hashName ("iFlp_xml"), EmbeddedResources::hashName ("help_xml"));

    // Covers case changes, a trailing space, a dot for the underscore, the Size suffix, the empty
    // name and a hash collision.
    const char* const unknown[] = {
        "help_json", "defaultHelp_json", "authors_txt", "nonsense", "", "iFlp_xml",
        "PRESETS_XML", "presets_xml ", "presets.xml", "presets_xmlSize",
        "FontAwesome_ttf", // embedded, but deliberately not served by name
    };

    for (const auto* name : unknown)
    {
        SCOPED_TRACE (name);
        // Set to a non-zero value first, because a miss must reset the size to 0.
        int size = 123;
        EXPECT_EQ (EmbeddedResources::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    int size = 123;
    // A null name must behave like an unknown one.
    EXPECT_EQ (EmbeddedResources::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResources, NameHashTakesBytesAsSigned)
{
    struct Case
    {
        const char* name;
        std::int32_t hash;
    };
    // The rows imply h = h × 31 + byte, starting from 0 ("a" gives 97). Read as signed, 0xC3 and
    // 0xA9 count as -61 and -87, giving 31 × -61 - 87 = -1978; unsigned bytes would give 6214.
    const Case cases[] = {
        { "presets_xml", -1053647156 },
        { "help_xml", -789428711 },
        { "", 0 },
        { "a", 97 },
        { "\xc3\xa9", 31 * -61 + -87 }, // UTF-8 e-acute: both bytes count negative
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (EmbeddedResources::hashName (c.name), c.hash);
    }
}

TEST (EmbeddedResources, TheIconFontIsEmbeddedOnItsOwn)
{
    // This font is left out of the name lookup (it is in the unknown list above) but is still
    // reachable through its symbol.
    ASSERT_GT (EmbeddedResources::FontAwesome_ttfSize, 0);
    const auto typeface = juce::Typeface::createSystemTypefaceFor (EmbeddedResources::FontAwesome_ttf,
                                                                   static_cast<size_t> (EmbeddedResources::FontAwesome_ttfSize));
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "FontAwesome");
}

//==============================================================================
TEST (FactoryPresetsDocument, HoldsTheTenFactoryPresetsInSlotOrder)
{
    const auto xml = parseResource (EmbeddedResources::presets_xml, EmbeddedResources::presets_xmlSize);
    ASSERT_NE (xml, nullptr);
    // The root must not carry an "active" attribute.
    EXPECT_FALSE (xml->hasAttribute ("active"));

    const juce::StringArray names {
        "Default",
        "Mastering - Tight",
        "Mastering - Smooth",
        "Mastering - Warm",
        "Mastering - Punchy (VLK)",
        "Drum Bus - Deep Control",
        "Drum Bus - Smasher",
        "Drum Bus - Ger:Bra 2014",
        "Vocal Bus - Tight",
        "Vocal Bus - Warm",
    };
    const juce::StringArray keys {
        "thresholdParam",
        "peakCrestParam",
        "softKneeParam",
        "ratioParam",
        "attackParam",
        "releasePeakParam",
        "releaseRMSParam",
        "makeUpParam",
        "dryMixParam",
        "dryWetParam",
        "dryMixModeParam",
        "outGainParam",
        "keyHPFrequencyParam",
        "keyHPSlopeParam",
        "keyStereoDiffParam",
        "deltaParam",
        "bypassParam",
        "qualityParam",
        "modeParam",
        "grDispScaleParam",
        "grDispModeParam",
    };

    // Slots are counted in document order, so names[slot] pins each preset to its position.
    ASSERT_EQ (xml->getNumChildElements(), names.size());

    int slot = 0;
    for (auto* preset : xml->getChildIterator())
    {
        SCOPED_TRACE (slot);
        EXPECT_EQ (preset->getTagName(), "preset");
        EXPECT_EQ (preset->getStringAttribute ("_Name_"), names[slot]);
        // The name must be the only attribute.
        EXPECT_EQ (preset->getNumAttributes(), 1); // no _No_, _Deleted_ or _Partial_

        ASSERT_EQ (preset->getNumChildElements(), 1);
        const auto* values = preset->getFirstChildElement();
        EXPECT_EQ (values->getTagName(), "Velkorin");
        ASSERT_EQ (values->getNumAttributes(), keys.size());

        // Compares attributes by index, so the order must match keys as well as the set of names.
        for (int i = 0; i < keys.size(); ++i)
            EXPECT_EQ (values->getAttributeName (i), keys[i]);

        // Values every factory preset shares.
        EXPECT_EQ (values->getStringAttribute ("dryMixParam"), "off");
        EXPECT_EQ (values->getStringAttribute ("dryWetParam"), "0");
        EXPECT_EQ (values->getStringAttribute ("qualityParam"), "Precise");
        EXPECT_EQ (values->getStringAttribute ("modeParam"), "Stereo");
        EXPECT_EQ (values->getStringAttribute ("grDispModeParam"), "Gain Reduction");
        ++slot;
    }

    // Texts the preset reader must see exactly as written.
    const auto value = [&xml] (int presetSlot, const char* key)
    {
        return xml->getChildElement (presetSlot)->getFirstChildElement()->getStringAttribute (key);
    };
    // The comparisons are on strings: "6.0" and "0.50" must keep their zeros, and slots 4 and 5
    // keep their different capitals in "Oct".
    EXPECT_EQ (value (0, "attackParam"), "6.0");
    EXPECT_EQ (value (4, "keyHPSlopeParam"), "6dB/Oct");
    EXPECT_EQ (value (5, "keyHPSlopeParam"), "6dB/oct");
    EXPECT_EQ (value (6, "peakCrestParam"), "Peak");
    EXPECT_EQ (value (6, "attackParam"), "0.50");
    EXPECT_EQ (value (7, "releaseRMSParam"), "2.0");
    EXPECT_EQ (value (9, "peakCrestParam"), "RMS");
    EXPECT_EQ (value (4, "grDispScaleParam"), "1");
}

//==============================================================================
namespace
{
    struct HelpEntry
    {
        const char* id;
        const char* title;
    };

    // Any fatal assertion here returns only from this helper. The calling test goes on but is
    // marked failed.
    void expectHelpDocument (const char* data, int size, const std::vector<HelpEntry>& entries)
    {
        for (int i = 0; i < size; ++i)
            ASSERT_LT (static_cast<unsigned char> (data[i]), 0x80) << "non-ASCII byte at " << i;

        const auto xml = parseResource (data, size);
        ASSERT_NE (xml, nullptr);
        ASSERT_EQ (xml->getTagName(), "helpResources");
        // Entries are matched by index, so the document must hold them in the listed order and
        // nothing else.
        ASSERT_EQ (xml->getNumChildElements(), static_cast<int> (entries.size()));

        for (size_t i = 0; i < entries.size(); ++i)
        {
            SCOPED_TRACE (entries[i].id);
            const auto* element = xml->getChildElement (static_cast<int> (i));
            EXPECT_EQ (element->getTagName(), entries[i].id);
            EXPECT_EQ (element->getStringAttribute ("title"), entries[i].title);

            // The help layer reads the description from the element's first child.
            const auto* text = element->getFirstChildElement();
            ASSERT_NE (text, nullptr);
            ASSERT_TRUE (text->isTextElement());
            // A description of 40 characters or fewer after trimming fails, which catches empty
            // and placeholder texts.
            EXPECT_GT (text->getText().trim().length(), 40);
        }
    }
}

TEST (HelpDocuments, FrameworkHelpHasEveryToolbarEntry)
{
    // Every toolbar entry must appear in this order with exactly these titles.
    expectHelpDocument (EmbeddedResources::frameworkHelp_xml, EmbeddedResources::frameworkHelp_xmlSize, {
                                                                                                            { "kxEdition", "Corvane Edition" },
                                                                                                            { "fullEdition", "Full Edition" },
                                                                                                            { "abStates", "A/B States" },
                                                                                                            { "help", "Dynamic help mode" },
                                                                                                            { "presetManagement", "Preset management" },
                                                                                                            { "settings", "Settings" },
                                                                                                            { "undoRedo", "Undo/Redo" },
                                                                                                        });
}

TEST (HelpDocuments, ProductHelpHasEveryControlEntry)
{
    // Every control entry must appear in this order with exactly these titles.
    expectHelpDocument (EmbeddedResources::help_xml, EmbeddedResources::help_xmlSize, {
                                                                                          { "threshold", "Threshold" },
                                                                                          { "peakCrest", "Peak Crest" },
                                                                                          { "knee", "Soft Knee" },
                                                                                          { "ratio", "Ratio" },
                                                                                          { "attack", "Attack" },
                                                                                          { "releasePeak", "Release peak" },
                                                                                          { "releaseRMS", "Release RMS" },
                                                                                          { "makeup", "Makeup gain" },
                                                                                          { "outGain", "Output gain" },
                                                                                          { "dryMix", "Dry mix" },
                                                                                          { "dryWet", "Dry/wet" },
                                                                                          { "scHPFreq", "Sidechain highpass filter frequency" },
                                                                                          { "scHPSlope", "Sidechain filter slope" },
                                                                                          { "scStereoDiff", "Sidechain stereo difference" },
                                                                                          { "bypass", "Bypass" },
                                                                                          { "delta", "Delta" },
                                                                                          { "lowRelaxDisplay", "Low relax display" },
                                                                                          { "stereoSensitivityDisplay", "Stereo sensitivity display" },
                                                                                          { "gainReduction", "Gain reduction meter" },
                                                                                          { "releaseState", "Release state indicators" },
                                                                                          { "quality", "Process quality" },
                                                                                          { "stereoMode", "Process mode" },
                                                                                      });
}
