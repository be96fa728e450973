#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

// One (JUCE colour id, 0xAARRGGBB) pair of a look's colour table. Ids are
// kept as the numbers the tables were written with.
struct ColourEntry
{
    int id;
    juce::uint32 argb;
};

// Applies a table in order; ids it does not list keep the base look's values.
template <std::size_t N>
void applyColourTable (juce::LookAndFeel& look, const ColourEntry (&table)[N])
{
    for (const auto& entry : table)
        look.setColour (entry.id, juce::Colour (entry.argb));
}
