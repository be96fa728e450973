#pragma once

#include "editor/VelkorinEditor.h"
#include "widgets/BetterSlider.h"
#include "widgets/ComboSlider.h"
#include "widgets/LEDComponent.h"
#include "widgets/RotaryVUSlider.h"
#include "widgets/XYSlider.h"
#include "lookandfeel/LookAndFeelBigButton.h"
#include "lookandfeel/LookAndFeelCustom.h"
#include "lookandfeel/LookAndFeelNakedButton.h"
#include "lookandfeel/LookAndFeelSmallSlider.h"
#include "product/KeyCurveFrequencies.h"
#include "product/editor/Background.h"
#include "product/editor/ControlLabel.h"
#include "product/editor/LowRelaxDisplay.h"
#include "product/editor/ReductionMeterDisplay.h"
#include "product/editor/StereoSensitivityDisplay.h"
#include "overlays/HelpRegion.h"

#include <array>
#include <vector>

class VelkorinTemplateAudioProcessor;

/*  The compressor's editor: the framework editor's toolbar with the product
    panel below it (knobs, value boxes, key-filter and stereo displays, the
    gain-reduction meter and two release lights).

    Every tick the panel follows the parameters whose editor bit is set and
    the values the processor published (meter, lights, level rings, key-filter
    curve); user input goes back through the processor's editor-side setter.
    Message thread only.
*/
class VelkorinTemplateAudioProcessorEditor : public VelkorinEditor,
                                             public XYSlider::Listener
{
public:
    explicit VelkorinTemplateAudioProcessorEditor (VelkorinTemplateAudioProcessor&);
    ~VelkorinTemplateAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void refresh() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void actionListenerCallback (const juce::String& message) override;
    void showScale (float requested) override;
    void propagateScale() override;
    void updateControlDimming() override;

    // Help mode: the toolbar's regions, then the panel's, laid out as now.
    void registerHelpRegions (DynamicHelpOverlay*) override;
    std::vector<HelpRegion> productHelpRegions() const;

    void xySliderValueChanged (XYSlider*) override;
    void xySliderDragStarted (XYSlider*) override;
    void xySliderDragEnded (XYSlider*) override;

    /** What a choice in the quality menu does; nothing for a dismissed menu,
        an unknown item or an editor that is gone. */
    static void qualityMenuCallback (int result, VelkorinTemplateAudioProcessorEditor* editor);

    //==============================================================================
    // The panel's parts, in construction order (every look outlives the
    // components that use it).
    LookAndFeelCustom knobLookAndFeel;
    LookAndFeelSmallSlider smallKnobLookAndFeel;
    LookAndFeelBigButton bigButtonLookAndFeel;
    LookAndFeelNakedButton labelLookAndFeel;
    juce::OwnedArray<ControlLabel> labels;
    Background background;
    RotaryVUSlider thresholdKnob;
    BetterSlider peakCrestKnob { juce::String() };
    BetterSlider kneeKnob { juce::String() };
    BetterSlider ratioKnob { juce::String() };
    BetterSlider attackKnob { juce::String() };
    BetterSlider releasePeakKnob { juce::String() };
    BetterSlider releaseRmsKnob { juce::String() };
    RotaryVUSlider makeupKnob;
    BetterSlider dryMixKnob { juce::String() };
    BetterSlider dryWetKnob { juce::String() };
    BetterSlider keyFrequencyBox { juce::String() };
    BetterSlider outGainKnob { juce::String() };
    BetterSlider stereoDiffBox { juce::String() };
    ComboSlider slopeBox;
    juce::TextButton qualityButton;
    juce::ComboBox modeBox;
    juce::ToggleButton deltaButton;
    juce::ToggleButton bypassButton;
    ReductionMeterDisplay meterDisplay;
    StereoSensitivityDisplay stereoDisplay;
    LowRelaxDisplay lowRelaxDisplay;
    LEDComponent peakReleaseLed;
    LEDComponent rmsReleaseLed;
    // Brightness of the peak and RMS release lights.
    float releaseLedLevel[2] = { 0.0f, 0.0f };
    std::array<double, keyCurvePointCount> keyCurveDb {};

private:
    /** The values the processor published, as of the last reply that brought
        each: an id that brought nothing keeps its last value. */
    struct PublishedValues
    {
        bool monoBus = false;
        bool hostBypass = false;
        double peakPathGain = 0.0;
        double rmsPathGain = 0.0;
        double peakLevel = -200.0;
        double rmsLevel = -200.0;
    };

    VelkorinTemplateAudioProcessor& productProcessor;
    PublishedValues published;

    Parameter& parameter (int index) const;
    float positionOf (int index, double value) const;

    void addParameterSlider (BetterSlider&, const char* caption, juce::LookAndFeel&, juce::Slider::SliderStyle,
                             int parameterIndex, int rulerDivisions, bool rulerMark);
    void fillChoiceBox (juce::ComboBox&, int parameterIndex);
    void createCaptions();

    /** Reads the replies of this tick; true when a new key-filter curve came. */
    bool collectPublishedValues (juce::var& curve);
    void followParameters();
    void boundKnobFollowed (BetterSlider&) override;
    void updateReleaseLights();
    void updateKeyCurve (bool curveArrived, const juce::var& curve);
    void updateLevelRings();
    void requestPublishedValues();

    void onBypassClicked();
    void showQualityMenu();
    void switchDryMixMode();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkorinTemplateAudioProcessorEditor)
};
