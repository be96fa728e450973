// The compressor editor's construction and layout at the three UI scales.

#include "product/editor/EditorTestSupport.h"

using namespace EditorTest;

namespace
{
    // Each row gives the scale setting stored before opening, the expected editor size, toolbar
    // height and threshold knob bounds, and the setting string expected afterwards.
    struct ScaleCase
    {
        const char* name;
        const char* stored; // nullptr: no setting
        int width, height, toolbar;
        juce::Rectangle<int> threshold;
        const char* afterwards; // opening the editor is no change: only a missing scale is written
    };

    // The sizes grow with the scale: 734 × 1.25 = 917.5 shows as 918, and 308 × 1.5 = 462. A
    // stored "1,25" opens at 1.25, and "1.1" opens at the 1.0 size. "absent" comes first because
    // later rows store a setting and nothing clears it.
    const std::vector<ScaleCase> scaleCases {
        { "absent", nullptr, 734, 308, 28, { 146, 61, 70, 91 }, "1.0" },
        { "1.25 with comma", "1,25", 918, 385, 35, { 183, 76, 88, 114 }, "1,25" },
        { "1.5", "1.5", 1101, 462, 42, { 219, 92, 106, 137 }, "1.5" },
        { "1.1", "1.1", 734, 308, 28, { 146, 61, 70, 91 }, "1.1" },
    };

    // Collects the caption labels in child order. The caption test pairs them with its expected
    // list by index, so that order matters.
    std::vector<ControlLabel*> captionsOf (const Editor& editor)
    {
        std::vector<ControlLabel*> result;
        for (auto* child : editor.getChildren())
            if (auto* label = dynamic_cast<ControlLabel*> (child))
                result.push_back (label);
        return result;
    }
}

using ProductEditorLayoutTest = EditorFixture;

TEST_F (ProductEditorLayoutTest, OpensAtTheStoredScaleAndLeavesItAsStored)
{
    for (const auto& c : scaleCases)
    {
        SCOPED_TRACE (c.name);
        // The previous editor is destroyed before the setting changes, so `openEditor` builds a
        // new one that reads the setting fresh.
        editor.reset();

        if (c.stored != nullptr)
            processor->getStateManager().setSetting ("ui_scale", "scale", c.stored);

        auto& e = openEditor();

        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        EXPECT_EQ (e.toolbarHeight, c.toolbar);
        EXPECT_EQ (e.thresholdKnob.getBounds(), c.threshold);
        // The background fills everything below the toolbar. At 1.0 that is (0, 28, 734, 280).
        EXPECT_EQ (e.background.getBounds(), juce::Rectangle<int> (0, c.toolbar, c.width, c.height - c.toolbar));
        // The stored string is compared exactly, so "1,25" must keep its comma and "1.1" must not
        // be rounded.
        EXPECT_EQ (storedScale(), juce::String (c.afterwards));
    }
}

TEST_F (ProductEditorLayoutTest, EveryNamedControlHasOneCaptionInPlace)
{
    auto& e = openEditor();

    struct Expected
    {
        juce::Component* owner;
        const char* text;
        bool beside;
    };
    // The order must match the order of the caption children. Indices 1 (PEAK CREST) and 10 (FREQ)
    // are reused for the exact 1.0 checks below.
    const std::vector<Expected> expected {
        { &e.thresholdKnob, "THRESHOLD", false },
        { &e.peakCrestKnob, "PEAK\nCREST", false },
        { &e.ratioKnob, "RATIO", false },
        { &e.kneeKnob, "SOFT\nKNEE", false },
        { &e.makeupKnob, "MAKEUP", false },
        { &e.attackKnob, "ATTACK", false },
        { &e.releasePeakKnob, "RELEASE PEAK", false },
        { &e.releaseRmsKnob, "RELEASE RMS", false },
        { &e.dryMixKnob, "DRY\nMIX", false },
        { &e.dryWetKnob, "WET\nDRY", false },
        { &e.keyFrequencyBox, "FREQ", true },
        { &e.outGainKnob, "OUT GAIN", false },
        { &e.stereoDiffBox, "DIFF", true },
        { &e.slopeBox, "SLOPE", true },
        { &e.stereoDisplay, "STEREO SENSITIVITY", false },
        { &e.lowRelaxDisplay, "LOW FREQ RELAX", false },
    };

    const auto captions = captionsOf (e);
    // Asserted rather than expected, so that indexing `captions` below stays in range.
    ASSERT_EQ (captions.size(), expected.size());

    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        // Re-lays out the same editor at each scale, checking the same label objects again.
        e.setScale (s);

        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& x = expected[i];
            SCOPED_TRACE (juce::String (x.text).replace ("\n", " ") + " at " + juce::String (s));
            auto* label = captions[i];
            // Asserted first, since the text and geometry checks mean nothing for a label paired
            // with the wrong control.
            ASSERT_EQ (label->owner, x.owner);
            EXPECT_EQ (label->getText(), juce::String (x.text));
            EXPECT_EQ (label->besideOwner, x.beside);
            // Both flags start true, so the check passes only if the label itself reports that it
            // takes no clicks.
            bool clicksSelf = true, clicksChildren = true;
            label->getInterceptsMouseClicks (clicksSelf, clicksChildren);
            EXPECT_FALSE (clicksSelf);

            const auto owner = x.owner->getBounds();
            const auto b = label->getBounds();

            if (x.beside)
            {
                // From about 40 px left of the box to a few px into it, as high as the box.
                EXPECT_EQ (b.getY(), owner.getY());
                EXPECT_EQ (b.getHeight(), owner.getHeight());
                EXPECT_GT (b.getRight(), owner.getX());
                // The caption may overlap the box by at most 3 px.
                EXPECT_LE (b.getRight(), owner.getX() + 3);
                EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
            }
            else if (juce::String (x.text).containsChar ('\n'))
            {
                // Ends at the control, 10 px wider on each side at every scale.
                EXPECT_EQ (b.getBottom(), owner.getY());
                // A two-line caption sits directly on the control with no gap.
                EXPECT_EQ (b.getX(), owner.getX() - 10);
                EXPECT_EQ (b.getRight(), owner.getRight() + 10);
            }
            else
            {
                // A one-line caption ends above the control with a gap and is centred on it.
                EXPECT_LT (b.getBottom(), owner.getY());
                EXPECT_EQ (b.getCentreX(), owner.getCentreX());
            }
        }
    }

    // At 1.0 the numbers the panel was drawn for.
    e.setScale (1.0f);
    const auto freq = e.keyFrequencyBox.getBounds();
    // At 1.0 the FREQ caption starts 39 px left of the box and is 41 px wide, so it ends 2 px into
    // the box, within the 3 px allowed above.
    EXPECT_EQ (captions[10]->getBounds(), juce::Rectangle<int> (freq.getX() - 39, freq.getY(), 41, freq.getHeight()));
    const auto crest = e.peakCrestKnob.getBounds();
    // 32 px high, ending at the knob's top, and 20 px wider than the knob: 10 px on each side, as
    // the scale loop requires.
    EXPECT_EQ (captions[1]->getBounds(), juce::Rectangle<int> (crest.getX() - 10, crest.getY() - 32, crest.getWidth() + 20, 32));
}

TEST_F (ProductEditorLayoutTest, UnnamedPartsGetNoCaption)
{
    auto& e = openEditor();
    std::vector<juce::Component*> owners;
    for (auto* label : captionsOf (e))
        owners.push_back (label->owner);

    // Each of these parts must appear zero times among the caption owners. This includes the
    // background.
    for (juce::Component* c : { (juce::Component*) &e.meterDisplay, (juce::Component*) &e.peakReleaseLed,
                                (juce::Component*) &e.rmsReleaseLed, (juce::Component*) &e.deltaButton,
                                (juce::Component*) &e.bypassButton, (juce::Component*) &e.modeBox,
                                (juce::Component*) &e.qualityButton, (juce::Component*) &e.presetBox,
                                (juce::Component*) &e.helpButton, (juce::Component*) &e.background })
        EXPECT_EQ (std::count (owners.begin(), owners.end(), c), 0);
}

TEST_F (ProductEditorLayoutTest, TheHostLearnsEachControlsParameter)
{
    auto& e = openEditor();

    // The indices come from `Table`. Parts that are not parameter widgets must map to -1.
    const std::vector<std::pair<juce::Component*, int>> controls {
        { &e.thresholdKnob, Table::threshold },
        { &e.peakCrestKnob, Table::peakCrest },
        { &e.kneeKnob, Table::softKnee },
        { &e.ratioKnob, Table::ratio },
        { &e.attackKnob, Table::attack },
        { &e.releasePeakKnob, Table::releasePeak },
        { &e.releaseRmsKnob, Table::releaseRms },
        { &e.makeupKnob, Table::makeUp },
        { &e.dryMixKnob, Table::dryMix },
        { &e.dryWetKnob, Table::dryWet },
        { &e.keyFrequencyBox, Table::keyHPFrequency },
        { &e.outGainKnob, Table::outGain },
        { &e.stereoDiffBox, Table::keyStereoDiff },
        // Not parameter widgets: the host gets no index.
        { &e.meterDisplay, -1 },
        { &e.modeBox, -1 },
        { &e.bypassButton, -1 },
    };

    for (auto [component, index] : controls)
    {
        SCOPED_TRACE (component->getName() + " " + juce::String (index));
        EXPECT_EQ (e.getControlParameterIndex (*component), index);
    }
}

TEST_F (ProductEditorLayoutTest, TheTwoMixKnobsShareOnePlace)
{
    auto& e = openEditor();

    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        e.setScale (s);
        // The two knobs always share bounds. `EXPECT_NE` on the two visibility flags means exactly
        // one of them shows.
        EXPECT_EQ (e.dryMixKnob.getBounds(), e.dryWetKnob.getBounds());
        EXPECT_NE (e.dryMixKnob.isVisible(), e.dryWetKnob.isVisible());
    }
}

TEST_F (ProductEditorLayoutTest, SettingTheSameScaleKeepsTheSizeAndStoresIt)
{
    auto& e = openEditor();
    e.setScale (1.25f);
    e.setTopLeftPosition (12, 34);

    // Stores "1.5" behind the editor's back, so that the next call must overwrite it.
    processor->getStateManager().setSetting ("ui_scale", "scale", "1.5");
    e.setScale (1.25f);

    // The 1.25 size at the moved position. The repeated scale neither resizes nor moves the
    // editor, yet still writes "1.25".
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (12, 34, 918, 385));
    EXPECT_EQ (storedScale(), juce::String ("1.25"));
}

TEST_F (ProductEditorLayoutTest, TheBackgroundPictureMatchesEachScale)
{
    struct Case
    {
        float scale;
        int width, height;
    };
    // Each height is the editor height minus the toolbar: 308 − 28 = 280, 385 − 35 = 350 and 462 −
    // 42 = 420. A scale of 1.1 gets the 1.0 picture.
    const std::vector<Case> cases { { 1.0f, 734, 280 }, { 1.25f, 918, 350 }, { 1.5f, 1101, 420 }, { 1.1f, 734, 280 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto image = Background::imageForScale (c.scale);
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }

    // The panel below the toolbar is exactly the picture at every scale.
    auto& e = openEditor();
    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        e.setScale (s);
        EXPECT_EQ (e.background.getBounds().getWidth(), Background::imageForScale (s).getWidth());
        EXPECT_EQ (e.background.getBounds().getHeight(), Background::imageForScale (s).getHeight());
    }
}
