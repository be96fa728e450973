#include "overlays/DesktopFileChooser.h"

#include "overlays/DesktopWindows.h"
#include "overlays/DialogLook.h"
#include "overlays/EditorWindowFocus.h"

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
    const bool kdeSession = juce::SystemStats::getEnvironmentVariable ("KDE_FULL_SESSION", {}).equalsIgnoreCase ("true");
    return isOnPath ("zenity") && ! (kdeSession && isOnPath ("kdialog"));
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

    if (! usesZenity())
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

    if (! zenity->start (zenityArguments (title, folder, pattern, mode), juce::ChildProcess::wantStdOut))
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

    // zenity prints the chosen path; nothing when cancelled.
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
