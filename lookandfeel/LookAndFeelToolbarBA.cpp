/*
 * Forwards each toggle to drawStateSwitch with B active; hover is ignored.
 */
#include "lookandfeel/LookAndFeelToolbarBA.h"

void LookAndFeelToolbarBA::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool down)
{
    drawStateSwitch (g, button, down, false);
}
