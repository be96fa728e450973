#pragma once

#include <juce_core/juce_core.h>

// Number <-> text conversions shared by the parameter types. Settings files and
// host states travel between machines, so these never consult the C locale: a
// host running with a comma decimal locale still writes and reads "1.5".
namespace NumberText
{
    // Reads the number at the start of text like the C library's "%lf" in the
    // "C" locale (leading white space skipped, trailing text ignored), but only
    // accepts finite results: "inf", "nan" and overflowing exponents read as
    // nothing, so a typed or hand-edited text can never store a non-number.
    bool readLeadingNumber (const juce::String& text, double& out);

    // The integer at the start of text (leading white space and a sign allowed),
    // saturated to the int range; false when there are no digits.
    bool readLeadingInt (const juce::String& text, int& out);

    // "%.*f": exactly rounded fixed notation with the given number of decimals.
    juce::String formatFixed (double x, int decimals);

    // The shortest text that reads back as exactly x (JUCE's double attributes
    // keep only 15 or 16 significant digits).
    juce::String formatExact (double x);

    // "%d" of floor (x + 0.5).
    juce::String formatRounded (double x);

    // floor (x + 0.5) as an int, saturated to the int range (NaN gives 0), so
    // that a value read from outside input can never overflow a conversion.
    int roundToInt (double x) noexcept;

    // x clamped into [low, high] without asserting on an empty interval.
    double clamp (double x, double low, double high) noexcept;
}
