#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One layer of a plot: the axis ranges (x on a natural-log axis) and how
// values map to pixel rows. The setters only store; callers follow them with
// recalculate or resetCurve.
class PlotLayerBase : public juce::Component
{
public:
    PlotLayerBase();
    ~PlotLayerBase() override = default;

    void resized() override {}

    virtual void setRanges (float newYMin, float newYMax, float newXMin, float newXMax);
    virtual void recalculate() {}
    virtual void resetCurve (bool repaintNow);
    virtual void setCentred (bool shouldBeCentred) { centred = shouldBeCentred; }
    virtual void setYOffset (float newOffset) { yOffset = newOffset; }
    virtual void setNegated (bool shouldBeNegated) { negated = shouldBeNegated; }
    virtual void setDimmed (bool shouldBeDimmed);

    float yMin = -12.0f, yMax = 12.0f;
    float xMin = 9.0f, xMax = 44000.0f;
    float logXMin, logXMax;
    bool negated = true;
    float yOffset = 0.0f;
    bool centred = true;
    bool dimmed = false;
    float dimmedOpacity = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlotLayerBase)
};
