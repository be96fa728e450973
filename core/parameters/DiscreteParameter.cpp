#include "core/parameters/DiscreteParameter.h"

#include "core/parameters/NumberText.h"
#include "core/text/AsciiCase.h"

#include <cmath>

DiscreteParameter::DiscreteParameter (const juce::String& keyText, const juce::String& labelText, const juce::String& unitText,
                                      int newMinimum, int newMaximum, int newDefault,
                                      const juce::String& choicesText, int newFlags) :
    Parameter (keyText, labelText, unitText, 0, choicesText,
               (double) newMinimum, (double) newMaximum, (double) newDefault, newFlags)
{
    typeName = "DiscreteParameter";
    minLabel.clear();
    maxLabel.clear();
    centreLabel.clear();
}

int DiscreteParameter::getNumSteps() const
{
    return NumberText::roundToInt (std::floor (maximum - minimum + 1.0));
}

double DiscreteParameter::getProcessingValue() const
{
    return getValue();
}

bool DiscreteParameter::setFromText (const juce::String& text)
{
    // Going through a float slider position, as the other types do, moves wide
    // integer ranges by several steps (a stored id of 0..100000000 would not
    // read back as itself), so the value read is stored as it is, clamped.
    double v = 0.0;

    if (! textToValue (text, v))
        return false;

    setValue (true, NumberText::clamp (v, minimum, maximum));
    return true;
}

juce::String DiscreteParameter::valueToText (double x) const
{
    if (labels.isEmpty())
        return Parameter::valueToText (x);

    const double index = std::floor (x - minimum + 0.5);

    if (! (index >= 0.0 && index < (double) labels.size()))
        return {};

    return labels[(int) index];
}

bool DiscreteParameter::textToValue (const juce::String& text, double& out) const
{
    out = getValue();

    bool understood = false;
    double v = 0.0;

    if (NumberText::readLeadingNumber (text, v))
    {
        out = v;
        understood = true;
    }

    // A choice wins over a number read from its start ("12dB/Oct"); of equal
    // choices the last wins.
    for (int i = 0; i < labels.size(); ++i)
    {
        if (AsciiCase::equalsIgnoreCase (text, labels[i]))
        {
            out = minimum + i;
            understood = true;
        }
    }

    return understood;
}

bool DiscreteParameter::hasLinearTicks() const { return true; }
