/*
 * Builds and lays out the compressor's panel under the framework editor's toolbar. The constructor
 * binds every knob and value box to its parameter, fills the choice boxes from their parameters'
 * integer ranges, and makes this editor the listener of the sliders, boxes, buttons, meter and XY
 * displays. It then adds a caption for each named child, sets the base size, applies the current
 * scale and refreshes. resized places everything from ProductPanelLayout coordinates scaled by r
 * and shifted down by the toolbar height. showScale and propagateScale push the scale to the looks
 * and children before the window size changes.
 */
#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"

#include "product/ProductParameterTable.h"
#include "product/VelkorinTemplateAudioProcessor.h"
#include "product/editor/ProductPanelLayout.h"

namespace
{
    namespace Table = ProductParameterTable;
    namespace Layout = ProductPanelLayout;
}

//==============================================================================
VelkorinTemplateAudioProcessorEditor::VelkorinTemplateAudioProcessorEditor (VelkorinTemplateAudioProcessor& p) :
    VelkorinEditor (p),
    productProcessor (p)
{
    // The background never takes clicks, so clicks on empty panel reach the editor itself.
    background.setOpaque (true);
    background.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);

    using Style = juce::Slider::SliderStyle;
    const auto rotary = Style::RotaryVerticalDrag;

    // The caption becomes the slider's name, and createCaptions turns it into a label. 42 or 36 is
    // the ruler's tick count, and true marks the reset value on the ruler.
    addParameterSlider (thresholdKnob, "THRESHOLD", knobLookAndFeel, rotary, Table::threshold, 42, true);
    addParameterSlider (peakCrestKnob, "PEAK\nCREST", smallKnobLookAndFeel, rotary, Table::peakCrest, 36, true);
    addParameterSlider (ratioKnob, "RATIO", knobLookAndFeel, rotary, Table::ratio, 42, true);
    addParameterSlider (kneeKnob, "SOFT\nKNEE", smallKnobLookAndFeel, rotary, Table::softKnee, 36, true);
    addParameterSlider (makeupKnob, "MAKEUP", knobLookAndFeel, rotary, Table::makeUp, 42, true);
    addParameterSlider (attackKnob, "ATTACK", knobLookAndFeel, rotary, Table::attack, 42, false);
    addParameterSlider (releasePeakKnob, "RELEASE PEAK", knobLookAndFeel, rotary, Table::releasePeak, 42, false);
    addParameterSlider (releaseRmsKnob, "RELEASE RMS", knobLookAndFeel, rotary, Table::releaseRms, 42, false);
    addParameterSlider (dryMixKnob, "DRY\nMIX", smallKnobLookAndFeel, rotary, Table::dryMix, 36, false);
    addParameterSlider (dryWetKnob, "WET\nDRY", smallKnobLookAndFeel, rotary, Table::dryWet, 36, false);
    // The two value boxes are not rotary, so no ruler is added and their division count of 0 is
    // never read.
    addParameterSlider (keyFrequencyBox, "FREQ", knobLookAndFeel, Style::LinearBarVertical, Table::keyHPFrequency, 0, false);
    addParameterSlider (outGainKnob, "OUT GAIN", knobLookAndFeel, rotary, Table::outGain, 36, true);
    addParameterSlider (stereoDiffBox, "DIFF", knobLookAndFeel, Style::LinearBarVertical, Table::keyStereoDiff, 0, false);

    // Named here so createCaptions gives the slope box a caption too.
    slopeBox.setName ("SLOPE");
    slopeBox.setLookAndFeel (&knobLookAndFeel);
    fillChoiceBox (slopeBox, Table::keyHPSlope);
    addAndMakeVisible (slopeBox);

    // The mode box sits in the toolbar row and looks like the toolbar.
    modeBox.setLookAndFeel (&lookAndFeelToolbar);
    fillChoiceBox (modeBox, Table::mode);
    addAndMakeVisible (modeBox);

    // Delta and bypass share one look and toggle on click. Their text is written only when it
    // differs from the stated one.
    for (auto [button, text] : { std::pair<juce::ToggleButton*, const char*> { &deltaButton, "DELTA" }, { &bypassButton, "BYPASS" } })
    {
        button->setLookAndFeel (&bigButtonLookAndFeel);

        if (button->getButtonText() != text)
            button->setButtonText (text);

        button->setClickingTogglesState (true);
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // The quality button keeps no on or off state; its clicks arrive through buttonClicked.
    qualityButton.setButtonText ("Quality");
    qualityButton.addListener (this);
    qualityButton.setLookAndFeel (&lookAndFeelToolbar);
    qualityButton.setClickingTogglesState (false);
    addAndMakeVisible (qualityButton);

    // The meter's changeMessage reaches this editor through actionListenerCallback.
    meterDisplay.addActionListener (this);
    addAndMakeVisible (meterDisplay);

    stereoDisplay.setName ("STEREO SENSITIVITY");
    stereoDisplay.listeners.addIfNotAlreadyThere (this);
    // The balance axis is held at the centre and cannot be dragged. The weight axis resets to the
    // stereo-difference parameter's reset value, as a 0 to 1 position.
    stereoDisplay.defaultX = 0.5;
    stereoDisplay.defaultY = positionOf (Table::keyStereoDiff, parameter (Table::keyStereoDiff).getResetValue());
    stereoDisplay.xEnabled = false;
    addAndMakeVisible (stereoDisplay);

    lowRelaxDisplay.setName ("LOW FREQ RELAX");
    lowRelaxDisplay.listeners.add (this);
    // For this display, x is the key high-pass frequency and y the slope, each reset to its
    // parameter's reset position.
    lowRelaxDisplay.defaultX = positionOf (Table::keyHPFrequency, parameter (Table::keyHPFrequency).getResetValue());
    lowRelaxDisplay.defaultY = positionOf (Table::keyHPSlope, parameter (Table::keyHPSlope).getResetValue());
    addAndMakeVisible (lowRelaxDisplay);

    // The colour index tells the two lights apart; both start dark.
    peakReleaseLed.colourIndex = 0;
    rmsReleaseLed.colourIndex = 1;

    for (auto* led : { &peakReleaseLed, &rmsReleaseLed })
    {
        led->brightness = 0.0f;
        addAndMakeVisible (*led);
    }

    // The processor answers with a curve at a later request.
    productProcessor.sendControl (0, juce::var());

    // Runs after every named child has been added, because it only captions children that exist at
    // that point.
    createCaptions();

    // The base height stacks the panel below the toolbar.
    baseWidth = Layout::baseWidth;
    baseHeight = Layout::basePanelHeight + toolbarHeight;

    // Applies the scale and window size, then pulls the current parameter and published values
    // into the controls.
    showScale (scale);
    refresh();
}

VelkorinTemplateAudioProcessorEditor::~VelkorinTemplateAudioProcessorEditor() = default;

//==============================================================================
Parameter& VelkorinTemplateAudioProcessorEditor::parameter (int index) const
{
    auto* p = productProcessor.getParamManager().getParameter (index);
    // An index with no parameter yields Parameter::invalid, so callers always get a reference.
    return p != nullptr ? *p : Parameter::invalid;
}

float VelkorinTemplateAudioProcessorEditor::positionOf (int index, double value) const
{
    return parameter (index).valueToNormalised (value);
}

void VelkorinTemplateAudioProcessorEditor::addParameterSlider (BetterSlider& slider, const char* caption, juce::LookAndFeel& look,
                                                               juce::Slider::SliderStyle style, int index,
                                                               int rulerDivisions, bool rulerMark)
{
    slider.setName (caption);
    slider.setLookAndFeel (&look);

    // Only the VU knobs, threshold and makeup, get the ring colour and thickness.
    if (auto* vu = dynamic_cast<RotaryVUSlider*> (&slider))
    {
        vu->ringColour = juce::Colour (0xccffffff);
        vu->ringThickness = 0.45f;
        vu->repaint();
    }

    slider.setSliderStyle (style);
    slider.addListener (this);
    slider.bindParameter (&parameter (index), index);

    // The ruler is a child of the knob and is shown only for rotary styles.
    if (style == juce::Slider::RotaryVerticalDrag)
    {
        slider.addAndMakeVisible (slider.ruler);
        slider.ruler.tickCount = rulerDivisions;

        // The mark sits at the reset value's normalised position, e.g. 0.5 for a reset halfway up
        // the range.
        if (rulerMark)
            slider.ruler.markedValue = positionOf (index, parameter (index).getResetValue());

        slider.ruler.repaint();
    }

    addAndMakeVisible (slider);
    // Kept in the framework editor's list of sliders.
    registeredSliders.add (&slider);
}

void VelkorinTemplateAudioProcessorEditor::fillChoiceBox (juce::ComboBox& box, int index)
{
    // The boxes never take keyboard focus, so clicking them leaves keys with whatever had them.
    box.setWantsKeyboardFocus (false);
    box.setMouseClickGrabsKeyboardFocus (false);
    box.setJustificationType (juce::Justification::centred);

    auto& p = parameter (index);

    // One item per integer value, with id = value + 1 because a combo box id of 0 means "no item".
    // A range 0 to 3 gives ids 1 to 4.
    for (int v = p.getMinimumInt(); v <= p.getMaximumInt(); ++v)
        box.addItem (p.valueToText (v), v + 1);

    // Starts on id 1, the value 0, and tells no listener; the real value comes later.
    box.setSelectedId (1, juce::dontSendNotification);
    box.addListener (this);
    box.setVisible (true);
}

void VelkorinTemplateAudioProcessorEditor::createCaptions()
{
    // Captions added during the walk are children too; they have no name.
    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        auto* child = getChildComponent (i);

        if (child->getName().isEmpty())
            continue;

        // labels owns the caption, and owner ties it to its control for positioning in
        // followOwner.
        auto* label = new ControlLabel();
        label->owner = child;
        label->scale = 1.0f;
        label->setText (child->getName(), juce::dontSendNotification);
        label->setBufferedToImage (true);
        label->setInterceptsMouseClicks (false, false);
        label->setJustificationType (juce::Justification::centred);
        label->setLookAndFeel (&labelLookAndFeel);
        label->setColour (juce::Label::textColourId, juce::Colours::white.withMultipliedBrightness (0.95f));

        // The three value boxes carry their caption to the side, left-aligned, instead of centred
        // under them.
        if (child == &keyFrequencyBox || child == &stereoDiffBox || child == &slopeBox)
        {
            label->setJustificationType (juce::Justification::centredLeft);
            label->besideOwner = true;
        }

        addAndMakeVisible (label);
        labels.add (label);
    }
}

//==============================================================================
void VelkorinTemplateAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void VelkorinTemplateAudioProcessorEditor::resized()
{
    // The framework editor lays out the toolbar first; the mode box below is placed from the help
    // button's position.
    VelkorinEditor::resized();

    const float s = scale;
    const auto sizes = Layout::sizesFor (s);
    const int T = toolbarHeight;
    const auto r = [s] (float k)
    { return Layout::r (k, s); };

    // The background covers everything below the toolbar.
    background.setBounds (0, T, getWidth(), getHeight() - T);

    // setTextBoxStyle is called only when the position, size or editability differ, so an
    // unchanged slider is not touched on each resize.
    const auto setTextBox = [] (juce::Slider& slider, juce::Slider::TextEntryBoxPosition position, int width, int height)
    {
        if (slider.getTextBoxPosition() != position || slider.getTextBoxWidth() != width
            || slider.getTextBoxHeight() != height || slider.isTextBoxEditable() != true)
            slider.setTextBoxStyle (position, false, width, height);
    };

    for (auto* box : { &stereoDiffBox, &keyFrequencyBox })
        setTextBox (*box, juce::Slider::TextBoxAbove, r (50), r (21));

    for (auto* knob : { &peakCrestKnob, &kneeKnob })
        setTextBox (*knob, juce::Slider::TextBoxBelow, r (50), r (21));

    for (juce::Slider* knob : { (juce::Slider*) &thresholdKnob, (juce::Slider*) &ratioKnob, (juce::Slider*) &makeupKnob,
                                (juce::Slider*) &attackKnob, (juce::Slider*) &releasePeakKnob, (juce::Slider*) &releaseRmsKnob,
                                (juce::Slider*) &dryMixKnob, (juce::Slider*) &dryWetKnob, (juce::Slider*) &outGainKnob })
        setTextBox (*knob, juce::Slider::TextBoxBelow, r (56), r (21));

    // The layout's x and y are scaled and shifted below the toolbar, and the size comes from the
    // knob class at this scale.
    const auto place = [&] (juce::Component& c, const Layout::KnobPlace& at)
    {
        const auto size = at.size == Layout::KnobSize::large ? sizes.largeKnob : sizes.smallKnob;
        c.setBounds (r (at.x), T + r (at.y), size.x, size.y);
    };

    place (thresholdKnob, Layout::thresholdPlace);
    place (peakCrestKnob, Layout::peakCrestPlace);
    place (kneeKnob, Layout::kneePlace);
    place (ratioKnob, Layout::ratioPlace);
    place (makeupKnob, Layout::makeupPlace);
    place (dryMixKnob, Layout::dryMixPlace);
    place (dryWetKnob, Layout::dryMixPlace);
    place (attackKnob, Layout::attackPlace);
    place (releasePeakKnob, Layout::releasePeakPlace);
    place (releaseRmsKnob, Layout::releaseRmsPlace);
    place (outGainKnob, Layout::outGainPlace);

    // The frequency box sits 24 scaled pixels below the slope box, one more than its height.
    slopeBox.setBounds (r (50), T + r (120), r (65), r (23));
    keyFrequencyBox.setBounds (r (50), slopeBox.getY() + r (24), r (65), r (23));
    stereoDiffBox.setBounds (r (50), T + r (245), r (65), r (23));

    // Both sit in the toolbar row, left of the help button.
    modeBox.setBounds (helpButton.getX() - r (150), r (3), r (55), r (22));
    // 56 pixels left with a width of 55 leaves a 1 pixel gap to the mode box.
    qualityButton.setBounds (modeBox.getX() - r (56), r (3), r (55), r (22));

    deltaButton.setBounds (r (656), T + r (156), r (56), r (49));
    // Bypass shares delta's column, 58 scaled pixels lower.
    bypassButton.setBounds (deltaButton.getX(), T + r (214), r (56), r (49));
    meterDisplay.setBounds (r (464), T + r (20), r (82), r (238));

    // The RMS light sits 10 scaled pixels right of the peak light, on the same row.
    const int lightTop = T + sizes.lightTopBelowToolbar;
    peakReleaseLed.setBounds (r (319), lightTop, sizes.lightSize, sizes.lightSize);
    rmsReleaseLed.setBounds (peakReleaseLed.getX() + r (10), lightTop, sizes.lightSize, sizes.lightSize);

    lowRelaxDisplay.setBounds (r (14), T + r (67), r (99), r (48));
    stereoDisplay.setBounds (r (14), T + r (191), r (99), r (48));

    // Last, so each caption follows its control's final bounds.
    for (auto* label : labels)
        label->followOwner (s);
}

//==============================================================================
void VelkorinTemplateAudioProcessorEditor::showScale (float requested)
{
    const auto sizes = Layout::sizesFor (requested);
    // The scale becomes the layout's scale for the request, not the request itself.
    scale = sizes.scale;
    toolbarHeight = sizes.toolbarHeight;

    // Looks and children get the new scale before setBounds, because the resize that follows reads
    // it.
    propagateScale();

    // The window is resized only when its size differs from the layout's size for this scale.
    if (getWidth() != sizes.windowWidth || getHeight() != sizes.windowHeight)
        setBounds (getX(), getY(), sizes.windowWidth, sizes.windowHeight);

    applyScaleToOverlays();
}

void VelkorinTemplateAudioProcessorEditor::propagateScale()
{
    // The framework editor's parts are scaled before the panel's.
    VelkorinEditor::propagateScale();

    const float s = scale;
    background.setScale (s);

    for (juce::ScalableLookAndFeel* look : { (juce::ScalableLookAndFeel*) &knobLookAndFeel, (juce::ScalableLookAndFeel*) &smallKnobLookAndFeel,
                                             (juce::ScalableLookAndFeel*) &bigButtonLookAndFeel, (juce::ScalableLookAndFeel*) &labelLookAndFeel })
        look->scale = s;

    meterDisplay.setScale (s);
    stereoDisplay.setScale (s);
    lowRelaxDisplay.setScale (s);

    for (auto* led : { &peakReleaseLed, &rmsReleaseLed })
    {
        // A light is updated only when its scale changes. resized is called directly because its
        // bounds may stay the same.
        if (led->scale != s)
        {
            led->scale = s;
            led->resized();
        }
    }
}
