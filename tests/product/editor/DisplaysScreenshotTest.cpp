/*
 * Renders the product panel with both displays at scales 1.0, 1.25 and 1.5, writes each snapshot
 * to a PNG and checks that the key-filter curve and the stereo disc show. The curve comes from a
 * real processor set to a key filter. At each scale the panel is laid out again and the same curve
 * is handed over once more, the way the product editor does it.
 */
#include "product/KeyCurveFrequencies.h"
#include "product/ProductTestSupport.h"
#include "product/editor/DisplayTestSupport.h"
#include "support/TextFit.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

using namespace DisplayTest;

namespace
{
    class DisplaysScreenshot : public ProductTest::ProcessorFixture
    {
    protected:
        // The key-filter curve in dB as the processor serves it, the way the
        // product editor's refresh turns magnitudes into decibels.
        std::vector<double> processorCurveDb (double frequency, int slope)
        {
            // A fresh processor for each call, prepared at 48 kHz with 512-sample blocks before
            // its parameters are set.
            auto processor = makeProcessor();
            processor->prepareToPlay (48000.0, 512);
            ProductTest::setParameter (*processor, ProductTest::Table::keyHPFrequency, frequency);
            ProductTest::setParameter (*processor, ProductTest::Table::keyHPSlope, slope);

            juce::var curve;
            {
                // Held across the parameter notices, the curve request and the read, so nothing
                // else that takes the callback lock runs between them.
                const juce::ScopedLock lock (processor->getCallbackLock());
                processor->parameterChanged (ProductTest::Table::keyHPFrequency);
                processor->parameterChanged (ProductTest::Table::keyHPSlope);
                // Id 0 with an empty value asks for a new curve; the editor fixture counts this
                // same call as a curve request.
                processor->setValue (0, {});
                curve = processor->getValue (DisplayValueId::keyFilterCurve);
            }

            std::vector<double> db;
            // A reply that is not an array leaves the vector empty, and the caller's size assert
            // catches that.
            if (curve.isArray())
                for (int k = 0; k < keyCurvePointCount; ++k)
                    db.push_back (std::log ((double) curve[k]) * 8.685889638065);
            return db;
        }
    };
}

TEST_F (DisplaysScreenshot, BothDisplaysOnThePanelAtEveryScale)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    // 150 Hz at 12 dB/oct, and the stereo weight at 80 %.
    const auto curve = processorCurveDb (150.0, 3);
    // Guards the data() reads below, which take keyCurvePointCount values.
    ASSERT_EQ ((int) curve.size(), keyCurvePointCount);

    Panel panel;
    panel.lowRelax.layer.setPoints (keyCurveFrequencies.data(), curve.data(), keyCurvePointCount);
    panel.stereo.setValueX (0.5f);
    panel.stereo.setValueY (0.8f);
    UiTestWindow window (panel);

    for (auto scale : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        panel.setScale (scale);
        // The product editor asks for a new curve after a scale change and
        // hands it over once it is in.
        panel.lowRelax.layer.setPoints (keyCurveFrequencies.data(), curve.data(), keyCurvePointCount);
        // The display's own layout leaves the marker set, so the test clears it and lays the
        // display out again itself, as the owner would once the curve is in.
        panel.lowRelax.layoutPending = false;
        panel.lowRelax.resized();

        const auto shot = window.snapshot();
        EXPECT_EQ (TextFit::joined (TextFit::faults (panel)), "") << "the displays' captions and values";
        // scale * 100 rounded gives the file suffixes 100, 125 and 150.
        const auto name = "screenshots/product-displays-" + juce::String (juce::roundToInt (scale * 100)) + ".png";
        EXPECT_TRUE (UiTestWindow::writePng (shot, UiTestWindow::buildFolderFile (name)));

        // The curve shows inside the key-filter window, the disc inside the stereo one.
        int curvePixels = 0;
        const auto keyArea = panel.lowRelax.getBounds();
        for (int y = keyArea.getY(); y < keyArea.getBottom(); ++y)
            for (int x = keyArea.getX(); x < keyArea.getRight(); ++x)
                curvePixels += shot.getPixelAt (x, y).getBlue() > 200 ? 1 : 0;
        // A blue channel above 200 counts as curve. At least r(80) such pixels must fall inside
        // the display: 80 at 1.0, 100 at 1.25 and 120 at 1.5.
        EXPECT_GT (curvePixels, r (80, scale));

        const auto discCentre = panel.stereo.getBounds().getCentre();
        EXPECT_GT (shot.getPixelAt (discCentre.x, discCentre.y).getBlue(), 200);
    }
}
