#pragma once

// Fixtures for the framework editor tests: a temporary home with a fresh
// settings cache, a product processor, and a framework editor that records
// what the framework calls on it.

#include "core/state/ProductSettings.h"
#include "editor/VelkorinEditor.h"
#include "product/VelkorinTemplateAudioProcessor.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace EditorTest
{
    // A framework editor that notes its ticks, context-menu requests and
    // paints; a test may slow its refresh down.
    class ProbeEditor : public VelkorinEditor
    {
    public:
        explicit ProbeEditor (VelkorinAudioProcessor& p) :
            VelkorinEditor (p)
        {
            // Noting a tick must not allocate: idle ticks are counted.
            tickTimesMs.reserve (4096);
            tickPostTimesMs.reserve (4096);
        }

        void refresh() override
        {
            tickTimesMs.push_back (juce::Time::getMillisecondCounter());
            tickPostTimesMs.push_back (tickPostedMs);
            if (refreshHook)
                refreshHook();
            VelkorinEditor::refresh();
        }

        void showContextMenu (const juce::MouseEvent&, juce::PopupMenu&) override { ++contextMenuRequests; }
        void startUpdateCheck() override { ++updateCheckStarts; }

        void applySliderSettings (int sliderMode, int mouseSensitivity, int incrementMode) override
        {
            sliderSettingsApplied.push_back ({ sliderMode, mouseSensitivity, incrementMode });
            VelkorinEditor::applySliderSettings (sliderMode, mouseSensitivity, incrementMode);
        }

        void showScale (float requested) override
        {
            requestedScales.push_back (requested);
            VelkorinEditor::showScale (requested);
        }

        void paint (juce::Graphics& g) override
        {
            ++paints;
            VelkorinEditor::paint (g);
        }

        // Refresh ticks only when the test asks.
        void stopClock() { timerThread.stopThread (5000); }

        std::vector<juce::uint32> tickTimesMs;
        std::vector<juce::uint32> tickPostTimesMs;
        std::function<void()> refreshHook;
        int contextMenuRequests = 0;
        int updateCheckStarts = 0;
        std::vector<std::array<int, 3>> sliderSettingsApplied;
        std::vector<float> requestedScales;
        int paints = 0;
    };

    // Writes settings into the product file before anything reads them: the
    // processor's settings of a fresh home, plus these.
    struct SettingValue
    {
        const char* element;
        const char* attribute;
        const char* value; // null: absent
    };

    class EditorFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (home->redirectsApplicationData()) << "refusing to touch the real home folder";
            ProductSettings::destroySettingsCache();
        }

        void TearDown() override
        {
            ProductSettings::destroySettingsCache();
        }

        // A new temporary home and settings cache, for the next case of a table.
        void freshHome()
        {
            ProductSettings::destroySettingsCache();
            // The old home restores the variables as it goes, so it goes first.
            home.reset();
            home = std::make_unique<TempHome>();
            ASSERT_TRUE (home->redirectsApplicationData());
        }

        static std::unique_ptr<VelkorinTemplateAudioProcessor> makeProcessor (const std::vector<SettingValue>& settings = {})
        {
            auto processor = std::make_unique<VelkorinTemplateAudioProcessor>();
            for (const auto& s : settings)
                if (s.value != nullptr)
                    processor->getStateManager().setSetting (s.element, s.attribute, s.value);
            return processor;
        }

        static juce::String setting (VelkorinAudioProcessor& p, const char* element, const char* attribute)
        {
            juce::String value;
            if (! p.getStateManager().getSetting (element, attribute, {}, value))
                return "<absent>";
            return value;
        }

        // The topmost visible message box, if any.
        static juce::AlertWindow* openAlert()
        {
            for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                    if (alert->isVisible())
                        return alert;

            return nullptr;
        }

        static void closeAlerts()
        {
            while (auto* alert = openAlert())
            {
                alert->exitModalState (0);
                UiTestWindow::pump (30);
            }
        }

        std::unique_ptr<TempHome> home = std::make_unique<TempHome>();
    };
}
