#pragma once

#include "widgets/ScalableComp.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The dB ruler beside the gain-reduction bar. Its owner, ReductionMeterDisplay,
    writes the fields and repaints it; the drawing is cached in an image because
    the ruler only changes with the range, the mode and the static gains. */
class ReductionMeterScale : public ScalableComp,
                            public juce::ActionBroadcaster
{
public:
    ReductionMeterScale();
    ~ReductionMeterScale() override = default;

    void paint (juce::Graphics& g) override;

    int px (float k) const noexcept { return (int) (k * scale + 0.5f); }

    juce::Colour tickColour { 0x96ffffff };
    juce::Colour midTickColour { 0x96ffffff };
    juce::Colour labelColour { 0xffffffff };
    float zeroOffset = 0.0f;
    float pixelsPerDb = 22.0f;
    float topMargin = 5.0f;
    int totalGainMode = 0;

private:
    void paintLine (juce::Graphics& g, int k, int y, int labelStep, int minorCount, int tickStep) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReductionMeterScale)
};
