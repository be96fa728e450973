#pragma once

#include "editor/VelkorinEditor.h"
#include "editor/widgets/BetterSlider.h"
#include "lookandfeel/LookAndFeelCustom.h"

class VelkorinTemplateAudioProcessor;

/*  The compressor's editor: the framework's toolbar on top and, below it for
    now, one named knob per parameter in table order, laid out row by row.
    Opens at the stored UI scale and moves every knob to its parameter before
    it is first shown.
*/
class VelkorinTemplateAudioProcessorEditor : public VelkorinEditor
{
public:
    explicit VelkorinTemplateAudioProcessorEditor (VelkorinTemplateAudioProcessor& processorToEdit);
    ~VelkorinTemplateAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void refresh() override;
    void setScale (float requested) override;
    void propagateScale() override;

    // The product's window sizes (toolbar included) by UI scale.
    static juce::Point<int> getSizeForScale (float scale);

    static constexpr int numColumns = 7;

    LookAndFeelCustom knobLookAndFeel;
    // Declared after the look so every knob goes first.
    juce::OwnedArray<BetterSlider> knobs;

private:
    juce::Rectangle<int> getCell (int index) const;
    int scaled (float k) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkorinTemplateAudioProcessorEditor)
};
