// Small text as the editor draws it: at 14 px (100 %) Open Sans's i dot lies
// less than a pixel above the stem; drawn unhinted it merged with the stem and
// "Gain Reduction" read "Galn Reductlon".

#include "lookandfeel/HintedTypeface.h"
#include "lookandfeel/SharedFonts.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    struct Face
    {
        const char* name;
        juce::Font (*make) (float);
    };

    const std::vector<Face> faces {
        { "regular", &SharedFonts::getRegularFont },
        { "semi-bold", &SharedFonts::getSemiBoldFont },
    };

    const std::vector<std::pair<float, const char*>> scales { { 1.0f, "100" }, { 1.25f, "125" }, { 1.5f, "150" } };

    // How dark each row of the image is at its darkest pixel, 0 to 1.
    std::vector<float> rowInk (const juce::Image& image)
    {
        std::vector<float> ink ((size_t) image.getHeight(), 0.0f);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink[(size_t) y] = juce::jmax (ink[(size_t) y], 1.0f - image.getPixelAt (x, y).getBrightness());
        return ink;
    }
}

TEST (SmallText, TheIDotStaysApartFromItsStemAtEveryScale)
{
    for (const auto& face : faces)
        for (const auto& [scale, label] : scales)
            for (const float offset : { 0.0f, 0.25f, 0.5f, 0.75f })
            {
                SCOPED_TRACE (juce::String (face.name) + " at " + label + " %, x + " + juce::String (offset));

                // The glyph alone, placed at a fraction of a pixel as in a line.
                juce::GlyphArrangement glyphs;
                glyphs.addLineOfText (face.make (14.0f * scale), "i", 10.0f + offset, 30.0f);
                juce::Image image (juce::Image::RGB, 40, 40, true, juce::SoftwareImageType());
                {
                    juce::Graphics g (image);
                    g.fillAll (juce::Colours::white);
                    g.setColour (juce::Colours::black);
                    glyphs.draw (g);
                }

                // From the top: the dot's rows, at least one clear row, the stem's
                // rows; a row counts as inked at half the darkest ink (a stem a
                // fraction of a pixel off greys two columns).
                const auto ink = rowInk (image);
                const auto inked = 0.5f * *std::max_element (ink.begin(), ink.end());
                size_t y = 0;
                while (y < ink.size() && ink[y] < inked)
                    ++y;
                const auto dotTop = y;
                while (y < ink.size() && ink[y] >= inked)
                    ++y;
                const auto gapTop = y;
                while (y < ink.size() && ink[y] < inked)
                    ++y;
                const auto stemTop = y;

                ASSERT_LT (dotTop, ink.size()) << "no ink at all";
                ASSERT_LT (stemTop, ink.size()) << "dot and stem run together, or no stem";

                // The row between them clearly lighter than either.
                float dotInk = 0.0f, gapInk = 1.0f, stemInk = 0.0f;
                for (auto r = dotTop; r < gapTop; ++r)
                    dotInk = juce::jmax (dotInk, ink[r]);
                for (auto r = gapTop; r < stemTop; ++r)
                    gapInk = juce::jmin (gapInk, ink[r]);
                for (auto r = stemTop; r < ink.size(); ++r)
                    stemInk = juce::jmax (stemInk, ink[r]);
                EXPECT_LT (gapInk, 0.5f * juce::jmin (dotInk, stemInk)) << "dot " << dotInk << ", gap " << gapInk << ", stem " << stemInk;
            }
}

TEST (SmallText, HintingLeavesLayoutAndWidthsAlone)
{
    for (const auto& face : faces)
    {
        SCOPED_TRACE (face.name);
        const auto font = face.make (14.0f);
        auto* hinted = dynamic_cast<HintedTypeface*> (font.getTypefacePtr().get());
        ASSERT_NE (hinted, nullptr);

        // Same advances as JUCE's own typeface for the same font data.
        EXPECT_NEAR (font.getStringWidthFloat ("Mastering - Tight"), 14.0f * hinted->getStringWidth ("Mastering - Tight"), 0.01f);

        // The hinted i stays where the unhinted one is along the line and
        // stands on the baseline.
        juce::Path hintedOutline, plain;
        ASSERT_TRUE (hinted->getHintedOutline ('i', 14.0f, 1.0f, hintedOutline));
        ASSERT_TRUE (hinted->getOutlineForGlyph ('i', plain));
        plain.applyTransform (juce::AffineTransform::scale (14.0f));
        EXPECT_NEAR (hintedOutline.getBounds().getCentreX(), plain.getBounds().getCentreX(), 0.5f);
        EXPECT_FLOAT_EQ (hintedOutline.getBounds().getBottom(), 0.0f);
    }
}

TEST (SmallText, ZoomedSamplesAtEveryScale)
{
    // Written for a person to look at: the texts that lost their dots, each
    // scale drawn as on screen and then enlarged four times, pixel for pixel.
    const juce::StringArray samples { "Gain Reduction", "Precise", "Mastering - Tight", "Default  Eco  Stereo  Diff" };

    for (const auto& [scale, label] : scales)
    {
        const int rowHeight = (int) std::ceil (24.0f * scale);
        juce::Image sheet (juce::Image::RGB, 300, rowHeight * samples.size() * 2, true, juce::SoftwareImageType());
        {
            juce::Graphics g (sheet);
            g.fillAll (juce::Colour (0xff202124));
            int y = 0;
            for (const auto& face : faces)
                for (const auto& text : samples)
                {
                    g.setColour (juce::Colours::white);
                    g.setFont (face.make (14.0f * scale));
                    g.drawSingleLineText (text, 4, y + (int) (17.0f * scale));
                    y += rowHeight;
                }
        }

        const auto zoomed = sheet.rescaled (sheet.getWidth() * 4, sheet.getHeight() * 4, juce::Graphics::lowResamplingQuality);
        EXPECT_TRUE (UiTestWindow::writePng (zoomed, UiTestWindow::buildFolderFile ("screenshots/text/small-text-" + juce::String (label) + ".png")));
    }
}
