/*
 * Checks how HostState turns a StateManager into the host's binary blob and back. The blob is the
 * "VC2!" tag, a little-endian length, one line of UTF-8 XML and a zero byte. Tests save through
 * the fixture's HostState and parse the result with JUCE directly. They restore into fresh
 * managers and compare presets, A/B and undo history. Foreign or broken blobs must reset the
 * manager to the first preset while keeping its undo history, user presets and the last accepted
 * version and param element; one test saves on one thread while another restores.
 */
#include "HostStateTestSupport.h"
#include "support/ScopedCLocale.h"

#include <atomic>
#include <thread>

using namespace HostStateTest;
using namespace StateTest;

namespace
{
    class HostStateTest : public HostStateFixture
    {
    protected:
        // Saves through the fixture's shared hostState, so the version and param element kept from
        // earlier restores are what get written; the default name is the one the round-trip test
        // expects back.
        Bytes save (StateManager& sm, const juce::String& instanceName = "VLK Brisemont (1)")
        {
            juce::MemoryBlock block;
            hostState.save (sm, instanceName, block);
            return toBytes (block);
        }

        static std::string textOf (const Bytes& b)
        {
            // Drops the 8-byte header (4 magic bytes, 4 length bytes) and the single trailing
            // zero, leaving only the XML text; the caller must pass at least 9 bytes.
            return std::string (b.begin() + 8, b.end() - 1);
        }
    };
}

TEST_F (HostStateTest, SavedBytesAreBinaryXmlOfTheWholeDocument)
{
    auto sm = makeBusyStateManager();
    const auto bytes = save (*sm, "Kick (2)");

    // Nine bytes or fewer would be header and terminator with no document, and textOf would then
    // read out of range.
    ASSERT_GT (bytes.size(), 9u);
    EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 4), "VC2!");
    // The length counts the text only: magic, length field and terminator make up the other 9
    // bytes, so a 300-byte blob carries 291.
    EXPECT_EQ (readLittleEndian32 (bytes, 4), bytes.size() - 9);
    EXPECT_EQ (bytes.back(), 0);

    const auto text = textOf (bytes);
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text.substr (0, 60);
    // The whole document is written as a single line, with no newlines between elements.
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    // An embedded zero would cut the text short for a reader that stops at the first zero.
    EXPECT_EQ (text.find ('\0'), std::string::npos);

    // Parsed by JUCE's own reader, independently of the code under test.
    const auto root = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "VLKBrisemont");
    EXPECT_TRUE (root->hasAttribute ("thresholdParam"));

    juce::StringArray tags;

    for (auto* child : root->getChildIterator())
        tags.add (child->getTagName());

    // The order of the top-level children is part of the format, so the names are joined and
    // compared as one string.
    EXPECT_EQ (tags.joinIntoString (","), "logical,presets,A,B,undo,info,param");
    EXPECT_EQ (root->getChildByName ("info")->getStringAttribute ("version"), "1.6.6");
    EXPECT_EQ (root->getChildByName ("param")->getStringAttribute ("instance"), "Kick (2)");
    // One child is written per undo entry, so the saved history is as long as the live one.
    EXPECT_EQ (root->getChildByName ("undo")->getNumChildElements(), sm->getUndoHistory().getNumEntries());
}

TEST_F (HostStateTest, SavedStateRestoresIntoAFreshInstance)
{
    auto sm = makeBusyStateManager();
    const auto bytes = save (*sm);

    auto fresh = makeStateManager();
    HostState freshState { "VLK Brisemont", "1.6.6" };
    // Restores into a HostState that has never saved or restored, so nothing carries over from the
    // fixture's instance.
    const auto restored = freshState.restore (*fresh, bytes.data(), (int) bytes.size());

    EXPECT_TRUE (restored.accepted);
    ASSERT_TRUE (restored.instanceName.has_value());
    // The name comes back from the instance attribute that save wrote into the param element.
    EXPECT_EQ (*restored.instanceName, "VLK Brisemont (1)");

    const auto& pm = *fresh->getParamManager();
    // Expected values mirror what makeBusyStateManager left behind: the glue preset selected, B
    // active and unlinked from A, and the renamed user slot.
    EXPECT_EQ (pm.currentPreset, (int) glueSlot);
    EXPECT_TRUE (pm.bIsActive);
    EXPECT_FALSE (pm.abLinked);
    EXPECT_EQ (pm.presets[user1].name, "Vocal");
    EXPECT_EQ (fresh->getUndoHistory().getNumEntries(), sm->getUndoHistory().getNumEntries());
    // Redo availability must survive as well, since the busy manager ends with an undo.
    EXPECT_EQ (fresh->canRedo(), sm->canRedo());

    // Values travel as their texts (the exact numbers are only a fallback),
    // so the first round trip may round them; from then on the document
    // stays the same.
    juce::MemoryBlock once, twice;
    freshState.save (*fresh, "VLK Brisemont (1)", once);
    auto third = makeStateManager();
    HostState thirdState { "VLK Brisemont", "1.6.6" };
    // A third instance restores the first re-save; saving it again must give identical text,
    // showing the round trip is stable after one pass.
    ASSERT_TRUE (thirdState.restore (*third, once.getData(), (int) once.getSize()).accepted);
    thirdState.save (*third, "VLK Brisemont (1)", twice);
    EXPECT_EQ (textOf (toBytes (twice)), textOf (toBytes (once)));
}

TEST_F (HostStateTest, ForeignOrBrokenBytesResetToTheFirstPreset)
{
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VLKBrisemont thresholdParam=\"-20\"/>";

    struct Case
    {
        const char* name;
        Bytes bytes;
        bool accepted;
    };

    Bytes wrongMagic = binaryState (document);
    // Only the last magic byte changes, while the length and text stay valid, so only the tag
    // check can reject this blob.
    wrongMagic[3] = '?';
    const Bytes header = binaryState ("");
    // Magic and a zero length field, with no text and no terminator.
    const Bytes eightBytes (header.begin(), header.begin() + 8);

    // The accepted cases show what the reader tolerates: the root tag is matched without regard to
    // case. The text ends at the length, the end of the data or the first zero, whichever comes
    // first. So an oversized length field is harmless, while a length that stops inside the root
    // leaves text that fails to parse.
    const std::vector<Case> cases {
        { "no bytes", {}, false },
        { "eight bytes", eightBytes, false },
        { "wrong magic", wrongMagic, false },
        { "zero length", binaryState (document, 0), false },
        { "random bytes", { 0x13, 0x37, 0xfe, 0x00, 0x42, 0x99, 0x01, 0x02, 0x03, 0x04 }, false },
        { "another product", binaryState ("<OtherProduct thresholdParam=\"-20\"/>"), false },
        { "text that is not XML", binaryState ("VLKBrisemont thresholdParam=-20"), false },
        { "length cuts the document", binaryState (document, (uint32_t) document.size() - 3), false },
        { "root tag in other case", binaryState ("<vlkBRISEMONT thresholdParam=\"-20\"/>"), true },
        { "length beyond the data", binaryState (document, 0xffffffffu), true },
        { "length beyond, no zero", binaryState (document, 0xffffffffu, false), true },
        { "garbage after a zero", binaryState (document + std::string (1, '\0') + "<junk", 0xffffffffu), true },
    };

    // A host that adopted a Turkish user's locale reads the same: there "I"
    // is not the capital of "i".
    const auto check = [&]
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            auto sm = makeStateManager();
            sm->selectPreset (glueSlot);
            sm->copyAToB();
            sm->switchToB();
            // Moves the manager away from the defaults (glue preset, B active and unlinked, knee
            // changed) so that a reset in the rejected cases can be seen.
            step (*sm, softKnee, 12.0);
            // Undo length before restoring; a rejected restore must neither add nor drop entries.
            const int entries = sm->getUndoHistory().getNumEntries();

            EXPECT_EQ (restore (*sm, c.bytes), c.accepted);
            const auto& pm = *sm->getParamManager();

            if (c.accepted)
            {
                // Each accepted document sets the threshold to -20, so any accepted restore shows
                // that value.
                EXPECT_DOUBLE_EQ (value (*sm, threshold), -20.0);
                continue;
            }

            // A rejected blob resets to preset 0 with A active and A/B linked, taking that
            // preset's values.
            EXPECT_EQ (pm.currentPreset, 0);
            EXPECT_FALSE (pm.bIsActive);
            EXPECT_TRUE (pm.abLinked);
            EXPECT_DOUBLE_EQ (value (*sm, threshold), -1.0); // "Default"
            EXPECT_DOUBLE_EQ (value (*sm, softKnee), 1.0);
            EXPECT_EQ (sm->getUndoHistory().getNumEntries(), entries);
        }
    };

    checkAlsoUnderATurkishLocale (check);
}

TEST_F (HostStateTest, ResetKeepsVersionParamElementAndTheUsersPresets)
{
    // User presets are written before the manager is made, so it loads "Mine" into the first user
    // slot.
    writeUserPresets ({ { 1000, "Mine", -25.0 } });
    auto sm = makeStateManager();

    ASSERT_TRUE (restore (*sm, binaryState ("<VLKBrisemont><info version=\"1.2.3\"/><param instance=\"Bass\" extra=\"x\"/></VLKBrisemont>")));
    // A rejected restore after an accepted one must leave untouched the version, the kept param
    // element with its unknown attribute and the loaded user presets.
    ASSERT_FALSE (restore (*sm, binaryState ("<SomethingElse/>")));

    EXPECT_EQ (hostState.getVersionString(), "1.2.3");
    EXPECT_EQ (hostState.getParamElement().getStringAttribute ("extra"), "x");
    EXPECT_EQ (sm->getParamManager()->presets[user0].name, "Mine");
    EXPECT_DOUBLE_EQ (sm->getParamManager()->presets[user0].values[threshold], -25.0);
}

TEST_F (HostStateTest, VersionAndParamElementFollowTheRestoredState)
{
    struct Case
    {
        const char* name;
        const char* children;
        const char* version; // after restoring
        // Empty optional when the restored param has no instance attribute, but an empty string
        // when the attribute is there and empty.
        std::optional<juce::String> instance;
        const char* kept; // the kept element's "extra" attribute
    };

    // Each case restores over the seed. A missing info clears the version to empty, a missing
    // param keeps the seed's element, and the param tag is matched without regard to case.
    const std::vector<Case> cases {
        { "both", "<info version=\"1.5.0\"/><param instance=\"Bass\" extra=\"a\"><sub/></param>", "1.5.0", juce::String ("Bass"), "a" },
        { "no info", "<param instance=\"Bass\" extra=\"a\"/>", "", juce::String ("Bass"), "a" },
        { "info without version", "<INFO/>", "", std::nullopt, "kept" },
        { "param in other case", "<Param extra=\"b\"/>", "", std::nullopt, "b" },
        { "empty instance", "<info version=\"2\"/><param instance=\"\"/>", "2", juce::String(), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto sm = makeStateManager();
        HostState state { "VLK Brisemont", "1.6.6" };

        // Something to keep when the state has no "param".
        const auto seed = binaryState ("<VLKBrisemont><info version=\"1.6.6\"/><param extra=\"kept\"/></VLKBrisemont>");
        // The seed supplies an earlier version and a param with extra="kept", which each case
        // either replaces or keeps.
        ASSERT_TRUE (state.restore (*sm, seed.data(), (int) seed.size()).accepted);

        const auto bytes = binaryState (std::string ("<VLKBrisemont>") + c.children + "</VLKBrisemont>");
        const auto restored = state.restore (*sm, bytes.data(), (int) bytes.size());
        ASSERT_TRUE (restored.accepted);
        EXPECT_EQ (restored.instanceName, c.instance);
        EXPECT_EQ (state.getVersionString(), c.version);
        EXPECT_EQ (state.getParamElement().getStringAttribute ("extra"), c.kept);

        // The next save writes what was restored, with the current name.
        const auto document = state.createDocument (*sm, "Now (1)");
        EXPECT_EQ (document->getChildByName ("info")->getStringAttribute ("version"), c.version);
        // Takes the last child instead of looking it up by name, because a restored element keeps
        // its own tag case, such as Param.
        const auto* param = document->getChildElement (document->getNumChildElements() - 1);
        EXPECT_TRUE (param->getTagName().equalsIgnoreCase ("param"));
        // The instance is rewritten with the name passed to createDocument, even when the restored
        // element held another one.
        EXPECT_EQ (param->getStringAttribute ("instance"), "Now (1)");
        EXPECT_EQ (param->getStringAttribute ("extra"), c.kept);
    }

    // A fresh state saves the constructor's version and an empty "param".
    auto sm = makeStateManager();
    const auto document = hostState.createDocument (*sm, "VLK Brisemont (3)");
    EXPECT_EQ (document->getChildByName ("info")->getStringAttribute ("version"), "1.6.6");
    // A fresh param element holds only the instance attribute that createDocument adds.
    EXPECT_EQ (document->getChildByName ("param")->getNumAttributes(), 1);
}

TEST_F (HostStateTest, KeptParamElementWithMixedContentSavesAndComesBack)
{
    // Text before an element that has children of its own: JUCE's
    // single-line writer crashes on this shape.
    auto sm = makeStateManager();
    // Mixed text and nested elements inside param must be kept as they came.
    ASSERT_TRUE (restore (*sm, binaryState ("<VLKBrisemont><param>one<a><b>two</b></a>three<c/></param></VLKBrisemont>")));

    const auto bytes = save (*sm, "N (1)");
    // Saving this shape must still produce a single line.
    EXPECT_EQ (textOf (bytes).find ('\n'), std::string::npos);

    auto fresh = makeStateManager();
    HostState freshState { "VLK Brisemont", "1.6.6" };
    ASSERT_TRUE (freshState.restore (*fresh, bytes.data(), (int) bytes.size()).accepted);
    // The restored copy must equal the kept element plus the instance attribute; the kept element
    // itself still has none, so save writes the name only into the document.
    EXPECT_EQ (freshState.getParamElement().toString (juce::XmlElement::TextFormat().withoutHeader()),
               hostState.getParamElement().toString (juce::XmlElement::TextFormat().withoutHeader()).replace ("<param>", "<param instance=\"N (1)\">"));
    // All three text pieces survive, in their original order.
    EXPECT_EQ (freshState.getParamElement().getAllSubText(), "onetwothree");
}

TEST_F (HostStateTest, RootTagIsTheProductNameWithoutSpaces)
{
    EXPECT_EQ (hostState.getRootTag(), "VLKBrisemont");
    // Every space is dropped, consecutive ones included: "A B  C" becomes "ABC".
    EXPECT_EQ (HostState ("A B  C", "1").getRootTag(), "ABC");
}

TEST_F (HostStateTest, SaveWhileAnotherThreadRestoresIsSafe)
{
    auto sm = makeBusyStateManager();
    const auto seed = save (*sm);
    std::atomic<bool> stop { false };

    // The restorer keeps replacing the version and param element with new documents, each param
    // carrying a 200-character attribute.
    std::thread restorer ([&]
                          {
        for (int i = 0; i < 200 && ! stop.load(); ++i)
        {
            const auto bytes = binaryState ("<VLKBrisemont><info version=\"v" + std::to_string (i)
                                            + "\"/><param instance=\"n" + std::to_string (i) + "\" a=\"" + std::string (200, 'x') + "\"/></VLKBrisemont>");
            // The result is ignored; what matters is that the shared HostState contents change
            // while saves run.
            hostState.restore (*sm, bytes.data(), (int) bytes.size());
        } });

    for (int i = 0; i < 200; ++i)
    {
        const auto bytes = save (*sm);
        // Skips the 8-byte header and drops the terminator before parsing.
        const auto root = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes.data()) + 8, (int) bytes.size() - 9));
        ASSERT_NE (root, nullptr);
        const auto version = root->getChildByName ("info")->getStringAttribute ("version");
        // Every save must parse and carry either the seed's version or one written by the
        // restorer.
        EXPECT_TRUE (version == "1.6.6" || version.startsWith ("v")) << version;
    }

    // Ends the restorer early if it is still looping, then waits for it to finish.
    stop.store (true);
    restorer.join();
}
