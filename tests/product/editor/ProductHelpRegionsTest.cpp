// The panel's help regions: where they are at each scale, which entry of the
// help texts each names, and how they follow the layout.

#include "overlays/DynamicHelpOverlay.h"
#include "product/editor/EditorTestSupport.h"

using namespace EditorTest;

namespace
{
    // The tip side and headline expected for each panel region id, in the order the editor lists
    // its regions.
    struct Expected
    {
        const char* id;
        int side;
        const char* headline;
    };

    const std::vector<Expected> panelRegions {
        { "releaseState", 2, "Release state indicators" },
        { "threshold", -1, "Threshold" },
        { "ratio", -1, "Ratio" },
        { "peakCrest", -1, "Peak Crest" },
        { "knee", -1, "Soft Knee" },
        { "makeup", -1, "Makeup gain" },
        { "dryMix", -1, "Dry mix" },
        { "dryWet", -1, "Dry/wet" },
        { "outGain", 0, "Output gain" },
        { "attack", 0, "Attack" },
        { "releasePeak", 0, "Release peak" },
        { "releaseRMS", 0, "Release RMS" },
        { "scHPSlope", -1, "Sidechain filter slope" },
        { "scHPFreq", -1, "Sidechain highpass filter frequency" },
        { "scStereoDiff", -1, "Sidechain stereo difference" },
        { "bypass", -1, "Bypass" },
        { "delta", -1, "Delta" },
        { "quality", 0, "Process quality" },
        { "gainReduction", -1, "Gain reduction meter" },
        { "lowRelaxDisplay", -1, "Low relax display" },
        { "stereoSensitivityDisplay", -1, "Stereo sensitivity display" },
        { "stereoMode", 0, "Process mode" },
    };

    // Returns the first region with the id, or nullptr when none has it.
    const HelpRegion* find (const std::vector<HelpRegion>& regions, const juce::String& id)
    {
        for (const auto& r : regions)
            if (r.helpId == id)
                return &r;
        return nullptr;
    }

    // Moves the origin by dx, dy and changes the size by dw, dh. For example, dy -27 with dh 36
    // reaches 27 pixels above the box and 9 below.
    juce::Rectangle<int> grown (juce::Rectangle<int> b, int dx, int dy, int dw, int dh)
    {
        return { b.getX() + dx, b.getY() + dy, b.getWidth() + dw, b.getHeight() + dh };
    }

    class ProductHelpRegions : public EditorFixture
    {
    protected:
        bool display() const { return UiTestWindow::displayAvailable(); }
    };
}

TEST_F (ProductHelpRegions, TwentyTwoRegionsInOrderAroundTheControlsAtEachScale)
{
    struct Case
    {
        float scale;
        juce::Rectangle<int> threshold;
    };

    // The threshold areas are absolute pixels for scales 1, 1.25 and 1.5.
    for (const auto& c : std::vector<Case> { { 1.0f, { 146, 40, 70, 119 } }, { 1.25f, { 183, 55, 88, 142 } }, { 1.5f, { 219, 71, 106, 165 } } })
    {
        SCOPED_TRACE (c.scale);
        // The editor opens on the first scale and is reused for the others, so each setScale is a
        // change on a live editor.
        auto& e = editor != nullptr ? *editor : openEditor();
        e.setScale (c.scale);

        const auto regions = e.productHelpRegions();
        ASSERT_EQ (regions.size(), panelRegions.size());

        for (size_t i = 0; i < regions.size(); ++i)
        {
            SCOPED_TRACE (panelRegions[i].id);
            EXPECT_EQ (regions[i].helpId, panelRegions[i].id);
            EXPECT_EQ (regions[i].tipSide, panelRegions[i].side);
        }

        // The offsets reach over the captions and stay pixels at every scale.
        EXPECT_EQ (find (regions, "threshold")->area, c.threshold);
        EXPECT_EQ (find (regions, "peakCrest")->area, grown (e.peakCrestKnob.getBounds(), 0, -27, 0, 36));
        EXPECT_EQ (find (regions, "makeup")->area, grown (e.makeupKnob.getBounds(), 0, -23, 0, 28));
        // The frequency box's region reaches 60 pixels to the left and keeps its right edge.
        EXPECT_EQ (find (regions, "scHPFreq")->area, grown (e.keyFrequencyBox.getBounds(), -60, 0, 60, 0));
        EXPECT_EQ (find (regions, "gainReduction")->area, grown (e.meterDisplay.getBounds(), 0, -24, 0, 32));
        EXPECT_EQ (find (regions, "stereoMode")->area, e.modeBox.getBounds());
        EXPECT_EQ (find (regions, "releaseState")->area, e.peakReleaseLed.getBounds().getUnion (e.rmsReleaseLed.getBounds()));

        // Every region but the hidden mix knob's is on the editor; the value boxes' reach over their
        // side captions may pass the editor's left edge at scale 1.
        for (const auto& r : regions)
            EXPECT_TRUE (r.helpId == "dryWet" || e.getLocalBounds().intersects (r.area)) << r.helpId << " " << r.area.toString();

        EXPECT_EQ (find (regions, "scHPSlope")->area, grown (e.slopeBox.getBounds(), -60, 0, 60, 0));
    }
}

// In each mix mode only the shown knob's region has an area; the hidden one stays in the list with
// an empty area, so the count is still 22.
TEST_F (ProductHelpRegions, OnlyTheShownMixKnobHasAnArea)
{
    auto& e = openEditor();
    ticks (5);

    struct Case
    {
        const char* mode;
        double value;
        const char* headline;
    };

    for (const auto& c : std::vector<Case> { { "dry mix", 0.0, "Dry mix" }, { "dry/wet", 1.0, "Dry/wet" }, { "dry mix again", 0.0, "Dry mix" } })
    {
        SCOPED_TRACE (c.mode);
        setValue (Table::dryMixMode, c.value);
        ticks (2);

        const auto regions = e.productHelpRegions();
        ASSERT_EQ (regions.size(), panelRegions.size());
        const auto* dryMix = find (regions, "dryMix");
        const auto* dryWet = find (regions, "dryWet");
        // Both knobs are viewed as plain Components so that one reference can name whichever is
        // shown.
        const auto& shownKnob = c.value > 0.5 ? (juce::Component&) e.dryWetKnob : (juce::Component&) e.dryMixKnob;

        EXPECT_TRUE (shownKnob.isVisible());
        // The shown knob's region reaches 21 pixels above the knob and 7 below it.
        EXPECT_EQ ((c.value > 0.5 ? dryWet : dryMix)->area, grown (shownKnob.getBounds(), 0, -21, 0, 28));
        EXPECT_TRUE ((c.value > 0.5 ? dryMix : dryWet)->area.isEmpty());

        if (! display())
            continue;

        // The layer takes the first region that holds the point: the knob's.
        DynamicHelpOverlay layer (processor->getName());
        e.registerHelpRegions (&layer);
        // The knob's centre must land on a region whose help entry is that knob's headline.
        const int index = layer.regionAt (shownKnob.getBounds().getCentre());
        ASSERT_GE (index, 0);
        EXPECT_EQ (layer.lookUp (layer.regions[(size_t) index].helpId).headline, c.headline);
    }
}

TEST_F (ProductHelpRegions, EveryIdNamesItsHeadlineAfterTheToolbarsRegions)
{
    if (! display())
        GTEST_SKIP() << "no display";

    auto& e = openEditor();
    DynamicHelpOverlay layer (processor->getName());
    // A region added beforehand is not kept: registering leaves 6 toolbar regions followed by the
    // 22 panel ones, and the first of them is undoRedo.
    layer.addHelpRegion ({ 1, 1, 1, 1 }, "left over", 0);
    e.registerHelpRegions (&layer);

    const char* toolbar[] = { "undoRedo", "presetManagement", "abStates", "settings", "kxEdition", "help" };
    ASSERT_EQ (layer.regions.size(), std::size (toolbar) + panelRegions.size());

    for (size_t i = 0; i < std::size (toolbar); ++i)
        EXPECT_EQ (layer.regions[i].helpId, toolbar[i]);

    for (size_t i = 0; i < panelRegions.size(); ++i)
    {
        const auto& r = layer.regions[std::size (toolbar) + i];
        SCOPED_TRACE (r.helpId);
        EXPECT_EQ (r.helpId, panelRegions[i].id);
        EXPECT_EQ (layer.lookUp (r.helpId).headline, panelRegions[i].headline);
    }
}

TEST_F (ProductHelpRegions, AScaleChangeMovesTheRegionsWithinOneTick)
{
    if (! display())
        GTEST_SKIP() << "no display";

    auto& e = openEditor();
    ticks (5);
    e.setHelpMode (true);
    ASSERT_NE (e.helpOverlay, nullptr);

    // Returns an empty rectangle if no threshold region is present.
    const auto thresholdArea = [&]
    {
        for (const auto& r : e.helpOverlay->regions)
            if (r.helpId == "threshold")
                return r.area;
        return juce::Rectangle<int>();
    };

    EXPECT_EQ (thresholdArea(), juce::Rectangle<int> (146, 40, 70, 119));

    // Going 1.5, then 1.25, then 1.0 checks that regions both shrink and come back to their first
    // place.
    for (const auto& [scale, area] : std::vector<std::pair<float, juce::Rectangle<int>>> {
             { 1.5f, { 219, 71, 106, 165 } }, { 1.25f, { 183, 55, 88, 142 } }, { 1.0f, { 146, 40, 70, 119 } } })
    {
        SCOPED_TRACE (scale);
        e.setScale (scale);
        ticks (1);
        EXPECT_EQ (thresholdArea(), area);
        EXPECT_EQ (e.helpOverlay->getBounds(), e.getLocalBounds());
        // 28 is 6 toolbar regions plus 22 panel regions, so registering again replaces the regions
        // rather than adding to them.
        EXPECT_EQ (e.helpOverlay->regions.size(), (size_t) 28);
    }

    e.setHelpMode (false);
}
