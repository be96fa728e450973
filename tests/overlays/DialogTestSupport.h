#pragma once

// Fixtures for the preset and rename dialog tests: a product processor in a
// temporary home (its StateManager answers the name queries), and a dialog
// shown in a real VLKDialog window the way the editor shows it, with a
// recorder of what the dialog broadcasts and of title-bar close presses.

#include "OverlayTestSupport.h"

#include "core/state/ProductSettings.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "product/VelkorinTemplateAudioProcessor.h"
#include "support/TempHome.h"
#include "support/TextFit.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace OverlayTest
{
    // One dialog in its window, driven through the window's peer.
    class HostedDialog : public VLKDialog::Listener
    {
    public:
        HostedDialog (WindowOverlay* overlayToShow, float scale) :
            overlay (overlayToShow)
        {
            // The editor makes its overlay look JUCE's default, which draws
            // the dialog window's title bar; so does this stand-in.
            windowLook.scale = scale;
            juce::LookAndFeel::setDefaultLookAndFeel (&windowLook);

            recorder.listenTo (*overlay, *overlay);

            window = std::make_unique<VLKDialog> (overlay->title);
            window->setScale (scale);
            overlay->setScale (scale);
            window->setTitleBarTextCentred (false);
            window->setUsingNativeTitleBar (false);
            window->setContentOwned (overlay, true);
            window->setResizable (false, false);
            window->centreWithSize (window->getWidth(), window->getHeight());
            window->setVisible (true);
            window->enterModalState (false, nullptr, false);
            window->addListener (this);

            driver = std::make_unique<UiTestWindow> (*window, UiTestWindow::Existing {});
            window->toFront (true);
            UiTestWindow::pump (50);
        }

        ~HostedDialog() override
        {
            driver.reset();
            window.reset();
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            UiTestWindow::pump (20);
        }

        void dialogCloseButtonPressed (VLKDialog*) override { ++closeButtonPresses; }

        void click (juce::Component& c)
        {
            driver->click (driver->centreOf (c));
            UiTestWindow::pump (40);
        }

        void clickTitleBarClose()
        {
            auto* close = window->getCloseButton();
            ASSERT_NE (close, nullptr);
            click (*close);
        }

        // Keyboard focus into a field, as a click there gives it. The window
        // manager hands the focus over in its own time, so this waits for it
        // and tries again when it went elsewhere.
        bool focus (juce::TextEditor& field)
        {
            for (int attempt = 0; attempt < 5; ++attempt)
            {
                driver->takeFocus();
                click (field);
                field.grabKeyboardFocus();
                UiTestWindow::pump (20);

                if (driver->hasFocus() && field.hasKeyboardFocus (true))
                    return true;

                UiTestWindow::pump (200);
            }

            return false;
        }

        // Replaces the field's text with the keyboard, as a user does: select
        // all, delete, type. Repeated when a focus change swallowed keys.
        void retype (juce::TextEditor& field, const juce::String& text)
        {
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                EXPECT_TRUE (focus (field));
                key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
                key (juce::KeyPress (juce::KeyPress::backspaceKey));
                type (text);

                if (field.getText() == text || ! filtersNothing (text))
                    return;
            }
        }

        // Whether the field takes text as given (no character dropped by its
        // input rules), so a retype can tell lost keys from refused ones.
        static bool filtersNothing (const juce::String& text)
        {
            return text.length() <= 32 && text.containsOnly ("1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ()-+,");
        }

        void type (const juce::String& text)
        {
            driver->type (text);
            UiTestWindow::pump (30);
        }
        void key (const juce::KeyPress& k)
        {
            driver->key (k);
            UiTestWindow::pump (30);
        }

        juce::Image snapshot()
        {
            UiTestWindow::pump (60);
            return window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
        }

        // What a person sees of the dialog: a picture that is not blank, the
        // dialog inside its window and the window on the screen, every text
        // whole and inside its box. The picture goes to the build folder.
        void checkSnapshot (const juce::String& name)
        {
            const auto picture = snapshot();
            EXPECT_FALSE (TextFit::isBlank (picture)) << name;
            EXPECT_TRUE (window->getLocalBounds().contains (overlay->getBoundsInParent())) << name;
            const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
            EXPECT_TRUE (screen.contains (window->getScreenBounds())) << name << " at " << window->getScreenBounds().toString();
            EXPECT_EQ (TextFit::joined (TextFit::faults (*window)), "") << name;

            EXPECT_TRUE (UiTestWindow::writePng (picture, UiTestWindow::buildFolderFile ("screenshots/dialogs/" + name + ".png")));
        }

        LookAndFeelOverlay windowLook;
        WindowOverlay* overlay;
        std::unique_ptr<VLKDialog> window;
        std::unique_ptr<UiTestWindow> driver;
        BroadcastRecorder recorder;
        int closeButtonPresses = 0;
    };

    // A product processor in a temporary home with a fresh settings cache.
    class ProcessorFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (home.redirectsApplicationData()) << "refusing to touch the real home folder";
            ProductSettings::destroySettingsCache();
            processor = std::make_unique<VelkorinTemplateAudioProcessor>();
        }

        void TearDown() override
        {
            processor.reset();
            ProductSettings::destroySettingsCache();
        }

        bool needsDisplay()
        {
            return UiTestWindow::displayAvailable();
        }

        StateManager& states() { return processor->getStateManager(); }
        int firstUserSlot() { return states().getParamManager()->factoryPresetCount; }

        TempHome home;
        std::unique_ptr<VelkorinTemplateAudioProcessor> processor;
    };

    inline const float scales[] = { 1.0f, 1.25f, 1.5f };

    inline juce::String percent (float scale) { return juce::String (juce::roundToInt (scale * 100.0f)); }
}
