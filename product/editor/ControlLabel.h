#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The caption of one panel control: above it (one or two lines) or, for the
    value boxes, to its left. The editor creates one per named control and
    places it after every layout; clicks pass through to the editor.
*/
class ControlLabel : public juce::Label
{
public:
    ControlLabel() = default;

    /** Where a caption goes for a control at ownerBounds, at UI scale s. The
        two-line caption keeps its fixed 10 px overhang at every scale. */
    static juce::Rectangle<int> boundsFor (juce::Rectangle<int> ownerBounds, const juce::String& text,
                                           bool besideOwner, float s) noexcept;

    /** Takes the scale and moves next to the owner (nothing without an owner). */
    void followOwner (float newScale);

    float scale = 1.0f;
    bool besideOwner = false;
    juce::Component* owner = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (ControlLabel)
};
