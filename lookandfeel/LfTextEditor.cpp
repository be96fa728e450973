/*
 * Overlay look for text-entry dialogs. Editors are filled with light grey and outlined in fully
 * transparent black, so no outline shows. Labels are painted by paintLabel with their own minimum
 * horizontal scale and use a 15 × scale font.
 */
#include "lookandfeel/LfTextEditor.h"

#include "lookandfeel/SharedFonts.h"

LfTextEditor::LfTextEditor()
{
    applyVariantColours (juce::Colour (0xff111111), juce::Colour (0xff111111));
}

void LfTextEditor::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colour (0xffeeeeee));
    g.fillRect (0, 0, width, height);
}

void LfTextEditor::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colours::transparentBlack);
    g.drawRect (0, 0, width, height, 1);
}

void LfTextEditor::drawLabel (juce::Graphics& g, juce::Label& label)
{
    paintLabel (g, label, label.getMinimumHorizontalScale());
}

juce::Font LfTextEditor::getLabelFont (juce::Label&)
{
    return SharedFonts::getRegularFont (15.0f * scale);
}
