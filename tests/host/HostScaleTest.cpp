// The built plug-in's editor in JUCE's plug-in hosting, on a 3840 x 2160
// screen as a 4K monitor has it (large_screen.sh starts that display), with
// real X events.
//
// A host that draws plug-ins at twice their size hands the editor its factor:
// JUCE's hosting passes it as the hosts do, VST3's content scale factor and
// LV2's ui:scaleFactor option. Every window the editor opens (its menu, the
// settings dialog, the help bubble) must then be drawn at that factor too,
// and on the screen. A host that sizes the editor's window other than the
// editor asked must leave its layout whole.

#include "host/HostedPlugin.h"
#include "support/Pictures.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"
#include "support/X11Probe.h"
#include "tools/host/HostXErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace vlk::test;

namespace
{
    bool waitFor (const std::function<bool()>& condition)
    {
        return UiTestWindow::pumpUntil (condition, 10000);
    }

    std::vector<X11Probe::WindowId> ourWindows()
    {
        return X11Probe::windowsOfProcess ((long) ::getpid());
    }

    // The largest viewable window of this process that was not there before
    // and is at least minHeight high (a dialog's drop shadows are thin).
    std::optional<juce::Rectangle<int>> newWindow (const std::vector<X11Probe::WindowId>& before, int minHeight)
    {
        std::optional<juce::Rectangle<int>> found;

        for (auto w : ourWindows())
        {
            if (std::find (before.begin(), before.end(), w) != before.end())
                continue;

            const auto shown = X11Probe::placementOf (w);
            if (shown.viewable && shown.screenBounds.getHeight() >= minHeight
                && (! found || shown.screenBounds.getWidth() * shown.screenBounds.getHeight() > found->getWidth() * found->getHeight()))
                found = shown.screenBounds;
        }

        return found;
    }

    // The area a window shows once it is drawn and holds still.
    juce::Image stillPicture (juce::Rectangle<int> area)
    {
        juce::Image picture;
        waitFor ([&]
                 {
            const auto earlier = X11Probe::screenshot (area);
            UiTestWindow::pump (150);
            picture = X11Probe::screenshot (area);
            return ! Pictures::isOneColour (picture) && Pictures::samePixels (earlier, picture); });
        return picture;
    }

    // Where the dark pixels (the text) lie inside the help bubble's white
    // body, which leaves room around it for its pointer and shadow: what
    // lies behind the window shows there.
    juce::Rectangle<int> textArea (const juce::Image& bubble, float factor)
    {
        const auto body = bubble.getBounds().reduced (juce::roundToInt (18.0f * factor));
        const juce::Image::BitmapData pixels (bubble, juce::Image::BitmapData::readOnly);
        juce::Rectangle<int> area;

        for (int y = body.getY(); y < body.getBottom(); ++y)
            for (int x = body.getX(); x < body.getRight(); ++x)
                if (pixels.getPixelColour (x, y).getPerceivedBrightness() < 0.3f)
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

        return area;
    }

    void writeScreenshot (const juce::Image& picture, const juce::String& name)
    {
        EXPECT_TRUE (UiTestWindow::writePng (picture, UiTestWindow::buildFolderFile ("screenshots/" + name + ".png"))) << name;
    }

    // The editor's size at the user's scales (toolbar included).
    struct UserScale
    {
        float scale;
        int width, height;
        const char* setting;
    };

    const UserScale userScales[] = {
        { 1.0f, 734, 308, "1.00" },
        { 1.25f, 918, 385, "1.25" },
        { 1.5f, 1101, 462, "1.50" },
    };

    bool storeUserScale (const char* setting)
    {
        juce::ChildProcess writer;
        if (! writer.start (juce::StringArray { VLK_SETTINGS_WRITER, "set", "ui_scale", "scale", setting }))
            return false;
        const auto said = writer.readAllProcessOutput();
        return writer.waitForProcessToFinish (60000) && ! said.contains ("could not");
    }

    // The built plug-in's editor in a host's window, shown whole at the size
    // the host factor gives it.
    struct HostedEditor
    {
        HostedEditor (Format format, float hostFactor, juce::Point<int> size)
        {
            plugin = loadBuiltPlugin (format);
            if (plugin == nullptr)
                return;

            editor = plugin->createEditorIfNeeded();
            if (editor == nullptr)
                return;

            // Handed on before the window opens, as a host that draws every
            // plug-in at its factor does: VST3's setContentScaleFactor, which
            // the wrapper hands the editor it makes; LV2's ui:scaleFactor
            // among the UI's options when it is made.
            editor->setScaleFactor (hostFactor);
            window = showInHostWindow (editor, "scale host");

            const auto wanted = (size.toFloat() * hostFactor).roundToInt();
            shown = waitFor ([&]
                             {
                const auto placed = X11Probe::placementOf (*window);
                return placed.viewable && placed.screenBounds.getWidth() == wanted.x && placed.screenBounds.getHeight() == wanted.y; });
            UiTestWindow::settleManager();
            origin = X11Probe::placementOf (*window).screenBounds.getPosition();
            // Drawn at the factor, to the window's far corner (not the
            // host's window grown around an editor still at 1x), and past
            // the opening curtain, which swallows clicks.
            const juce::Rectangle<int> area { origin.x, origin.y, wanted.x, wanted.y };
            shown = shown && waitFor ([&]
                                      { return ! Pictures::isOneColour (X11Probe::screenshot (area.withTrimmedLeft (wanted.x * 3 / 4).withTrimmedTop (wanted.y * 3 / 4))); })
                    && X11Probe::waitForStillPicture (area, []
                                                      { UiTestWindow::pump (100); });
        }

        ~HostedEditor()
        {
            window.reset();
            UiTestWindow::pump (50);
            if (plugin != nullptr)
                plugin->releaseResources();
        }

        // A point of the editor, given at the user's scale, on the screen.
        juce::Point<int> onScreen (juce::Point<float> p, float hostFactor) const { return origin + (p * hostFactor).roundToInt(); }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::AudioProcessorEditor* editor = nullptr;
        std::unique_ptr<juce::DocumentWindow> window;
        juce::Point<int> origin;
        bool shown = false;
    };

    // What the editor opened, as the screen shows it.
    struct Opened
    {
        juce::Rectangle<int> bubble, bubbleText, menu, dialog;
    };

    // The help bubble (the "?" button, the pointer resting on Threshold),
    // the context menu (a right click on the background) and the settings
    // dialog (the gear), one after the other in one editor. Each is found
    // as the new window of the process, waited for until it is drawn, its
    // picture saved; the bubble and the menu are closed again as a person
    // does (the "?" once more, a click beside the menu).
    Opened openWindows (HostedEditor& e, const UserScale& user, float factor, const juce::String& name)
    {
        const float s = user.scale;
        const auto at = [&] (float x, float y)
        { return e.onScreen ({ x * s, y * s }, factor); };
        const juce::Rectangle<int> screen { 0, 0, 3840, 2160 };
        writeScreenshot (X11Probe::screenshot (X11Probe::placementOf (*e.window).screenBounds), name + "-editor");

        struct Step
        {
            const char* what;
            // Windows at least this high: a dialog's drop shadows are thin.
            int minHeight;
            std::function<void()> open, close;
            juce::Rectangle<int>* area;
        };

        Opened o;
        const Step steps[] = {
            { "help", 50, [&]
              {
                  X11Probe::click (at (668.0f, 14.0f));
                  X11Probe::movePointer (at (181.0f, 106.0f));
              },
              [&]
              { X11Probe::click (at (668.0f, 14.0f)); },
              &o.bubble },
            { "menu", 100, [&]
              {
                  // The pointer comes to rest first, as a hand's does.
                  X11Probe::movePointer (at (502.0f, 301.0f));
                  UiTestWindow::pump (300);
                  X11Probe::rightClick (at (502.0f, 301.0f));
              },
              [&]
              { X11Probe::click (at (20.0f, 300.0f)); },
              &o.menu },
            { "settings", 200, [&]
              { X11Probe::click (at (693.0f, 14.0f)); },
              {},
              &o.dialog },
        };

        for (const auto& step : steps)
        {
            const auto before = ourWindows();
            step.open();

            std::optional<juce::Rectangle<int>> opened;
            EXPECT_TRUE (waitFor ([&]
                                  { return (opened = newWindow (before, step.minHeight)).has_value(); }))
                << "no " << step.what << " window";
            if (! opened)
                continue;

            // Placed where the window manager leaves it, and drawn.
            UiTestWindow::settleManager();
            opened = newWindow (before, step.minHeight).value_or (*opened);
            const auto picture = stillPicture (*opened);
            writeScreenshot (picture, name + "-" + step.what);
            *step.area = *opened;
            if (step.area == &o.bubble)
                o.bubbleText = textArea (picture, factor);
            EXPECT_TRUE (screen.contains (*opened)) << step.what << " at " << opened->toString();

            if (step.close)
            {
                step.close();
                EXPECT_TRUE (waitFor ([&]
                                      { return ! newWindow (before, step.minHeight).has_value(); }))
                    << step.what << " did not close";
            }
        }

        return o;
    }

    // Twice the size at a factor of 1, give or take the roundings of a few
    // sizes added up.
    void expectTwice (juce::Rectangle<int> atTwo, juce::Rectangle<int> atOne, const char* what)
    {
        EXPECT_NEAR (atTwo.getWidth(), 2 * atOne.getWidth(), 6) << what << ": " << atTwo.toString() << " at 2x, " << atOne.toString() << " at 1x";
        EXPECT_NEAR (atTwo.getHeight(), 2 * atOne.getHeight(), 6) << what << ": " << atTwo.toString() << " at 2x, " << atOne.toString() << " at 1x";
    }

    class HostScale : public ::testing::TestWithParam<Format>
    {
    };
} // namespace

TEST_P (HostScale, WhatTheEditorOpensIsDrawnAtTheHostsFactor)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    vlk::tolerateXErrors();
    const auto format = GetParam();

    for (const auto& user : userScales)
    {
        SCOPED_TRACE (juce::String (formatName (format)) + " at " + user.setting);

        TempHome home;
        ASSERT_TRUE (home.redirectsApplicationData());
        ASSERT_TRUE (storeUserScale (user.setting));

        Opened at[2];
        for (const float factor : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (factor) + "x");
            HostedEditor e (format, factor, { user.width, user.height });
            ASSERT_NE (e.editor, nullptr) << "the built plug-in or its editor did not load";
            if (! e.shown)
                writeScreenshot (X11Probe::screenshot (X11Probe::placementOf (*e.window).screenBounds), "host-scale-not-shown");
            ASSERT_TRUE (e.shown) << "the host did not show the editor at " << factor << "x";

            const auto name = juce::String ("host-scale-") + formatName (format) + "-" + juce::String (juce::roundToInt (user.scale * 100)) + "-x"
                              + juce::String ((int) factor);
            at[factor == 1.0f ? 0 : 1] = openWindows (e, user, factor, name);
        }

        expectTwice (at[1].menu, at[0].menu, "the context menu");
        expectTwice (at[1].dialog, at[0].dialog, "the settings dialog");
        expectTwice (at[1].bubble, at[0].bubble, "the help bubble");
        // The text with the bubble, not a quarter of it.
        expectTwice (at[1].bubbleText, at[0].bubbleText, "the help bubble's text");
    }
}

// A host that sizes the editor's window at twice what it asked while giving
// it no factor (a host scaling its own windows by its toolkit's factor): JUCE's
// LV2 hosting tells the UI the new size through its resize interface, as LV2
// hosts do. The toolbar must stay as it was, over the panel, with every button
// where it was, and nothing of it beyond the panel.
TEST (HostResize, AWindowTheHostMakesWiderLeavesTheToolbarOverThePanel)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    vlk::tolerateXErrors();
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());

    HostedEditor e (Format::lv2, 1.0f, { 734, 308 });
    ASSERT_NE (e.editor, nullptr) << "the built plug-in or its editor did not load";
    ASSERT_TRUE (e.shown);

    const juce::Rectangle<int> toolbar { e.origin.x, e.origin.y, 734, 28 };
    const auto before = stillPicture (toolbar);

    e.editor->setSize (1468, 616);
    ASSERT_TRUE (waitFor ([&]
                          { return X11Probe::placementOf (*e.window).screenBounds.getWidth() == 1468; }));

    // The editor lays itself out for the new size and draws it.
    const auto window = X11Probe::placementOf (*e.window).screenBounds;
    const auto beside = toolbar + juce::Point<int> (734, 0);
    const auto after = stillPicture (toolbar);
    writeScreenshot (X11Probe::screenshot (window), "host-resize-LV2-1468x616");

    EXPECT_TRUE (Pictures::samePixels (before, after)) << "the toolbar changed when the host made the window wider";
    EXPECT_TRUE (Pictures::isOneColour (X11Probe::screenshot (beside))) << "toolbar buttons beyond the panel";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostScale, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const ::testing::TestParamInfo<Format>& info)
                          { return std::string (formatName (info.param)); });
