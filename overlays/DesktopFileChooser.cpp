#include "overlays/DesktopFileChooser.h"

#include "overlays/DesktopWindows.h"
#include "overlays/DialogLook.h"
#include "overlays/EditorWindowFocus.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <unistd.h>

namespace
{
    bool isOnPath (const juce::String& program)
    {
        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});

        for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
            if (folder.isNotEmpty())
                if (const auto f = juce::File (folder).getChildFile (program); f.existsAsFile() && ::access (f.getFullPathName().toRawUTF8(), X_OK) == 0)
                    return true;

        return false;
    }

    bool isKdeSession()
    {
        return juce::SystemStats::getEnvironmentVariable ("KDE_FULL_SESSION", {}).equalsIgnoreCase ("true");
    }

    // Whether a program started now reads and writes its text as UTF-8: the
    // locale its environment names exists and has that character set.
    bool childLocaleIsUtf8()
    {
        const char* name = nullptr;

        for (const auto* variable : { "LC_ALL", "LC_CTYPE", "LANG" })
            if (const char* value = std::getenv (variable); value != nullptr && *value != 0)
            {
                name = value;
                break;
            }

        if (name == nullptr)
            return false;

        const auto locale = ::newlocale (LC_CTYPE_MASK, name, (locale_t) nullptr);
        if (locale == (locale_t) nullptr)
            return false;

        const bool utf8 = std::strcmp (::nl_langinfo_l (CODESET, locale), "UTF-8") == 0;
        ::freelocale (locale);
        return utf8;
    }
}

juce::StringArray DesktopFileChooser::underUtf8Locale (const juce::StringArray& command)
{
    // The chooser prints the chosen path in its locale's character set; in
    // the C locale every letter beyond ASCII comes out as '?', and the path
    // no longer names the file. Started through env with an argument list
    // (no shell), it gets a UTF-8 character set and keeps the rest of the
    // user's locale (its language), unless LC_ALL overrides everything.
    if (childLocaleIsUtf8())
        return command;

    const bool overridesAll = juce::SystemStats::getEnvironmentVariable ("LC_ALL", {}).isNotEmpty();
    juce::StringArray wrapped { "env", overridesAll ? "LC_ALL=C.UTF-8" : "LC_CTYPE=C.UTF-8" };
    wrapped.addArray (command);
    return wrapped;
}

//==============================================================================
// Stands in as the modal component while the desktop's chooser is up, so
// clicks and keys on our windows do nothing but bring the chooser back up.
class DesktopFileChooser::InputBlocker : public juce::Component
{
public:
    explicit InputBlocker (DesktopFileChooser& c) :
        chooser (c) {}

    void inputAttemptWhenModal() override { chooser.bringChooserUp(); }

private:
    DesktopFileChooser& chooser;
};

//==============================================================================
DesktopFileChooser::DesktopFileChooser (juce::Component& ownerComponent, const juce::String& chooserTitle,
                                        const juce::File& folder, const juce::String& filePattern, Mode chooserMode) :
    owner (&ownerComponent),
    title (chooserTitle),
    startFolder (folder),
    pattern (filePattern),
    mode (chooserMode)
{
}

DesktopFileChooser::~DesktopFileChooser()
{
    stopTimer();

    // The chooser window goes with its process.
    if (zenity != nullptr)
        zenity->kill();

    if (blocker != nullptr)
        blocker->exitModalState (0);
}

bool DesktopFileChooser::usesZenity()
{
    return isOnPath ("zenity") && ! (isKdeSession() && isOnPath ("kdialog"));
}

bool DesktopFileChooser::usesKdialog()
{
    // JUCE's rule, which JUCE's chooser would follow.
    return isOnPath ("kdialog") && (isKdeSession() || ! isOnPath ("zenity"));
}

juce::StringArray DesktopFileChooser::kdialogArguments (const juce::String& chooserTitle, const juce::File& folder,
                                                        const juce::String& filePattern, Mode chooserMode,
                                                        juce::uint64 ownerWindow)
{
    // As JUCE starts it: attached to the owner's window, which kdialog's
    // window then belongs to for the window manager.
    juce::StringArray args { "kdialog", "--title=" + chooserTitle };

    if (ownerWindow != 0)
        args.addArray ({ "--attach", juce::String (ownerWindow) });

    args.addArray ({ chooserMode == Mode::save ? "--getsavefilename" : "--getopenfilename",
                     folder.getFullPathName().trimCharactersAtEnd ("/") + "/", "(" + filePattern.replaceCharacter (';', ' ') + ")" });
    return args;
}

juce::StringArray DesktopFileChooser::zenityArguments (const juce::String& chooserTitle, const juce::File& folder,
                                                       const juce::String& filePattern, Mode chooserMode)
{
    juce::StringArray args { "zenity", "--file-selection", "--title=" + chooserTitle };

    if (chooserMode == Mode::save)
        args.add ("--save");

    if (filePattern.isNotEmpty())
        args.add ("--file-filter=" + filePattern);

    // A name ending in a slash opens the folder and fills in no file name.
    args.add ("--filename=" + folder.getFullPathName().trimCharactersAtEnd ("/") + "/");

    return args;
}

void DesktopFileChooser::launch (std::function<void (const juce::File&)> callback)
{
    onChosen = std::move (callback);

    const auto folder = startFolder.isDirectory() ? startFolder
                                                  : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    const bool zenityHere = usesZenity();

    if (! zenityHere && ! usesKdialog())
    {
        juceChooser = std::make_unique<juce::FileChooser> (title, folder, pattern, true);

        const int flags = (mode == Mode::save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
                          | juce::FileBrowserComponent::canSelectFiles;

        juce::WeakReference<DesktopFileChooser> self (this);

        juceChooser->launchAsync (flags, [self] (const juce::FileChooser& c)
                                  {
            if (self != nullptr && self->onChosen)
                self->onChosen (c.getResult()); });

        // JUCE's own browser, where the desktop has no chooser: a window of its
        // own, built in JUCE's default look. It takes the dialogs' look, with
        // the background and the header it had taken from the other one.
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        {
            auto& look = DialogLook::get();
            box->setLookAndFeel (&look);
            box->setBackgroundColour (look.findColour (juce::AlertWindow::backgroundColourId));

            if (auto* content = box->getContentComponent())
                content->resized();
        }
        return;
    }

    zenity = std::make_unique<juce::ChildProcess>();

    juce::uint64 ownerWindow = 0;
    if (owner != nullptr)
        if (auto* peer = owner->getTopLevelComponent()->getPeer())
            ownerWindow = (juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle();

    const auto command = zenityHere ? zenityArguments (title, folder, pattern, mode)
                                    : kdialogArguments (title, folder, pattern, mode, ownerWindow);

    if (! zenity->start (underUtf8Locale (command), juce::ChildProcess::wantStdOut))
    {
        zenity.reset();
        finish ({});
        return;
    }

    if (owner != nullptr)
    {
        blocker = std::make_unique<InputBlocker> (*this);
        owner->addAndMakeVisible (*blocker);
        blocker->enterModalState (false, nullptr, false);
    }

    startTimer (50);
}

void DesktopFileChooser::timerCallback()
{
    if (zenity->isRunning())
    {
        // Once: later the manager keeps it above, and a click on our windows
        // brings it up again.
        if (chooserWindow == 0)
        {
            chooserWindow = DesktopWindows::findWindowOfChildProcess (title);

            if (chooserWindow != 0)
                bringChooserUp();
        }
        return;
    }

    stopTimer();

    // The chooser prints the chosen path; nothing when cancelled.
    const auto output = zenity->readAllProcessOutput().trim();
    const bool chosen = zenity->getExitCode() == 0 && juce::File::isAbsolutePath (output);
    zenity.reset();

    finish (chosen ? juce::File (output) : juce::File());
}

void DesktopFileChooser::bringChooserUp()
{
    if (chooserWindow != 0)
        DesktopWindows::bringUpAndFocus (chooserWindow);
}

void DesktopFileChooser::finish (const juce::File& chosen)
{
    if (blocker != nullptr)
    {
        blocker->exitModalState (0);
        blocker.reset();
    }

    chooserWindow = 0;

    if (owner != nullptr)
        EditorWindowFocus::giveBackTo (*owner);

    // The callback may delete this chooser.
    if (auto callback = onChosen)
        callback (chosen);
}
