/*
 * Converts numbers to and from text without regard to the process locale. Reading a double goes
 * through strtod_l with one process-wide "C" locale, reading an int is hand-written and saturates,
 * and formatting uses std::to_chars, which is locale-independent. juce::String is used only when
 * to_chars reports an error. Rounding is half-up through floor (x + 0.5) and saturates to the int
 * range.
 */
#include "core/parameters/NumberText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#if JUCE_MAC || JUCE_IOS
#include <xlocale.h>
#endif

namespace
{
    // One "C" locale object for the whole process, created on first use.
    locale_t getClassicLocale()
    {
        // newlocale can fail and return null; readLeadingNumber then reports no number. The object
        // is never freed and lasts for the whole process.
        static const locale_t classic = newlocale (LC_ALL_MASK, "C", (locale_t) nullptr);
        return classic;
    }
}

namespace NumberText
{
    bool readLeadingNumber (const juce::String& text, double& out)
    {
        const auto locale = getClassicLocale();

        // Without the "C" locale the read fails rather than fall back to the locale the host
        // happens to run with.
        if (locale == (locale_t) nullptr)
            return false;

        const char* const start = text.toRawUTF8();
        char* end = nullptr;
        const double v = strtod_l (start, &end, locale);

        // end == start means no character was used: "abc" fails, while "1.5dB" gives 1.5. "1e999"
        // overflows to infinity and is refused here.
        if (end == start || ! std::isfinite (v))
            return false;

        out = v;
        return true;
    }

    bool readLeadingInt (const juce::String& text, int& out)
    {
        auto p = text.getCharPointer();

        while (p.isWhitespace())
            ++p;

        bool negative = false;

        // A sign with no digit after it fails at the digit check below.
        if (*p == '+' || *p == '-')
        {
            negative = (*p == '-');
            ++p;
        }

        if (! p.isDigit())
            return false;

        long long magnitude = 0;

        // Digits are added only while the magnitude is at most INT_MAX + 1, so the long long never
        // overflows. Any later digits are read but dropped.
        for (; p.isDigit(); ++p)
            if (magnitude <= (long long) INT_MAX + 1)
                magnitude = magnitude * 10 + (*p - '0');

        // "-2147483648" gives a magnitude of INT_MAX + 1, which saturates to INT_MIN, its exact
        // value. "99999999999" gives INT_MAX.
        if (negative)
            out = magnitude > (long long) INT_MAX ? INT_MIN : (int) -magnitude;
        else
            out = magnitude > (long long) INT_MAX ? INT_MAX : (int) magnitude;

        return true;
    }

    juce::String formatFixed (double x, int decimals)
    {
        // Enough for the widest fixed-notation double (309 integer digits) with
        // the largest precision accepted here.
        char buffer[400];
        // Decimals are clamped to 0..30, so a negative count gives no decimals and the buffer size
        // stated above always holds.
        const int precision = juce::jlimit (0, 30, decimals);
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), x, std::chars_format::fixed, precision);

        if (result.ec != std::errc())
            return juce::String (x, precision);

        return juce::String (buffer, (size_t) (result.ptr - buffer));
    }

    juce::String formatExact (double x)
    {
        char buffer[64];
        // With no format argument, to_chars writes the shortest round-trip form, which is far
        // shorter than 64 bytes.
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), x);

        if (result.ec != std::errc())
            return juce::String (x);

        return juce::String (buffer, (size_t) (result.ptr - buffer));
    }

    juce::String formatRounded (double x)
    {
        return juce::String (roundToInt (x));
    }

    int roundToInt (double x) noexcept
    {
        // Halves round up: 2.5 gives 3, and -2.5 gives floor (-2.0) = -2. NaN survives floor and
        // is tested afterwards.
        const double r = std::floor (x + 0.5);

        if (std::isnan (r))
            return 0;

        // INT_MAX and INT_MIN are exact in a double, so the comparisons are exact, and infinities
        // saturate here too.
        if (r >= (double) INT_MAX)
            return INT_MAX;

        if (r <= (double) INT_MIN)
            return INT_MIN;

        return (int) r;
    }

    double clamp (double x, double low, double high) noexcept
    {
        // On an empty interval low is tested first: clamp (3, 5, 1) gives 5.
        return x < low ? low : (x > high ? high : x);
    }
}
