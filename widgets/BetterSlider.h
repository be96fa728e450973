#pragma once

#include "widgets/ParamManagerComponent.h"
#include "widgets/RotaryRuler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A knob bound to one parameter. Its value is the parameter's slider position
// (0 to 1); the parameter alone decides value law, texts, tick marks and the
// double-click value. Adds snapping to the tick marks while a button is held
// and its own wheel stepping; a run of wheel events is one gesture, ended
// when the wheel pauses, the pointer leaves, a button is pressed or the knob
// goes.
class BetterSlider : public juce::Slider,
                     public ParamManagerComponent,
                     private juce::Timer
{
public:
    explicit BetterSlider (const juce::String& componentName);
    ~BetterSlider() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void resized() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double position) override;
    double snapValue (double position, juce::Slider::DragMode) override;

    void bindParameter (Parameter* p, int index) override;

    RotaryRuler ruler;       // the owner adds it as a child for rotary styles
    float scale = 1.0f;      // written by the editor; the drawing does not depend on it
    double wheelStep = 0.05; // positions per notch for a continuous knob
    bool tickMode = false;   // snap to the parameter's tick marks
    bool mouseHeld = false;
    int lastModifiers = 0; // raw modifier flags of the last mouse down or drag

protected:
    // The height the ruler and the level ring leave to the text box.
    int textBoxSpace() const;

private:
    // Slider position of the nearest of 0, each tick in list order and 1; a
    // later candidate wins only when strictly nearer.
    float nearestTickCandidate (float position) const;
    double tickWheelTarget (const juce::MouseWheelDetails&) const;
    double stepWheelTarget (const juce::MouseEvent&, const juce::MouseWheelDetails&) const;

    juce::Time lastWheelTime;
    const juce::Component* lastWheelSource = nullptr;

    // The gesture of the wheel run going on: a host in Touch holds the knob
    // where the wheel puts it only while the gesture is open.
    std::unique_ptr<ScopedDragNotification> wheelRun;
    void endWheelRun();
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BetterSlider)
};
