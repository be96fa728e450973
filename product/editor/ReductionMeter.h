#pragma once

#include "widgets/ScalableComp.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The bar of the gain-reduction meter. It draws what its owner,
    ReductionMeterDisplay, wrote into the fields below; it computes nothing and
    never takes mouse input (every click goes to the panel around it).

    Levels are reductions in dB, 0 or positive; positions are in pixels from
    the meter's top edge. */
class ReductionMeter : public ScalableComp,
                       public juce::ActionBroadcaster
{
public:
    ReductionMeter();
    ~ReductionMeter() override = default;

    void paint (juce::Graphics& g) override;

    /** The panel's own size, rounded as every pixel figure of the meter is:
        the integer part of k * scale + 0.5. */
    int px (float k) const noexcept { return (int) (k * scale + 0.5f); }

    /** Forgets where the bar and the hold bar were drawn, so the next update
        repaints from the meter's full height down to the new edges. */
    void resetDrawnAreas();

    juce::Colour barColour { 0xff0582ff };
    juce::Colour holdColour { 0x320582ff };
    float pixelsPerDb = 22.0f;
    float zeroOffset = 0.0f;
    float level = 0.0f;
    int totalGainMode = 0;
    int hoverDirection = 0;
    int minusShown = 0;
    int plusShown = 0;
    int holdTime = 100;
    int maxHoldCounter = 0;
    int minHoldCounter = 0;
    float minHold = 0.0f;
    float maxHold = 0.0f;
    juce::Rectangle<float> drawnBar;
    juce::Rectangle<float> drawnHold;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReductionMeter)
};
