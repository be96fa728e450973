#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// Names of login users from the user database.
namespace UserAccount
{
    // The login name of uid; false when the database has no entry (an entry
    // without a name gives the empty name).
    bool loginNameOf (uid_t uid, juce::String& name);

    // The login name of the user running this process, or empty.
    juce::String currentLoginName();

    // The user's full name as the user database keeps it (the comment field
    // up to its first comma), else the login name.
    juce::String fullUserName();
}
