/*
 * Overlay look for help-bubble text. Editors get a plain white fill and no outline. Labels, unless
 * they are alert accessibility labels, draw their text in black at 15 × scale over the background
 * without filling it, then a one-pixel frame.
 */
#include "lookandfeel/LfBubbleTextEditor.h"

#include "lookandfeel/SharedFonts.h"

LfBubbleTextEditor::LfBubbleTextEditor()
{
    applyVariantColours (juce::Colours::black, juce::Colours::black);
}

void LfBubbleTextEditor::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colours::white);
    g.fillRect (0, 0, width, height);
}

void LfBubbleTextEditor::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

void LfBubbleTextEditor::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Alert accessibility labels draw nothing at all, not even the frame.
    if (isAlertAccessibilityLabel (label))
        return;

    const auto w = label.getWidth();
    const auto h = label.getHeight();

    // No background: the bubble behind shows through.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
            g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else
    {
        const auto font = SharedFonts::getRegularFont (15.0f * scale);
        // As many lines as whole font heights fit, never fewer than one: a 40 px label with a 15
        // px font gets 2.
        const auto lines = juce::jmax (1, (int) ((float) h / font.getHeight()));

        g.setFont (font);
        g.setColour (juce::Colours::black);
        g.drawFittedText (label.getText(), 0, 0, w, h, label.getJustificationType(), lines,
                          label.getMinimumHorizontalScale());
    }

    // The frame uses the colour chosen above: the outline colour while an enabled label is being
    // edited, black when it is not being edited.
    g.drawRect (0, 0, w, h, 1);
}

juce::Font LfBubbleTextEditor::getLabelFont (juce::Label&)
{
    return SharedFonts::getRegularFont (15.0f * scale);
}
