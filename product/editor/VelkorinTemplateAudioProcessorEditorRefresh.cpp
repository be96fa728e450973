// The per-tick catch-up of the compressor panel with its processor.

#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"

#include "product/ProductParameterTable.h"
#include "product/VelkorinTemplateAudioProcessor.h"

#include <cmath>

namespace
{
    namespace Table = ProductParameterTable;

    // 20 / ln 10: linear magnitude to dB through the natural logarithm.
    constexpr double decibelsPerNeper = 8.685889638065;

    // A light fades by halving until it is too dim to see, then goes dark.
    float fade (float level) noexcept
    {
        // Starting from 1, the level runs 0.5, 0.25 and down to 0.0078 after seven halvings. The
        // eighth call, at or below 0.01, gives 0.
        return level > 0.01f ? level * 0.5f : 0.0f;
    }

    // Fills magnitudes from the first entries of the array and ignores any extra ones. It fails on
    // a non-array, a short array or a non-number. On failure the magnitudes may be partly written,
    // but the caller discards them.
    bool readCurve (const juce::var& curve, std::array<double, keyCurvePointCount>& magnitudes)
    {
        const auto* values = curve.getArray();

        if (values == nullptr || values->size() < (int) magnitudes.size())
            return false;

        for (size_t k = 0; k < magnitudes.size(); ++k)
        {
            const auto& v = values->getReference ((int) k);

            if (! (v.isDouble() || v.isInt() || v.isInt64()))
                return false;

            magnitudes[k] = (double) v;
        }

        return true;
    }

    // Reads and clears the pending-editor flag, so each change is acted on once.
    bool changed (Parameter& p)
    {
        return p.testAndClearChanged (ParameterChanges::PendingEditor);
    }
}

// Order matters: published values are collected before anything reads them, and the requests are
// raised only at the end.
void VelkorinTemplateAudioProcessorEditor::refresh()
{
    juce::var curve;
    // curve holds a value only when curveArrived is true.
    const bool curveArrived = collectPublishedValues (curve);

    followParameters();

    meterDisplay.pushLevels (published.peakPathGain, published.rmsPathGain,
                             parameter (Table::makeUp).getValue(),
                             parameter (Table::dryMix).getValue(),
                             parameter (Table::outGain).getValue());

    updateReleaseLights();
    updateKeyCurve (curveArrived, curve);
    updateLevelRings();
    requestPublishedValues();

    VelkorinEditor::refresh();
}

bool VelkorinTemplateAudioProcessorEditor::collectPublishedValues (juce::var& curve)
{
    // Replies are received first, so the takeValue calls below can see this tick's values.
    productProcessor.receiveReplies();

    juce::var v;

    // A slot with nothing new leaves its published value as it was last tick.
    if (productProcessor.takeValue (DisplayValueId::monoBus, v)) published.monoBus = (bool) v;
    if (productProcessor.takeValue (DisplayValueId::hostBypass, v)) published.hostBypass = (bool) v;
    if (productProcessor.takeValue (DisplayValueId::peakPathGain, v)) published.peakPathGain = (double) v;
    if (productProcessor.takeValue (DisplayValueId::rmsPathGain, v)) published.rmsPathGain = (double) v;
    if (productProcessor.takeValue (DisplayValueId::peakLevel, v)) published.peakLevel = (double) v;
    if (productProcessor.takeValue (DisplayValueId::rmsLevel, v)) published.rmsLevel = (double) v;

    return productProcessor.takeValue (DisplayValueId::keyFilterCurve, curve);
}

void VelkorinTemplateAudioProcessorEditor::boundKnobFollowed (BetterSlider& knob)
{
    // The two displays show what their boxes show.
    if (&knob == &keyFrequencyBox)
    {
        // Only X follows the frequency here. Y follows the slope in followParameters.
        lowRelaxDisplay.setValueX (parameter (Table::keyHPFrequency).getNormalisedValue());
    }
    else if (&knob == &stereoDiffBox)
    {
        stereoDisplay.setValueY (parameter (Table::keyStereoDiff).getNormalisedValue());
        // The stereo display moves only vertically, so X is pinned at the centre.
        stereoDisplay.setValueX (0.5f);
    }
}

void VelkorinTemplateAudioProcessorEditor::followParameters()
{
    followBoundKnobs();

    // A true mode shows the dry/wet knob and hides the dry-mix knob.
    if (auto& p = parameter (Table::dryMixMode); changed (p))
    {
        const bool dryWet = p.getBoolValue();
        dryMixKnob.setVisible (! dryWet);
        dryWetKnob.setVisible (dryWet);
    }

    if (auto& p = parameter (Table::keyHPSlope); changed (p))
    {
        // The index is mapped to the item's id. The update is silent, so comboBoxChanged does not
        // write the value back.
        slopeBox.setSelectedId (slopeBox.getItemId (p.getIntValue()), juce::dontSendNotification);
        lowRelaxDisplay.setValueY (p.getNormalisedValue());
    }

    if (auto& p = parameter (Table::quality); changed (p))
    {
        const auto text = p.getText();

        // The text is compared first, so an unchanged label is not repainted.
        if (text != qualityButton.getButtonText())
        {
            qualityButton.setButtonText (text);
            qualityButton.repaint();
        }
    }

    if (auto& p = parameter (Table::mode); changed (p))
        modeBox.setSelectedItemIndex (p.getIntValue(), juce::dontSendNotification);

    if (auto& p = parameter (Table::delta); changed (p))
        deltaButton.setToggleState (p.getBoolValue(), juce::dontSendNotification);

    if (auto& p = parameter (Table::bypass); changed (p))
        bypassButton.setToggleState (p.getBoolValue(), juce::dontSendNotification);

    if (auto& p = parameter (Table::grDispScale); changed (p))
    {
        // The range index is clamped to 0..6 before the meter rebuilds its range.
        meterDisplay.rangeIndex = juce::jlimit (0, 6, p.getIntValue());
        meterDisplay.updateRange();
    }

    if (auto& p = parameter (Table::grDispMode); changed (p))
        meterDisplay.setMode (p.getIntValue(), false);
}

void VelkorinTemplateAudioProcessorEditor::updateReleaseLights()
{
    float& peak = releaseLedLevel[0];
    float& rms = releaseLedLevel[1];
    const auto a = (float) published.peakPathGain;
    const auto b = (float) published.rmsPathGain;
    const auto crest = peakCrestKnob.getValue();

    // When both path gains are above -0.01, neither path is reducing, so both lights fade.
    if (a > -0.01f && b > -0.01f)
    {
        peak = fade (peak);
        rms = fade (rms);
    }
    else if (b > a)
    {
        // The peak path reduces more; the RMS light shows how close it is.
        peak = 1.0f;
        const float d = b - a;
        // Example: a = -3 and b = -2.9 give d = 0.1, so rms = 0.6. At d = 0.25 or more, or at a
        // crest of 0, the light fades.
        rms = (d <= 0.25f && crest != 0.0) ? 1.0f - 4.0f * d : fade (rms);
    }
    else
    {
        rms = 1.0f;
        const float d = a - b;
        peak = (d <= 0.25f && crest != 1.0) ? 1.0f - 4.0f * d : fade (peak);
    }

    // A light is repainted only when its brightness changes.
    for (auto [led, level] : { std::pair<LEDComponent*, float> { &peakReleaseLed, peak }, { &rmsReleaseLed, rms } })
    {
        if (led->brightness != level)
        {
            led->brightness = level;
            led->repaint();
        }
    }
}

void VelkorinTemplateAudioProcessorEditor::updateKeyCurve (bool curveArrived, const juce::var& curve)
{
    // After a scale change the display needs a fresh curve; ask every tick
    // until one comes.
    if (lowRelaxDisplay.layoutPending)
        productProcessor.sendControl (0, juce::var());

    std::array<double, keyCurvePointCount> magnitudes {};

    // Anything but 90 numbers keeps the previous curve.
    if (! curveArrived || ! readCurve (curve, magnitudes))
        return;

    // 20 / ln 10 times ln m equals 20 log10 m. For example, m = 0.5 gives about -6.02 dB.
    for (size_t k = 0; k < magnitudes.size(); ++k)
        keyCurveDb[k] = std::log (magnitudes[k]) * decibelsPerNeper;

    // The layer ignores a curve with an infinite or huge value (a zero
    // magnitude), keeping the one it has.
    lowRelaxDisplay.layer.setPoints (keyCurveFrequencies.data(), keyCurveDb.data(), (int) keyCurveDb.size());

    // The pending layout is cleared only after a curve has been set, so the request above repeats
    // until one arrives.
    if (lowRelaxDisplay.layoutPending)
    {
        lowRelaxDisplay.layoutPending = false;
        lowRelaxDisplay.resized();
    }
}

void VelkorinTemplateAudioProcessorEditor::updateLevelRings()
{
    {
        auto& threshold = parameter (Table::threshold);
        // The louder of the two levels sets where the ring starts. Example: with a range 60 wide,
        // a level of -12 starts the ring at 0.2, and it runs to the end.
        const double level = juce::jmax (published.peakLevel, published.rmsLevel);
        const double width = threshold.getMaximum() - threshold.getMinimum();
        const auto start = (float) juce::jlimit (0.0, 1.0, -level / width);

        if (thresholdKnob.levelStart != start || thresholdKnob.levelEnd != 1.0f)
        {
            thresholdKnob.levelStart = start;
            thresholdKnob.levelEnd = 1.0f;
            thresholdKnob.updateLevelRing();
        }
    }

    {
        // From the make-up setting back by the current gain reduction.
        auto& makeUp = parameter (Table::makeUp);
        // Example: gains of -4 and -6 give a reduction of 6.
        const double reduction = juce::jmax (-published.peakPathGain, -published.rmsPathGain);
        const double setting = makeUp.getValue();
        // Example: a setting of 6 with a reduction of 4 gives 2. The ring spans the positions of 2
        // and 6, whichever comes first.
        const double effective = juce::jlimit (makeUp.getMinimum(), makeUp.getMaximum(), setting - reduction);
        const float p1 = juce::jlimit (0.0f, 1.0f, makeUp.valueToNormalised (effective));
        const float p2 = juce::jlimit (0.0f, 1.0f, makeUp.valueToNormalised (setting));
        const float start = juce::jmin (p1, p2), end = juce::jmax (p1, p2);

        if (makeupKnob.levelStart != start || makeupKnob.levelEnd != end)
        {
            makeupKnob.levelStart = start;
            makeupKnob.levelEnd = end;
            makeupKnob.updateLevelRing();
        }
    }
}

// Assumes the ids from monoBus to keyFilterCurve are consecutive, so each one in between is
// requested.
void VelkorinTemplateAudioProcessorEditor::requestPublishedValues()
{
    // Last, after every read of the slots: a raised request lets the audio
    // thread write them again.
    for (int id = DisplayValueId::monoBus; id <= DisplayValueId::keyFilterCurve; ++id)
        productProcessor.requestValue (id);
}
