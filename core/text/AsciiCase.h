#pragma once

#include <juce_core/juce_core.h>

// Case-insensitive matching of texts from outside (a value typed in a host,
// settings files, states, pasted codes) that folds A-Z only. JUCE's own
// IgnoreCase calls fold through the C library, which follows the locale a host
// adopted from its user: under a Turkish one "I" lowers to a dotless "ı" and
// "i" uppers to a dotted "İ", so "PRECISE" would not match "Precise" there.
// The "C" locale folds exactly these letters, so what matched before still does.
namespace AsciiCase
{
    constexpr juce::juce_wchar toLower (juce::juce_wchar c) noexcept
    {
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    }

    inline bool equalsIgnoreCase (const juce::String& a, const juce::String& b) noexcept
    {
        auto p = a.getCharPointer();
        auto q = b.getCharPointer();

        for (;;)
        {
            const auto c = p.getAndAdvance();

            if (toLower (c) != toLower (q.getAndAdvance()))
                return false;

            if (c == 0)
                return true;
        }
    }

    // The character index of the first place wanted appears in text, or -1.
    inline int indexOfIgnoreCase (const juce::String& text, const juce::String& wanted) noexcept
    {
        const auto startsHere = [&wanted] (juce::String::CharPointerType p)
        {
            for (auto w = wanted.getCharPointer(); ! w.isEmpty();)
                if (toLower (p.getAndAdvance()) != toLower (w.getAndAdvance()))
                    return false;
            return true;
        };

        int index = 0;

        for (auto p = text.getCharPointer();; ++p, ++index)
        {
            if (startsHere (p))
                return index;

            if (p.isEmpty())
                return -1;
        }
    }

    inline juce::String toLowerCase (const juce::String& text)
    {
        // Folding touches only bytes below 0x80, which never occur inside a
        // longer UTF-8 sequence, so the bytes can be folded as they are.
        std::string bytes (text.toRawUTF8());

        for (auto& b : bytes)
            b = (char) toLower ((juce::juce_wchar) (unsigned char) b);

        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    }
}
