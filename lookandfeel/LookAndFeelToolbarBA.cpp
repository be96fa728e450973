#include "lookandfeel/LookAndFeelToolbarBA.h"

#include <cmath>

void LookAndFeelToolbarBA::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool down)
{
    const auto enabled = button.isEnabled();
    const ScopedOpacity dimmed (g, 0.5f, ! enabled);

    const auto w = button.getWidth();
    const auto h = button.getHeight();

    // Only the box follows the mouse; the letters never change.
    drawBevelBox (g, down, enabled, button.findColour (juce::TextButton::buttonColourId), (float) w, (float) h);

    g.setFont (14.0f * scale);

    const auto o = (int) (5.5f * scale);
    const auto yIndent = juce::jmin (4, (int) std::nearbyint (h * 0.3));
    const auto letter = [&] (const char* text, int x, int y)
    {
        g.drawFittedText (text, x, y, w - 2, h - 2 * yIndent, juce::Justification::centred, 2);
    };

    // The dim letter's shadow falls straight below it.
    g.setColour (juce::Colour (0x55000000));
    letter ("A", 1 - o, yIndent + 1);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (enabled ? 0x7f : 0x40)));
    letter ("A", 1 - o, yIndent);

    g.setColour (juce::Colour (0x55000000));
    letter ("B", o + 2, yIndent + 1);
    g.setColour (juce::Colours::white.withMultipliedAlpha (enabled ? 1.0f : 0.5f));
    letter ("B", o + 1, yIndent);
}
