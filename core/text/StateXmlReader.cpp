/*
 * Parses a UTF-8 XML text into a juce::XmlElement tree without recursion. The Parser walks one
 * string_view with a single byte position. parse skips the prolog and reads the root start tag,
 * then loops over the content. An explicit stack of Frames stands in for the call stack, and each
 * closed element is handed to its parent's pending children. The low-level readers (names,
 * references, attribute values, text) advance pos and report failure with false, and parse turns
 * any failure into a null result. Two sets count attribute names, one per element and one across
 * the whole document, to enforce the limits in StateXmlReader.
 */
#include "core/text/StateXmlReader.h"

#include "core/text/Utf8Text.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
    // The ranges of code points that XML allows at the start of a name; the later characters of a
    // name may also use those in isNameChar.
    bool isNameStartChar (uint32_t c) noexcept
    {
        return c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
               || (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff)
               || (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d)
               || (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff)
               || (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
    }

    bool isNameChar (uint32_t c) noexcept
    {
        return isNameStartChar (c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xb7
               || (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
    }

    // Only these four bytes count as XML white space; each is ASCII, so testing single bytes is
    // enough even inside UTF-8 text.
    bool isWhitespace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    // Refuses 0, anything above U+10FFFF and the surrogate range, none of which appendCodePoint
    // could write as well-formed UTF-8.
    bool isValidCharacterReference (uint32_t c) noexcept
    {
        return c != 0 && c <= 0x10ffff && ! (c >= 0xd800 && c <= 0xdfff);
    }

    class Parser
    {
    public:
        Parser (const char* data, size_t numBytes) :
            text (data, numBytes) {}

        std::unique_ptr<juce::XmlElement> parse()
        {
            // A "<!" right after the prolog is a document type or another declaration, which is
            // refused before any element is read.
            if (! skipProlog() || startsWith ("<!") || peek() != '<')
                return nullptr;

            // readStartTag expects to start at the name, so the '<' is consumed here.
            ++pos;
            Frame root;
            bool isEmpty = false;

            if (! readStartTag (root, isEmpty))
                return nullptr;

            // A self-closing root such as "<a/>" is the whole document; whatever follows it is not
            // read.
            if (isEmpty)
                return std::move (root.element);

            // Each element that is open and not yet closed sits on this stack, innermost last, so
            // the nesting depth costs heap memory rather than stack frames.
            std::vector<Frame> open;
            open.push_back (std::move (root));
            std::string buffer;

            while (! open.empty())
            {
                // The text ended while at least one element was still open.
                if (pos >= text.size())
                    return nullptr; // an element is still open

                if (text[pos] != '<')
                {
                    buffer.clear();

                    // The buffer holds raw bytes with references already expanded; it is decoded
                    // once, after the whole run is read.
                    if (! readText (buffer))
                        return nullptr;

                    // Like JUCE's reader: text of white space only is no node.
                    if (buffer.find_first_not_of (" \t\r\n") != std::string::npos)
                        open.back().children.emplace_back (juce::XmlElement::createTextElement (decode (buffer)));

                    continue;
                }

                if (startsWith ("</"))
                {
                    pos += 2;
                    std::string name;

                    if (! readName (name))
                        return nullptr;

                    skipWhitespace();

                    // The end tag must name the innermost open element byte for byte; white space
                    // is allowed before '>', as in "</a >".
                    if (peek() != '>' || name != open.back().tag)
                        return nullptr;

                    ++pos;
                    auto closed = std::move (open.back());
                    open.pop_back();
                    // The children are attached only now that the element is complete, and then
                    // the element itself becomes a pending child of its parent.
                    attachChildren (closed);

                    if (open.empty())
                        return std::move (closed.element); // whatever follows the root is ignored, as JUCE does

                    open.back().children.push_back (std::move (closed.element));
                }
                else if (startsWith ("<!--"))
                {
                    pos += 4;

                    if (! skipPast ("-->"))
                        return nullptr;
                }
                else if (startsWith ("<![CDATA["))
                {
                    pos += 9;
                    // CDATA content is taken literally, without reference expansion, up to the
                    // first "]]>". Unlike plain text, a CDATA section of white space only still
                    // becomes a text node, and an empty one adds nothing.
                    const auto close = text.find ("]]>", pos);

                    if (close == std::string_view::npos)
                        return nullptr;

                    if (close > pos)
                        open.back().children.emplace_back (juce::XmlElement::createTextElement (
                            Utf8Text::decode (text.data() + pos, close - pos)));

                    // The 3 skips the "]]>" terminator.
                    pos = close + 3;
                }
                else if (startsWith ("<?"))
                {
                    pos += 2;

                    if (! skipPast ("?>"))
                        return nullptr;
                }
                else if (startsWith ("<!"))
                {
                    return nullptr; // a document type or other declaration
                }
                else
                {
                    // The same isEmpty flag is reused for each start tag, because readStartTag
                    // sets it on every successful return.
                    ++pos;
                    Frame child;

                    if (! readStartTag (child, isEmpty))
                        return nullptr;

                    if (isEmpty)
                    {
                        open.back().children.push_back (std::move (child.element));
                    }
                    else
                    {
                        // The stack, root included, never holds more than maxDepth elements. A
                        // self-closing element at the deepest level is still accepted, because it
                        // is never pushed.
                        if ((int) open.size() >= StateXmlReader::maxDepth)
                            return nullptr;

                        open.push_back (std::move (child));
                    }
                }
            }

            return nullptr;
        }

    private:
        // An element being read, with the children collected so far. They are
        // attached when it closes, last first, because prepending is the only
        // way to add a child to a juce::XmlElement without walking its list.
        struct Frame
        {
            // Created by readStartTag from the tag bytes, and owned by the frame until it is moved
            // to the parent or returned.
            std::unique_ptr<juce::XmlElement> element;
            // The raw UTF-8 bytes of the name, kept so the end tag can be compared without
            // decoding.
            std::string tag;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        // Prepending in reverse restores document order: for pending children x, y, z, prepending
        // z, then y, then x leaves x, y, z.
        static void attachChildren (Frame& frame)
        {
            for (auto it = frame.children.rbegin(); it != frame.children.rend(); ++it)
                frame.element->prependChildElement (it->release());

            frame.children.clear();
        }

        // Bytes that are not well-formed UTF-8 come out as U+FFFD.
        static juce::String decode (const std::string& bytes)
        {
            return Utf8Text::decode (bytes.data(), bytes.size());
        }

        char peek (size_t offset = 0) const noexcept
        {
            // Past the end this returns '\0'. The public parse cut the text at its first zero
            // byte, so '\0' can only mean the end.
            return pos + offset < text.size() ? text[pos + offset] : '\0';
        }

        bool startsWith (std::string_view prefix) const noexcept
        {
            // substr clamps at the end of the text, so a short remainder simply compares unequal.
            return text.substr (pos, prefix.size()) == prefix;
        }

        void skipWhitespace() noexcept
        {
            while (pos < text.size() && isWhitespace (text[pos]))
                ++pos;
        }

        bool skipPast (std::string_view terminator) noexcept
        {
            // On failure pos stays where it was, and the caller gives up on the document.
            const auto found = text.find (terminator, pos);

            if (found == std::string_view::npos)
                return false;

            pos = found + terminator.size();
            return true;
        }

        // White space, the declaration, processing instructions and comments
        // before the root element.
        bool skipProlog() noexcept
        {
            for (;;)
            {
                skipWhitespace();

                if (startsWith ("<?"))
                {
                    pos += 2;

                    if (! skipPast ("?>"))
                        return false;
                }
                else if (startsWith ("<!--"))
                {
                    pos += 4;

                    if (! skipPast ("-->"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        // Reads one code point at a time and stops at malformed UTF-8 or at a character not
        // allowed at that point in a name. The name is stored as raw bytes, and an empty name is a
        // failure.
        bool readName (std::string& name)
        {
            const size_t start = pos;

            while (pos < text.size())
            {
                uint32_t c = 0;
                size_t length = 0;

                if (! Utf8Text::decodeCodePoint (text.data() + pos, text.size() - pos, c, length))
                    break;

                if (! (pos == start ? isNameStartChar (c) : isNameChar (c)))
                    break;

                pos += length;
            }

            if (pos == start)
                return false;

            name.assign (text.data() + start, pos - start);
            return true;
        }

        // At '&': one of the five predefined entities or a character reference.
        bool readReference (std::string& out)
        {
            static constexpr std::pair<std::string_view, char> predefined[] = {
                { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' }
            };

            for (const auto& entity : predefined)
            {
                if (startsWith (entity.first))
                {
                    out += entity.second;
                    pos += entity.first.size();
                    return true;
                }
            }

            // Any other named entity, such as "&nbsp;", is refused, and so is a lone '&'.
            if (peek (1) != '#')
                return false;

            pos += 2;
            // Only a lowercase 'x' marks a hex reference: "&#x41;" gives 0x41, while "&#X41;"
            // finds no digit and is refused.
            const bool hex = peek() == 'x';
            const uint32_t base = hex ? 16 : 10;

            if (hex)
                ++pos;

            uint32_t value = 0;
            int digits = 0;

            for (;; ++pos, ++digits)
            {
                const char c = peek();
                uint32_t digit = 0;

                if (c >= '0' && c <= '9') digit = (uint32_t) (c - '0');
                else if (hex && c >= 'a' && c <= 'f') digit = (uint32_t) (c - 'a' + 10);
                else if (hex && c >= 'A' && c <= 'F') digit = (uint32_t) (c - 'A' + 10);
                else break;

                // Saturates above the Unicode range, which is refused below.
                value = value > 0x10ffff ? value : value * base + digit;
            }

            // A reference needs at least one digit and a closing ';', so "&#;" and "&#65" are
            // refused.
            if (digits == 0 || peek() != ';' || ! isValidCharacterReference (value))
                return false;

            ++pos;
            Utf8Text::appendCodePoint (out, value);
            return true;
        }

        bool readAttributeValue (std::string& out)
        {
            // The value can use either quote character, and the other quote may appear inside it
            // unescaped.
            const char quote = peek();

            if (quote != '"' && quote != '\'')
                return false;

            ++pos;

            while (pos < text.size())
            {
                const char c = text[pos];

                if (c == quote)
                {
                    ++pos;
                    return true;
                }

                if (c == '&')
                {
                    if (! readReference (out))
                        return false;
                }
                else
                {
                    out += c;
                    ++pos;
                }
            }

            // The text ended before the closing quote.
            return false;
        }

        // Character data up to the next '<' (or the end of the text).
        bool readText (std::string& out)
        {
            // A '&' that is not a valid reference makes the whole document fail, rather than being
            // kept as a literal character.
            while (pos < text.size() && text[pos] != '<')
            {
                if (text[pos] == '&')
                {
                    if (! readReference (out))
                        return false;
                }
                else
                {
                    out += text[pos++];
                }
            }

            return true;
        }

        // After '<': the name, the attributes and '>' or "/>".
        bool readStartTag (Frame& frame, bool& isEmpty)
        {
            // The tag name read here is what the matching end tag is later compared against.
            if (! readName (frame.tag))
                return false;

            frame.element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (frame.tag.data(), (int) frame.tag.size()));
            // Duplicate attribute names are counted per element, while distinctNames keeps growing
            // across the whole document.
            namesInElement.clear();

            for (;;)
            {
                skipWhitespace();

                if (peek() == '>')
                {
                    ++pos;
                    isEmpty = false;
                    return true;
                }

                if (peek() == '/' && peek (1) == '>')
                {
                    pos += 2;
                    isEmpty = true;
                    return true;
                }

                std::string name, value;

                if (! readName (name))
                    return false;

                skipWhitespace();

                // An attribute must be written as name = quoted value, with white space allowed
                // around the '='.
                if (peek() != '=')
                    return false;

                ++pos;
                skipWhitespace();

                if (! readAttributeValue (value))
                    return false;

                // A repeated name is not well-formed; the limits keep the cost of
                // JUCE's attribute list (a search per insertion) and of its
                // process-wide name pool bounded.
                if (! namesInElement.insert (name).second
                    || (int) namesInElement.size() > StateXmlReader::maxAttributesPerElement)
                    return false;

                // A name that was already seen in an earlier element does not count again, so only
                // new names move the document-wide total toward the limit.
                if (distinctNames.insert (name).second && (int) distinctNames.size() > StateXmlReader::maxDistinctAttributeNames)
                    return false;

                frame.element->setAttribute (juce::Identifier (juce::String::fromUTF8 (name.data(), (int) name.size())),
                                             decode (value));
            }
        }

        std::string_view text;
        size_t pos = 0;
        std::unordered_set<std::string> namesInElement;
        std::unordered_set<std::string> distinctNames;
    };
}

std::unique_ptr<juce::XmlElement> StateXmlReader::parse (const char* text, size_t numBytes)
{
    // A null pointer yields null whatever numBytes says.
    if (text == nullptr)
        return nullptr;

    // Reading stops at a zero byte, as it does for every C text.
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (text[i] == '\0')
        {
            numBytes = i;
            break;
        }
    }

    // A fresh Parser is made for each call, so the limit on distinct names applies to each
    // document separately.
    return Parser (text, numBytes).parse();
}
