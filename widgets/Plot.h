#pragma once

#include "widgets/PlotLayerBase.h"

// Container of plot layers: keeps every layer the size of itself. The owner
// adds each layer to `layers` and as a child; the plot owns none of them.
class Plot : public juce::Component
{
public:
    Plot() = default;
    ~Plot() override = default;

    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::Array<PlotLayerBase*> layers;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Plot)
};
