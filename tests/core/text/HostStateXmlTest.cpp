// The host state's XML reader against JUCE's writer and reader.

#include "core/text/StateXmlReader.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Hands the string's bytes and length to the reader. The text needn't end in a zero byte, but
    // a zero byte inside it still ends the document, as the last test shows.
    std::unique_ptr<juce::XmlElement> read (const std::string& text)
    {
        return StateXmlReader::parse (text.data(), text.size());
    }

    std::string repeat (const std::string& s, int n)
    {
        std::string out;

        for (int i = 0; i < n; ++i)
            out += s;

        return out;
    }
}

TEST (HostStateXmlTest, ReadsWhatJuceWritesAsJuceReadsIt)
{
    // Values with everything JUCE escapes: markup characters, control
    // characters, line breaks, non-ASCII and characters beyond the BMP.
    const juce::StringArray values {
        "", "plain", "a < b > c & d \" e ' f", "line\nbreak\r\ttab", juce::String::charToString (1),
        juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8"), "   spaces   "
    };

    juce::XmlElement root ("VLKBrisemont");

    for (int i = 0; i < values.size(); ++i)
        root.setAttribute ("v" + juce::String (i), values[i]);

    // Nested children, and text mixed with a child in param, check the tree's structure as well as
    // the attribute values.
    auto* undo = root.createNewChildElement ("undo");

    for (int i = 0; i < 3; ++i)
        undo->createNewChildElement ("ui")->setAttribute ("op", i);

    auto* param = root.createNewChildElement ("param");
    param->addTextElement (juce::CharPointer_UTF8 ("text & <more> \xc3\xa9"));
    param->createNewChildElement ("sub")->setAttribute ("x", "y");

    // Covers the single-line form and the default form, which adds the XML declaration and line
    // breaks, so the reader must get past both.
    for (const auto& format : { juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat() })
    {
        const auto text = root.toString (format).toStdString();
        const auto ours = read (text);
        const auto juces = juce::parseXML (text);

        ASSERT_NE (ours, nullptr) << text;
        ASSERT_NE (juces, nullptr);
        // Passing false to isEquivalentTo also requires the attributes to come in the same order.
        EXPECT_TRUE (ours->isEquivalentTo (juces.get(), false)) << ours->toString() << "\n"
                                                                << juces->toString();
        // Comparing with the element that was written, not only with JUCE's reading of it, catches
        // a fault both readers would share.
        EXPECT_TRUE (ours->isEquivalentTo (&root, false));

        for (int i = 0; i < values.size(); ++i)
            EXPECT_EQ (ours->getStringAttribute ("v" + juce::String (i)), values[i]) << i;
    }
}

TEST (HostStateXmlTest, AcceptsWellFormedDocuments)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* expected; // the element as JUCE writes it again
    };

    // A null expected only requires the document to be accepted; the references case is checked by
    // value below. The last case expects two U+FFFD because 0xff is never valid UTF-8 and 0xc3
    // starts a two-byte sequence that the quote cuts short.
    const std::vector<Case> cases {
        { "declaration and comments", "<?xml version=\"1.0\"?>\n<!-- a --><r a='1'><!-- b --></r><!-- tail -->", "<r a=\"1\"/>" },
        { "single quotes and spaces", "<r  a = 'x\"y'  b=\"z\" ></r >", "<r a=\"x&quot;y\" b=\"z\"/>" },
        { "character references", "<r a=\"&#65;&#x42;&#x1F3B8;&lt;&gt;&amp;&quot;&apos;\"/>", nullptr },
        { "raw UTF-8", "<r a=\"Caf\xc3\xa9\"/>", "<r a=\"Caf&#233;\"/>" },
        { "text, CDATA and processing instructions", "<r>one<?pi x?><![CDATA[<two>]]><c/>  </r>", "<r>one&lt;two&gt;<c/></r>" },
        { "white space only text is no node", "<r>\n  <c/>\n</r>", "<r><c/></r>" },
        { "non-ASCII names", "<r \xc3\xa9t\xc3\xa9=\"1\"/>", nullptr },
        { "whatever follows the root", "<r/>trailing <junk", "<r/>" },
        { "invalid UTF-8 becomes U+FFFD", "<r a=\"\xff\xc3\"/>", "<r a=\"&#65533;&#65533;\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto element = read (c.text);
        ASSERT_NE (element, nullptr);

        if (c.expected != nullptr)
        {
            // The element is written on one line without a header so it can equal the expected
            // text. JUCE's writer escapes non-ASCII characters, so é comes back as &#233;.
            EXPECT_EQ (element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), c.expected);
        }
    }

    // Decimal and hexadecimal references, including one beyond the BMP, and the five predefined
    // entities must all decode to their characters.
    EXPECT_EQ (read ("<r a=\"&#65;&#x42;&#x1F3B8;&lt;&gt;&amp;&quot;&apos;\"/>")->getStringAttribute ("a"),
               juce::String (juce::CharPointer_UTF8 ("AB\xf0\x9f\x8e\xb8<>&\"'")));
}

TEST (HostStateXmlTest, RefusesWhatIsNotAWellFormedDocumentWithinTheLimits)
{
    // Builds one element with n attributes named a0, a1 and so on; attributes (2) gives <r a0=""
    // a1=""/>. The names are distinct so that the repeated-attribute rule plays no part in the
    // limit cases.
    const auto attributes = [] (int n)
    {
        std::string s ("<r");

        for (int i = 0; i < n; ++i)
            s += " a" + std::to_string (i) + "=\"\"";

        return s + "/>";
    };

    // Each of these must yield nullptr, never a partial tree. A byte order mark, a document type
    // and markup declarations are refused outright, not skipped.
    const std::vector<std::pair<const char*, std::string>> cases {
        { "empty", "" },
        { "only a declaration", "<?xml version=\"1.0\"?>" },
        { "text", "hello" },
        { "byte order mark", "\xef\xbb\xbf<r/>" },
        { "document type", "<!DOCTYPE r><r/>" },
        { "unknown entity", "<r a=\"&nbsp;\"/>" },
        { "entity without semicolon", "<r a=\"&amp\"/>" },
        { "reference to zero", "<r a=\"&#0;\"/>" },
        { "reference to a surrogate", "<r a=\"&#xD800;\"/>" },
        { "reference beyond Unicode", "<r a=\"&#x110000;\"/>" },
        { "empty reference", "<r a=\"&#;\"/>" },
        { "huge reference", "<r a=\"&#99999999999999999999;\"/>" },
        { "mismatched end tag", "<r><c></d></r>" },
        { "unclosed element", "<r><c/>" },
        { "unclosed comment", "<r><!-- </r>" },
        { "unclosed CDATA", "<r><![CDATA[ </r>" },
        { "unquoted value", "<r a=1/>" },
        { "unterminated value", "<r a=\"1/>" },
        { "attribute without value", "<r a/>" },
        { "repeated attribute", "<r a=\"1\" a=\"2\"/>" },
        { "name starting with a digit", "<1r/>" },
        { "markup declaration in content", "<r><!ELEMENT r ANY></r>" },
        { "too deep", repeat ("<a>", 65) + repeat ("</a>", 65) },
        { "too many attributes", attributes (1025) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.first);
        EXPECT_EQ (read (c.second), nullptr);
    }

    // The limits are inclusive: 64 nested elements and 1024 attributes still read, while one more
    // of either fails above.
    EXPECT_NE (read (repeat ("<a>", 64) + repeat ("</a>", 64)), nullptr);
    EXPECT_NE (read (attributes (1024)), nullptr);
}

TEST (HostStateXmlTest, ReadingStopsAtTheGivenLengthAndAtAZeroByte)
{
    const std::string text = "<r a=\"1\"/><r b=\"2\"/>";
    // Five bytes hold only "<r a=", an unfinished tag. Ten bytes hold exactly <r a="1"/>, so the
    // second element is never seen.
    EXPECT_EQ (StateXmlReader::parse (text.data(), 5), nullptr);
    EXPECT_NE (StateXmlReader::parse (text.data(), 10), nullptr);

    const std::string withZero = std::string ("<r/>") + '\0' + "garbage";
    // Reading stops at the zero byte, which comes after a whole root element, so the garbage after
    // it is never looked at.
    EXPECT_NE (StateXmlReader::parse (withZero.data(), withZero.size()), nullptr);

    const std::string zeroInside = std::string ("<r a=\"1") + '\0' + "\"/>";
    // Here the zero byte cuts the value off before its closing quote, so the element is
    // unterminated. A null pointer is refused whatever length comes with it.
    EXPECT_EQ (StateXmlReader::parse (zeroInside.data(), zeroInside.size()), nullptr);
    EXPECT_EQ (StateXmlReader::parse (nullptr, 10), nullptr);
}
