// The regions of the compressor panel that dynamic help explains.

#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"

#include "overlays/DynamicHelpOverlay.h"

namespace
{
    // The area reaches up over the control's caption (dy, dh) or left over its
    // side caption (dx, dw); the offsets are pixels at every scale.
    juce::Rectangle<int> widened (const juce::Component& c, int dx, int dy, int dw, int dh)
    {
        const auto b = c.getBounds();
        return { b.getX() + dx, b.getY() + dy, juce::jmax (0, b.getWidth() + dw), juce::jmax (0, b.getHeight() + dh) };
    }

    juce::Rectangle<int> unionOf (juce::Rectangle<int> a, juce::Rectangle<int> b)
    {
        if (a.isEmpty()) return b;
        if (b.isEmpty()) return a;
        return a.getUnion (b);
    }
}

std::vector<HelpRegion> VelkorinTemplateAudioProcessorEditor::productHelpRegions() const
{
    using Side = HelpRegion::Side;

    // Only one of the two mix knobs is shown, in the same place. The hidden
    // one gets an empty area, so the tip over the knob names the knob that is
    // there; both keep their place in the list.
    const auto mixKnob = [] (const juce::Component& knob)
    {
        return knob.isVisible() ? widened (knob, 0, -21, 0, 28) : juce::Rectangle<int>();
    };

    return {
        { unionOf (peakReleaseLed.getBounds(), rmsReleaseLed.getBounds()), "releaseState", Side::above },
        { widened (thresholdKnob, 0, -21, 0, 28), "threshold", Side::automatic },
        { widened (ratioKnob, 0, -21, 0, 28), "ratio", Side::automatic },
        { widened (peakCrestKnob, 0, -27, 0, 36), "peakCrest", Side::automatic },
        { widened (kneeKnob, 0, -27, 0, 36), "knee", Side::automatic },
        { widened (makeupKnob, 0, -23, 0, 28), "makeup", Side::automatic },
        { mixKnob (dryMixKnob), "dryMix", Side::automatic },
        { mixKnob (dryWetKnob), "dryWet", Side::automatic },
        { widened (outGainKnob, 0, -21, 0, 28), "outGain", Side::below },
        { widened (attackKnob, 0, -21, 0, 28), "attack", Side::below },
        { widened (releasePeakKnob, 0, -21, 0, 28), "releasePeak", Side::below },
        { widened (releaseRmsKnob, 0, -21, 0, 28), "releaseRMS", Side::below },
        { widened (slopeBox, -60, 0, 60, 0), "scHPSlope", Side::automatic },
        { widened (keyFrequencyBox, -60, 0, 60, 0), "scHPFreq", Side::automatic },
        { widened (stereoDiffBox, -60, 0, 60, 0), "scStereoDiff", Side::automatic },
        { bypassButton.getBounds(), "bypass", Side::automatic },
        { deltaButton.getBounds(), "delta", Side::automatic },
        { qualityButton.getBounds(), "quality", Side::below },
        { widened (meterDisplay, 0, -24, 0, 32), "gainReduction", Side::automatic },
        { lowRelaxDisplay.getBounds(), "lowRelaxDisplay", Side::automatic },
        { stereoDisplay.getBounds(), "stereoSensitivityDisplay", Side::automatic },
        { modeBox.getBounds(), "stereoMode", Side::below },
    };
}

void VelkorinTemplateAudioProcessorEditor::registerHelpRegions (DynamicHelpOverlay* overlay)
{
    VelkorinEditor::registerHelpRegions (overlay);

    if (overlay == nullptr)
        return;

    for (const auto& r : productHelpRegions())
        overlay->addHelpRegion (r.area, r.helpId, r.tipSide);
}
