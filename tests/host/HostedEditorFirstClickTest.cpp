// The built plug-in's editor in JUCE's plug-in hosting, both formats, clicked
// with the X server's pointer as a person does: the first click into an
// editor just opened, and the first click after another program's window
// took the focus, must each act. BYPASS is the button clicked; what acts is
// what the screen then shows of it (lit or not).

#include "host/HostedPlugin.h"
#include "support/Pictures.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"
#include "support/X11Probe.h"
#include "tools/host/HostXErrors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vlk::test;

namespace
{
    // The BYPASS button at the stored scale (1.0 in a fresh home), below
    // the 28-pixel toolbar.
    const juce::Rectangle<int> bypassButtonBounds { 656, 28 + 214, 56, 49 };

    // A window of another program as far as the editor can tell: a plain
    // window of the test's own JUCE, which takes the focus from the host's.
    struct OtherWindow : juce::Component
    {
        OtherWindow() { setSize (300, 200); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };

    class HostedEditorFirstClick : public ::testing::TestWithParam<Format>
    {
    };
}

TEST_P (HostedEditorFirstClick, TheFirstClickAfterOpeningOrRefocusingActs)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    vlk::tolerateXErrors();

    auto plugin = loadBuiltPlugin (GetParam());
    ASSERT_NE (plugin, nullptr) << "the built plug-in did not load";
    auto* editor = plugin->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    auto window = showInHostWindow (editor, "click host");

    const auto wait = [] (const std::function<bool()>& condition)
    { return UiTestWindow::pumpUntil (condition, 10000); };
    ASSERT_TRUE (wait ([&]
                       { return editor->getWidth() == 734 && editor->getHeight() == 308 && X11Probe::placementOf (*window).viewable; }));
    UiTestWindow::settleManager();

    const auto button = bypassButtonBounds + editor->getScreenPosition();
    const auto panel = juce::Rectangle<int> (734, 308) + editor->getScreenPosition();
    // Past the opening curtain, all black, which swallows clicks by design.
    ASSERT_TRUE (X11Probe::waitForStillPicture (panel, []
                                                { UiTestWindow::pump (100); }));

    // The pointer leaves after every click, so no picture holds the hover
    // look. The lit button's mean brightness is about 0.48, 0.24 off.
    const juce::Point<int> away { 5, 5 };
    const auto lit = [&] (bool on)
    {
        X11Probe::movePointer (away);
        return wait ([&]
                     { return (Pictures::meanBrightness (X11Probe::screenshot (button)) > 0.36f) == on; });
    };
    ASSERT_TRUE (lit (false));

    OtherWindow other;
    UiTestWindow otherWindow (other, { 800, 450 });

    struct Step
    {
        const char* name;
        bool focusElsewhereFirst;
        bool litAfter;
    };
    const Step steps[] = {
        { "first click after opening", false, true },
        { "first click after another window took the focus", true, false },
        { "again after another window took the focus", true, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        if (step.focusElsewhereFirst)
        {
            ASSERT_TRUE (otherWindow.takeFocus()) << "the other window did not get the focus";
        }

        X11Probe::click (button.getCentre());
        EXPECT_TRUE (lit (step.litAfter)) << "one click did not switch BYPASS";
    }

    window.reset();
    UiTestWindow::pump (50);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditorFirstClick, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const ::testing::TestParamInfo<Format>& info)
                          { return std::string (formatName (info.param)); });
