#pragma once

// The tables name colour ids of components from these modules too.
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstddef>

// MidiKeyboardComponent's up/down button colours as JUCE 5 numbered them.
// JUCE 7 moved them to KeyboardComponentBase (0x1004000 and 0x1004001) and
// gave 0x1005006 to the keyboard's shadow; the table keeps the old numbers.
constexpr int keyboardUpDownButtonBackgroundId = 0x1005006;
constexpr int keyboardUpDownButtonArrowId = 0x1005007;

// The looks that share the colour table.
enum class ColourLook
{
    none,
    panel,
    toolbar,
    dialog,
    dialogButton,
    contextMenu
};

// A JUCE colour id and its 0xAARRGGBB value.
struct ColourEntry
{
    int id;
    juce::uint32 argb;
};

// A JUCE colour id, the value most looks give it, and the looks that give it
// another (unused slots name no look).
struct ColourRow
{
    struct Override
    {
        ColourLook look;
        juce::uint32 argb;
    };

    int id;
    juce::uint32 argb;
    Override overrides[3];
};

// Sets the 98 colours every look sets, as the given look has them; ids the
// tables do not list keep the JUCE look's values.
void applyColourTable (juce::LookAndFeel& look, ColourLook which);
