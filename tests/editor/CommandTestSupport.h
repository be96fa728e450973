#pragma once

// Fixtures for the editor's command tests: a framework editor in a real
// window that records which dialog hooks the commands reach, and a host
// listener that records what the host is told.

#include "EditorTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace EditorTest
{
    class CommandEditor : public VelkorinEditor
    {
    public:
        explicit CommandEditor (VelkorinAudioProcessor& p) :
            VelkorinEditor (p)
        {
            showScale (scale);
        }

        void setHelpMode (bool on) override { calls.push_back (on ? "help on" : "help off"); }
        void showSettingsDialog() override { calls.push_back ("settings"); }
        void showSaveAsNewUserPresetDialog() override { calls.push_back ("save as new user preset"); }
        void showOverwriteUserPresetDialog() override { calls.push_back ("overwrite user preset"); }
        void showDeleteUserPresetDialog() override { calls.push_back ("delete user preset"); }
        void showShareStateDialog() override { calls.push_back ("share state"); }
        void showSaveAsDefaultStateDialog() override { calls.push_back ("save as default state"); }
        void showRevertDefaultStateDialog() override { calls.push_back ("revert default state"); }
        void showRenameInstanceDialog() override { calls.push_back ("rename instance"); }
        void offerPresetFromPaste (const juce::String& name) override { calls.push_back ("offer preset " + name); }

        std::vector<juce::String> calls;
    };

    // What the host hears: parameter values and display refreshes.
    struct HostRecorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changedParameters.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++displayRefreshes; }

        void clear()
        {
            changedParameters.clear();
            displayRefreshes = 0;
        }

        std::vector<int> changedParameters;
        int displayRefreshes = 0;
    };

    // Test processes that share an X display share its keyboard focus (a
    // window of one closes the popup menus of another) and its clipboard.
    // Held for a whole test, this keeps the tests that use them one at a time
    // per display.
    class DisplayLock
    {
    public:
        DisplayLock()
        {
            const char* display = std::getenv ("DISPLAY");
            const auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("vlk-ui-tests" + juce::File::createLegalFileName (display != nullptr ? display : "") + ".lock");
            fd = ::open (path.getFullPathName().toRawUTF8(), O_CREAT | O_RDWR, 0666);

            if (fd >= 0)
                ::flock (fd, LOCK_EX);
        }

        ~DisplayLock()
        {
            if (fd >= 0)
            {
                ::flock (fd, LOCK_UN);
                ::close (fd);
            }
        }

    private:
        int fd = -1;

        JUCE_DECLARE_NON_COPYABLE (DisplayLock)
    };

    class CommandFixture : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();

            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "no display";

            processor = makeProcessor();
            editor = std::make_unique<CommandEditor> (*processor);
            window = std::make_unique<UiTestWindow> (*editor);
            // The curtain swallows clicks until the fourth tick.
            ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                                  { return editor->tickCount >= 4; }));
            processor->addListener (&host);
        }

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            closeAlerts();

            if (processor != nullptr)
                processor->removeListener (&host);

            window.reset();
            editor.reset();
            processor.reset();
            UiTestWindow::pump (30);
            EditorFixture::TearDown();
        }

        StateManager& states() { return processor->getStateManager(); }
        ParamManager& params() { return processor->getParamManager(); }

        // Everything a paste could touch, as text: values, presets, A/B slots,
        // undo history.
        juce::String wholeState()
        {
            juce::XmlElement root ("state");
            states().writeState (root);
            return root.toString();
        }

        juce::MemoryBlock productFileBytes()
        {
            juce::MemoryBlock bytes;
            juce::File (states().getProductFilePath()).loadFileAsData (bytes);
            return bytes;
        }

        // Tells the host what is pending and forgets it, so a test sees only
        // what its own action sends.
        void settleHost()
        {
            processor->pushAllParametersToHost();
            UiTestWindow::pump (60);
            host.clear();
        }

        juce::Point<int> centreOf (juce::Component& c) const { return c.getBounds().getCentre(); }

        // A point on the editor's background, below the toolbar.
        juce::Point<int> background() const { return { editor->getWidth() / 2, editor->getHeight() - 20 }; }

        int undoEntries() const { return processor->getStateManager().getUndoHistory().getNumEntries(); }

        DisplayLock displayLock;
        HostRecorder host;
        std::unique_ptr<VelkorinTemplateAudioProcessor> processor;
        std::unique_ptr<CommandEditor> editor;
        std::unique_ptr<UiTestWindow> window;
    };
}
