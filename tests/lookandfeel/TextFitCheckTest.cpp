// The check the screenshot tests use on what they show (support/TextFit.h):
// small components with a fault a person would see, each of which it must
// name, beside the same components laid out well, which it must pass.

#include "support/TextFit.h"

#include <gtest/gtest.h>

namespace
{
    // A sentence painted at a fixed place, as the dialogs paint theirs.
    struct Sentence : juce::Component
    {
        // Draws the sentence with its baseline starting at x and y 30, so the cases move it only
        // through x and never through the component's bounds.
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colours::black);
            g.setFont (juce::Font (16.0f));
            g.drawSingleLineText ("You are about to delete this preset", x, 30);
        }
        int x = 10;
    };

    // Builds the well-laid-out arrangement: the sentence across the top 40 px, the label at (10,
    // 50), 160 wide, and the button at (200, 80). Each case then changes one thing after
    // construction.
    struct Board : juce::Component
    {
        Board()
        {
            setSize (400, 120);
            for (auto* c : std::initializer_list<juce::Component*> { &sentence, &label, &button })
                addAndMakeVisible (c);
            sentence.setBounds (0, 0, 400, 40);
            label.setText ("New preset name:", juce::dontSendNotification);
            label.setFont (juce::Font (15.0f));
            // A minimum scale of 1 stops the label from compressing its text. A label that is too
            // narrow must therefore cut its text, which is what separates the "not drawn whole"
            // case from the "squeezed" one.
            label.setMinimumHorizontalScale (1.0f);
            label.setBounds (10, 50, 160, 24);
            button.setBounds (200, 80, 150, 26);
        }

        Sentence sentence;
        juce::Label label;
        juce::TextButton button { "Create preset" };
    };
}

TEST (TextFitCheck, NamesWhatAPersonWouldSeeCutOrMisplaced)
{
    // Every Board's Label and TextButton draw with this local look. The static default is reset at
    // the end, because it would otherwise keep pointing at this object after it is destroyed.
    juce::LookAndFeel_V4 look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    struct Case
    {
        const char* name;
        std::function<void (Board&)> spoil;
        const char* fault; // empty: fits
    };
    // Each case spoils one thing, and the expected fault is matched as a substring of all joined
    // faults. For example, a label at (180, 81), 160 x 24, overlaps the button's 200..350 by
    // 80..106 area, and a label at x 300, 160 wide, ends at 460 inside a 400 wide board.
    const std::vector<Case> cases {
        { "laid out well", [] (Board&) {}, "" },
        { "label too narrow", [] (Board& b) { b.label.setSize (60, 24); }, "not drawn whole" },
        { "label squeezes its text", [] (Board& b)
          {
              // Allowing half width lets the 90 px label compress its text, so this case expects
              // the check to report squeezing.
              b.label.setMinimumHorizontalScale (0.5f);
              b.label.setSize (90, 24);
          },
          "squeezed" },
        { "sentence past the right edge", [] (Board& b) { b.sentence.x = 200; }, "outside its visible box" },
        { "label cut by its parent", [] (Board& b) { b.label.setBounds (300, 50, 160, 24); }, "outside its visible box" },
        { "label over the button", [] (Board& b) { b.label.setBounds (180, 81, 160, 24); }, "runs into" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh Board for each case keeps one case's spoiling from carrying into the next.
        Board board;
        c.spoil (board);
        const auto faults = TextFit::joined (TextFit::faults (board));

        // An empty expected fault requires the joined result to be entirely empty. Otherwise only
        // a containment check is made, and all faults are printed if it fails.
        if (juce::String (c.fault).isEmpty())
            EXPECT_EQ (faults, "");
        else
            EXPECT_TRUE (faults.contains (c.fault)) << faults;
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (TextFitCheck, BlankPicturesAreTold)
{
    juce::Image blank (juce::Image::RGB, 40, 20, true);
    EXPECT_TRUE (TextFit::isBlank (blank));
    // A null, default-constructed image also counts as blank.
    EXPECT_TRUE (TextFit::isBlank (juce::Image()));

    // A single non-black pixel in the very last corner is enough to make the image not blank.
    blank.setPixelAt (39, 19, juce::Colours::white);
    EXPECT_FALSE (TextFit::isBlank (blank));
}
