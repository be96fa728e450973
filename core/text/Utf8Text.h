#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Decoding of UTF-8 bytes that come from outside (host states, host track and
// take names) into JUCE strings. JUCE's own conversion trusts its input: it
// reads continuation bytes past the end of a truncated sequence and keeps
// values no Unicode text can hold, so bytes from outside go through here.
namespace Utf8Text
{
    // Decodes up to numBytes bytes, stopping early at a zero byte. Every
    // sequence that is not well-formed UTF-8 (a stray continuation byte, a
    // truncated or overlong sequence, a surrogate, a value above U+10FFFF)
    // becomes U+FFFD; nothing is read beyond numBytes.
    juce::String decode (const char* data, size_t numBytes);

    // The same for a zero-terminated text; null gives the empty string.
    juce::String decode (const char* zeroTerminated);

    // The well-formed sequence at data (numBytes available): its code point
    // and length in bytes. False, with nothing set, when the bytes there are
    // not a well-formed sequence.
    bool decodeCodePoint (const char* data, size_t numBytes, uint32_t& codePoint, size_t& length) noexcept;

    // Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
    void appendCodePoint (std::string& destination, uint32_t codePoint);
}
