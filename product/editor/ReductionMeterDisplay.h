#pragma once

#include "widgets/ScalableComp.h"
#include "product/editor/ReductionMeter.h"
#include "product/editor/ReductionMeterScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The gain-reduction meter panel: a three-line caption, the dB ruler and the
    bar. It keeps the view mode (0 Gain Reduction, 1 Total Gain) and the range
    index (0 to 6, the vertical zoom), takes one level update per editor
    refresh tick through pushLevels, and lets the user step the range (upper
    half of the meter: finer, lower half: coarser; also with the wheel) and
    switch the mode (caption click).

    Every change the meter makes itself to the mode or range - a click, a
    wheel step, a caption click or an automatic range step - is announced with
    the action message changeMessage, so the owner can store both in their
    parameters. Changes the owner writes (rangeIndex + updateRange, setMode
    without notification) announce nothing.

    Message thread only. */
class ReductionMeterDisplay : public ScalableComp,
                              public juce::ActionBroadcaster
{
public:
    static constexpr const char* changeMessage = "ReductionMeterDisplay_change";
    static constexpr int maxRangeIndex = 6;

    ReductionMeterDisplay();
    ~ReductionMeterDisplay() override = default;

    /** 0 Gain Reduction, 1 Total Gain (any other value is stored but leaves
        both children as they are). Sends changeMessage when notify is true. */
    void setMode (int newMode, bool notify);

    /** Applies rangeIndex, mode and the static gains to the bar and the ruler.
        Call after writing rangeIndex. */
    void updateRange();

    /** One meter update per refresh tick: the two detector path gains (dB, 0
        or below) and the current make-up, dry-mix and output-gain values (dB). */
    void pushLevels (double peakPathGainDb, double rmsPathGainDb, double makeUpDbNow, double dryMixDbNow, double outGainDbNow);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    int px (float k) const noexcept { return (int) (k * scale + 0.5f); }

    ReductionMeter meter;
    ReductionMeterScale meterScale;
    int mode = 0;
    int rangeIndex = 0;
    float dryMixDb = 0.0f;
    float makeUpDb = 0.0f;
    float outGainDb = 0.0f;

private:
    /** Pixels per dB of a range index in the current mode's row, scaled. */
    int pixelsPerDbFor (int index) const noexcept;

    bool canStepUp() const noexcept { return rangeIndex <= maxRangeIndex - 1; }

    /** A finer range is offered only while the current reduction would still
        fit it, so stepping down never hides the bar's end. */
    bool canStepDown() const noexcept;

    bool stepUp();
    bool stepDown();
    void setHoverDirection (int direction);
    void repaintMarkers();
    void repaintMovedEdges (juce::Rectangle<float> stored, juce::Rectangle<float> fresh);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReductionMeterDisplay)
};
