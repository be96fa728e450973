/*
 * Checks that a BetterTextEditor selects all its text when it gains keyboard focus, whether focus
 * is handed to it or it is clicked, so the first keystrokes replace the old name. NamePanel gives
 * it a neighbour button to take focus from and give it back to, and the test ends by checking that
 * leaving the field keeps the typed text.
 */
#include "editor/widgets/BetterTextEditor.h"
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
        NamePanel panel;
        UiTestWindow window (panel);

        // The focus starts elsewhere, as when the user comes from another control.
        panel.other.grabKeyboardFocus();
        UiTestWindow::pump (30);
        ASSERT_FALSE (panel.field.hasKeyboardFocus (false));

        if (c.byClick)
            window.click (panel.field.getBounds().getCentre());
        else
            panel.field.grabKeyboardFocus();

        UiTestWindow::pump (50);
        ASSERT_TRUE (panel.field.hasKeyboardFocus (false));
        EXPECT_EQ (panel.field.getHighlightedText(), "Preset 1");

        // Typed as key presses into the window, replacing the selected "Preset 1" rather than
        // adding to it.
        window.type ("Drums");
        EXPECT_EQ (panel.field.getText(), "Drums");

        // Leaving the field keeps what was typed.
        panel.other.grabKeyboardFocus();
        UiTestWindow::pump (30);
        EXPECT_FALSE (panel.field.hasKeyboardFocus (false));
        EXPECT_EQ (panel.field.getText(), "Drums");
    }
}
