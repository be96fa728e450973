/*
 * Tests ProductSettings, the settings cache that sits over the product file. Each test builds
 * instances from the fixture's file name and a ParamManager. It then compares what getSetting
 * returns through the cache with what readProductFile and fileSetting read straight from disk. The
 * tests cover first-run creation of the folder and file, the case rules of element lookup, the
 * cache and generation counter that instances share, when the cache reads the file again, failed
 * and unparsable writes, and stored tick lists that override or add to the built-in ones.
 * destroySettingsCache is called wherever a test needs the cache to start in step with the file.
 */
#include "StateTestSupport.h"

#include "core/state/ProductFile.h"
#include "support/ScopedCLocale.h"

#include <thread>
#include <utility>
#include <vector>

using namespace StateTest;

namespace
{
    // Adds helpers that read a setting in two ways, from the file on disk and through an
    // instance's cache, so a test can tell when the two differ.
    class ProductSettingsTest : public ProductFileFixture
    {
    protected:
        // Parses the file again on every call. It returns "<no file>" when the file cannot be read
        // or parsed and "<missing>" when the element or the attribute is absent, so a failing
        // expectation shows which part was absent.
        juce::String fileSetting (const juce::String& element, const juce::String& attribute) const
        {
            const auto root = readProductFile();

            if (root == nullptr)
                return "<no file>";

            if (auto* group = root->getChildByName (element))
                return group->getStringAttribute (attribute, "<missing>");

            return "<missing>";
        }

        juce::String cachedSetting (ProductSettings& settings, const juce::String& element, const juce::String& attribute)
        {
            // getSetting leaves its out-value alone on a miss (FirstRunCreatesFolderAndFile checks
            // this), so the marker survives exactly when nothing was found. The empty braces mean
            // no alternative attribute.
            juce::String value = "<missing>";
            settings.getSetting (element, attribute, {}, value);
            return value;
        }

        // A whole second well in the past, so any real write differs from it.
        static juce::int64 pastSecond()
        {
            // Dividing by 1000 and multiplying back drops the millisecond part. For example, 1 234
            // 567 890 123 ms gives 1 234 567 890 s; minus 3600 that is 1 234 564 290 s, returned
            // as 1 234 564 290 000 ms.
            return (juce::Time::currentTimeMillis() / 1000 - 3600) * 1000;
        }

        // Made before the test body runs, so every ProductSettings in a test can be given
        // *manager.
        std::unique_ptr<ParamManager> manager = makeSetUpManager();
    };
}

// On first use only the folder appears: a read that finds nothing creates the data folder but not
// the file, and the first successful write creates the file. Elements are expected in the order
// they were first set, and saveParameterTicks adds snap last.
TEST_F (ProductSettingsTest, FirstRunCreatesFolderAndFile)
{
    ProductSettings settings (fileName, *manager);
    ASSERT_FALSE (dataFolder().exists());

    juce::String value = "untouched";
    // The empty braces mean no alternative attribute. Because nothing is stored yet, the read
    // fails and must leave value as it was.
    EXPECT_FALSE (settings.getSetting ("rendering", "always_highest_quality", {}, value));
    EXPECT_EQ (value, "untouched");
    EXPECT_TRUE (dataFolder().isDirectory());
    EXPECT_FALSE (productFile().exists());
    EXPECT_EQ (settings.productFilePath, productFile().getFullPathName());

    EXPECT_TRUE (settings.setSetting ("rendering", "always_highest_quality", "no"));
    EXPECT_TRUE (settings.setSetting ("on_load", "AAX_useLegacyPluginID", "0"));
    EXPECT_TRUE (settings.setSetting ("on_load", "AAX_stepped_force_old_behavior", "0"));

    // Gives threshold a tick list so that saveParameterTicks has something to write under its name
    // in snap.
    manager->getParameter (threshold)->parseTicks ("-50.0,-25.0,0.0");
    EXPECT_TRUE (settings.saveParameterTicks());

    const auto root = readProductFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Velkorin");
    // Exactly three children: both on_load attributes share one element instead of each getting an
    // element of its own.
    ASSERT_EQ (root->getNumChildElements(), 3);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "rendering");
    EXPECT_EQ (root->getChildElement (1)->getTagName(), "on_load");
    EXPECT_EQ (root->getChildElement (2)->getTagName(), "snap");
    EXPECT_EQ (fileSetting ("rendering", "always_highest_quality"), "no");
    EXPECT_EQ (fileSetting ("on_load", "AAX_useLegacyPluginID"), "0");
    EXPECT_EQ (fileSetting ("on_load", "AAX_stepped_force_old_behavior"), "0");
    EXPECT_EQ (fileSetting ("snap", "thresholdParam"), "-50.0,-25.0,0.0");
    // The written file is expected to use CRLF line endings.
    EXPECT_TRUE (productFile().loadFileAsString().contains ("\r\n"));
}

// Calls the free functions getSettingFromXml and setSettingInXml directly on a parsed document,
// with no file and no cache involved.
TEST_F (ProductSettingsTest, LookupRules)
{
    struct Case
    {
        const char* name;
        const char* element;
        const char* attribute;
        const char* alternative;
        const char* expected; // null: not found, value untouched
    };

    // Two elements that differ only in case. Every row that matches either of them expects 1.25,
    // so the first one in document order wins and UI_SCALE's 9 is never returned.
    const auto document = parse (R"(<Velkorin>
        <ui_scale scale="1.25" zoom="2"/>
        <UI_SCALE scale="9"/>
        <refreshRate fps="30"/>
    </Velkorin>)");

    // Element names match regardless of case; attribute names must match exactly. The alternative
    // attribute is used only when the main one is absent, and an element missing the attribute
    // counts as not found.
    const std::vector<Case> cases = {
        { "exact attribute", "ui_scale", "scale", "", "1.25" },
        { "element ignoring case, first one", "Ui_Scale", "scale", "", "1.25" },
        { "element in capitals, first one", "UI_SCALE", "scale", "", "1.25" },
        { "attribute case matters", "ui_scale", "Scale", "", nullptr },
        { "alternative attribute", "ui_scale", "size", "zoom", "2" },
        { "attribute before alternative", "ui_scale", "scale", "zoom", "1.25" },
        { "only the first element counts", "ui_scale", "other", "", nullptr },
        { "missing element", "last_update_check", "time", "", nullptr },
        { "a sibling further on", "refreshRate", "fps", "", "30" },
    };

    // A host that adopted a Turkish user's locale reads the same: there "I"
    // is not the capital of "i".
    const auto check = [&]
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            juce::String value = "untouched";
            // Only the first setting element is passed in. The refreshRate row, the third sibling,
            // is still found, so the function searches the siblings that follow.
            const bool found = getSettingFromXml (document->getFirstChildElement(), c.element, c.attribute, c.alternative, value);
            EXPECT_EQ (found, c.expected != nullptr);
            // On a miss the expected value is the untouched marker, which catches a function that
            // writes its out-value even when it fails.
            EXPECT_EQ (value, c.expected != nullptr ? c.expected : "untouched");
        }

        juce::XmlElement root ("Velkorin");
        // The second call uses a different case. It is expected to update the existing element,
        // keeping its first spelling, rather than add a second element.
        setSettingInXml (root, "ui_scale", "scale", "1.5");
        setSettingInXml (root, "UI_Scale", "scale", "2.0");
        ASSERT_EQ (root.getNumChildElements(), 1);
        EXPECT_EQ (root.getChildElement (0)->getTagName(), "ui_scale");
        EXPECT_EQ (root.getChildElement (0)->getStringAttribute ("scale"), "2.0");
    };

    // The same checks must hold under the locale that checkAlsoUnderATurkishLocale sets, where
    // case folding of the letter i differs.
    checkAlsoUnderATurkishLocale (check);
}

// Two instances over one file name, each with its own manager, share one cache: a write through
// first reads back through second.
TEST_F (ProductSettingsTest, InstancesShareSettingsAndEqualWritesCostNothing)
{
    auto otherManager = makeSetUpManager();
    ProductSettings first (fileName, *manager);
    ProductSettings second (fileName, *otherManager);

    EXPECT_TRUE (first.setSetting ("ui_scale", "scale", "1.0"));
    // The generation is a static counter shared by the whole process and moved by earlier tests
    // too, so the test compares against values taken during the test, never against absolute
    // numbers.
    const int generation = ProductSettings::getSettingsGeneration();

    EXPECT_TRUE (first.setSetting ("ui_scale", "scale", "1.25"));
    EXPECT_GT (ProductSettings::getSettingsGeneration(), generation);
    EXPECT_EQ (cachedSetting (second, "ui_scale", "scale"), "1.25");
    EXPECT_EQ (fileSetting ("ui_scale", "scale"), "1.25");

    // The same value again, from either instance: no write, no new generation.
    const auto identity = fileIdentity();
    const int settled = ProductSettings::getSettingsGeneration();
    EXPECT_TRUE (second.setSetting ("ui_scale", "scale", "1.25"));
    EXPECT_TRUE (first.setSetting ("ui_scale", "scale", "1.25"));
    // An equal identity shows the file was not rewritten by either of the repeated writes.
    EXPECT_EQ (fileIdentity(), identity);
    EXPECT_EQ (ProductSettings::getSettingsGeneration(), settled);
}

// The file is replaced behind the cache's back and given a time 10 s in the future, so it looks
// newer than the copy the cache read.
TEST_F (ProductSettingsTest, AHandEditWithANewerTimeIsPickedUp)
{
    ProductSettings settings (fileName, *manager);
    ASSERT_TRUE (settings.setSetting ("ui_scale", "scale", "1.0"));

    // Start from a cache that matches the file exactly.
    ProductSettings::destroySettingsCache();
    // After the cache was destroyed, this read refills it from the file, so cache and file now
    // agree exactly.
    EXPECT_EQ (cachedSetting (settings, "ui_scale", "scale"), "1.0");
    const int generation = ProductSettings::getSettingsGeneration();

    writeProductFile (R"(<?xml version="1.0" encoding="UTF-8"?>
<Velkorin><ui_scale scale="1.5"/><refreshRate fps="60"/></Velkorin>)");
    setFileTime (juce::Time::currentTimeMillis() + 10000);

    // Reads alone do not look at the file; the next write re-reads it first.
    EXPECT_EQ (cachedSetting (settings, "ui_scale", "scale"), "1.0");
    // A write to an unrelated key triggers the re-read. The hand-edited values 1.5 and 60 must
    // survive it, and the new key must be added beside them.
    EXPECT_TRUE (settings.setSetting ("sliderIncrement", "mode", "1"));

    // Taking in the hand edit counts as a change and raises the generation.
    EXPECT_GT (ProductSettings::getSettingsGeneration(), generation);
    EXPECT_EQ (cachedSetting (settings, "refreshRate", "fps"), "60");
    EXPECT_EQ (fileSetting ("refreshRate", "fps"), "60");
    EXPECT_EQ (fileSetting ("ui_scale", "scale"), "1.5");
    EXPECT_EQ (fileSetting ("sliderIncrement", "mode"), "1");
}

// The preset is written by the manager, not through this instance. The file time is then set back
// to the second the cache holds, and the settings write is still expected to keep the preset.
TEST_F (ProductSettingsTest, ASettingsWriteKeepsAPresetJustSavedWithinTheSameFileTime)
{
    ProductSettings settings (fileName, *manager);
    ASSERT_TRUE (settings.setSetting ("ui_scale", "scale", "1.25"));

    // The cache holds the file as of a known whole second ...
    const auto second = pastSecond();
    // The time is set before the cache is destroyed, so the refill records this second as the time
    // of the file.
    setFileTime (second);
    ProductSettings::destroySettingsCache();
    ASSERT_EQ (cachedSetting (settings, "ui_scale", "scale"), "1.25");

    // ... a preset is saved directly, and the file system shows the same time
    // (coarse file times, or both writes in one millisecond).
    manager->currentPreset = 3;
    // Slot 3 named "Saved" is written by savePresetToFile, which writes the product file itself.
    manager->presets[3].name = "Saved";
    ASSERT_TRUE (manager->savePresetToFile (fileName));
    // Sets the time back so the file shows the very second the cache already holds, even though
    // its content changed.
    setFileTime (second);

    // This write must keep the presets element that the manager added, along with the cached 1.25.
    ASSERT_TRUE (settings.setSetting ("refreshRate", "fps", "30"));

    const auto root = readProductFile();
    ASSERT_NE (root, nullptr);
    const auto* list = root->getChildByName ("presets");
    ASSERT_NE (list, nullptr);
    ASSERT_NE (list->getChildByName ("preset"), nullptr);
    EXPECT_EQ (list->getChildByName ("preset")->getStringAttribute ("_Name_"), "Saved");
    EXPECT_EQ (fileSetting ("refreshRate", "fps"), "30");
    EXPECT_EQ (fileSetting ("ui_scale", "scale"), "1.25");
}

// FailingFileWrites makes file writes fail while it is in scope. The failed setSetting must return
// false, leave the generation unchanged, and leave both file and cache at 1.0.
TEST_F (ProductSettingsTest, AFailedWriteDoesNotCount)
{
    ProductSettings settings (fileName, *manager);
    ASSERT_TRUE (settings.setSetting ("ui_scale", "scale", "1.0"));

    // A cache in step with the file, so the failing write needs no refill.
    ProductSettings::destroySettingsCache();
    ASSERT_EQ (cachedSetting (settings, "ui_scale", "scale"), "1.0");
    const int generation = ProductSettings::getSettingsGeneration();

    {
        FailingFileWrites failing;
        EXPECT_FALSE (settings.setSetting ("ui_scale", "scale", "1.5"));
        EXPECT_EQ (ProductSettings::getSettingsGeneration(), generation);
    }

    EXPECT_EQ (fileSetting ("ui_scale", "scale"), "1.0");
    EXPECT_EQ (cachedSetting (settings, "ui_scale", "scale"), "1.0"); // the cache mirrors the file

    // The same value again is written, not skipped as unchanged.
    EXPECT_TRUE (settings.setSetting ("ui_scale", "scale", "1.5"));
    // Had the cache kept 1.5 after the failed write, this equal-value write would have been
    // skipped and the file would still read 1.0.
    EXPECT_EQ (fileSetting ("ui_scale", "scale"), "1.5");
}

TEST_F (ProductSettingsTest, FilesTheCacheCannotUse)
{
    ProductSettings settings (fileName, *manager);

    // Does not parse: reads fail, writes do nothing, the file stays as it is.
    const juce::String broken = R"(<Velkorin><ui_scale scale="1.5"/>)";
    writeProductFile (broken);
    juce::String value = "untouched";
    EXPECT_FALSE (settings.getSetting ("ui_scale", "scale", {}, value));
    // Writes refuse to touch a file they cannot parse. The same goes for saveParameterTicks, and
    // the content is compared byte for byte afterwards.
    EXPECT_FALSE (settings.setSetting ("ui_scale", "scale", "2.0"));
    EXPECT_FALSE (settings.saveParameterTicks());
    EXPECT_EQ (productFile().loadFileAsString(), broken);
    EXPECT_EQ (value, "untouched");

    // Repaired: the next access reads it.
    writeProductFile (R"(<Velkorin><ui_scale scale="1.5"/></Velkorin>)");
    EXPECT_EQ (cachedSetting (settings, "ui_scale", "scale"), "1.5");

    // Another document element: kept as read, and writes go into it.
    ProductSettings::destroySettingsCache();
    // A root tag different from the one a fresh file gets (see FirstRunCreatesFolderAndFile). The
    // write below must keep it.
    writeProductFile (R"(<Other><ui_scale scale="3"/></Other>)");
    EXPECT_EQ (cachedSetting (settings, "ui_scale", "scale"), "3");
    EXPECT_TRUE (settings.setSetting ("ui_scale", "scale", "4"));
    const auto root = readProductFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Other");
    EXPECT_EQ (fileSetting ("ui_scale", "scale"), "4");
}

// The stored snap element holds lists under thresholdParam and kneeParam. setParameterTicks with
// useStored set installs the stored list when the parameter's own key has one, and otherwise
// parses the built-in text.
TEST_F (ProductSettingsTest, AStoredTickListOverridesTheBuiltInOne)
{
    writeProductFile (R"(<Velkorin><snap thresholdParam="-40.0,-20.0,-10.0" kneeParam="2.0,4.0"/></Velkorin>)");
    ProductSettings settings (fileName, *manager);

    settings.setParameterTicks (threshold, ":::1.0", true);
    settings.setParameterTicks (peakCrest, ":::0.5", true);
    settings.setParameterTicks (softKnee, ":::1.0", true); // stored only under its alternative key

    // Builds a fresh parameter from the factory and parses text into it, giving the tick vector
    // that text produces, to compare with what the manager's parameter received.
    auto expectedTicks = [] (std::unique_ptr<Parameter> p, const juce::String& text)
    {
        p->parseTicks (text);
        return p->getTicks();
    };

    EXPECT_EQ (manager->getParameter (threshold)->getTicks(),
               expectedTicks (ProductParameters::threshold(), "-40.0,-20.0,-10.0"));
    // The built-in text gives different ticks, so the expectation above really tells the stored
    // list from the built-in one.
    EXPECT_NE (manager->getParameter (threshold)->getTicks(),
               expectedTicks (ProductParameters::threshold(), ":::1.0"));
    EXPECT_EQ (manager->getParameter (peakCrest)->getTicks(),
               expectedTicks (ProductParameters::peakCrest(), ":::0.5"));
    // softKnee gets its built-in list even though kneeParam holds one: the value under the
    // alternative key is not installed.
    EXPECT_EQ (manager->getParameter (softKnee)->getTicks(),
               expectedTicks (ProductParameters::softKnee(), ":::1.0"));

    // Without useStored the stored list is not consulted.
    settings.setParameterTicks (threshold, ":::1.0", false);
    EXPECT_EQ (manager->getParameter (threshold)->getTicks(),
               expectedTicks (ProductParameters::threshold(), ":::1.0"));

    // An out-of-range index reaches the sentinel, which ignores it.
    settings.setParameterTicks (numParameters, "1,2,3", true);
    // invalid is a static sentinel parameter; its tick list stays empty even though "1,2,3" was
    // offered to it.
    EXPECT_TRUE (Parameter::invalid.getTicks().empty());
}

TEST_F (ProductSettingsTest, MissingTickListsAreWrittenOnce)
{
    writeProductFile (R"(<Velkorin><snap kneeParam="2.0,4.0"/></Velkorin>)");

    // Built-in texts for four parameters. Only softKnee has a stored entry, and that entry is
    // under its alternative key.
    const std::vector<std::pair<int, const char*>> builtIn = { { threshold, ":::1.0" }, { peakCrest, ":::0.5" }, { softKnee, ":::1.0" }, { releaseRms, "20.0,50.0,100.0" } };
    {
        ProductSettings settings (fileName, *manager);

        for (const auto& b : builtIn)
            settings.setParameterTicks (b.first, b.second, true);

        // Runs inside a block so this instance is gone before the file is checked and before the
        // next instance is built.
        EXPECT_TRUE (settings.saveParameterTicks());
    }

    const auto root = readProductFile();
    ASSERT_NE (root, nullptr);
    const auto* snap = root->getChildByName ("snap");
    ASSERT_NE (snap, nullptr);
    EXPECT_FALSE (snap->hasAttribute ("softKneeParam"));   // its alternative key already holds one
    EXPECT_FALSE (snap->hasAttribute ("keyHPSlopeParam")); // no ticks, no list
    // The text is written from the installed ticks, not copied from the text given:
    // "20.0,50.0,100.0" comes back as "20,50,100,2000".
    EXPECT_EQ (snap->getStringAttribute ("releaseRMSParam"), "20,50,100,2000");

    // Each stored text reads back as the list it was written from.
    for (const int index : { (int) threshold, (int) peakCrest, (int) releaseRms })
    {
        auto* p = manager->getParameter (index);
        SCOPED_TRACE (p->getName());
        const auto installed = p->getTicks();
        // Reparsing overwrites the parameter's ticks. Equality with the copy taken first proves
        // the round trip and leaves the parameter as it was.
        p->parseTicks (snap->getStringAttribute (p->getName()));
        EXPECT_EQ (p->getTicks(), installed);
    }

    // The next construction finds every list and writes nothing.
    ProductSettings::destroySettingsCache();
    // Identity taken after the cache was destroyed, so the new instance has to read the file
    // again.
    const auto identity = fileIdentity();
    auto nextManager = makeSetUpManager();
    ProductSettings next (fileName, *nextManager);

    for (const auto& b : builtIn)
        next.setParameterTicks (b.first, b.second, true);

    EXPECT_TRUE (next.saveParameterTicks());
    // Every key already holds a list, so saveParameterTicks succeeds without rewriting the file.
    EXPECT_EQ (fileIdentity(), identity);
}

// One thread writes settings through ProductSettings while another saves presets through a
// separate manager. After both join, the file must hold all four preset names and the last scale.
TEST_F (ProductSettingsTest, SettingsWritesAndPresetSavesFromSeveralThreads)
{
    ProductSettings settings (fileName, *manager);
    auto presetManager = makeSetUpManager();
    constexpr int rounds = 40;

    std::thread settingsThread ([&]
                                {
        for (int i = 0; i < rounds; ++i)
            settings.setSetting ("ui_scale", "scale", juce::String (i)); });

    std::thread presetThread ([&]
                              {
        for (int i = 0; i < rounds; ++i)
        {
            // Slots cycle through 3 to 6, and i % 4 always gives a slot the same name. For
            // example, i = 5 gives slot 4 named P1; a slot's final name is "P" followed by its
            // slot number minus 3.
            presetManager->currentPreset = 3 + i % 4;
            presetManager->presets[(size_t) presetManager->currentPreset].name = "P" + juce::String (i % 4);
            presetManager->savePresetToFile (fileName);
        } });

    settingsThread.join();
    presetThread.join();

    // Every preset survived every settings write, and the last setting is there.
    auto fresh = makeSetUpManager();
    const auto root = readProductFile();
    ASSERT_NE (root, nullptr);
    ASSERT_NE (root->getChildByName ("presets"), nullptr);
    // Loads the presets element into a new manager so names are read through the normal preset
    // parser.
    fresh->readPresets (*root->getChildByName ("presets"), false);

    for (int slot = 3; slot < 7; ++slot)
        EXPECT_EQ (fresh->presets[(size_t) slot].name, "P" + juce::String (slot - 3));

    // The last round writes i = 39, which is rounds - 1.
    EXPECT_EQ (fileSetting ("ui_scale", "scale"), juce::String (rounds - 1));
}
