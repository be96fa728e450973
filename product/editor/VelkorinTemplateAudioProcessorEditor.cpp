#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"

#include "lookandfeel/SharedFonts.h"
#include "product/VelkorinTemplateAudioProcessor.h"

VelkorinTemplateAudioProcessorEditor::VelkorinTemplateAudioProcessorEditor (VelkorinTemplateAudioProcessor& processorToEdit)
    : VelkorinEditor (processorToEdit)
{
    auto& params = processorToEdit.getParamManager();

    for (int i = 0; i < params.getCount(); ++i)
    {
        auto* parameter = params.getParameter (i);
        auto* knob = knobs.add (new BetterSlider (parameter->getLabel()));

        knob->setLookAndFeel (&knobLookAndFeel);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->addListener (this);
        knob->bindParameter (parameter, i);
        knob->addAndMakeVisible (knob->ruler);
        knob->ruler.tickCount = 36;
        addAndMakeVisible (knob);
        registeredSliders.add (knob);
    }

    baseWidth = 734;
    baseHeight = 280 + toolbarHeight;

    setScale (scale);
    refresh();
}

VelkorinTemplateAudioProcessorEditor::~VelkorinTemplateAudioProcessorEditor()
{
    // The framework's registry still lists the knobs until its own destructor.
    registeredSliders.clear();
}

juce::Point<int> VelkorinTemplateAudioProcessorEditor::getSizeForScale (float s)
{
    if (s == 1.25f)
        return { 918, 385 };
    if (s == 1.5f)
        return { 1101, 462 };
    return { 734, 308 };
}

int VelkorinTemplateAudioProcessorEditor::scaled (float k) const
{
    return (int) std::floor (k * scale + 0.5f);
}

juce::Rectangle<int> VelkorinTemplateAudioProcessorEditor::getCell (int index) const
{
    const int numRows = (knobs.size() + numColumns - 1) / numColumns;
    const int column = index % numColumns;
    const int row = index / numColumns;
    const int top = toolbarHeight + scaled (6.0f);
    const int panelHeight = getHeight() - top - scaled (6.0f);

    const int x0 = column * getWidth() / numColumns;
    const int x1 = (column + 1) * getWidth() / numColumns;
    const int y0 = top + row * panelHeight / juce::jmax (1, numRows);
    const int y1 = top + (row + 1) * panelHeight / juce::jmax (1, numRows);
    return { x0, y0, x1 - x0, y1 - y0 };
}

//==============================================================================
void VelkorinTemplateAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));

    const int top = toolbarHeight;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff34373b), 0.0f, (float) top,
                                             juce::Colour (0xff1e2023), 0.0f, (float) getHeight(), false));
    g.fillRect (0, top, getWidth(), getHeight() - top);

    g.setColour (juce::Colour (0xff505459));
    g.fillRect (0, top, getWidth(), 1);

    g.setFont (SharedFonts::getSemiBoldFont (11.0f * scale));
    g.setColour (juce::Colour (0xfff2f2f2));

    for (int i = 0; i < knobs.size(); ++i)
        g.drawFittedText (knobs[i]->getName().toUpperCase(),
                          getCell (i).removeFromTop (scaled (16.0f)), juce::Justification::centred, 1);
}

void VelkorinTemplateAudioProcessorEditor::resized()
{
    VelkorinEditor::resized();

    const int knobWidth = scaled (64.0f);
    const int boxWidth = scaled (64.0f);
    const int boxHeight = scaled (18.0f);

    for (int i = 0; i < knobs.size(); ++i)
    {
        auto* knob = knobs[i];
        auto cell = getCell (i);
        cell.removeFromTop (scaled (16.0f));

        if (knob->getTextBoxPosition() != juce::Slider::TextBoxBelow || knob->getTextBoxWidth() != boxWidth
            || knob->getTextBoxHeight() != boxHeight)
            knob->setTextBoxStyle (juce::Slider::TextBoxBelow, ! knob->isTextBoxEditable(), boxWidth, boxHeight);

        knob->setBounds (cell.withSizeKeepingCentre (knobWidth + scaled (8.0f), cell.getHeight()));
    }
}

//==============================================================================
void VelkorinTemplateAudioProcessorEditor::refresh()
{
    // Knobs follow changes made elsewhere (host, presets, undo) without
    // telling the listeners.
    for (auto* knob : knobs)
        if (knob->parameter != nullptr && knob->parameter->testAndClearChanged (ParameterChanges::PendingEditor))
            knob->setValue (knob->snapValue (knob->parameter->getNormalisedValue(), juce::Slider::notDragging),
                            juce::dontSendNotification);

    VelkorinEditor::refresh();
}

void VelkorinTemplateAudioProcessorEditor::setScale (float requested)
{
    const float s = (requested == 1.25f || requested == 1.5f) ? requested : 1.0f;
    scale = s;
    toolbarHeight = s == 1.25f ? 35 : (s == 1.5f ? 42 : 28);

    propagateScale();

    const auto size = getSizeForScale (s);
    if (getWidth() != size.x || getHeight() != size.y)
        setBounds (getX(), getY(), size.x, size.y);

    stateManager->setSetting ("ui_scale", "scale", juce::String (scale, 2));
    applyScaleToOverlays();
}

void VelkorinTemplateAudioProcessorEditor::propagateScale()
{
    VelkorinEditor::propagateScale();
    knobLookAndFeel.scale = scale;
}
