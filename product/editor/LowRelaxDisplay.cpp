#include "product/editor/LowRelaxDisplay.h"

#include "lookandfeel/SharedFonts.h"

namespace
{
    // Integer part of k * scale + 0.5: the rounding every display size uses.
    int scaled (float k, float scale) noexcept
    {
        return (int) (k * scale + 0.5f);
    }

    // The frequencies under which the labels sit, as fractions of the
    // logarithmic 10 to 1678 Hz axis: ln (f / 10) / ln (167.8).
    struct FrequencyLabel
    {
        const char* text;
        double axisFraction;
    };

    constexpr FrequencyLabel frequencyLabels[] = { { "50", 0.3141438 }, { "500", 0.7635821 } };

    const juce::Colour curveColour { 0xff0582ff };
}

LowRelaxDisplay::LowRelaxDisplay()
{
    layer.setRanges (-48.0f, 0.0f, 10.0f, 1678.0f);
    // Values are measured from the top edge; the layer's negation puts 0 dB
    // at the top and -48 dB at the bottom.
    layer.setCentred (false);

    // Hidden until the first curve arrives; setPoints shows it.
    plot.layers.add (&layer);
    plot.addChildComponent (layer);

    // The control takes every click, also those over the curve.
    plot.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (plot);
}

LowRelaxDisplay::~LowRelaxDisplay() = default;

void LowRelaxDisplay::resized()
{
    const float s = scale;

    plotArea = { (float) scaled (5.0f, s), (float) scaled (1.0f, s),
                 (float) juce::jmax (0, getWidth() - scaled (9.0f, s)),
                 (float) juce::jmax (0, getHeight() - scaled (16.0f, s)) };
    plot.setBounds (plotArea.toNearestInt());

    if (layer.fadeInWidth != 20 || layer.fadeOutWidth != 20)
    {
        layer.fadeInWidth = 20;
        layer.fadeOutWidth = 20;
        layer.redrawPending = true;
        layer.recalculate();
    }

    // Set directly: the next curve or recalculation picks it up.
    layer.setYOffset ((float) scaled (-9.0f, s));

    const auto thickness = (float) scaled (2.2f, s);

    if (! layer.outlineEnabled || layer.outlineColour != curveColour || layer.outlineThickness != thickness)
    {
        layer.outlineEnabled = true;
        layer.outlineColour = curveColour;
        layer.outlineThickness = thickness;
        layer.resetCurve (false);
    }

    layer.repaint();
}

void LowRelaxDisplay::paint (juce::Graphics& g)
{
    const float s = scale;
    const auto plotLeft = (int) plotArea.getX();
    const auto plotBottom = (int) (plotArea.getY() + plotArea.getHeight());

    for (const auto& label : frequencyLabels)
    {
        const int centre = (int) ((double) (int) (plotArea.getWidth() * label.axisFraction) - 0.5);

        drawCentredLabel (g, label.text, plotLeft + centre - scaled (20.0f, s), plotBottom - scaled (4.0f, s),
                          scaled (40.0f, s), scaled (20.0f, s), (float) scaled (15.0f, s));
    }
}

void LowRelaxDisplay::drawCentredLabel (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height, float fontHeight)
{
    g.setFont (SharedFonts::getRegularFont (fontHeight));
    g.setColour (juce::Colours::white);
    g.drawText (text, x, y, width, height, juce::Justification::centred, true);
}
