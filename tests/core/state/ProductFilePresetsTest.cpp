/*
 * Checks how ParamManager keeps presets in the product's XML file under a "presets" element. In
 * that file, user slots 3 to 6 are numbered 1000 to 1003 and factory slot 0 is numbered "1". The
 * fixture's save helper writes one slot, and readBack stands in for a new instance reading the
 * file. The tests follow each preset through saving, marking as deleted, saving again, finding a
 * free user slot and reloading. They also check that an unparsable file, a failed write or a
 * missing folder leaves what is on disk untouched.
 */
#include "StateTestSupport.h"

#include "core/state/ProductFile.h"

#include <utility>
#include <vector>

using namespace StateTest;

namespace
{
    // Builds on ProductFileFixture, which supplies fileName, productFile, dataFolder,
    // readProductFile and makeSetUpManager.
    class ProductFilePresetsTest : public ProductFileFixture
    {
    protected:
        // Makes slot current with the given name and threshold and saves it.
        bool save (ParamManager& manager, int slot, const juce::String& name, double thresholdValue)
        {
            // savePresetToFile takes no slot, so the entry it writes comes from currentPreset; the
            // slot must be made current before saving.
            manager.currentPreset = slot;
            manager.presets[(size_t) slot].name = name;
            manager.getParameter (threshold)->setValue (true, thresholdValue);
            return manager.savePresetToFile (fileName);
        }

        // What a new instance does at start: read the file's "presets" into the slots.
        std::unique_ptr<ParamManager> readBack()
        {
            auto manager = makeSetUpManager();
            const auto document = readProductFile();

            // A missing or unparsable file, or one without a "presets" element, leaves the new
            // manager with its initial slots.
            if (document != nullptr)
                if (auto* list = document->getChildByName ("presets"))
                    manager->readPresets (*list, false);

            return manager;
        }

        std::vector<juce::XmlElement*> presetEntries() const
        {
            std::vector<juce::XmlElement*> entries;
            // The parsed document is kept in a member so that the raw element pointers returned
            // here stay valid until the next call. It is mutable because this method is const.
            document = readProductFile();

            if (document != nullptr)
                if (auto* list = document->getChildByName ("presets"))
                    for (auto* e : list->getChildWithTagNameIterator ("preset"))
                        entries.push_back (e);

            return entries;
        }

        mutable std::unique_ptr<juce::XmlElement> document;
    };
}

TEST_F (ProductFilePresetsTest, UserPresetsRoundTripThroughTheFile)
{
    auto manager = makeSetUpManager();
    // There is no data folder yet, so the first save must create it.
    ASSERT_FALSE (dataFolder().exists());

    ASSERT_TRUE (save (*manager, 5, "Lead", -33.3));
    // This is set after slot 5 is saved and before slot 3, so slot 5 keeps the default of 3.0 and
    // slot 3 gets -6.0, as the checks at the end show.
    manager->getParameter (peakCrest)->setValue (true, -6.0);
    // The ampersand and the quotes test that XML escaping survives the trip out to the file and
    // back.
    ASSERT_TRUE (save (*manager, 3, "Bass & \"Sub\"", -20.0));
    ASSERT_TRUE (save (*manager, 0, "My Default", -1.5));
    EXPECT_TRUE (manager->presets[3].used);

    // The file as XML, with the names spelled out here.
    const auto text = productFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto root = readProductFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Velkorin");
    ASSERT_EQ (root->getNumChildElements(), 1);
    const auto* list = root->getFirstChildElement();
    EXPECT_EQ (list->getTagName(), "presets");

    // Entries appear in order of first save, not slot order. User slot s gets number 1000 + s - 3,
    // so slot 5 becomes 1002 and slot 3 becomes 1000, while factory slot 0 becomes 1.
    const std::vector<std::pair<const char*, const char*>> expected = { { "1002", "Lead" },
                                                                        { "1000", "Bass & \"Sub\"" },
                                                                        { "1", "My Default" } };
    ASSERT_EQ (list->getNumChildElements(), (int) expected.size());

    for (int i = 0; i < (int) expected.size(); ++i)
    {
        const auto* entry = list->getChildElement (i);
        SCOPED_TRACE (expected[(size_t) i].second);
        EXPECT_EQ (entry->getTagName(), "preset");
        // _No_ and _Name_ must be the first two attributes, ahead of the parameter values.
        EXPECT_EQ (entry->getAttributeName (0), "_No_");
        EXPECT_EQ (entry->getAttributeName (1), "_Name_");
        EXPECT_EQ (entry->getStringAttribute ("_No_"), expected[(size_t) i].first);
        EXPECT_EQ (entry->getStringAttribute ("_Name_"), expected[(size_t) i].second);
        EXPECT_FALSE (entry->hasAttribute ("_Deleted_"));
        EXPECT_TRUE (entry->hasAttribute ("thresholdParam"));
        EXPECT_TRUE (entry->hasAttribute ("peakCrestParam"));
        EXPECT_FALSE (entry->hasAttribute ("hiddenParam")); // NotSaved
        // Each entry also carries a "logical" child element that holds the threshold.
        ASSERT_NE (entry->getChildByName ("logical"), nullptr);
        EXPECT_TRUE (entry->getChildByName ("logical")->hasAttribute ("thresholdParam"));
    }

    // A fresh manager reads the same names and values back.
    auto fresh = readBack();
    const std::vector<std::pair<int, double>> slots = { { 5, -33.3 }, { 3, -20.0 }, { 0, -1.5 } };

    for (const auto& s : slots)
    {
        SCOPED_TRACE (s.first);
        EXPECT_EQ (fresh->presets[(size_t) s.first].name, manager->presets[(size_t) s.first].name);
        EXPECT_EQ (fresh->presets[(size_t) s.first].values[threshold], s.second);
        EXPECT_TRUE (fresh->presets[(size_t) s.first].used);
    }

    EXPECT_EQ (fresh->presets[5].values[peakCrest], 3.0);
    EXPECT_EQ (fresh->presets[3].values[peakCrest], -6.0);
    // Slot 4 was never saved, so it stays unused after the reload.
    EXPECT_FALSE (fresh->presets[4].used);
}

TEST_F (ProductFilePresetsTest, DeletingMarksAndSavingAgainClears)
{
    auto manager = makeSetUpManager();
    ASSERT_TRUE (save (*manager, 4, "Vocal", -10.0));
    ASSERT_TRUE (save (*manager, 5, "Keys", -11.0));

    // Deleting keeps the element and adds _Deleted_="1"; a new instance then skips that slot.
    ASSERT_TRUE (manager->markPresetDeleted (fileName, 4));
    auto entries = presetEntries();
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0]->getStringAttribute ("_Deleted_"), "1");
    EXPECT_FALSE (entries[1]->hasAttribute ("_Deleted_"));

    auto fresh = readBack();
    EXPECT_FALSE (fresh->presets[4].used);
    EXPECT_EQ (fresh->presets[5].name, "Keys");
    // Slot 3 (number 1000) was never written, and it is lower than the deleted slot 4, so it is
    // returned first.
    EXPECT_EQ (manager->findFreeUserPresetSlot (fileName), 3);

    ASSERT_TRUE (save (*manager, 4, "Vocal 2", -12.0));
    entries = presetEntries();
    ASSERT_EQ (entries.size(), 2u); // the number keeps its element
    // Saving again sets _Deleted_ to "0" rather than removing the attribute.
    EXPECT_EQ (entries[0]->getStringAttribute ("_Deleted_"), "0");
    EXPECT_EQ (entries[0]->getStringAttribute ("_Name_"), "Vocal 2");
    // Values are written with at least one decimal, so -12 is stored as "-12.0".
    EXPECT_EQ (entries[0]->getStringAttribute ("thresholdParam"), "-12.0");

    fresh = readBack();
    EXPECT_EQ (fresh->presets[4].name, "Vocal 2");
    EXPECT_EQ (fresh->presets[4].values[threshold], -12.0);
}

TEST_F (ProductFilePresetsTest, FindFreeUserPresetSlot)
{
    struct Case
    {
        const char* name;
        const char* file;
        int expected;
    };

    // User slots 3 to 6 hold numbers 1000 to 1003.
    const std::vector<Case> cases = {
        { "no file", nullptr, 3 },
        { "file does not parse", "<Velkorin><presets>", 3 },
        { "no presets element", "<Velkorin><ui_scale scale=\"1\"/></Velkorin>", 3 },
        { "1000, 1001 and a deleted 1002",
          R"(<Velkorin><presets><preset _No_="1000"/><preset _No_="1001"/><preset _No_="1002" _Deleted_="1"/></presets></Velkorin>)", 5 },
        { "all user numbers",
          R"(<Velkorin><presets><preset _No_="1003"/><preset _No_="1001"/><preset _No_="1000"/><preset _No_="1002"/></presets></Velkorin>)", -1 },
        { "a deleted entry frees its slot",
          R"(<Velkorin><presets><preset _No_="1000"/><preset _No_="1001" _Deleted_="true"/><preset _No_="1002"/><preset _No_="1003"/></presets></Velkorin>)", 4 },
        { "factory numbers and missing numbers mark nothing",
          R"(<Velkorin><presets><preset _No_="1"/><preset _No_="3"/><preset/></presets></Velkorin>)", 3 },
        { "numbers beyond the slots are ignored",
          R"(<Velkorin><presets><preset _No_="1009"/><preset _No_="999"/></presets></Velkorin>)", 3 },
        { "tags ignoring case, any document element",
          R"(<Other><PRESETS><Preset _No_="1000"/></PRESETS></Other>)", 4 },
        { "a small number below 1000 names slot number - 1",
          R"(<Velkorin><presets><preset _No_="4"/></presets></Velkorin>)", 4 },
    };

    // One manager serves every case. Nothing is saved through it, and the file is deleted and
    // rewritten before each case, so the answer depends only on the file.
    auto manager = makeSetUpManager();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        productFile().deleteFile();

        if (c.file != nullptr)
            writeProductFile (c.file);

        EXPECT_EQ (manager->findFreeUserPresetSlot (fileName), c.expected);
    }
}

TEST_F (ProductFilePresetsTest, AFileThatDoesNotParseIsLeftAlone)
{
    // The preset tag is never closed, so the file does not parse and neither save nor delete may
    // replace it.
    const juce::String broken = "<Velkorin><presets><preset _No_=\"1000\" _Name_=\"Mine\"";
    writeProductFile (broken);

    auto manager = makeSetUpManager();
    EXPECT_FALSE (save (*manager, 3, "New", -3.0));
    EXPECT_FALSE (manager->markPresetDeleted (fileName, 3));
    EXPECT_EQ (productFile().loadFileAsString(), broken);
}

TEST_F (ProductFilePresetsTest, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    auto manager = makeSetUpManager();
    ASSERT_TRUE (save (*manager, 3, "Old", -3.0));
    const auto before = productFile().loadFileAsString();

    // Set beforehand so the check after the failed save can show the flag was not cleared.
    manager->presets[3].modified = true;
    {
        // Only the two calls inside this block run while FailingFileWrites lives.
        FailingFileWrites failing;
        EXPECT_FALSE (save (*manager, 3, "New", -4.0));
        EXPECT_FALSE (manager->markPresetDeleted (fileName, 3));
    }

    EXPECT_EQ (productFile().loadFileAsString(), before);
    EXPECT_TRUE (manager->presets[3].modified);
    // Hidden files counted too: no temporary file is left behind, only the
    // file, its lock file and the moments of its entries.
    juce::StringArray names;

    for (const auto& f : dataFolder().findChildFiles (juce::File::findFiles, false, "*"))
        names.add (f.getFileName());

    // The names are sorted so the joined list has a fixed order: the hidden lock and moments
    // files, then the file itself.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"), ".VLK Brisemont.conf.lock|.VLK Brisemont.conf.moments|VLK Brisemont.conf");
}

TEST_F (ProductFilePresetsTest, NoFolderNoSave)
{
    // A plain file where the maker's folder should be.
    ASSERT_TRUE (home.getConfigFolder().createDirectory().wasOk());
    // A plain file sits at the folder's path, so the folder cannot be created and saving fails
    // without touching that file.
    ASSERT_TRUE (dataFolder().replaceWithText ("in the way"));

    auto manager = makeSetUpManager();
    EXPECT_FALSE (save (*manager, 3, "New", -3.0));
    EXPECT_EQ (dataFolder().loadFileAsString(), "in the way");
}

TEST_F (ProductFilePresetsTest, ReloadPresetFromFile)
{
    auto manager = makeSetUpManager();
    ASSERT_TRUE (save (*manager, 4, "Stored", -20.0));

    // Edit the slot without saving, then reload it.
    manager->getParameter (threshold)->setValue (true, -5.0);
    manager->presets[4].name = "Edited";
    manager->syncCurrentPreset();
    // Cleared after the edits, so the later check sees only the change that reloadPresetFromFile
    // signals.
    manager->presetListChanged.store (false);

    // Reloads the current slot, 4, from the file, undoing the unsaved name and threshold.
    manager->reloadPresetFromFile (fileName);

    const auto& slot = manager->presets[4];
    EXPECT_EQ (slot.name, "Stored");
    EXPECT_EQ (slot.values[threshold], -20.0);
    EXPECT_FALSE (slot.modified);
    EXPECT_TRUE (slot.used);
    EXPECT_TRUE (manager->presetListChanged.load());
    EXPECT_EQ (manager->getParameter (threshold)->getValue(), -20.0);
    // The stored values are those just read, so the defaults follow the file.
    EXPECT_EQ (slot.storedValues, slot.values);
    EXPECT_EQ (manager->getParameter (threshold)->getDefaultValue(), -20.0);

    // Deleted in the file: the slot comes back as its initial copy.
    ASSERT_TRUE (manager->markPresetDeleted (fileName, 4));
    // The entry now has _Deleted_="1", so the slot falls back to its entry in initialPresets and
    // the threshold returns to 0.0.
    manager->reloadPresetFromFile (fileName);
    EXPECT_EQ (slot.name, manager->initialPresets[4].name);
    EXPECT_EQ (slot.values, manager->initialPresets[4].values);
    EXPECT_FALSE (slot.used);
    EXPECT_EQ (manager->getParameter (threshold)->getValue(), 0.0);
}

TEST_F (ProductFilePresetsTest, ReloadIgnoresAForeignDocument)
{
    // The document element is not the product's own. findFreeUserPresetSlot accepts any document
    // element, but reload must ignore this one.
    writeProductFile (R"(<Other><presets><preset _No_="1001" _Name_="Foreign" thresholdParam="-9"/></presets></Other>)");

    auto manager = makeSetUpManager();
    manager->currentPreset = 4;
    manager->getParameter (threshold)->setValue (true, -5.0);
    manager->reloadPresetFromFile (fileName);

    EXPECT_EQ (manager->presets[4].name, manager->initialPresets[4].name);
    // The threshold is neither the edited -5.0 nor the foreign -9, because the slot was reset to
    // its initial copy.
    EXPECT_EQ (manager->getParameter (threshold)->getValue(), 0.0);
}
