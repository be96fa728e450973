// Pictures of the real compressor editor in a window at the three UI scales,
// taken while a compressing signal plays through the processor, so the meter,
// the release lights, the level rings and the key-filter curve show live
// values. They land in the build folder (test-output/screenshots/) for a
// person to look at; the test checks that each shows something and that every
// text on it (captions, value boxes, toolbar) shows whole, inside its box.

#include "product/editor/EditorTestSupport.h"
#include "support/TextFit.h"
#include "support/SteadyAudioThread.h"

using namespace EditorTest;

using ProductEditorScreenshotTest = EditorFixture;

TEST_F (ProductEditorScreenshotTest, EditorWithASignalAtEveryScale)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    // A setting that audibly compresses the loop.
    const std::vector<std::pair<int, double>> setting {
        { Table::threshold, -24.0 },
        { Table::peakCrest, 4.0 },
        { Table::softKnee, 6.0 },
        { Table::ratio, 3.0 },
        { Table::attack, 8.0 },
        { Table::releasePeak, 60.0 },
        { Table::releaseRms, 250.0 },
        { Table::makeUp, 4.5 },
        { Table::dryMix, -18.0 },
        { Table::outGain, -1.0 },
        { Table::keyHPFrequency, 120.0 },
        { Table::keyHPSlope, 2 },
        { Table::keyStereoDiff, 60.0 },
        { Table::mode, 1 },
        { Table::grDispScale, 2 },
    };
    for (auto [index, value] : setting)
        setValue (index, value);

    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    processor->prepareToPlay (rate, blockSize);

    for (const auto& [s, name] : { std::pair<float, const char*> { 1.0f, "100" }, { 1.25f, "125" }, { 1.5f, "150" } })
    {
        SCOPED_TRACE (name);
        processor->getStateManager().setSetting ("ui_scale", "scale", juce::String (s, 2));

        SteadyAudioThread audio (*processor, rate, blockSize);
        audio.startThread (juce::Thread::Priority::high);

        auto& e = openEditor();
        auto window = std::make_unique<UiTestWindow> (e);
        ASSERT_EQ (e.scale, s);

        // Long enough for the meter to settle and the curve to arrive, taken
        // right after a kick so the peak path is reducing.
        UiTestWindow::pump (1800);
        const auto picture = window->snapshot();
        audio.stopThread (2000);

        EXPECT_EQ (picture.getWidth(), e.getWidth());
        EXPECT_FALSE (TextFit::isBlank (picture));
        EXPECT_EQ (TextFit::joined (TextFit::faults (e)), "");
        EXPECT_FALSE (e.lowRelaxDisplay.layer.held) << "the key-filter curve never arrived";
        EXPECT_LT (e.thresholdKnob.levelStart, 1.0f) << "no level on the threshold ring";

        const auto file = UiTestWindow::buildFolderFile (juce::String ("screenshots/product-editor-") + name + ".png");
        EXPECT_TRUE (UiTestWindow::writePng (picture, file));

        window.reset();
        editor.reset();
    }

    processor->releaseResources();
}
