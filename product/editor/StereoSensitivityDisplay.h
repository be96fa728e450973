#pragma once

#include "widgets/XYSlider.h"

#include <array>

/*  The "STEREO SENSITIVITY" control: a centre disc between a left and a right
    crescent, the crescents fading in as y (the detector's stereo-difference
    weight) rises. x is the balance; the product keeps it at 0.5, where the
    disc is fully visible and both crescents show with opacity y.

    Message thread only.
*/
class StereoSensitivityDisplay : public XYSlider
{
public:
    StereoSensitivityDisplay();
    ~StereoSensitivityDisplay() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    // Store the value and repaint only the picture area.
    void setValueX (float x) override;
    void setValueY (float y) override;

    // One picture cell: where it lies in its strip and where its top-left
    // corner goes in the control.
    struct Cell
    {
        juce::Rectangle<int> source;
        juce::Point<float> position;
    };

    // The picture strip for a UI scale: the left crescent, the disc and the
    // right crescent, stacked vertically in one embedded PNG.
    struct Strip
    {
        const char* data;
        int dataSize;
        std::array<Cell, 3> cells;
    };

    static Strip stripForScale (float scale);

    // Opacities of the left crescent, the disc and the right crescent at
    // balance x and weight y (both 0 to 1).
    static std::array<float, 3> cellOpacities (double x, double y);

    // The part of the control the pictures can cover.
    juce::Rectangle<int> getPictureArea() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoSensitivityDisplay)
};
