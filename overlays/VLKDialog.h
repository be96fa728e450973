#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

/*  The top-level window that shows one dialog overlay at a time. JUCE's own
    title bar with a close button only, its height following the UI scale; no
    task-bar entry. It owns its content overlay, so deleting the window deletes
    the overlay.

    The window never closes itself: the close button only tells the listeners
    (the editor), which delete it.
*/
class VLKDialog : public juce::DocumentWindow
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void dialogCloseButtonPressed (VLKDialog* dialog) = 0;
    };

    explicit VLKDialog (const juce::String& title);
    ~VLKDialog() override;

    // Once per listener.
    void addListener (Listener* listener);

    // Title bar int(30.5 x scale) high. The content is not rescaled here: the
    // caller passes the same scale to the overlay, and the window follows the
    // overlay's size.
    void setScale (float newScale);

    // The factor the host draws the editor at (1 where it gives none): the
    // window is drawn at it too, as JUCE draws its own menus and message
    // boxes at the factor of the component they belong to. Its bounds are
    // in screen coordinates divided by the factor.
    void setHostScale (float factor);
    float getDesktopScaleFactor() const override;

    int getDesktopWindowStyleFlags() const override;

    // Centres the window on a component (the editor) and keeps it on the
    // display that shows most of that component. A window manager may place
    // a window again after it was mapped, however late; each such move is
    // undone, so the window lands where it was asked to. A move the user
    // makes by dragging the title bar becomes the new place.
    //
    // From then on the window goes where the component goes, keeping its
    // place beside it: it is the component's modal dialog, and left behind
    // it would float over other windows, far from what it blocks. A host
    // moves its own window without telling the plug-in, so the component's
    // place is read from the X server a few times a second.
    void centreOn (juce::Component& anchor);

    void moved() override;

    // The window fits its content when the content's size changes (a new
    // scale): it grows and shrinks about its centre and stays wholly on the
    // display it is on, so a dialog opened near a screen edge keeps its close
    // button on the screen.
    void childBoundsChanged (juce::Component* child) override;

    // Tells the listeners, last added first, and stops as soon as one of them
    // has deleted the window.
    void closeButtonPressed() override;

    juce::ListenerList<Listener> listeners;

    // Not a number until the first setScale, so that one always applies.
    float scale = std::numeric_limits<float>::quiet_NaN();

private:
    void keepPlacement();
    // Sets the window at the area moved wholly into the user area of the
    // display that shows most of it, and keeps it there.
    void placeOnScreen (juce::Rectangle<int> area);
    void followAnchor();
    // Where the component is on the screen now, as the X server has it.
    static juce::Rectangle<int> currentScreenBounds (juce::Component& component);
    // The window's bounds in screen coordinates, and a screen area in the
    // window's own.
    juce::Rectangle<int> boundsOnScreen() const;
    juce::Rectangle<int> fromScreen (juce::Rectangle<int> area) const;

    float hostScale = 1.0f;

    // Where the window belongs, in its own coordinates; empty until centreOn.
    juce::Rectangle<int> placement;
    // Where on the screen its centre would be without the display's edges: placement is
    // the window centred there, moved onto the display. A point, not an
    // area, so that growing and shrinking again ends where it began.
    juce::Point<int> wantedCentre;
    // A manager that insists on its own place wins in the end, instead of a
    // fight without end.
    int correctionsLeft = 0;

    juce::Component::SafePointer<juce::Component> anchor;
    juce::Point<int> anchorPosition;

    struct AnchorWatch : juce::Timer
    {
        explicit AnchorWatch (VLKDialog& d) :
            dialog (d) {}
        void timerCallback() override { dialog.followAnchor(); }
        VLKDialog& dialog;
    };
    AnchorWatch anchorWatch { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLKDialog)
};
