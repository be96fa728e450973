/*
 * Tests SettingsFilePatch::patch. It takes a file's text, the tree parsed from it and an edited
 * copy of that tree, and returns new text, or nothing when the change cannot be patched in. Each
 * case parses its text, copies and edits the tree, patches, compares the result with the exact
 * expected bytes, and then parses the result again to check it holds the edited tree. A changed
 * element is written whole in JUCE's layout, and new children go in before their parent's closing
 * tag with CRLF and indentation. Root changes, removals and a self-closing root give no patch.
 */
#include "core/parameters/SettingsFilePatch.h"
#include "core/text/StateXmlReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Only what changed is written anew; every other byte of the file stays.
namespace
{
    struct Case
    {
        const char* name;
        std::string text;
        std::function<void (juce::XmlElement&)> change;
        std::optional<std::string> expected; // nothing: the whole document must be written
    };

    // text with its one occurrence of from put as to.
    std::string replaced (std::string text, const std::string& from, const std::string& to)
    {
        // Only the first occurrence is replaced. A missing one is reported as a test failure, and
        // the text comes back unchanged.
        const auto at = text.find (from);
        EXPECT_NE (at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace (at, from.size(), to);
    }

    std::unique_ptr<juce::XmlElement> parse (const std::string& text)
    {
        return StateXmlReader::parse (text.data(), text.size());
    }
}

TEST (SettingsFilePatch, WritesOnlyChangedOrNewElements)
{
    // The file carries a commented-out tag, a single-quoted attribute holding '>' and CRLF line
    // ends. The expected patches keep all of them byte for byte.
    const std::string file = "<?xml version=\"1.0\"?>\r\n"
                             "<!-- <not an element/> -->\r\n"
                             "<Velkorin>\r\n"
                             "  <presets>\r\n"
                             "    <preset _No_=\"1000\" _Name_=\"Caf\xe9\" note='a > b'/>\r\n"
                             "    <preset _No_=\"1001\" _Name_=\"Two\"><logical a=\"1\"/></preset>\r\n"
                             "  </presets>\r\n"
                             "  <rendering always_highest_quality=\"no\"/>\r\n"
                             "</Velkorin>\r\n";

    const std::vector<Case> cases = {
        { "a setting changes", file,
          [] (juce::XmlElement& root)
          { root.getChildByName ("rendering")->setAttribute ("always_highest_quality", "yes"); },
          replaced (file, "always_highest_quality=\"no\"", "always_highest_quality=\"yes\"") },
        { "a group and a preset are added", file,
          [] (juce::XmlElement& root)
          {
              // With two additions, each lands before the closing tag of its own parent, and the
              // nested preset comes out on three lines.
              root.createNewChildElement ("snap")->setAttribute ("thresholdParam", "-20,0");
              auto* preset = root.getChildByName ("presets")->createNewChildElement ("preset");
              preset->setAttribute ("_No_", "1002");
              preset->createNewChildElement ("logical")->setAttribute ("a", "2");
          },
          replaced (replaced (file, "  </presets>\r\n",
                              "    <preset _No_=\"1002\">\r\n      <logical a=\"2\"/>\r\n    </preset>\r\n  </presets>\r\n"),
                    "</Velkorin>", "  <snap thresholdParam=\"-20,0\"/>\r\n</Velkorin>") },
        { "one preset changes", file,
          [] (juce::XmlElement& root)
          { root.getChildByName ("presets")->getChildElement (1)->setAttribute ("_Deleted_", "1"); },
          replaced (file, "<preset _No_=\"1001\" _Name_=\"Two\"><logical a=\"1\"/></preset>",
                    "<preset _No_=\"1001\" _Name_=\"Two\" _Deleted_=\"1\">\r\n      <logical a=\"1\"/>\r\n    </preset>") },
        { "a list that closes itself gets its first preset", "<Velkorin><presets/></Velkorin>",
          [] (juce::XmlElement& root)
          { root.getChildByName ("presets")->createNewChildElement ("preset")->setAttribute ("_No_", "1000"); },
          "<Velkorin><presets>\r\n  <preset _No_=\"1000\"/>\r\n</presets></Velkorin>" },
        { "an entry with text is written whole", "<Velkorin>\n <sliderMode>linear<sub/></sliderMode>\n</Velkorin>",
          [] (juce::XmlElement& root)
          {
              auto* entry = root.getChildByName ("sliderMode");
              entry->deleteAllTextElements();
              entry->addTextElement ("velocity");
          },
          // As JUCE writes mixed content; its line break is not moved in.
          "<Velkorin>\n <sliderMode>\r\n  <sub/>velocity</sliderMode>\n</Velkorin>" },
        { "a root that closes itself", "<Velkorin/>",
          [] (juce::XmlElement& root)
          { root.createNewChildElement ("snap"); },
          std::nullopt },
        { "a changed root", file,
          [] (juce::XmlElement& root)
          { root.setAttribute ("version", "2"); },
          std::nullopt },
        { "a removed child", file,
          [] (juce::XmlElement& root)
          { root.removeChildElement (root.getChildByName ("rendering"), true); },
          std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto original = parse (c.text);
        ASSERT_NE (original, nullptr);
        // A copy is edited because patch compares the untouched original with the edit; editing
        // the parsed tree itself would leave nothing to compare.
        juce::XmlElement changed (*original);
        c.change (changed);

        const auto patched = SettingsFilePatch::patch (c.text, *original, changed);
        // Whether a patch exists must match too, so falling back to a full write where a patch was
        // expected fails here.
        ASSERT_EQ (patched.has_value(), c.expected.has_value());

        if (! patched.has_value())
            continue;

        EXPECT_EQ (*patched, *c.expected);

        // Read back, the new text holds exactly the changed document.
        const auto reread = parse (*patched);
        ASSERT_NE (reread, nullptr);
        // This comparison does not ignore attribute order, so a patched element must keep its
        // attributes in the edited tree's order.
        EXPECT_TRUE (reread->isEquivalentTo (&changed, false));
    }
}
