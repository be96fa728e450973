/*
 * Checks the product editor's layout. It relayouts only when a new scale changes its size, and in
 * a real window its toolbar controls land on fixed rectangles at the stored scales 1.0, 1.25 and
 * 1.5. When the editor narrows, the preset box absorbs the lost width while the preset arrows stay
 * one pixel to its right. Each test builds a processor through the fixture; the tests that work
 * without a window stop the editor's timer thread first.
 */
#include "ProductEditorTestSupport.h"

#include "product/ProductParameterTable.h"

using namespace ProductEditorTest;

namespace
{
    class ProductEditor : public ProductEditorFixture
    {
    };

    // Short form used for the rectangle literals in the toolbar table.
    juce::Rectangle<int> r (int x, int y, int w, int h) { return { x, y, w, h }; }
}

TEST_F (ProductEditor, TheSizeIsSetOnlyWhenTheScaleChangesIt)
{
    auto processor = makeProcessor();
    WatchedEditor editor (*processor);
    editor.timerThread.stopThread (5000);

    editor.layouts = 0;
    // Scale 1.0 leaves the size unchanged, so no layout may run. At 1.25 the width becomes 734 ×
    // 1.25 = 917.5, checked as 918.
    editor.setScale (1.0f);
    EXPECT_EQ (editor.layouts, 0);

    editor.setScale (1.25f);
    EXPECT_EQ (editor.layouts, 1);
    EXPECT_EQ (editor.getBounds().getWidth(), 918);
}

TEST_F (ProductEditor, ToolbarBoundsAtTheThreeScalesInARealWindow)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs a display";

    struct Case
    {
        const char* stored;
        juce::Rectangle<int> undo, redo, presetBox, previous, next, ab, copy, help, settings, edition;
    };

    const std::vector<Case> cases {
        { "1.0", r (3, 3, 24, 22), r (28, 3, 24, 22), r (66, 3, 214, 22), r (281, 3, 24, 11), r (281, 14, 24, 11),
          r (319, 3, 36, 22), r (356, 3, 36, 22), r (656, 3, 24, 22), r (681, 3, 24, 22), r (706, 3, 24, 22) },
        { "1.25", r (4, 4, 30, 28), r (35, 4, 30, 28), r (83, 4, 268, 28), r (352, 4, 30, 14), r (352, 18, 30, 14),
          r (400, 4, 45, 28), r (446, 4, 45, 28), r (821, 4, 30, 28), r (852, 4, 30, 28), r (883, 4, 30, 28) },
        { "1.5", r (5, 5, 36, 33), r (43, 5, 36, 33), r (100, 5, 321, 33), r (423, 5, 36, 17), r (423, 22, 36, 17),
          r (480, 5, 54, 33), r (536, 5, 54, 33), r (982, 5, 36, 33), r (1020, 5, 36, 33), r (1058, 5, 36, 33) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // Clearing the cache makes each case read the ui_scale it stores instead of a value left
        // by the previous case.
        ProductSettings::destroySettingsCache();
        auto processor = makeProcessor ({ { "ui_scale", "scale", c.stored } });
        VelkorinTemplateAudioProcessorEditor editor (*processor);
        UiTestWindow window (editor);

        EXPECT_EQ (editor.undoButton.getBounds(), c.undo);
        EXPECT_EQ (editor.redoButton.getBounds(), c.redo);
        EXPECT_EQ (editor.presetBox.getBounds(), c.presetBox);
        EXPECT_EQ (editor.previousPresetButton.getBounds(), c.previous);
        EXPECT_EQ (editor.nextPresetButton.getBounds(), c.next);
        // Each A/B pair and each copy pair is expected at the same rectangle.
        EXPECT_EQ (editor.stateAButton.getBounds(), c.ab);
        EXPECT_EQ (editor.stateBButton.getBounds(), c.ab);
        EXPECT_EQ (editor.copyAToBButton.getBounds(), c.copy);
        EXPECT_EQ (editor.copyBToAButton.getBounds(), c.copy);
        EXPECT_EQ (editor.helpButton.getBounds(), c.help);
        EXPECT_EQ (editor.settingsButton.getBounds(), c.settings);
        EXPECT_EQ (editor.editionButton.getBounds(), c.edition);
        // The preset box must follow the editor's scale as well as its bounds.
        EXPECT_EQ (editor.presetBox.scale, editor.scale);
    }
}

TEST_F (ProductEditor, ANarrowEditorShrinksThePresetBoxFirst)
{
    auto processor = makeProcessor();
    VelkorinTemplateAudioProcessorEditor editor (*processor);
    editor.timerThread.stopThread (5000);

    // The room is the help button's right edge - 52 + 1 - 24 - 2 x 36 - 5 x 14
    // at scale 1.0; a room below zero leaves no box at all.
    struct Case
    {
        int width, boxWidth;
    };
    // From 420 to 300 the width drops by 120 and the box shrinks by 120 (149 to 29). At 500 there
    // is more room than the full 214, so the box keeps that width. At 250 the room would be below
    // zero, which leaves a box of width 0.
    for (const auto& c : { Case { 734, 214 }, Case { 500, 214 }, Case { 420, 149 }, Case { 300, 29 }, Case { 250, 0 } })
    {
        SCOPED_TRACE (c.width);
        editor.setSize (c.width, 308);
        EXPECT_EQ (editor.presetBox.getWidth(), c.boxWidth);
        // Holds even when the box has width 0.
        EXPECT_EQ (editor.previousPresetButton.getX(), editor.presetBox.getRight() + 1);
    }
}
