#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A component laid out for one UI scale (1.0, 1.25 or 1.5). The owner writes
// the scale; the component re-lays itself out only when the value changes.
class ScalableComp : public juce::Component
{
public:
    ScalableComp() = default;
    ~ScalableComp() override = default;

    void paint (juce::Graphics&) override {}

    // The owner reads this marker to learn that a new layout happened.
    void resized() override { layoutPending = true; }

    virtual void setScale (float newScale) { setScaleForced (newScale, false); }

    virtual void setScaleForced (float newScale, bool force)
    {
        // Plain float equality on purpose: a NaN on either side counts as a change.
        if (! force && newScale == scale)
            return;

        scale = newScale;
        layoutPending = true;
        resized();
    }

    bool layoutPending = false;
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalableComp)
};
