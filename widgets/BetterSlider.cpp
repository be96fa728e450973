#include "widgets/BetterSlider.h"

#include "core/parameters/Parameter.h"

#include <cmath>

namespace
{
    constexpr int ctrlOrRightButton = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier;

    // A pause of the wheel this long ends its run: longer than the gaps
    // between the notches of one turn of the wheel.
    constexpr int wheelPauseMs = 400;

    bool isInverted (const Parameter& p) { return (p.getFlags() & ParameterFlags::Inverted) != 0; }
}

BetterSlider::BetterSlider (const juce::String& componentName) :
    juce::Slider (componentName)
{
    ruler.setBufferedToImage (true);
    ruler.setInterceptsMouseClicks (false, false);

    setRepaintsOnMouseActivity (false);
    setOpaque (false);
    setBufferedToImage (true);

    // The stock constructor formatted the text before our conversion existed.
    updateText();
}

BetterSlider::~BetterSlider()
{
    endWheelRun();
}

//==============================================================================
// Replacing the stock hover handlers keeps a hover from showing popups.
void BetterSlider::mouseEnter (const juce::MouseEvent&) {}

void BetterSlider::mouseExit (const juce::MouseEvent&)
{
    endWheelRun();
}

void BetterSlider::visibilityChanged() {}
void BetterSlider::paint (juce::Graphics&) {}

// The stock handler re-shows a pointer hidden by a velocity drag whenever a
// modifier changes; the knob keeps it hidden for the whole drag.
void BetterSlider::modifierKeysChanged (const juce::ModifierKeys&) {}

void BetterSlider::paintOverChildren (juce::Graphics& g)
{
    // The face goes over the ruler and the text box.
    juce::Slider::paint (g);
}

void BetterSlider::mouseDown (const juce::MouseEvent& e)
{
    endWheelRun();
    mouseHeld = true;
    lastModifiers = e.mods.getRawFlags();
    juce::Slider::mouseDown (e);
}

void BetterSlider::mouseDrag (const juce::MouseEvent& e)
{
    mouseHeld = true;
    lastModifiers = e.mods.getRawFlags();

    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void BetterSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    mouseHeld = false;
}

int BetterSlider::textBoxSpace() const
{
    return getTextBoxPosition() == NoTextBox ? 0 : getTextBoxHeight();
}

void BetterSlider::resized()
{
    juce::Slider::resized();
    ruler.setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() - textBoxSpace()));
}

//==============================================================================
double BetterSlider::getValueFromText (const juce::String& text)
{
    float position = 0.0f;

    if (parameter != nullptr && parameter->textWithUnitToNormalised (text, position))
        return (double) position;

    // A text the parameter does not understand changes nothing.
    return getValue();
}

juce::String BetterSlider::getTextFromValue (double position)
{
    if (parameter != nullptr)
        return parameter->normalisedToTextWithUnit ((float) position);

    return juce::String (position, 2);
}

float BetterSlider::nearestTickCandidate (float position) const
{
    float best = 0.0f;
    float bestDistance = std::abs (position - best);

    auto consider = [&] (float candidate)
    {
        const float distance = std::abs (position - candidate);

        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    };

    for (double tick : parameter->getTicks())
        consider (parameter->valueToNormalised (tick));

    consider (1.0f);
    return best;
}

double BetterSlider::snapValue (double position, juce::Slider::DragMode)
{
    if (parameter == nullptr || parameter->getTicks().empty() || ! mouseHeld)
        return position;

    // Ctrl or a right-button drag inverts the tick mode for that drag.
    const bool inverted = (lastModifiers & ctrlOrRightButton) != 0;

    if (tickMode == inverted)
        return position;

    return (double) nearestTickCandidate ((float) position);
}

//==============================================================================
double BetterSlider::tickWheelTarget (const juce::MouseWheelDetails& w) const
{
    const auto& ticks = parameter->getTicks();
    const int last = (int) ticks.size() - 1;
    auto tickPosition = [&] (int i)
    { return parameter->valueToNormalised (ticks[(size_t) i]); };

    const float c = (float) getValue();
    const float nearest = nearestTickCandidate (c);

    int i = -1;

    for (int k = 0; k <= last && i < 0; ++k)
        if (tickPosition (k) == nearest)
            i = k;

    if (i < 0)
        i = c < 0.5f ? 0 : last;

    int d = w.isSmooth ? 0 : (w.deltaY > 0.0f ? 1 : -1);

    if (isInverted (*parameter) && tickMode)
        d = -d;

    if (w.isReversed)
        d = -d;

    const float p = tickPosition (i);

    if (d > 0 && c >= p)
        ++i;
    else if (d < 0 && p >= c)
        --i;

    return (double) tickPosition (juce::jlimit (0, last, i));
}

double BetterSlider::stepWheelTarget (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) const
{
    const double sign = w.deltaY > 0.0f ? 1.0 : -1.0;
    const double interval = getInterval();
    double delta = 0.0;

    if (interval == 0.0)
    {
        delta = (w.isSmooth ? (double) w.deltaY * 25.6 : sign) * wheelStep;

        // Command is ctrl here, so the fine step is shift alone.
        if (e.mods.isShiftDown() && ! e.mods.isCommandDown())
            delta *= 0.1;
    }
    else if (! w.isSmooth)
    {
        delta = sign * interval;
    }

    if (parameter != nullptr && isInverted (*parameter) && tickMode)
        delta = -delta;

    if (w.isReversed)
        delta = -delta;

    return getValue() + delta;
}

void BetterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    if (w.deltaY == 0.0f)
        return;

    // As for a drag: a disabled knob, or one in a disabled parent, stays put.
    if (! isEnabled())
        return;

    // Bar styles make the knob a listener of its value box, and a plain label
    // also hands its wheel events up to the knob: the listener's copy of an
    // event already handled is dropped, so one notch is one step.
    if (e.eventComponent != this && e.eventTime == lastWheelTime && e.originalComponent == lastWheelSource)
        return;

    lastWheelTime = e.eventTime;
    lastWheelSource = e.originalComponent;

    const bool ctrl = (e.mods.getRawFlags() & juce::ModifierKeys::ctrlModifier) != 0;
    const bool byTicks = tickMode != ctrl && parameter != nullptr && ! parameter->getTicks().empty();

    const double target = juce::jlimit (getMinimum(), getMaximum(),
                                        byTicks ? tickWheelTarget (w) : stepWheelTarget (e, w));

    // One gesture per run of wheel events. The stock mouse-down would also
    // take a drag step at the pointer (a rotary or bar knob jumps to it), so
    // only its gesture and its closing of an open text entry are kept.
    if (wheelRun == nullptr)
    {
        hideTextBox (true);
        wheelRun = std::make_unique<ScopedDragNotification> (*this);
    }

    startTimer (wheelPauseMs);
    setValue (snapValue (target, juce::Slider::notDragging), juce::sendNotificationSync);
}

void BetterSlider::endWheelRun()
{
    stopTimer();
    wheelRun.reset();
}

void BetterSlider::timerCallback()
{
    endWheelRun();
}

//==============================================================================
void BetterSlider::bindParameter (Parameter* p, int index)
{
    parameter = p;
    parameterIndex = index;

    float a = p->valueToNormalised (p->getVisibleMinimum());
    float b = p->valueToNormalised (p->getVisibleMaximum());

    if (isInverted (*p))
        std::swap (a, b);

    if (ruler.rangeStart != a || ruler.rangeEnd != b)
    {
        ruler.rangeStart = a;
        ruler.rangeEnd = b;
        ruler.repaint();
    }

    const int n = p->getNumSteps();
    setRange ((double) a, (double) b, n >= 2 ? 1.0 / (double) (n - 1) : 0.0);

    setValue (snapValue ((double) p->getNormalisedValue(), juce::Slider::notDragging), juce::dontSendNotification);

    wheelStep = (double) p->getNormalisedInterval (true);
    setDoubleClickReturnValue (true, (double) p->valueToNormalised (p->getResetValue()), juce::ModifierKeys::altModifier);

    if (n == 0)
        setTextBoxIsEditable (true);
}
