/*
 * Rewrites the text of a settings file so it holds a changed element tree while keeping the bytes
 * of unchanged elements, their layout and their comments as they were. patch finds the root with
 * Scanner, then diffChildren pairs the text ranges of the root's children with the children of
 * original and changed by position, looking one level further in where tag and attributes match.
 * It records Edits: a changed child replaced whole, serialised with the indent of its line, and
 * one insertion of appended children before the end tag. The edits are sorted and spliced into a
 * copy of the text; any shape it cannot match by position yields nullopt instead.
 */
#include "core/parameters/SettingsFilePatch.h"

#include "core/parameters/DataFolder.h"

#include <algorithm>
#include <vector>

namespace SettingsFilePatch
{
    namespace
    {
        // Serves both as "not found" from string_view searches and as Range::endTag for an element
        // that closes itself.
        constexpr auto npos = std::string_view::npos;

        // Where an element lies in the text: from its '<' to just past its
        // '>', and where its end tag starts (npos when it closes itself).
        struct Range
        {
            // For "<a x='1'/>" at 0: start 0, end 10, endTag npos.
            size_t start = 0, end = 0, endTag = npos;
        };

        // Replaces the text in [start, end) with replacement; start equal to end is a pure
        // insertion. Edits must not overlap, since patch resumes copying at the previous edit's
        // end.
        struct Edit
        {
            size_t start, end;
            std::string replacement;
        };

        // The scanner only walks text the bounded reader has accepted as
        // well-formed, so it need not check what it skips.
        class Scanner
        {
        public:
            // Holds only a view, so the scanned text must outlive the scanner.
            explicit Scanner (std::string_view t) :
                text (t) {}

            // Past a markup item at pos that is not an element (comment,
            // CDATA, processing instruction), or pos when it is none.
            size_t skipNonElement (size_t pos) const
            {
                // The close is searched for after the opener, so "<!-->" is not closed by its own
                // opener; an item with no close runs to the end of the text.
                const auto past = [this, pos] (std::string_view open, std::string_view close)
                {
                    const auto found = text.find (close, pos + open.size());
                    return found == npos ? text.size() : found + close.size();
                };

                if (text.compare (pos, 4, "<!--") == 0) return past ("<!--", "-->");
                if (text.compare (pos, 9, "<![CDATA[") == 0) return past ("<![CDATA[", "]]>");
                if (text.compare (pos, 2, "<?") == 0) return past ("<?", "?>");
                return pos;
            }

            // Past the '>' of the tag at pos; selfClosing tells "/>".
            size_t skipTag (size_t pos, bool& selfClosing) const
            {
                char quote = 0;

                // A '>' inside a quoted attribute value does not end the tag.
                for (size_t i = pos + 1; i < text.size(); ++i)
                {
                    const char c = text[i];

                    if (quote != 0)
                    {
                        if (c == quote)
                            quote = 0;
                    }
                    else if (c == '"' || c == '\'')
                    {
                        quote = c;
                    }
                    else if (c == '>')
                    {
                        // Also false for an end tag such as "</a>", whose '>' follows a name
                        // character; when no '>' is found, selfClosing is left unchanged.
                        selfClosing = text[i - 1] == '/';
                        return i + 1;
                    }
                }

                return npos;
            }

            // The element whose '<' is at pos.
            std::optional<Range> element (size_t pos) const
            {
                Range range;
                range.start = pos;
                bool selfClosing = false;
                auto at = skipTag (pos, selfClosing);

                if (at == npos)
                    return std::nullopt;

                if (selfClosing)
                {
                    range.end = at;
                    return range;
                }

                // Each start tag that does not close itself adds one to depth and each end tag
                // takes one off; in "<a><b/><c></c></a>" depth goes 1, 1, 2, 1, 0, giving endTag
                // 14 and end 18. End tags are not matched by name.
                for (int depth = 1; at < text.size();)
                {
                    at = text.find ('<', at);

                    if (at == npos)
                        return std::nullopt;

                    // A '<' inside a comment or CDATA section must not count as a tag.
                    if (const auto skipped = skipNonElement (at); skipped != at)
                    {
                        at = skipped;
                        continue;
                    }

                    const bool isEndTag = text.compare (at, 2, "</") == 0;
                    const auto tagStart = at;
                    at = skipTag (at, selfClosing);

                    if (at == npos)
                        return std::nullopt;

                    if (isEndTag && --depth == 0)
                    {
                        range.endTag = tagStart;
                        range.end = at;
                        return range;
                    }

                    if (! isEndTag && ! selfClosing)
                        ++depth;
                }

                return std::nullopt;
            }

            // The child elements of an element that has an end tag.
            std::optional<std::vector<Range>> children (const Range& parent) const
            {
                std::vector<Range> found;
                bool selfClosing = false;
                // Scanning begins after the parent's start tag, so the parent must have an end tag
                // or the loop would run to the end of the text.
                auto at = skipTag (parent.start, selfClosing);

                while (at != npos && at < parent.endTag)
                {
                    at = text.find ('<', at);

                    if (at == npos || at >= parent.endTag)
                        break;

                    if (const auto skipped = skipNonElement (at); skipped != at)
                    {
                        at = skipped;
                        continue;
                    }

                    const auto child = element (at);

                    if (! child.has_value())
                        return std::nullopt;

                    found.push_back (*child);
                    // Resumes past the whole child, so grandchildren are not listed.
                    at = child->end;
                }

                return found;
            }

            // The white space before pos on its line, when nothing else is there.
            std::string indentBefore (size_t pos) const
            {
                // For "\n    <b>" with pos at '<' this gives four spaces; for "x <b>" it gives
                // nothing, because 'x' shares the line.
                auto lineStart = pos;

                while (lineStart > 0 && (text[lineStart - 1] == ' ' || text[lineStart - 1] == '\t'))
                    --lineStart;

                if (lineStart > 0 && text[lineStart - 1] != '\n')
                    return {};

                return std::string (text.substr (lineStart, pos - lineStart));
            }

            std::string_view text;
        };

        // Text children are left out so the list lines up position by position with
        // Scanner::children, which sees only elements.
        std::vector<const juce::XmlElement*> elementChildren (const juce::XmlElement& e)
        {
            std::vector<const juce::XmlElement*> found;

            for (auto* child : e.getChildIterator())
                if (! child->isTextElement())
                    found.push_back (child);

            return found;
        }

        bool hasText (const juce::XmlElement& e)
        {
            for (auto* child : e.getChildIterator())
                if (child->isTextElement() || hasText (*child))
                    return true;

            return false;
        }

        bool hasDirectText (const juce::XmlElement& e)
        {
            for (auto* child : e.getChildIterator())
                if (child->isTextElement())
                    return true;

            return false;
        }

        // Attributes are compared in order, so the same attributes in another order count as
        // different.
        bool sameAttributes (const juce::XmlElement& a, const juce::XmlElement& b)
        {
            if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes())
                return false;

            for (int i = 0; i < a.getNumAttributes(); ++i)
                if (a.getAttributeName (i) != b.getAttributeName (i) || a.getAttributeValue (i) != b.getAttributeValue (i))
                    return false;

            return true;
        }

        // An element as the settings format writes it, its later lines moved
        // in by indent (not when it holds text, whose line breaks are content).
        std::string serialise (const juce::XmlElement& e, const std::string& indent)
        {
            // The trailing line break is trimmed off; the first line gets no indent because it
            // goes where the old element started, after the indent already in the text. With
            // indent "  ", "<a>\n  <b/>\n</a>" becomes "<a>\n    <b/>\n  </a>".
            juce::MemoryOutputStream out;
            e.writeTo (out, getSettingsFileFormat().withoutHeader());
            auto written = out.toString().trimEnd().toStdString();

            if (indent.empty() || hasText (e))
                return written;

            std::string moved;

            for (size_t at = 0;;)
            {
                const auto lineEnd = written.find ('\n', at);
                moved.append (written, at, lineEnd == std::string::npos ? std::string::npos : lineEnd + 1 - at);

                if (lineEnd == std::string::npos)
                    return moved;

                moved += indent;
                at = lineEnd + 1;
            }
        }

        // Edits that turn the children of parent (text range) from those of
        // original into those of changed; depth 1 lets them look one level
        // further in before writing a child whole.
        bool diffChildren (const Scanner& scanner, const Range& parent, const juce::XmlElement& original,
                           const juce::XmlElement& changed, int depth, std::vector<Edit>& edits)
        {
            // Children are paired by position: a child removed in changed, or a text whose element
            // count differs from original, makes the whole diff fail; only appended children are
            // supported.
            const auto before = elementChildren (original);
            const auto after = elementChildren (changed);
            const auto ranges = scanner.children (parent);

            if (! ranges.has_value() || ranges->size() != before.size() || after.size() < before.size())
                return false;

            for (size_t i = 0; i < before.size(); ++i)
            {
                // Passing false makes attribute order count, matching sameAttributes; an
                // equivalent child leaves its text untouched.
                if (after[i]->isEquivalentTo (before[i], false))
                    continue;

                const auto& range = (*ranges)[i];

                // Only element children are compared below: text is written whole.
                if (depth > 0 && range.endTag != npos && sameAttributes (*before[i], *after[i])
                    && ! hasDirectText (*before[i]) && ! hasDirectText (*after[i])
                    && diffChildren (scanner, range, *before[i], *after[i], depth - 1, edits))
                    continue;

                // At the depths used here, the nested call can only fail at its first check,
                // before pushing any edit, so falling back to a whole replacement leaves no
                // partial edits behind.
                edits.push_back ({ range.start, range.end, serialise (*after[i], scanner.indentBefore (range.start)) });
            }

            if (after.size() == before.size())
                return true;

            // New children go before the end tag, on lines of their own when
            // the end tag has one.
            const auto closingIndent = scanner.indentBefore (parent.endTag);
            // When the end tag starts its own line, e.g. "\n  </root>", new children go at that
            // line's start with indent "    ", each followed by "\r\n"; otherwise they go directly
            // before "</" with no indent or breaks.
            const auto lineStart = parent.endTag - closingIndent.size();
            const bool ownLine = lineStart > 0 && scanner.text[lineStart - 1] == '\n';
            const auto childIndent = ownLine ? closingIndent + "  " : std::string();
            const auto insertAt = ownLine ? lineStart : parent.endTag;
            std::string inserted;

            for (size_t i = before.size(); i < after.size(); ++i)
                inserted += childIndent + serialise (*after[i], childIndent) + (ownLine ? "\r\n" : "");

            edits.push_back ({ insertAt, insertAt, inserted });
            return true;
        }
    }

    // text is expected to be the written form of original; the root's tag and attributes must
    // match in both trees and neither may hold direct text.
    std::optional<std::string> patch (std::string_view text, const juce::XmlElement& original,
                                      const juce::XmlElement& changed)
    {
        if (! sameAttributes (original, changed) || hasDirectText (original) || hasDirectText (changed))
            return std::nullopt;

        const Scanner scanner (text);
        size_t at = 0;

        // The root's '<': past the declaration, comments and processing instructions.
        for (;;)
        {
            // Steps past the declaration, comments and processing instructions until the first '<'
            // that starts an element.
            at = text.find ('<', at);

            if (at == npos)
                return std::nullopt;

            if (const auto skipped = scanner.skipNonElement (at); skipped != at)
                at = skipped;
            else
                break;
        }

        const auto root = scanner.element (at);
        std::vector<Edit> edits;

        // Depth 1 lets the root's children be compared child by child, so changes reach as deep as
        // grandchildren, each of which is replaced whole.
        if (! root.has_value() || root->endTag == npos || ! diffChildren (scanner, *root, original, changed, 1, edits))
            return std::nullopt;

        // Splicing copies forward from each edit's end, so edits must be applied in ascending
        // start order.
        std::sort (edits.begin(), edits.end(), [] (const Edit& a, const Edit& b)
                   { return a.start < b.start; });
        std::string result;
        // Only a capacity hint; the result may grow past it.
        result.reserve (text.size() + 1024);
        size_t copied = 0;

        for (const auto& edit : edits)
        {
            // The unchanged text between the previous edit and this one is copied as it was.
            result.append (text.substr (copied, edit.start - copied));
            result += edit.replacement;
            copied = edit.end;
        }

        result.append (text.substr (copied));
        return result;
    }
}
