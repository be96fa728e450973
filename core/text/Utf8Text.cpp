/*
 * Validates and converts UTF-8 against Unicode's table of well-formed byte sequences.
 * wellFormedLength checks one sequence. decode copies the well-formed sequences and puts U+FFFD in
 * place of each byte that does not start one. decodeCodePoint yields a single code point for the
 * XML name reader, and appendCodePoint writes a code point back as bytes.
 */
#include "core/text/Utf8Text.h"

#include <cstring>

namespace
{
    // The number of bytes of the well-formed sequence at p (at most n bytes
    // available), or 0 when there is none (Unicode's table of well-formed
    // byte sequences).
    size_t wellFormedLength (const unsigned char* p, size_t n) noexcept
    {
        const auto in = [] (unsigned char c, unsigned char low, unsigned char high)
        { return c >= low && c <= high; };
        const unsigned char b0 = p[0];

        if (b0 < 0x80)
            return 1;

        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf; // range of the second byte

        if (in (b0, 0xc2, 0xdf))
        {
            length = 2;
        }
        else if (b0 == 0xe0)
        {
            length = 3;
            // In this table, E0 needs a second byte of at least A0, which refuses overlong
            // three-byte forms; ED needs one of at most 9F, which refuses surrogates; F0 and F4
            // bound the four-byte forms in the same way.
            low = 0xa0;
        }
        else if (in (b0, 0xe1, 0xec))
        {
            length = 3;
        }
        else if (b0 == 0xed)
        {
            length = 3;
            high = 0x9f;
        }
        else if (in (b0, 0xee, 0xef))
        {
            length = 3;
        }
        else if (b0 == 0xf0)
        {
            length = 4;
            low = 0x90;
        }
        else if (in (b0, 0xf1, 0xf3))
        {
            length = 4;
        }
        else if (b0 == 0xf4)
        {
            length = 4;
            high = 0x8f;
        }
        else
        {
            // Continuation bytes, C0, C1 and bytes from F5 up cannot start a sequence.
            return 0;
        }

        // A sequence cut off by the end of the input counts as malformed.
        if (n < length || ! in (p[1], low, high))
            return 0;

        for (size_t i = 2; i < length; ++i)
            if (! in (p[i], 0x80, 0xbf))
                return 0;

        return length;
    }
}

juce::String Utf8Text::decode (const char* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    const auto* bytes = reinterpret_cast<const unsigned char*> (data);

    // Everything from the first zero byte on is ignored.
    if (const void* zero = std::memchr (bytes, 0, numBytes))
        numBytes = (size_t) (static_cast<const unsigned char*> (zero) - bytes);

    std::string clean;
    clean.reserve (numBytes);

    for (size_t i = 0; i < numBytes;)
    {
        const size_t length = wellFormedLength (bytes + i, numBytes - i);

        if (length == 0)
        {
            // Only the first byte is replaced before scanning resumes: "A\xC3(" becomes "A",
            // U+FFFD, "(", because '(' is not a continuation byte.
            clean += "\xef\xbf\xbd";
            ++i;
            continue;
        }

        clean.append (data + i, length);
        i += length;
    }

    return juce::String::fromUTF8 (clean.data(), (int) clean.size());
}

juce::String Utf8Text::decode (const char* zeroTerminated)
{
    if (zeroTerminated == nullptr)
        return {};

    return decode (zeroTerminated, std::strlen (zeroTerminated));
}

bool Utf8Text::decodeCodePoint (const char* data, size_t numBytes, uint32_t& codePoint, size_t& length) noexcept
{
    if (data == nullptr || numBytes == 0)
        return false;

    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    const size_t n = wellFormedLength (bytes, numBytes);

    if (n == 0)
        return false;

    // This mask keeps the payload bits of the lead byte for each sequence length: "\xC3\xA9" has
    // length 2, 0xC3 & 0x1f is 3, and (3 << 6) | 0x29 gives 0xE9.
    static constexpr unsigned char leadMask[] = { 0, 0x7f, 0x1f, 0x0f, 0x07 };
    uint32_t cp = bytes[0] & leadMask[n];

    for (size_t i = 1; i < n; ++i)
        cp = (cp << 6) | (bytes[i] & 0x3fu);

    codePoint = cp;
    length = n;
    return true;
}

// The caller passes a code point that is already in range; in this code, readReference checks its
// values with isValidCharacterReference first. For example, 0xE9 is written as C3 A9.
void Utf8Text::appendCodePoint (std::string& destination, uint32_t cp)
{
    if (cp < 0x80)
    {
        destination += (char) cp;
    }
    else if (cp < 0x800)
    {
        destination += (char) (0xc0 | (cp >> 6));
        destination += (char) (0x80 | (cp & 0x3f));
    }
    else if (cp < 0x10000)
    {
        destination += (char) (0xe0 | (cp >> 12));
        destination += (char) (0x80 | ((cp >> 6) & 0x3f));
        destination += (char) (0x80 | (cp & 0x3f));
    }
    else
    {
        destination += (char) (0xf0 | (cp >> 18));
        destination += (char) (0x80 | ((cp >> 12) & 0x3f));
        destination += (char) (0x80 | ((cp >> 6) & 0x3f));
        destination += (char) (0x80 | (cp & 0x3f));
    }
}
