#pragma once

#include "localdata/UserDataFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/*  Makes sure the maker's data folder can be written before the settings
    dialog opens, since every setting and preset lives there.

    It restores a lost owner write permission silently (the file steps are
    UserDataFolder's); for a folder owned by another login user it offers to give the folder back to the current user
    through pkexec (chown of the folder itself, the login name and path passed
    as separate arguments, no shell); what stays unwritable is reported and
    the folder (or its nearest existing parent) opened in the file manager.

    Runs on the message thread without blocking it: the boxes are
    asynchronous and the owner change is polled. onFinished is posted once
    the check is through; destroying the check first (the editor closing)
    closes its box, stops a running owner change and posts nothing.
*/
class UserDataFolderCheck : private juce::Timer
{
public:
    UserDataFolderCheck (const juce::File& folder, std::function<void()> onFinished);
    ~UserDataFolderCheck() override;

    void start();

    // Where pkexec is; a nonexistent file when it is not installed. Tests put
    // a recorder here.
    static juce::File pkexecProgram;

protected:
    // What the check shows and starts; tests replace them.
    virtual void showBox (juce::MessageBoxIconType, const juce::String& message, std::function<void()> dismissed);
    virtual void runOwnerChange (const juce::StringArray& command, std::function<void()> finished);
    virtual void openFolder (const juce::File&);

private:
    void offerOwnerChange (const UserDataFolder::Ownership&);
    void secondAttempt();
    void finish();
    void timerCallback() override;

    const juce::File folder;
    std::function<void()> onFinished;

    juce::Component::SafePointer<juce::AlertWindow> box;
    std::unique_ptr<juce::ChildProcess> ownerChange;
    std::function<void()> ownerChangeFinished;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UserDataFolderCheck)
    JUCE_DECLARE_NON_COPYABLE (UserDataFolderCheck)
};
