#pragma once

#include "widgets/ScalableButton.h"

// An indicator lamp drawn from a pre-rendered picture strip, one strip per UI
// scale: the unlit picture, with the lit picture of the chosen colour faded
// in over it by `brightness`. The owner sizes it to one picture at the
// current scale; the pictures are never resampled.
class LEDComponent : public ScalableButton
{
public:
    LEDComponent() = default;
    ~LEDComponent() override;

    void resized() override {}
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

    float brightness = 0.0f; // 0.01 or less shows the lamp unlit
    int colourIndex = 0;     // lit colour 0 to 4

private:
    // The strip for a UI scale and the size of one of its square pictures;
    // an invalid image for a scale that has no strip.
    static juce::Image stripForScale (float scale, int& pictureSize);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDComponent)
};
