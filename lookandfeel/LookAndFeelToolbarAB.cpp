/*
 * Forwards each toggle to drawStateSwitch with A active; hover is ignored.
 */
#include "lookandfeel/LookAndFeelToolbarAB.h"

void LookAndFeelToolbarAB::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool down)
{
    drawStateSwitch (g, button, down, true);
}
