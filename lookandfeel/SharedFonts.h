#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>

/*  The process-wide holder of the two embedded text typefaces (Open Sans Regular
    and SemiBold). Built on first use; emptied by deleteInstance when the last
    Lifetime of the process goes, and built again by the next request.

    Fonts handed out hold their own reference to the typeface, so they stay valid
    after the holder is emptied.
*/
class SharedFonts
{
public:
    SharedFonts();
    ~SharedFonts();

    /** The holder, built if there is none. Returns nullptr only to a call made
        from inside the holder's own construction.

        The pointer is only good until deleteInstance runs: code that may race it
        takes the typefaces through the static accessors below instead. */
    static SharedFonts* getInstance();

    /** Deletes the holder (releasing both typefaces); the next request builds a
        new one. Called when the last Lifetime of the process is destroyed. */
    static void deleteInstance();

    /** Held by whatever the fonts should last for (each processor of the
        product): the last one to go deletes the holder, so that no typeface
        outlives the plug-in's last instance. */
    class Lifetime
    {
    public:
        Lifetime();
        ~Lifetime();

        JUCE_DECLARE_NON_COPYABLE (Lifetime)
    };

    /** A font on the regular / semi-bold typeface with the given height (JUCE
        limits heights to 0.1 ... 10000). Callers pass heights already multiplied
        by the UI scale. */
    static juce::Font getRegularFont (float height);
    static juce::Font getSemiBoldFont (float height);

    /** The typefaces themselves, each taken under the holder's lock so that a
        concurrent deleteInstance cannot free them while the reference is taken. */
    static juce::Typeface::Ptr getRegularTypeface();
    static juce::Typeface::Ptr getSemiBoldTypeface();

    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr semiBold;

private:
    static juce::Typeface::Ptr takeTypeface (juce::Typeface::Ptr SharedFonts::*which);
    static juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height);

    JUCE_DECLARE_NON_COPYABLE (SharedFonts)
};
