#pragma once

// Fixtures for the settings dialog: a temporary home, a processor, and either
// the dialog alone in a real window (with a recording action listener) or the
// real product editor in a window, with the dialog opened from its gear.

#include "editor/EditorTestSupport.h"
#include "overlays/SettingsOverlay.h"
#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace SettingsTest
{
    struct ActionRecorder : juce::ActionListener
    {
        void actionListenerCallback (const juce::String& message) override { actions.push_back (message); }
        std::vector<juce::String> actions;
    };

    // Where a component's centre is, in a window's coordinates.
    inline juce::Point<int> centreOf (juce::Component& window, juce::Component& c)
    {
        return window.getLocalPoint (&c, c.getLocalBounds().getCentre());
    }

    // The dialog alone in its own desktop window, not yet shown; the editor
    // pointer stays null. open() puts it on the screen.
    class DialogFixture : public EditorTest::EditorFixture
    {
    protected:
        void open (int wrapperType = juce::AudioProcessor::wrapperType_VST3)
        {
            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "no display";

            processor = makeProcessor (settings);
            dialog = std::make_unique<SettingsOverlay> ("SETTINGS", wrapperType, &processor->getStateManager(), nullptr);
            dialog->addActionListener (&recorder);
            window = std::make_unique<UiTestWindow> (*dialog);
        }

        void TearDown() override
        {
            window.reset();
            if (dialog != nullptr)
                dialog->removeActionListener (&recorder);
            dialog.reset();
            processor.reset();
            EditorTest::EditorFixture::TearDown();
        }

        void clickPage (int page) { click (dialog->pageButtons[(size_t) page]); }

        void click (juce::Component& c)
        {
            window->click (centreOf (*dialog, c));
            UiTestWindow::pump (30);
        }

        // Actions arrive as messages: pump, then take what came.
        std::vector<juce::String> takeActions()
        {
            UiTestWindow::pump (60);
            auto taken = recorder.actions;
            recorder.actions.clear();
            return taken;
        }

        std::vector<EditorTest::SettingValue> settings;
        std::unique_ptr<VelkorinTemplateAudioProcessor> processor;
        std::unique_ptr<SettingsOverlay> dialog;
        std::unique_ptr<UiTestWindow> window;
        ActionRecorder recorder;
    };

    // The product editor, counting its refresh ticks.
    class CountingEditor : public VelkorinTemplateAudioProcessorEditor
    {
    public:
        // origin: where the update check asks; empty for the built-in server.
        explicit CountingEditor (VelkorinTemplateAudioProcessor& p, juce::String origin = {}) :
            VelkorinTemplateAudioProcessorEditor (p), serverOrigin (std::move (origin))
        {
            auto limits = updateFetcher.getLimits();
            limits.connectTimeoutMs = 2000;
            updateFetcher.setLimits (limits);
        }

        juce::String updateServerOrigin() const override
        {
            return serverOrigin.isNotEmpty() ? serverOrigin : VelkorinTemplateAudioProcessorEditor::updateServerOrigin();
        }

        void refresh() override
        {
            ++refreshes;
            VelkorinTemplateAudioProcessorEditor::refresh();
        }

        int refreshes = 0;
        juce::String serverOrigin;
    };

    // The real product editor in a window; the dialog is opened with a real
    // click on its gear.
    class EditorHost
    {
    public:
        explicit EditorHost (VelkorinTemplateAudioProcessor& p, juce::Point<int> topLeft = { 40, 40 }, juce::String serverOrigin = {}) :
            editor (std::make_unique<CountingEditor> (p, std::move (serverOrigin)))
        {
            window = std::make_unique<UiTestWindow> (*editor, topLeft);
            // The start-up curtain swallows clicks for the first ticks.
            UiTestWindow::pumpUntil ([this]
                                     { return editor->tickCount > 4; },
                                     5000);
        }

        ~EditorHost()
        {
            dialogWindow.reset();
            window.reset();
            editor.reset();
        }

        // Clicks the gear; the dialog, or null when none opened.
        SettingsOverlay* openSettings()
        {
            dialogWindow.reset();
            window->click (centreOf (*editor, editor->settingsButton));
            UiTestWindow::pumpUntil ([this]
                                     { return editor->dialog != nullptr; },
                                     3000);
            if (editor->dialog == nullptr)
                return nullptr;

            dialogWindow = std::make_unique<UiTestWindow> (*editor->dialog, UiTestWindow::Existing {});
            return dynamic_cast<SettingsOverlay*> (editor->dialogOverlay);
        }

        // Clicks the dialog window's own close button.
        void closeSettings()
        {
            if (editor->dialog == nullptr)
                return;

            auto* close = editor->dialog->getCloseButton();
            ASSERT_NE (close, nullptr);
            dialogWindow->click (centreOf (*editor->dialog, *close));
            UiTestWindow::pumpUntil ([this]
                                     { return editor->dialog == nullptr; },
                                     3000);
            dialogWindow.reset();
        }

        void clickInDialog (juce::Component& c)
        {
            dialogWindow->click (centreOf (*editor->dialog, c));
            UiTestWindow::pump (30);
        }

        std::unique_ptr<CountingEditor> editor;
        std::unique_ptr<UiTestWindow> window;
        std::unique_ptr<UiTestWindow> dialogWindow;
    };
}
