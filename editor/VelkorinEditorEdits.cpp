// Knob edits, UI scale and the knobs' mouse behaviour.

#include "editor/VelkorinEditor.h"

#include "widgets/BetterSlider.h"

namespace
{
    // The knob a listener callback is about, when it is bound.
    BetterSlider* boundKnob (juce::Slider* slider)
    {
        // Only a BetterSlider with a parameter index of zero or more counts as bound; any other
        // slider yields null, so the three listener callbacks below ignore it.
        auto* knob = dynamic_cast<BetterSlider*> (slider);
        return knob != nullptr && knob->parameterIndex >= 0 ? knob : nullptr;
    }
}

void VelkorinEditor::sliderValueChanged (juce::Slider* slider)
{
    if (auto* knob = boundKnob (slider))
        editParameter (knob->parameterIndex, (float) knob->getValue());
}

void VelkorinEditor::sliderDragStarted (juce::Slider* slider)
{
    if (auto* knob = boundKnob (slider))
        beginEditGesture ({ knob->parameterIndex });
}

void VelkorinEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* knob = boundKnob (slider))
        endEditGesture ({ knob->parameterIndex });
}

// Host gestures are opened for every index first; only indices whose depth went from 0 to 1 then
// start a state-manager change, so a nested begin on an already open index only raises its depth.
void VelkorinEditor::beginEditGesture (std::initializer_list<int> parameterIndices)
{
    std::vector<int> begun;

    for (const int index : parameterIndices)
        if (openHostGesture (index))
            begun.push_back (index);

    for (const int index : begun)
        stateManager->beginParameterChange (index);
}

void VelkorinEditor::endEditGesture (std::initializer_list<int> parameterIndices)
{
    // The state-manager change ends only when this call closes the outermost gesture (depth
    // exactly 1); the check must run before closeHostGesture, which would already have erased the
    // entry.
    for (const int index : parameterIndices)
        if (const auto open = openGestures.find (index); open != openGestures.end() && open->second == 1)
            stateManager->endParameterChange (index);

    for (const int index : parameterIndices)
        closeHostGesture (index);
}

bool VelkorinEditor::openHostGesture (int index)
{
    // operator[] creates a missing entry at 0; the post-increment makes only the 0 to 1 step begin
    // a host gesture, e.g. a drag opens depth 1 and each value change during it goes to 2 and
    // back.
    if (openGestures[index]++ > 0)
        return false;

    velkorinProcessor.beginParameterGesture (index);
    return true;
}

bool VelkorinEditor::closeHostGesture (int index)
{
    const auto open = openGestures.find (index);

    // An index with no open gesture is left alone; the host gesture ends and the entry is erased
    // only when the depth reaches 0.
    if (open == openGestures.end() || --open->second > 0)
        return false;

    openGestures.erase (open);
    velkorinProcessor.endParameterGesture (index);
    return true;
}

void VelkorinEditor::closeOpenGestures()
{
    // Each open index is ended once, whatever its depth, in both the state manager and the host,
    // and then the map is emptied.
    for (const auto& [index, depth] : openGestures)
    {
        juce::ignoreUnused (depth);
        stateManager->endParameterChange (index);
        velkorinProcessor.endParameterGesture (index);
    }

    openGestures.clear();
}

// Opens host gestures only, not state-manager changes, and closes them when destroyed, so an edit
// outside a drag still reaches the host inside a begin/end pair.
VelkorinEditor::ChangeGesture::ChangeGesture (VelkorinEditor& editorToEdit, std::vector<int> parameterIndices) :
    editor (editorToEdit),
    indices (std::move (parameterIndices))
{
    for (const int index : indices)
        editor.openHostGesture (index);
}

VelkorinEditor::ChangeGesture::~ChangeGesture()
{
    for (const int index : indices)
        editor.closeHostGesture (index);
}

void VelkorinEditor::editParameter (int index, float normalised)
{
    const ChangeGesture gesture (*this, { index });
    velkorinProcessor.setParameterFromEditor (index, normalised);
}

//==============================================================================
void VelkorinEditor::setScale (float requested)
{
    showScale (requested);
    // The saved text is the normalised scale, so a request of 1.3 stores "1.00".
    stateManager->setSetting ("ui_scale", "scale", juce::String (scale, 2));
}

void VelkorinEditor::showScale (float requested)
{
    // Exact float comparison: any value but 1.25 or 1.5 falls back to 1.0 with a 28-pixel toolbar.
    if (requested == 1.25f)
    {
        scale = 1.25f;
        toolbarHeight = 35;
    }
    else if (requested == 1.5f)
    {
        scale = 1.5f;
        toolbarHeight = 42;
    }
    else
    {
        scale = 1.0f;
        toolbarHeight = 28;
    }

    // Scales are propagated before setSize so the resize lays everything out at the new scale.
    propagateScale();

    // Rounded half up, with the toolbar added to the height only: a base width of 501 at 1.25
    // gives 626.25 + 0.5, floored to 626.
    setSize ((int) std::floor ((float) baseWidth * scale + 0.5f),
             (int) std::floor ((float) baseHeight * scale + 0.5f) + toolbarHeight);

    applyScaleToOverlays();
    repaint();
}

void VelkorinEditor::propagateScale()
{
    for (juce::ScalableLookAndFeel* look : { (juce::ScalableLookAndFeel*) &lookAndFeelToolbar,
                                             (juce::ScalableLookAndFeel*) &lookAndFeelToolbarAB,
                                             (juce::ScalableLookAndFeel*) &lookAndFeelToolbarBA,
                                             (juce::ScalableLookAndFeel*) &lookAndFeelToolbarSymbol,
                                             (juce::ScalableLookAndFeel*) &lookAndFeelOverlay,
                                             (juce::ScalableLookAndFeel*) &lookAndFeelContextMenu })
        look->scale = scale;

    for (auto* knob : registeredSliders)
    {
        // Knobs already at this scale are skipped; a ruler is resized only when its own scale
        // differs.
        if (knob->scale == scale)
            continue;

        knob->scale = scale;

        if (knob->ruler.scale != scale)
        {
            knob->ruler.scale = scale;
            knob->ruler.resized();
        }

        knob->resized();
    }
}

void VelkorinEditor::refreshScale()
{
    showScale (scale);
}

void VelkorinEditor::applySliderSettings (int sliderMode, int mouseSensitivity, int incrementMode)
{
    // Sensitivity 100 gives e = 0.5, a drag sensitivity of 550 and a velocity factor of 1.35;
    // sensitivity 0 gives 950 and 0.6.
    const float e = 1.0f - (float) mouseSensitivity / 200.0f;
    const bool tickSteps = incrementMode == 1;

    for (auto* knob : registeredSliders)
    {
        // Velocity dragging only applies when sliderMode is 0 and tick steps are off.
        knob->setVelocityBasedMode (sliderMode == 0 && ! tickSteps);
        knob->setMouseDragSensitivity ((int) (e * 800.0f) + 150);
        knob->setVelocityModeParameters ((double) ((1.0f - e) * 1.5f + 0.6f), 1, 0.02, false,
                                         juce::ModifierKeys::ctrlAltCommandModifiers);
        knob->tickMode = tickSteps;
    }
}

void VelkorinEditor::makeSliderTextBoxesReadOnly()
{
    // setTextBoxStyle leaves a box that is already read-only alone.
    for (auto* knob : registeredSliders)
        knob->setTextBoxStyle (knob->getTextBoxPosition(), true, knob->getTextBoxWidth(), knob->getTextBoxHeight());
}
