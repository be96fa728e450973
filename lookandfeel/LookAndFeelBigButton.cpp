/*
 * Picks the lit and unlit key images for the current UI scale (pictures for exactly 1.25 and 1.5,
 * the 1.0 picture for any other scale) and hands both to drawToggleWithImages. The highlight and
 * down flags are ignored.
 */
#include "lookandfeel/LookAndFeelBigButton.h"

#include "resources/EmbeddedResources.h"

void LookAndFeelBigButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    using namespace EmbeddedResources;

    const auto on = imageForScale (scale, { bigToggleOn_png, bigToggleOn_pngSize },
                                   { bigToggleOn125_png, bigToggleOn125_pngSize },
                                   { bigToggleOn150_png, bigToggleOn150_pngSize });
    const auto off = imageForScale (scale, { bigToggleOff_png, bigToggleOff_pngSize },
                                    { bigToggleOff125_png, bigToggleOff125_pngSize },
                                    { bigToggleOff150_png, bigToggleOff150_pngSize });

    drawToggleWithImages (g, button, on, off);
}
