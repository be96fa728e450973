#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace artwork
{
/** One embedded image: its resource identifier, its exact pixel size and the
        drawing that produces it. */
struct ImageRecipe
{
    juce::String identifier; // "led125_png"
    int width = 0;
    int height = 0;
    std::function<juce::Image()> draw;

    juce::String fileName() const { return identifier.upToLastOccurrenceOf ("_png", false, false) + ".png"; }
};

/** Every image the product embeds, each scaled set in the order 1.0, 1.25, 1.5. */
std::vector<ImageRecipe> allImages();
}
