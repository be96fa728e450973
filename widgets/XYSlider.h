#pragma once

#include "widgets/ScalableComp.h"

// A control holding two values from 0 to 1 that a drag anywhere on it moves
// together. The drag is relative: dragPixels of pointer travel cover the whole
// range whatever the control's size, so a small control still sets finely.
// It draws nothing; the displays built on it paint the values their own way.
class XYSlider : public ScalableComp,
                 public juce::ChangeBroadcaster
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void xySliderValueChanged (XYSlider* slider) = 0;
        virtual void xySliderDragStarted (XYSlider* slider) = 0;
        virtual void xySliderDragEnded (XYSlider* slider) = 0;
    };

    XYSlider();
    ~XYSlider() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics&) override {}
    void resized() override {}

    // Store the value and repaint; they notify nobody, so the owner's refresh
    // can show parameter changes through them.
    virtual void setValueX (float v);
    virtual void setValueY (float v);

    int dragPixels = 200;
    double valueX = 0.0, valueY = 0.0;
    double defaultX = 0.0, defaultY = 0.0;
    bool xEnabled = true, yEnabled = true;

    // Not owned; the owner adds itself. Notified from the last added to the first.
    juce::Array<Listener*> listeners;

    juce::Point<int> pressPosition;
    double pressValueX = 0.0, pressValueY = 0.0;

private:
    void resetToDefaults();
    void notify (void (Listener::*callback) (XYSlider*));
    void returnPointer();

    // Set when a press was accepted, so drag-ended pairs with drag-started
    // even when the control was disabled in between.
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYSlider)
};
