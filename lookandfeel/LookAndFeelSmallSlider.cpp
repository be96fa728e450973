/*
 * Passes the small rotary slider's bounds, the slider and the current scale to drawRotaryKnob,
 * which paints it.
 */
#include "lookandfeel/LookAndFeelSmallSlider.h"

void LookAndFeelSmallSlider::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float, float, float, juce::Slider& slider)
{
    drawRotaryKnob (g, x, y, width, height, slider, scale);
}
