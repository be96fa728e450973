// What the compressor panel does with the user's input, and which controls
// it dims because they have no effect in the current state.

#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"

#include "core/processor/InstanceRegistry.h"
#include "product/ProductParameterTable.h"
#include "product/VelkorinTemplateAudioProcessor.h"
#include "product/editor/ProductPanelLayout.h"

namespace
{
    namespace Table = ProductParameterTable;
    namespace Layout = ProductPanelLayout;

    // Popup item ids. Eco and Precise are the quality index plus one, and qualityMenuCallback
    // subtracts that one again. The id 10 has to stay above the quality maximum plus one, or the
    // callback would read it as a quality.
    enum QualityMenuItem : int
    {
        qualityEco = 1,
        qualityPrecise = 2,
        qualityForAllInstances = 10
    };

    // Either a right-click or a Ctrl-click counts, and only while the component is enabled.
    bool isContextMenuClick (const juce::Component& c, const juce::MouseEvent& e)
    {
        return c.isEnabled() && (e.mods.isRightButtonDown() || e.mods.isCtrlDown());
    }

    // Only the opacity changes, to 30 percent. The control stays enabled and still takes input.
    void dim (juce::Component& c, bool dimmed)
    {
        // setAlpha does nothing when the transparency stays the same.
        c.setAlpha (dimmed ? 0.3f : 1.0f);
    }
}

//==============================================================================
void VelkorinTemplateAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Single clicks get no product handling of their own, so everything goes to the base editor.
    VelkorinEditor::mouseDown (e);
}

void VelkorinTemplateAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isContextMenuClick (*this, e))
    {
        juce::PopupMenu menu;
        // The product adds no items of its own, so showContextMenu starts from an empty menu.
        showContextMenu (e, menu);
    }

    // The captions let clicks through, so a double-click on the dry-mix
    // caption lands here, whatever the button and whether enabled or not.
    const float s = scale;
    // Every layout constant is scaled at the current editor scale, so the hit area stays on the
    // switch at any size.
    const auto r = [s] (float k)
    { return Layout::r (k, s); };
    const auto area = juce::Rectangle<int> (r (Layout::dryMixSwitchX), r (Layout::dryMixSwitchY),
                                            r (Layout::dryMixSwitchWidth), r (Layout::dryMixSwitchHeight));

    // The position is taken in the editor's own coordinates, the same space the switch area is
    // built in.
    if (area.contains (e.getEventRelativeTo (this).getPosition()))
        switchDryMixMode();
}

void VelkorinTemplateAudioProcessorEditor::switchDryMixMode()
{
    auto& mode = parameter (Table::dryMixMode);
    // The mode toggles: 0 becomes 1, and any nonzero value becomes 0.
    const int next = mode.getIntValue() != 0 ? 0 : 1;
    // editParameter takes a position, so the mode number goes through positionOf first.
    editParameter (Table::dryMixMode, positionOf (Table::dryMixMode, next));
    repaint();
}

//==============================================================================
void VelkorinTemplateAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    // The base editor sees every click first. The product buttons below are then matched by
    // address.
    VelkorinEditor::buttonClicked (button);

    if (button == &bypassButton)
        onBypassClicked();
    else if (button == &deltaButton)
        editParameter (Table::delta, deltaButton.getToggleState() ? 1.0f : 0.0f);
    else if (button == &qualityButton)
        showQualityMenu();
}

void VelkorinTemplateAudioProcessorEditor::onBypassClicked()
{
    // Without Alt, the toggle state the click has just set is written as the bypass value, 1 or 0.
    if (! juce::ModifierKeys::currentModifiers.isAltDown())
    {
        editParameter (Table::bypass, bypassButton.getToggleState() ? 1.0f : 0.0f);
        return;
    }

    // Alt-click: the audio path back to unity; the bypass itself stays.
    auto& manager = productProcessor.getParamManager();
    // Collects the index of every parameter whose flags include ResetWithBypass.
    std::vector<int> levels;

    for (int i = 0; i < manager.getCount(); ++i)
        if ((parameter (i).getFlags() & ParameterFlags::ResetWithBypass) != 0)
            levels.push_back (i);

    // The gesture object lives until the method returns, so it covers all the writes and the push
    // to the host below.
    const ChangeGesture gesture (*this, levels);

    // Each flagged parameter goes back to its default value, converted to a position.
    for (const int i : levels)
        stateManager->setParameter (i, positionOf (i, parameter (i).getDefaultValue()));

    // The click has already flipped the toggle. Flipping it back silently leaves the button
    // matching the bypass value, which this path never writes.
    bypassButton.setToggleState (! bypassButton.getToggleState(), juce::dontSendNotification);

    // The StateManager writes do not reach the host by themselves.
    productProcessor.pushAllParametersToHost();
}

void VelkorinTemplateAudioProcessorEditor::showQualityMenu()
{
    // The button only opens the menu, so it is switched off silently rather than staying lit.
    qualityButton.setToggleState (false, juce::dontSendNotification);

    // q marks the ticked entry: 0 is Eco, 1 is Precise.
    const int q = parameter (Table::quality).getIntValue();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeelToolbar);
    menu.addSectionHeader ("Quality");
    menu.addItem (qualityEco, "Eco", true, q == 0);
    menu.addItem (qualityPrecise, "Precise", true, q == 1);
    menu.addSeparator();
    menu.addItem (qualityForAllInstances, "Set quality for all instances", true, false);

    // The menu answers later. If the editor is deleted in the meantime, the SafePointer yields
    // null and the callback returns at once.
    juce::Component::SafePointer<VelkorinTemplateAudioProcessorEditor> editor (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&qualityButton),
                        [editor] (int result)
                        { qualityMenuCallback (result, editor.getComponent()); });
}

void VelkorinTemplateAudioProcessorEditor::qualityMenuCallback (int result, VelkorinTemplateAudioProcessorEditor* editor)
{
    // JUCE reports 0 when the menu closes without a choice.
    if (editor == nullptr || result <= 0)
        return;

    auto& quality = editor->parameter (Table::quality);

    // For example, with a maximum of 1, results 1 and 2 become qualities 0 and 1, while 10 falls
    // through to the next test.
    if (result < quality.getMaximumInt() + 2)
    {
        editor->editParameter (Table::quality, quality.valueToNormalised (result - 1));
        return;
    }

    if (result != qualityForAllInstances)
        return;

    // The quality this editor already has is copied to every instance.
    const int q = quality.getIntValue();

    // Every live instance, including those without an open editor; each
    // host hears the change as one it can record.
    InstanceRegistry::getProcessRegistry().forEachMember ([q] (InstanceRegistry::Member& member)
                                                          {
        // Members that are not a VelkorinAudioProcessor are skipped.
        if (auto* processor = dynamic_cast<VelkorinAudioProcessor*> (&member))
        {
            auto* p = processor->getParamManager().getParameter (Table::quality);
            processor->beginParameterGesture (Table::quality);
            // A processor without the parameter converts q through Parameter::invalid instead of
            // dereferencing null.
            processor->setParameterFromEditor (Table::quality, (p != nullptr ? *p : Parameter::invalid).valueToNormalised (q));
            processor->endParameterGesture (Table::quality);
        } });
}

//==============================================================================
void VelkorinTemplateAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &presetBox)
    {
        // Id 0 means nothing is selected. Otherwise the preset index is the id minus one.
        if (const int id = presetBox.getSelectedId(); id != 0)
        {
            stateManager->selectPreset (id - 1);
            // Only this push brings the preset's values to the host. The host is then told to
            // refresh.
            productProcessor.pushAllParametersToHost();
            productProcessor.refreshHost();
        }
    }
    else if (box == &modeBox)
    {
        // The item index is the mode's integer value, turned into a position.
        editParameter (Table::mode, positionOf (Table::mode, modeBox.getSelectedItemIndex()));
    }
    else if (box == &slopeBox)
    {
        editParameter (Table::keyHPSlope, positionOf (Table::keyHPSlope, slopeBox.getSelectedItemIndex()));
    }
}

void VelkorinTemplateAudioProcessorEditor::actionListenerCallback (const juce::String& message)
{
    VelkorinEditor::actionListenerCallback (message);

    // The meter display sends this message when its scale or mode is clicked. Both values are
    // written inside one gesture.
    if (message == "ReductionMeterDisplay_change")
    {
        const ChangeGesture gesture (*this, { Table::grDispScale, Table::grDispMode });
        productProcessor.setParameterFromEditor (Table::grDispScale, positionOf (Table::grDispScale, meterDisplay.rangeIndex));
        productProcessor.setParameterFromEditor (Table::grDispMode, positionOf (Table::grDispMode, meterDisplay.mode));

        // The write tells the editor too, and the panel already shows these
        // values. Left pending, that news outlives the next change the panel
        // makes before its own message comes: a tick in between would put
        // the older value back and the newer click would be lost.
        parameter (Table::grDispScale).testAndClearChanged (ParameterChanges::PendingEditor);
        parameter (Table::grDispMode).testAndClearChanged (ParameterChanges::PendingEditor);
    }
}

//==============================================================================
void VelkorinTemplateAudioProcessorEditor::xySliderValueChanged (XYSlider* slider)
{
    if (slider == &lowRelaxDisplay)
    {
        // X drives the key filter frequency and Y its slope. Both are passed on as positions.
        editParameter (Table::keyHPFrequency, (float) lowRelaxDisplay.valueX);
        editParameter (Table::keyHPSlope, (float) lowRelaxDisplay.valueY);
    }
    else if (slider == &stereoDisplay)
    {
        editParameter (Table::keyStereoDiff, (float) stereoDisplay.valueY);
    }
}

void VelkorinTemplateAudioProcessorEditor::xySliderDragStarted (XYSlider* slider)
{
    // The start and end of a drag must name the same parameters that xySliderValueChanged writes
    // for that slider, or a gesture would be left open.
    if (slider == &lowRelaxDisplay)
        beginEditGesture ({ Table::keyHPFrequency, Table::keyHPSlope });
    else if (slider == &stereoDisplay)
        beginEditGesture ({ Table::keyStereoDiff });
}

void VelkorinTemplateAudioProcessorEditor::xySliderDragEnded (XYSlider* slider)
{
    if (slider == &lowRelaxDisplay)
        endEditGesture ({ Table::keyHPFrequency, Table::keyHPSlope });
    else if (slider == &stereoDisplay)
        endEditGesture ({ Table::keyStereoDiff });
}

//==============================================================================
void VelkorinTemplateAudioProcessorEditor::updateControlDimming()
{
    // The mono and bypass values are those this tick collected: the slots are
    // not valid any more once the next requests are raised.
    const bool bypassed = bypassButton.getToggleState() || published.hostBypass;
    // Stereo controls count as off unless the mode item with id 2 is selected, and they are always
    // off on a mono bus.
    const bool stereoOff = modeBox.getSelectedId() != 2 || published.monoBus;
    const double crest = peakCrestKnob.getValue();
    const bool deltaOn = deltaButton.getToggleState();

    // Bypass, whether from the button or from the host, dims the detector and core controls.
    for (juce::Component* c : { (juce::Component*) &thresholdKnob, (juce::Component*) &ratioKnob, (juce::Component*) &kneeKnob,
                                (juce::Component*) &attackKnob, (juce::Component*) &slopeBox, (juce::Component*) &peakCrestKnob,
                                (juce::Component*) &lowRelaxDisplay, (juce::Component*) &meterDisplay.meter,
                                (juce::Component*) &meterDisplay.meterScale, (juce::Component*) &peakReleaseLed,
                                (juce::Component*) &rmsReleaseLed })
        dim (*c, bypassed);

    // The delta button is never dimmed.
    dim (deltaButton, false);
    // Only the exact end values of crest dim a release knob: at 0 the RMS release, at 1 the peak
    // release.
    dim (releaseRmsKnob, bypassed || crest == 0.0);
    dim (releasePeakKnob, bypassed || crest == 1.0);

    // The output-stage controls are also dimmed while delta is on.
    for (juce::Component* c : { (juce::Component*) &makeupKnob, (juce::Component*) &dryMixKnob,
                                (juce::Component*) &dryWetKnob, (juce::Component*) &outGainKnob })
        dim (*c, bypassed || deltaOn);

    // The key frequency box is dimmed when the slope box is on its first item.
    dim (keyFrequencyBox, bypassed || slopeBox.getSelectedItemIndex() == 0);
    dim (stereoDisplay, bypassed || stereoOff);
    dim (stereoDiffBox, bypassed || stereoOff);
    // The mode box ignores bypass and is dimmed only on a mono bus.
    dim (modeBox, published.monoBus);

    // Captions follow their controls, also into hiding (the two mix knobs).
    for (auto* label : labels)
    {
        // Captions without an owner keep their own opacity and visibility.
        if (label->owner == nullptr)
            continue;

        if (label->getAlpha() != label->owner->getAlpha())
            label->setAlpha (label->owner->getAlpha());

        if (label->isVisible() != label->owner->isVisible())
            label->setVisible (label->owner->isVisible());
    }
}
