/*
 * Places a control's caption to the left of or above its owner, at the current UI scale.
 */
#include "product/editor/ControlLabel.h"

juce::Rectangle<int> ControlLabel::boundsFor (juce::Rectangle<int> ownerBounds, const juce::String& text,
                                              bool beside, float s) noexcept
{
    const int x = ownerBounds.getX(), y = ownerBounds.getY();
    const int w = ownerBounds.getWidth(), h = ownerBounds.getHeight();

    // Truncation toward zero, as the captions were designed with.
    if (beside)
        return { x + (int) (-39.5f * s), y, juce::jmax (0, (int) (41.5f * s)), juce::jmax (0, h) };

    if (! text.containsChar ('\n'))
    {
        // Single-line captions overhang both sides by d. At scale 1.5, 10.5 * 1.5 = 15.75
        // truncates to 15, and the top offset -33.75 truncates to -33.
        const int d = (int) (10.5f * s);
        return { x - d, y + (int) (-22.5f * s), juce::jmax (0, w + 2 * d), juce::jmax (0, (int) (20.5f * s)) };
    }

    // Widths that would go negative become 0.
    return { x - 10, y + (int) (-32.5f * s), w <= -20 ? 0 : w + 20, juce::jmax (0, (int) (32.5f * s)) };
}

void ControlLabel::followOwner (float newScale)
{
    scale = newScale;
    repaint();

    if (owner != nullptr)
        setBounds (boundsFor (owner->getBounds(), getText(), besideOwner, scale));
}
