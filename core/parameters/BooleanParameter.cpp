/*
 * Specialises Parameter into a two-step switch over 0..1, shown as one of its two end labels
 * rather than as a number.
 */
#include "core/parameters/BooleanParameter.h"

BooleanParameter::BooleanParameter (const juce::String& keyText, const juce::String& labelText,
                                    const juce::String& labelsText, int newFlags) :
    Parameter (keyText, labelText, {}, 0, labelsText, 0.0, 1.0, 0.0, newFlags)
{
    typeName = "BooleanParameter";
}

int BooleanParameter::getNumSteps() const { return 2; }

// A switch keeps its 0..1 range whatever it is given.
void BooleanParameter::setMinMax (double, double)
{
    Parameter::setMinMax (0.0, 1.0);
}

juce::String BooleanParameter::valueToText (double x) const
{
    // Splits at 0.5, so 0.49 shows minLabel and 0.5 shows maxLabel.
    return x < 0.5 ? minLabel : maxLabel;
}

bool BooleanParameter::hasLinearTicks() const { return true; }
