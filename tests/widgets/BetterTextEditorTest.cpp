/*
 * Checks that a BetterTextEditor selects all of its text when it gains keyboard focus, whether
 * focus is given in code or by a mouse click, so that typing replaces the old text and the new
 * text stays after focus moves on. NamePanel holds the field and a second control that takes focus
 * away and gets it back. Each attempt records its findings in an Observed, and attempts are
 * repeated while another window steals the keyboard focus.
 */
#include "widgets/BetterTextEditor.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

namespace
{
    struct NamePanel : juce::Component
    {
        NamePanel()
        {
            setSize (260, 80);
            field.setBounds (20, 20, 220, 26);
            field.setText ("Preset 1", false);
            other.setBounds (20, 52, 80, 20);
            addAndMakeVisible (field);
            addAndMakeVisible (other);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::lightgrey); }

        BetterTextEditor field;
        juce::TextButton other { "Other" };
    };

    struct Observed
    {
        // Starts true and is ANDed with every focus check, so a single lost check marks the whole
        // attempt as spoiled.
        bool windowKeptFocus = true;
        bool focusedOnEntry = false;
        juce::String selectedOnEntry, typed, afterLeaving;
        bool focusedAfterLeaving = true;
    };
}

TEST (BetterTextEditor, TextIsSelectedOnEntrySoTypingReplacesIt)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    struct Case
    {
        const char* name;
        bool byClick;
    };

    const Case cases[] = {
        { "focus given by the dialog", false },
        { "clicked into", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto attempt = [&c]
        {
            Observed o;
            NamePanel panel;
            UiTestWindow window (panel);
            // Accumulates instead of overwriting, so focus lost at entry is still seen after the
            // later check on leaving.
            auto checkFocus = [&]
            { o.windowKeptFocus = o.windowKeptFocus && window.hasFocus(); };
            o.windowKeptFocus = window.takeFocus();

            // The focus starts elsewhere, as when the user comes from another control.
            panel.other.grabKeyboardFocus();
            UiTestWindow::pump (30);

            // A real click at the field's centre in one case; in the other, focus is grabbed
            // directly, as a dialog would give it.
            if (c.byClick)
                window.click (panel.field.getBounds().getCentre());
            else
                panel.field.grabKeyboardFocus();

            UiTestWindow::pump (50);
            checkFocus();
            o.focusedOnEntry = panel.field.hasKeyboardFocus (false);
            o.selectedOnEntry = panel.field.getHighlightedText();

            window.type ("Drums");
            o.typed = panel.field.getText();

            panel.other.grabKeyboardFocus();
            UiTestWindow::pump (30);
            checkFocus();
            o.focusedAfterLeaving = panel.field.hasKeyboardFocus (false);
            o.afterLeaving = panel.field.getText();
            return o;
        };

        auto o = attempt();
        // Up to ten extra attempts, eleven in all, made only while the window kept losing focus;
        // the assertions below judge only the last attempt.
        for (int retry = 0; retry < 10 && ! o.windowKeptFocus; ++retry)
            o = attempt();

        ASSERT_TRUE (o.windowKeptFocus) << "another window kept taking the keyboard focus";
        EXPECT_TRUE (o.focusedOnEntry);
        EXPECT_EQ (o.selectedOnEntry, "Preset 1");
        EXPECT_EQ (o.typed, "Drums");
        // Leaving the field keeps what was typed.
        EXPECT_FALSE (o.focusedAfterLeaving);
        EXPECT_EQ (o.afterLeaving, "Drums");
    }
}
