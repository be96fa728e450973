// The help mode in the real editor window, driven by the real pointer: when
// tips show, what hides them, and what they look like.

#include "core/parameters/DataFolder.h"
#include "overlays/AlertTestSupport.h"
#include "overlays/DynamicHelpOverlay.h"
#include "overlays/EditorWindowFocus.h"
#include "overlays/EditorWindowTestSupport.h"
#include "support/X11Probe.h"

using namespace OverlayTest;

namespace
{
    // Counts the texts the tip is given.
    struct TextCounter : juce::TextEditor::Listener
    {
        void textEditorTextChanged (juce::TextEditor&) override { ++changes; }
        int changes = 0;
    };

    class DynamicHelpMode : public EditorWindowFixture
    {
    protected:
        void TearDown() override
        {
            closeAlerts();
            EditorWindowFixture::TearDown();
        }

        // Help on with a real click on the help button; the layer's own timer
        // is stopped so each test runs its ticks one by one.
        DynamicHelpOverlay& helpOn (bool stopTimer = true)
        {
            window->click (editor->helpButton.getBounds().getCentre());
            UiTestWindow::pump (50);
            layer = editor->helpOverlay.get();
            jassert (layer != nullptr);

            if (stopTimer)
                layer->stopTimer();

            return *layer;
        }

        void pointAt (juce::Point<int> editorPoint)
        {
            const auto target = editor->localPointToGlobal (editorPoint);
            juce::Desktop::setMousePosition (target);
            UiTestWindow::pumpUntil ([target]
                                     { return juce::Desktop::getMousePosition() == target; },
                                     1000);
        }

        juce::Point<int> centreOf (const juce::String& helpId) const
        {
            for (const auto& r : layer->regions)
                if (r.helpId == helpId)
                    return r.area.getCentre();

            ADD_FAILURE() << "no region " << helpId;
            return {};
        }

        // A spot of the panel that no region covers.
        juce::Point<int> emptySpot() const
        {
            const juce::Point<int> p (editor->getWidth() - 3, editor->getHeight() - 3);
            EXPECT_EQ (layer->regionAt (p), -1);
            return p;
        }

        void tick()
        {
            UiTestWindow::pump (5);
            layer->timerCallback();
        }

        void ticks (int n)
        {
            for (int i = 0; i < n; ++i)
                tick();
        }

        // The tick (counting from 1) at which the tip became visible; -1 if not
        // within limit ticks.
        int ticksUntilShown (int limit = 12)
        {
            for (int i = 1; i <= limit; ++i)
            {
                tick();
                if (layer->tip.isVisible())
                    return i;
            }
            return -1;
        }

        // Rests on the region until its tip shows.
        void showTipOn (const juce::String& helpId)
        {
            pointAt (centreOf (helpId));
            ASSERT_GT (ticksUntilShown(), 0);
            ASSERT_EQ (layer->tip.headline, layer->lookUp (helpId).headline);
        }

        static juce::StringArray closeAlerts()
        {
            return takeAlerts ("");
        }

        DynamicHelpOverlay* layer = nullptr;
    };
}

TEST_F (DynamicHelpMode, TheHelpButtonSwitchesTheLayerOnAndOff)
{
    openEditor();
    auto& help = helpOn (false);

    EXPECT_EQ (help.getBounds(), editor->getLocalBounds());
    EXPECT_EQ (editor->getChildren().getLast(), &help);
    bool clicksSelf = true, clicksChildren = true;
    help.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);
    EXPECT_TRUE (help.isTimerRunning());
    EXPECT_TRUE (help.tip.isOnDesktop());
    EXPECT_FALSE (editor->tooltipWindow.isEnabled());

    // The toolbar's regions first, then the panel's.
    ASSERT_GE (help.regions.size(), (size_t) 6);
    EXPECT_EQ (help.regions[0].helpId, "undoRedo");
    EXPECT_EQ (help.regions[5].helpId, "help");

    window->click (editor->helpButton.getBounds().getCentre());
    UiTestWindow::pump (50);
    EXPECT_EQ (editor->helpOverlay, nullptr);
    EXPECT_TRUE (editor->tooltipWindow.isEnabled());
}

TEST_F (DynamicHelpMode, ATipShowsOnTheSeventhTickOfRest)
{
    openEditor();
    helpOn();
    ASSERT_TRUE (window->takeFocus());

    pointAt (emptySpot());
    ticks (4);
    EXPECT_FALSE (layer->tip.isVisible());

    pointAt (centreOf ("threshold"));
    EXPECT_EQ (ticksUntilShown(), 7);
    EXPECT_EQ (layer->tip.headline, "Threshold");
    EXPECT_TRUE (layer->tip.textEditor.getText().startsWith ("The RMS level"));
    EXPECT_EQ (layer->tip.getAlpha(), 1.0f);

    // Resting on: the texts are not set again.
    TextCounter counter;
    layer->tip.textEditor.addListener (&counter);
    ticks (5);
    EXPECT_TRUE (layer->tip.isVisible());
    EXPECT_EQ (counter.changes, 0);
    layer->tip.textEditor.removeListener (&counter);
}

TEST_F (DynamicHelpMode, AfterAShortGapOrFromANeighbourTheTipShowsAtOnce)
{
    openEditor();
    helpOn();
    ASSERT_TRUE (window->takeFocus());
    showTipOn ("threshold");

    // Straight to a neighbour while a tip shows.
    pointAt (centreOf ("ratio"));
    EXPECT_EQ (ticksUntilShown(), 1);
    EXPECT_EQ (layer->tip.headline, "Ratio");

    struct Case
    {
        int ticksOnEmptySpace;
        int expectedTick;
    };

    const char* next[] = { "attack", "makeup", "knee", "outGain" };
    int n = 0;

    for (const auto& c : std::vector<Case> { { 1, 1 }, { 2, 1 }, { 3, 7 }, { 6, 7 } })
    {
        SCOPED_TRACE (c.ticksOnEmptySpace);
        pointAt (emptySpot());
        ticks (c.ticksOnEmptySpace);
        EXPECT_FALSE (layer->tip.isVisible());

        pointAt (centreOf (next[n]));
        EXPECT_EQ (ticksUntilShown(), c.expectedTick);
        EXPECT_EQ (layer->tip.headline, layer->lookUp (next[n]).headline);
        ++n;
    }
}

TEST_F (DynamicHelpMode, AClickOrWheelHidesTheTipUntilAnotherRegion)
{
    openEditor();
    helpOn();
    ASSERT_TRUE (window->takeFocus());

    const std::vector<std::pair<const char*, std::function<void (juce::Point<int>)>>> inputs {
        { "click", [this] (juce::Point<int> p)
          { window->click (p); } },
        { "wheel", [this] (juce::Point<int> p)
          { window->notch (p, 1); } },
    };

    for (const auto& [name, input] : inputs)
    {
        SCOPED_TRACE (name);
        showTipOn ("releaseState");
        const auto spot = centreOf ("releaseState");

        input (spot);
        tick();
        EXPECT_FALSE (layer->tip.isVisible());
        ticks (8);
        EXPECT_FALSE (layer->tip.isVisible());

        // Another region: at once, as its neighbour's tip was shown.
        pointAt (centreOf ("threshold"));
        EXPECT_EQ (ticksUntilShown(), 1);
        pointAt (spot);
        EXPECT_EQ (ticksUntilShown(), 1);
    }
}

// A tip stays where it is until the layer's next tick. A click that comes
// first, on a control the tip covers (a machine under load, a quick hand),
// must reach that control: the tip's window lets the pointer through.
TEST_F (DynamicHelpMode, AClickBeforeTheNextTickReachesTheControlUnderTheTip)
{
    // Low on the screen, so tips above the upper controls are not flipped.
    openEditor ("1.0", { 300, 420 });
    helpOn();
    // The click gave the editor the keys; nothing brings its window to the
    // front again before the click under test, as with a user.
    ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                          { return EditorWindowFocus::isFocused (*editor); }));

    const auto helpButton = editor->helpButton.getScreenBounds().getCentre();
    juce::String covering;

    for (const auto& r : layer->regions)
    {
        if (r.helpId == "help")
            continue;

        pointAt (r.area.getCentre());
        if (ticksUntilShown() > 0 && layer->tip.getScreenBounds().contains (helpButton))
        {
            covering = r.helpId;
            break;
        }
    }
    ASSERT_TRUE (covering.isNotEmpty()) << "no tip covers the help button at " << helpButton.toString();
    SCOPED_TRACE (covering.toStdString());
    // Seen over the editor, as the X server stacks them.
    EXPECT_TRUE (X11Probe::isStackedAbove (layer->tip, *editor));

    // The hand goes to the help button and clicks there at once, with real
    // X events, before any further tick.
    X11Probe::movePointer (helpButton);
    ASSERT_EQ (X11Probe::pointerPosition(), helpButton);
    ASSERT_TRUE (layer->tip.isVisible());
    const int clicksBefore = juce::Desktop::getInstance().getMouseButtonClickCounter();
    juce::ChildProcess click;
    ASSERT_TRUE (click.start (juce::StringArray { "xdotool", "click", "1" }));
    click.waitForProcessToFinish (10000);

    EXPECT_TRUE (UiTestWindow::pumpUntil ([this]
                                          { return editor->helpOverlay == nullptr; },
                                          5000));
    EXPECT_FALSE (editor->helpButton.getToggleState())
        << "clicks that reached the editor: " << juce::Desktop::getInstance().getMouseButtonClickCounter() - clicksBefore;
}

TEST_F (DynamicHelpMode, LosingTheFocusHidesTheTip)
{
    openEditor();
    helpOn();
    ASSERT_TRUE (window->takeFocus());
    showTipOn ("threshold");

    juce::Component other;
    other.setBounds (900, 600, 200, 100);
    other.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    other.setVisible (true);
    other.toFront (true);
    ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return other.getPeer()->isFocused(); }));

    tick();
    EXPECT_FALSE (layer->tip.isVisible());
    EXPECT_EQ (layer->hoveredRegion, -1);
    EXPECT_EQ (layer->shownRegion, -1);

    other.removeFromDesktop();
}

TEST_F (DynamicHelpMode, TheFirstOfOverlappingRegionsWins)
{
    DynamicHelpOverlay help ("VLK Brisemont");
    help.addHelpRegion ({ 10, 10, 100, 50 }, "threshold", -1);
    help.addHelpRegion ({ 50, 30, 100, 50 }, "ratio", -1);
    help.addHelpRegion ({ 0, 0, 0, 0 }, "knee", -1);

    struct Case
    {
        juce::Point<int> point;
        int region;
    };

    for (const auto& c : std::vector<Case> { { { 60, 40 }, 0 }, { { 10, 10 }, 0 }, { { 109, 59 }, 0 }, { { 110, 40 }, 1 }, { { 149, 79 }, 1 }, { { 150, 40 }, -1 }, { { 0, 0 }, -1 }, { { 9, 10 }, -1 } })
    {
        SCOPED_TRACE (c.point.toString());
        EXPECT_EQ (help.regionAt (c.point), c.region);
    }
}

TEST_F (DynamicHelpMode, ABlindEntryShowsNothingButCountsAsShown)
{
    auto file = juce::File (getDataFolderFile ("VLK Brisemont_help.json"));
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (R"({"help":{"threshold":{"title":"*BLIND*","description":"x"}}})"));

    openEditor();
    helpOn();
    ASSERT_TRUE (window->takeFocus());

    pointAt (centreOf ("threshold"));
    ASSERT_GT (ticksUntilShown(), 0);
    EXPECT_EQ (layer->tip.getAlpha(), 0.0f);

    pointAt (centreOf ("ratio"));
    EXPECT_EQ (ticksUntilShown(), 1);
    EXPECT_EQ (layer->tip.getAlpha(), 1.0f);
    EXPECT_EQ (layer->tip.headline, "Ratio");
}

TEST_F (DynamicHelpMode, ABadUserFileIsReportedWithoutBlockingTheLayer)
{
    auto file = juce::File (getDataFolderFile ("VLK Brisemont_help.json"));
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("{\"help\": " + juce::String::repeatedString ("[", 100000)));

    openEditor();
    auto& help = helpOn (false);

    // The box is open while the layer keeps ticking; nothing waits for it.
    ASSERT_TRUE (UiTestWindow::pumpUntil ([]
                                          { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    EXPECT_TRUE (help.isTimerRunning());
    EXPECT_EQ (help.lookUp ("threshold").headline, "Threshold");

    const auto alerts = closeAlerts();
    ASSERT_EQ (alerts.size(), 1);
    EXPECT_EQ (alerts[0], "Help.json Error[Ok]");

    help.stopTimer();
    ASSERT_TRUE (window->takeFocus());
    pointAt (centreOf ("threshold"));
    EXPECT_GT (ticksUntilShown(), 0);
    EXPECT_EQ (help.tip.headline, "Threshold");
}

TEST_F (DynamicHelpMode, TipWindowWidthAndScreenshotsAtEachScale)
{
    struct Case
    {
        const char* scale;
        int percent;
        int editorWidth;
        int tipWidth;
    };

    for (const auto& c : std::vector<Case> { { "1.0", 100, 734, 333 }, { "1.25", 125, 918, 486 }, { "1.5", 150, 1101, 582 } })
    {
        SCOPED_TRACE (c.scale);
        openEditor (c.scale, { 60, 200 });
        ASSERT_EQ (editor->getWidth(), c.editorWidth);
        helpOn (false);
        ASSERT_TRUE (window->takeFocus());

        // The real timer, as a user meets it.
        pointAt (centreOf ("threshold"));
        ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                              { return layer->tip.isVisible(); },
                                              3000));
        UiTestWindow::pump (100);

        auto& tip = layer->tip;
        EXPECT_EQ (tip.getWidth(), c.tipWidth);
        EXPECT_TRUE (tip.getScreenBounds().intersects (editor->getScreenBounds()));

        // The editor with the tip drawn where it is on the screen.
        const auto editorShot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto tipShot = tip.createComponentSnapshot (tip.getLocalBounds(), true, 1.0f);
        const auto all = editor->getScreenBounds().getUnion (tip.getScreenBounds());
        juce::Image picture (juce::Image::ARGB, all.getWidth(), all.getHeight(), true);
        {
            juce::Graphics g (picture);
            g.fillAll (juce::Colour (0xff606060));
            g.drawImageAt (editorShot, editor->getScreenX() - all.getX(), editor->getScreenY() - all.getY());
            g.drawImageAt (tipShot, tip.getScreenX() - all.getX(), tip.getScreenY() - all.getY());
        }

        EXPECT_TRUE (UiTestWindow::writePng (picture, UiTestWindow::buildFolderFile (
                                                          "screenshots/help-tip-" + juce::String (c.percent) + ".png")));

        window->click (editor->helpButton.getBounds().getCentre());
        UiTestWindow::pump (30);
    }
}
