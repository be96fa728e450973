#pragma once

#include "widgets/Plot.h"
#include "widgets/PlotLayer.h"
#include "widgets/XYSlider.h"

/*  The "LOW FREQ RELAX" control: dragging moves the key high-pass frequency
    (x) and slope (y) at once, and the control shows the filter's magnitude
    curve with the labels "50" and "500" under their frequencies.

    The owner feeds the curve (dB at keyCurveFrequencies) into `layer` through
    PlotLayer::setPoints; until the first curve arrives only the labels show.
    Message thread only.
*/
class LowRelaxDisplay : public XYSlider
{
public:
    LowRelaxDisplay();
    ~LowRelaxDisplay() override;

    void paint (juce::Graphics&) override;

    // Lays out the plot and the curve settings that follow the UI scale. It
    // leaves ScalableComp::layoutPending alone: the owner reads that marker
    // to learn about scale changes only.
    void resized() override;

    // White text in the regular panel font, centred in the box, with an
    // ellipsis when it does not fit.
    static void drawCentredLabel (juce::Graphics&, const juce::String& text, int x, int y, int width, int height, float fontHeight);

    // Where the plot sits inside the control; empty until the first layout.
    juce::Rectangle<float> plotArea;
    // The filter curve: 0 dB at the top, -48 dB at the bottom, 10 to 1678 Hz
    // on a logarithmic axis.
    PlotLayer layer;
    Plot plot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowRelaxDisplay)
};
