#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/*  A file chooser opened from one of our dialogs: the desktop's own (zenity,
    or kdialog on KDE) where it is installed, else JUCE's own browser.

    JUCE's way of starting zenity names the starting folder as the file to
    save, and leaves the chooser wherever the window manager puts it: under
    a dialog that is kept above every window. So zenity is started here, as
    a child process with an argument list (no shell), in the starting folder
    with no name filled in. While it is up the chooser is kept above the
    other windows and given the keyboard focus, and the windows of this
    process ignore clicks and keys (a click on them brings the chooser back
    up); when it has gone, the window of the owner component is brought to
    the front with the focus.

    The owner must outlive the chooser; destroying the chooser closes the
    desktop's chooser window and calls nothing.
*/
class DesktopFileChooser : private juce::Timer
{
public:
    enum class Mode
    {
        open,
        save
    };

    DesktopFileChooser (juce::Component& owner, const juce::String& title, const juce::File& startFolder,
                        const juce::String& pattern, Mode mode);
    ~DesktopFileChooser() override;

    // onChosen gets the chosen file, or a default File when the chooser was
    // cancelled (or could not be started). It is called once, on the message
    // thread, after the chooser's window has gone.
    void launch (std::function<void (const juce::File&)> onChosen);

    // Whether the desktop chooser started here is used: zenity is on the
    // PATH, and this is not a KDE session that has kdialog (JUCE's rule).
    static bool usesZenity();

    // Whether kdialog is started here instead: on the PATH, and in a KDE
    // session or without zenity (JUCE's rule).
    static bool usesKdialog();

    // The command, started so that the program's text is UTF-8 whatever the
    // locale of this process's environment (see the .cpp).
    static juce::StringArray underUtf8Locale (const juce::StringArray& command);

private:
    class InputBlocker;

    // (zenity's --attach sets no parent window that a window manager sees:
    // the chooser is kept up from here instead.)
    static juce::StringArray zenityArguments (const juce::String& title, const juce::File& startFolder,
                                              const juce::String& pattern, Mode mode);
    static juce::StringArray kdialogArguments (const juce::String& title, const juce::File& startFolder,
                                               const juce::String& pattern, Mode mode, juce::uint64 ownerWindow);

    void timerCallback() override;
    void finish (const juce::File& chosen);
    void bringChooserUp();

    juce::Component::SafePointer<juce::Component> owner;
    const juce::String title;
    const juce::File startFolder;
    const juce::String pattern;
    const Mode mode;

    std::function<void (const juce::File&)> onChosen;

    // zenity or kdialog, run here.
    std::unique_ptr<juce::ChildProcess> zenity;
    std::unique_ptr<InputBlocker> blocker;
    unsigned long chooserWindow = 0;

    // Elsewhere: JUCE's chooser.
    std::unique_ptr<juce::FileChooser> juceChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DesktopFileChooser)
    JUCE_DECLARE_NON_COPYABLE (DesktopFileChooser)
};
