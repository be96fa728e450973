#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The process's default look while an editor is open: JUCE's own look, so
    that windows that are not ours (a Standalone's title bar, its menus and its
    settings dialog) come out as JUCE draws them. One thing is ours: JUCE asks
    the default look for the typeface of every font that carries none of its
    own, wherever it is drawn (a dialog's title, an alert box's title, JUCE's
    file browser), and this look answers with the shared regular face, as the
    editor's own looks do.
*/
class LookAndFeelProcessDefault : public juce::LookAndFeel_V4
{
public:
    LookAndFeelProcessDefault() = default;
    ~LookAndFeelProcessDefault() override = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelProcessDefault)
};
