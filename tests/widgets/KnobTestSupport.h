#pragma once

#include "core/parameters/DiscreteParameter.h"
#include "core/parameters/Parameter.h"
#include "widgets/BetterSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// Small parameters with exactly the tick lists, steps and flags a case needs.
namespace KnobTestSupport
{
    // A linear parameter over 0..1 (so values are slider positions) whose tick
    // list is exactly the given values, nothing added at the ends.
    class PlainParameter : public Parameter
    {
    public:
        explicit PlainParameter (std::vector<double> tickValues = {}, int flags = 0) :
            Parameter ("plainParam", "Plain", "", 2, "", 0.0, 1.0, 0.5, flags)
        {
            ticks = std::move (tickValues);
        }
    };

    inline std::unique_ptr<Parameter> fiveSteps()
    {
        return std::make_unique<DiscreteParameter> ("stepsParam", "Steps", "", 0, 4, 2, "", 0);
    }

    // Records what the editor's slider listener would hear, as words.
    struct GestureRecorder : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider* s) override { events.add ("value " + juce::String (s->getValue(), 4)); }
        void sliderDragStarted (juce::Slider*) override { events.add ("start"); }
        void sliderDragEnded (juce::Slider*) override { events.add ("end"); }

        juce::String text() const { return events.joinIntoString (", "); }

        juce::StringArray events;
    };

    // The editor's drag settings for linear drags; ctrl must not swap the knob
    // into velocity mode, as the editor also turns that off.
    inline void applyLinearDrag (BetterSlider& knob, int pixels)
    {
        knob.setVelocityBasedMode (false);
        knob.setMouseDragSensitivity (pixels);
        knob.setVelocityModeParameters (1.35, 1, 0.02, false,
                                        juce::ModifierKeys::ctrlAltCommandModifiers);
    }
}
