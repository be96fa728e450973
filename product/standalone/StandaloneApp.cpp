// The Standalone's application: JUCE's own Standalone window and plug-in
// holder, started only where there is a display, quit by a signal as by its
// close button, and kept on its JACK server. JUCE's default application (used
// without JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP) does none of these: it dies
// in its window's constructor without an X display, ends at SIGTERM without
// saving anything, and never joins a JACK server again.

#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "product/standalone/DisplayCheck.h"
#include "product/standalone/JackServerWatch.h"
#include "product/standalone/QuitSignals.h"

#include <iostream>

class VelkorinStandaloneApp : public juce::JUCEApplication
{
public:
    VelkorinStandaloneApp()
    {
        // Where and how JUCE's own Standalone application keeps its settings.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Before anything is made: the processor writes its settings files
        // when it is constructed.
        if (const auto problem = displayProblem(); problem.isNotEmpty())
        {
            std::cerr << getApplicationName() << ": the Standalone " << problem << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }

        // As the desktop's quit, which saves what the close button saves and
        // first dismisses an open dialog (it refers to the devices).
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(),
                                                                     juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                                                     appProperties.getUserSettings(),
                                                                     false);

        auto& holder = *mainWindow->pluginHolder;
        jackWatch = std::make_unique<JackServerWatch> (JackServerWatch::Owner {
            holder.deviceManager,
            holder.getNumInputChannels(),
            holder.getNumOutputChannels(),
            [&holder] { return holder.processor != nullptr ? holder.processor->getLatencySamples() : 0; },
            [this] (const juce::String& problem)
            {
                if (mainWindow != nullptr)
                    mainWindow->setName (problem.isEmpty() ? getApplicationName() : getApplicationName() + " - " + problem);
            } });

        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        jackWatch = nullptr;
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
        quitSignals = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
                                         {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit(); });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<JackServerWatch> jackWatch;
};

JUCE_CREATE_APPLICATION_DEFINE (VelkorinStandaloneApp)
