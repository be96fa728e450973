/*
 * Builds every product parameter with its built-in ticks and binds five of them to knobs styled as
 * on the product panel. It shows them in a real window and saves a screenshot after one wheel
 * notch. The Knob table drives the styling. A positive division count makes a rotary knob with its
 * value box below and a ruler of that many ticks; zero makes a vertical bar with its text above.
 * Before the PNG is written, the image must not be blank and TextFit must report no faults.
 */
#include "KnobTestSupport.h"

#include "widgets/RotaryVUSlider.h"
#include "lookandfeel/LookAndFeelCustom.h"
#include "lookandfeel/LookAndFeelSmallSlider.h"
#include "product/ProductParameterTable.h"
#include "support/TextFit.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

// The panel's knob kinds in the product's looks, in a real window, for a
// person to look at: large knobs with ruler and mark, a ring knob, a small
// knob and a value box.
TEST (KnobGallery, ProductKnobsInAWindow)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    using T = ProductParameterTable::Index;
    std::vector<std::unique_ptr<Parameter>> parameters;

    // Parameters are pushed in table order, so parameters[i] belongs to table index i, which the
    // lookup by k.index below relies on.
    for (int i = 0; i < T::parameterCount; ++i)
    {
        parameters.push_back (ProductParameterTable::createParameter (i));

        if (auto* ticks = ProductParameterTable::getBuiltInTicks (i))
            parameters.back()->parseTicks (ticks);
    }

    LookAndFeelCustom knobLook;
    LookAndFeelSmallSlider smallLook;

    struct Panel : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2d31)); }
    } panel;
    panel.setSize (420, 130);

    RotaryVUSlider threshold, makeup;
    BetterSlider ratio ("RATIO"), crest ("PEAK\nCREST"), frequency ("");
    threshold.ringColour = makeup.ringColour = juce::Colour (0xccffffff);
    threshold.ringThickness = makeup.ringThickness = 0.45f;

    struct Knob
    {
        BetterSlider* knob;
        int index;
        bool small;
        int divisions;
        bool mark;
        juce::Rectangle<int> bounds;
    };
    const std::vector<Knob> knobs {
        { &threshold, T::threshold, false, 42, true, { 10, 20, 70, 91 } },
        { &ratio, T::ratio, false, 42, true, { 90, 20, 70, 91 } },
        { &makeup, T::makeUp, false, 42, true, { 170, 20, 70, 91 } },
        { &crest, T::peakCrest, true, 36, true, { 250, 39, 50, 72 } },
        { &frequency, T::keyHPFrequency, false, 0, false, { 320, 50, 65, 23 } },
    };

    for (const auto& k : knobs)
    {
        auto* p = parameters[(size_t) k.index].get();
        k.knob->setLookAndFeel (k.small ? &smallLook : &knobLook);
        k.knob->setSliderStyle (k.divisions > 0 ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearBarVertical);
        k.knob->setTextBoxStyle (k.divisions > 0 ? juce::Slider::TextBoxBelow : juce::Slider::TextBoxAbove,
                                 false, k.small || k.divisions == 0 ? 50 : 56, 21);
        k.knob->bindParameter (p, k.index);

        if (k.divisions > 0)
        {
            k.knob->addAndMakeVisible (k.knob->ruler);
            k.knob->ruler.tickCount = k.divisions;

            if (k.mark)
                k.knob->ruler.markedValue = p->valueToNormalised (p->getResetValue());
        }

        k.knob->setBounds (k.bounds);
        panel.addAndMakeVisible (*k.knob);
    }

    // Level ring spans for the two RotaryVUSlider knobs, set directly and then applied with
    // updateLevelRing.
    threshold.levelStart = 0.35f;
    threshold.levelEnd = 1.0f;
    threshold.updateLevelRing();
    makeup.levelStart = 0.3f;
    makeup.levelEnd = 0.5f;
    makeup.updateLevelRing();

    {
        // Scoped so the window closes before the knobs are detached from their looks below.
        UiTestWindow window (panel);
        // (125, 50) lies inside the ratio knob's bounds of 90..160 by 20..111, so the notch goes
        // to that knob before the snapshot.
        window.notch ({ 125, 50 }, +1);
        const auto image = window.snapshot();
        EXPECT_FALSE (TextFit::isBlank (image));
        // Captions and value boxes show whole, each clear of the others.
        EXPECT_EQ (TextFit::joined (TextFit::faults (panel)), "");
        EXPECT_TRUE (UiTestWindow::writePng (image, UiTestWindow::buildFolderFile ("screenshots/knobs.png")));
    }

    for (const auto& k : knobs)
        k.knob->setLookAndFeel (nullptr);
}
