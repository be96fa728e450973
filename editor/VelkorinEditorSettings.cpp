// Opening the settings dialog, and what it shows of the editor.

#include "editor/VelkorinEditor.h"

#include "core/parameters/DataFolder.h"
#include "overlays/SettingsOverlay.h"

#include <cstdlib>

namespace
{
    // Each name starts with a space; Undefined, AudioUnitv3, Unity and any other type give an
    // empty string, so the Format line goes straight on to 64bit.
    juce::String formatName (juce::AudioProcessor::WrapperType type)
    {
        switch (type)
        {
            case juce::AudioProcessor::wrapperType_VST: return " VST2";
            case juce::AudioProcessor::wrapperType_VST3: return " VST3";
            case juce::AudioProcessor::wrapperType_AudioUnit: return " AU";
            case juce::AudioProcessor::wrapperType_AAX: return " AAX";
            case juce::AudioProcessor::wrapperType_LV2: return " LV2";
            case juce::AudioProcessor::wrapperType_Standalone: return " Standalone";
            case juce::AudioProcessor::wrapperType_Undefined:
            case juce::AudioProcessor::wrapperType_AudioUnitv3:
            case juce::AudioProcessor::wrapperType_Unity:
            default: return {};
        }
    }

    // The architecture this binary was built for.
    const char* architecture()
    {
#if defined(__x86_64__) || defined(_M_X64)
        // Chosen by the preprocessor: this names the target the binary was compiled for, not the
        // machine it runs on.
        return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
        return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
        return "x86";
#else
        return "unknown";
#endif
    }

    // "Mar 28 2023, 20:51:48": the compiler writes a single-digit day with a
    // leading blank, which is dropped here.
    juce::String buildDate()
    {
        return juce::String (__DATE__).replace ("  ", " ") + ", " + __TIME__;
    }
}

// Built on each call from compile-time values and the wrapper type passed in.
juce::String VelkorinEditor::makeAboutText (juce::AudioProcessor::WrapperType type)
{
    juce::String text;
    text << "Version: " << builtInVersion << "\n"
         << "Build date: " << buildDate() << "\n"
         << "Format: " << formatName (type) << " 64bit (" << architecture() << ")"
         << "\n\n"
         << "Concept, DSP and design: the Velkorin team.\n"
         << "Testing: the Velkorin beta testers, with many thanks for their ears and patience."
         << "\n\n"
         << "Copyright Velkorin. All rights reserved."
         << "\n";
    return text;
}

void VelkorinEditor::showSettingsDialog()
{
    // A second click while the check still waits on a box or an owner change
    // starts nothing new.
    if (userDataFolderCheck != nullptr)
        return;

    // A folder we cannot write would lose every setting the dialog stores.
    juce::Component::SafePointer<VelkorinEditor> self (this);
    // The callback may run after the editor has gone; the SafePointer is null then and nothing is
    // done.
    userDataFolderCheck = std::make_unique<UserDataFolderCheck> (juce::File (getDataFolderFile ({})), [self]
                                                                 {
        if (self == nullptr)
            return;

        // Reset before opening, so a later click can start a new check once this one has finished.
        self->userDataFolderCheck.reset();
        self->openSettingsDialog(); });
    userDataFolderCheck->start();
}

void VelkorinEditor::openSettingsDialog()
{
    juce::String incrementModeText;
    stateManager->getSetting ("sliderIncrement", "mode", {}, incrementModeText);
    const int latency = velkorinProcessor.getLatencySamples();

    // Owned here until release below hands it to showDialog, whose window takes it as owned
    // content.
    auto overlay = std::make_unique<SettingsOverlay> ("SETTINGS", (int) velkorinProcessor.wrapperType, stateManager, this);
    auto& d = *overlay;

    auto& globals = velkorinProcessor.getGlobalParams();
    const int sliderMode = globals.getParameter (GlobalParamList::sliderMode)->getIntValue();
    // A slider mode other than 0 or 1 leaves both drag buttons off.
    if (sliderMode == 1)
        d.linearDragButton.setToggleState (true, juce::dontSendNotification);
    else if (sliderMode == 0)
        d.velocityDragButton.setToggleState (true, juce::dontSendNotification);

    d.dragSensitivitySlider.setValue (globals.getParameter (GlobalParamList::mouseSensitivity)->getIntValue(), juce::dontSendNotification);

    // atoi gives 0 for a missing or non-numeric setting, which counts as continuous on the left;
    // the two toggles always show opposite states.
    const bool continuousOnLeft = std::atoi (incrementModeText.toRawUTF8()) == 0;
    d.mouseButtonsToggle.setToggleState (continuousOnLeft, juce::dontSendNotification);
    d.invertMouseButtonsToggle.setToggleState (! continuousOnLeft, juce::dontSendNotification);

    d.dailyCheckToggle.setToggleState (globals.getParameter (GlobalParamList::checkForUpdate)->getBoolValue(), juce::dontSendNotification);

    // Exact float comparison: 1, 1.25 and 1.5 are exactly representable, while any other scale in
    // the 1 to 2 range, such as 2, leaves all three buttons off.
    d.scale100Button.setToggleState (scale == 1.0f, juce::dontSendNotification);
    d.scale125Button.setToggleState (scale == 1.25f, juce::dontSendNotification);
    d.scale150Button.setToggleState (scale == 1.5f, juce::dontSendNotification);

    d.highestQualityToggle.setToggleState (velkorinProcessor.alwaysHighestQuality.load(), juce::dontSendNotification);

    juce::String legacyId;
    stateManager->getSetting ("on_load", "AAX_useLegacyPluginID", {}, legacyId);
    // Only the exact text 1 turns the toggle on; a missing setting leaves it off.
    d.legacyPluginIdToggle.setToggleState (legacyId == "1", juce::dontSendNotification);

    // Stored on the dialog first because the processing text below is built from these fields.
    d.latencySamples = latency;
    d.sampleRate = velkorinProcessor.getSampleRate();

    d.aboutText.setText (makeAboutText (velkorinProcessor.wrapperType), true);
    d.processingText.setText (SettingsOverlay::makeProcessingText (d.latencySamples, d.sampleRate), false);

    // The dialog's constructor has already compared the versions for its
    // update marker.
    d.refreshUpdateStatus ({});

    showDialog (overlay.release());
}

void VelkorinEditor::refreshUpdatePage (const juce::String& errorText)
{
    if (dialog == nullptr)
        return;

    // Only a settings dialog is refreshed; any other kind of dialog is left as it is.
    if (auto* settings = dynamic_cast<SettingsOverlay*> (dialogOverlay))
        settings->refreshUpdateStatus (errorText);
}
