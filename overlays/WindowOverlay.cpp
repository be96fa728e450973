/*
 * Sizes and paints a dialog's panel: resized derives margin, contentWidth and textOrigin from the
 * current scale, paint draws through the virtual paintPanel, and setScale also passes the scale to
 * the button and symbol looks.
 */
#include "overlays/WindowOverlay.h"

WindowOverlay::WindowOverlay (const juce::String& titleToShow) :
    title (titleToShow)
{
}

WindowOverlay::~WindowOverlay() = default;

void WindowOverlay::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);

    buttonLookAndFeel.scale = newScale;
    symbolLookAndFeel.scale = newScale;
}

void WindowOverlay::paint (juce::Graphics& g)
{
    paintPanel (g, title);
}

void WindowOverlay::resized()
{
    // Overlay constants end in .5 and are truncated after a single-precision
    // multiplication, so 1.25 gives 18 where rounding would give 19.
    margin = (int) (14.5f * scale);
    // At scale 1.25, 420.5 × 1.25 = 525.625 truncates to 525, and subtracting 2 × 18 gives 489; at
    // scale 1 the result is 420 − 28 = 392.
    contentWidth = (int) (420.5f * scale) - 2 * margin;
    textOrigin = { margin, 0 };
}

void WindowOverlay::paintPanel (juce::Graphics& g, const juce::String&)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (juce::Colour (0xffeeeeeeu));
    g.fillRect (juce::Rectangle<float> (0.0f, -10.0f, w, h + 10.0f));

    // Only an exact 1.0 takes the four-line shadow drawn from x = 0; any other scale, 2.0
    // included, draws five more finely stepped lines from x = 1.
    if (scale == 1.0f)
    {
        const juce::uint32 shades[] = { 0x99000000u, 0x55000000u, 0x22000000u, 0x11000000u };
        for (int i = 0; i < 4; ++i)
        {
            g.setColour (juce::Colour (shades[i]));
            g.drawLine (0.0f, (float) i + 0.5f, w - 0.5f, (float) i + 0.5f, 1.0f);
        }
    }
    else
    {
        const juce::uint32 shades[] = { 0x99000000u, 0x50000000u, 0x20000000u, 0x10000000u, 0x09000000u };
        for (int i = 0; i < 5; ++i)
        {
            g.setColour (juce::Colour (shades[i]));
            g.drawLine (1.0f, (float) i + 0.5f, w - 0.5f, (float) i + 0.5f, 1.0f);
        }
    }

    g.setColour (juce::Colour (0xeeffffffu));
    g.drawLine (0.0f, 0.5f, w, 0.5f, 1.0f);
}
