#pragma once

// A temporary home, the product processor and its editor in a real window,
// and a driver that sends mouse and key events into any window of the
// process (a dialog window, say) through its peer.

#include "core/state/ProductSettings.h"
#include "product/VelkorinTemplateAudioProcessor.h"
#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace OverlayTest
{
    using Editor = VelkorinTemplateAudioProcessorEditor;

    // Events into the window that shows a component, at positions in that
    // component's coordinates.
    class PeerDriver
    {
    public:
        explicit PeerDriver (juce::Component& componentInWindow) :
            target (componentInWindow) {}

        juce::ComponentPeer& peer() const
        {
            auto* p = target.getPeer();
            jassert (p != nullptr);
            return *p;
        }

        void click (juce::Component& c, juce::Point<int> local)
        {
            // A click activates the window it lands in, as the window manager
            // does with a real one; JUCE gives a text field the keys only in
            // an active window.
            UiTestWindow::focusForInput (peer().getComponent());

            const auto p = peer().getComponent().getLocalPoint (&c, local).toFloat();
            send (p, {});
            send (p, juce::ModifierKeys::leftButtonModifier);
            send (p, {});
            UiTestWindow::pump (20);
        }

        void click (juce::Component& c) { click (c, c.getLocalBounds().getCentre()); }

        void key (const juce::KeyPress& k)
        {
            // Keys reach only the focused window; a late activation of the
            // editor on a starved machine may have taken it meanwhile.
            UiTestWindow::focusForInput (peer().getComponent());

            peer().handleKeyPress (k);
            UiTestWindow::pump (10);
        }

        void type (const juce::String& text)
        {
            for (auto ch : text)
                key (juce::KeyPress (0, {}, ch));
        }

        bool takeFocus (int timeoutMs = 2000)
        {
            return UiTestWindow::focusWindow (peer().getComponent(), timeoutMs);
        }

    private:
        void send (juce::Point<float> p, juce::ModifierKeys mods)
        {
            juce::ModifierKeys::currentModifiers = mods;
            peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     time += 50);
        }

        juce::Component& target;
        juce::int64 time = juce::Time::currentTimeMillis();
    };

    class EditorWindowFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (home.redirectsApplicationData()) << "refusing to touch the real home folder";

            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "no display";

            ProductSettings::destroySettingsCache();
            processor = std::make_unique<VelkorinTemplateAudioProcessor>();
        }

        void TearDown() override
        {
            window.reset();
            editor.reset();
            processor.reset();
            ProductSettings::destroySettingsCache();
        }

        // The editor at this scale, shown, past its start-up cover.
        Editor& openEditor (const char* scale = "1.0", juce::Point<int> topLeft = { 40, 40 })
        {
            window.reset();
            editor.reset();
            processor->getStateManager().setSetting ("ui_scale", "scale", scale);
            editor = std::make_unique<Editor> (*processor);

            for (int i = 0; i < 4; ++i)
                editor->refresh();

            window = std::make_unique<UiTestWindow> (*editor, topLeft);
            return *editor;
        }

        TempHome home;
        std::unique_ptr<VelkorinTemplateAudioProcessor> processor;
        std::unique_ptr<Editor> editor;
        std::unique_ptr<UiTestWindow> window;
    };
}
