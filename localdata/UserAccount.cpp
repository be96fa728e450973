/*
 * Looks up user database entries by uid through getpwuid_r, passing each found entry to a callback
 * while the buffer holding its strings is still alive; both name lookups are built on it.
 */
#include "localdata/UserAccount.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace
{
    // getpwuid_r, since the editor is not the only code in the host process
    // that may read the user database.
    template <typename Use>
    bool withEntry (uid_t uid, Use&& use)
    {
        // Strings that overflow these 16384 bytes make getpwuid_r fail, which reads here as no
        // entry.
        std::vector<char> buffer (16384);
        passwd entry {};
        passwd* found = nullptr;

        if (::getpwuid_r (uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
            return false;

        // The entry's string pointers point into buffer, so use must copy what it needs before
        // this returns.
        use (entry);
        return true;
    }
}

bool UserAccount::loginNameOf (uid_t uid, juce::String& name)
{
    return withEntry (uid, [&name] (const passwd& e)
                      { name = juce::String::fromUTF8 (e.pw_name != nullptr ? e.pw_name : ""); });
}

juce::String UserAccount::currentLoginName()
{
    juce::String name;
    loginNameOf (::getuid(), name);
    return name;
}

juce::String UserAccount::fullUserName()
{
    juce::String fullName, login;

    withEntry (::getuid(), [&] (const passwd& e)
               {
        // A comment field of "First Last,Room 4,," gives "First Last"; an empty or all-comma field
        // gives the empty name.
        fullName = juce::String::fromUTF8 (e.pw_gecos != nullptr ? e.pw_gecos : "").upToFirstOccurrenceOf (",", false, false).trim();
        login = juce::String::fromUTF8 (e.pw_name != nullptr ? e.pw_name : ""); });

    if (fullName.isNotEmpty())
        return fullName;

    // Login is empty when the database has no entry for the uid or the entry has no name.
    return login.isNotEmpty() ? login : juce::SystemStats::getLogonName();
}
