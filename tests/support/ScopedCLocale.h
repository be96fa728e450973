#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <clocale>
#include <string>

// Runs a scope under another C library locale, as a host does that adopts its
// user's locale (setlocale (LC_ALL, "")), then restores the one before.
// isSet() is false when the system has no such locale; the suite's set-up
// scripts generate the ones the tests name.
class ScopedCLocale
{
public:
    explicit ScopedCLocale (const char* name)
    {
        if (const char* now = std::setlocale (LC_ALL, nullptr))
            previous = now;

        set = std::setlocale (LC_ALL, name) != nullptr;
    }

    ~ScopedCLocale()
    {
        std::setlocale (LC_ALL, previous.c_str());
    }

    bool isSet() const { return set; }

    // Under a Turkish locale "i" and "I" are not each other's case: the C
    // library's fold, which JUCE's IgnoreCase calls use, turns "i" into a
    // dotted capital.
    static bool foldsTheTurkishWay()
    {
        return juce::CharacterFunctions::toUpperCase ('i') != 'I';
    }

private:
    std::string previous;
    bool set = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedCLocale)
};

// Runs check once in the locale as it stands, then once more under
// tr_TR.UTF-8; skips the test, saying why, when that locale is not installed.
template <typename Check>
void checkAlsoUnderATurkishLocale (Check&& check)
{
    check();

    const ScopedCLocale turkish ("tr_TR.UTF-8");
    if (! turkish.isSet())
        GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (tools/test.sh generates it)";
    ASSERT_TRUE (ScopedCLocale::foldsTheTurkishWay());
    SCOPED_TRACE ("tr_TR.UTF-8");
    check();
}
