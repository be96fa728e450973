/*
 * Builds every editor widget on one Board at one UI scale: a toolbar preset box, ruled knobs,
 * knobs with level bands, a slope box with two high-pass plots, and rows of LEDs, each placed
 * through r() or per-scale size tables. The test shows the board in a real window, snapshots it,
 * checks the snapshot's size, checks that TextFit finds no faults, checks that each colour's fully
 * lit LED is brighter than the unlit one, and writes a PNG for each scale. Board owns all widgets,
 * parameters and looks as members. The looks and parameters are declared before the widgets, so
 * they are destroyed after them.
 */
#include "widgets/BetterSlider.h"
#include "widgets/ComboSlider.h"
#include "widgets/LEDComponent.h"
#include "widgets/Plot.h"
#include "widgets/PlotLayer.h"
#include "widgets/PresetComboBox.h"
#include "widgets/RotaryVUSlider.h"
#include "lookandfeel/LookAndFeelCustom.h"
#include "lookandfeel/LookAndFeelNakedButton.h"
#include "lookandfeel/LookAndFeelSmallSlider.h"
#include "lookandfeel/LookAndFeelToolbar.h"
#include "resources/EmbeddedResources.h"
#include "product/ProductParameterTable.h"
#include "support/TextFit.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Every editor widget on one board, in a real window, at the three UI scales,
// written to the build folder for a person to look at.
namespace
{
    using Table = ProductParameterTable::Index;

    struct Board : public juce::Component
    {
        explicit Board (float uiScale) :
            s (uiScale)
        {
            // Each look is given the scale before any widget that uses it is built below.
            knobLook.scale = s;
            smallKnobLook.scale = s;
            toolbarLook.scale = s;
            captionLook.scale = s;

            setSize (r (734), r (352));
            addToolbar();
            addKnobs();
            addCurves();
            addLeds();
        }

        // Clears the look on direct children only; plot layers and knob rulers are not direct
        // children of the board.
        ~Board() override
        {
            for (auto* c : getChildren())
                c->setLookAndFeel (nullptr);
        }

        // The product's rounding of scaled sizes.
        int r (float k) const { return (int) std::floor (k * s + 0.5f); }

        juce::Rectangle<int> toolbarArea() const { return { 0, 0, getWidth(), r (28) }; }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);

            // The blue plate texture of the panel under everything below the toolbar.
            const auto background = panelBackground();
            const juce::Rectangle<int> plate { r (140), r (18), r (290), r (104) };
            // Stretches only the plate region (140, 18, 290, 104 at scale 1) of the background
            // image over all of the area below the toolbar.
            g.drawImage (background, 0, toolbarArea().getBottom(), getWidth(), getHeight() - toolbarArea().getBottom(),
                         plate.getX(), plate.getY(), plate.getWidth(), plate.getHeight());

            // Toolbar strip.
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2b2e), 0.0f, 0.0f,
                                                     juce::Colour (0xff151618), 0.0f, (float) toolbarArea().getBottom(), false));
            g.fillRect (toolbarArea());
            g.setColour (juce::Colour (0xff000000));
            // A one-pixel black line along the toolbar's bottom row, drawn over the gradient.
            g.fillRect (0, toolbarArea().getBottom() - 1, getWidth(), 1);

            // Black display windows behind the plots, as on the panel.
            for (const auto& w : displayWindows)
            {
                g.setColour (juce::Colour (0xff050506));
                g.fillRoundedRectangle (w.toFloat(), (float) r (3));
                g.setColour (juce::Colour (0x40ffffff));
                g.drawRoundedRectangle (w.toFloat().reduced (0.5f), (float) r (3), 1.0f);
            }
        }

        juce::Image panelBackground() const
        {
            // Exact float comparison picks the image. Any scale other than 1.25 or 1.5 falls back
            // to the scale-1 image, and ImageCache reuses it across calls.
            if (s == 1.5f)
                return juce::ImageCache::getFromMemory (EmbeddedResources::background150_png, EmbeddedResources::background150_pngSize);
            if (s == 1.25f)
                return juce::ImageCache::getFromMemory (EmbeddedResources::background125_png, EmbeddedResources::background125_pngSize);
            return juce::ImageCache::getFromMemory (EmbeddedResources::background_png, EmbeddedResources::background_pngSize);
        }

        //==============================================================================
        void addToolbar()
        {
            presetBox.setLookAndFeel (&toolbarLook);
            presetBox.setEditableText (false);
            presetBox.setJustificationType (juce::Justification::centredLeft);
            const char* names[] = { "Default", "Drum Bus", "Mix Glue", "Vocal Leveller", "Gentle Master" };
            // Item IDs run 1..5, so ID 2 selects "Drum Bus", without notifying listeners.
            for (int i = 0; i < 5; ++i)
                presetBox.addItem (names[i], i + 1);
            presetBox.setSelectedId (2, juce::dontSendNotification);
            presetBox.setScale (s);
            presetBox.setBounds (r (66), r (3), r (214), r (22));
            addAndMakeVisible (presetBox);
        }

        void bindKnob (BetterSlider& knob, int index, float position, int divisions, bool small)
        {
            // The parameter lives in the board's parameters vector, which is declared before the
            // knobs, so it outlives the knob it is bound to.
            auto& p = *parameters.emplace_back (ProductParameterTable::createParameter (index));
            p.setNormalisedValue (true, 0xffff, position);

            // The cast gives both branches of the conditional one pointer type.
            knob.setLookAndFeel (small ? static_cast<juce::LookAndFeel*> (&smallKnobLook) : &knobLook);
            knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            // An editable text box, 50 or 56 pixels wide at scale 1 and 21 high, scaled through
            // r().
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, r (small ? 50.0f : 56.0f), r (21));
            knob.bindParameter (&p, index);
            knob.addAndMakeVisible (knob.ruler);
            knob.ruler.tickCount = divisions;
            // The ruler's long mark goes at the parameter's reset value in normalised form. The
            // ruler adds that mark only for values above zero.
            knob.ruler.markedValue = p.valueToNormalised (p.getResetValue());
            knob.scale = s;
            knob.ruler.scale = s;
            addAndMakeVisible (knob);
        }

        juce::Point<int> largeKnobSize() const
        {
            // Fixed per scale, not derived from r(): at 1.5, r(70) would give 105, but the table
            // gives 106.
            return s == 1.25f ? juce::Point<int> { 88, 114 } : s == 1.5f ? juce::Point<int> { 106, 137 }
                                                                         : juce::Point<int> { 70, 91 };
        }

        juce::Point<int> smallKnobSize() const
        {
            return s == 1.25f ? juce::Point<int> { 63, 90 } : s == 1.5f ? juce::Point<int> { 75, 108 }
                                                                        : juce::Point<int> { 50, 72 };
        }

        void addKnobs()
        {
            const auto large = largeKnobSize();
            const auto small = smallKnobSize();

            // Plain knobs with their rulers, at the start, middle and end of the sweep.
            struct Setup
            {
                int index;
                float position;
                bool small;
                float x;
                const char* caption;
            };
            // Each size is shown at the start, middle and end of its sweep. Large knobs get 42
            // ruler divisions and small ones 36.
            const Setup plain[] = {
                { Table::ratio, 0.0f, false, 14, "RATIO" },
                { Table::attack, 0.5f, false, 92, "ATTACK" },
                { Table::releasePeak, 1.0f, false, 170, "RELEASE PEAK" },
                { Table::peakCrest, 0.0f, true, 256, "PEAK\nCREST" },
                { Table::softKnee, 0.5f, true, 316, "SOFT\nKNEE" },
                { Table::dryMix, 1.0f, true, 376, "DRY\nMIX" },
            };

            for (const auto& k : plain)
            {
                auto& knob = *knobs.emplace_back (std::make_unique<BetterSlider> (juce::String()));
                bindKnob (knob, k.index, k.position, k.small ? 36 : 42, k.small);
                const auto size = k.small ? small : large;
                knob.setBounds (r (k.x), r (k.small ? 71.0f : 61.0f), size.x, size.y);
                addCaption (k.caption, knob.getBounds(), false);
            }

            // Knobs with a level band over the face.
            struct Ring
            {
                int index;
                float position;
                float levelStart, levelEnd;
                float x;
                const char* caption;
            };
            // The third ring has equal edges at 0.5, so it shows a knob with no band drawn.
            const Ring rings[] = {
                { Table::threshold, 0.7f, 0.35f, 1.0f, 462, "THRESHOLD" },
                { Table::makeUp, 0.25f, 0.25f, 0.42f, 548, "MAKEUP" },
                { Table::threshold, 0.5f, 0.5f, 0.5f, 634, "THRESHOLD" },
            };

            for (const auto& k : rings)
            {
                auto& knob = *ringKnobs.emplace_back (std::make_unique<RotaryVUSlider>());
                // White at partial alpha, so the face shows through the band.
                knob.ringColour = juce::Colour (0xccffffff);
                knob.ringThickness = 0.45f;
                bindKnob (knob, k.index, k.position, 42, false);
                knob.setBounds (r (k.x), r (61), large.x, large.y);
                addCaption (k.caption, knob.getBounds(), false);
                knob.levelStart = k.levelStart;
                knob.levelEnd = k.levelEnd;
                // Called after setBounds so that the band is built for the knob's final square.
                knob.updateLevelRing();
            }
        }

        void addCurves()
        {
            // The slope box as the panel has it.
            slopeBox.setLookAndFeel (&knobLook);
            slopeBox.setJustificationType (juce::Justification::centred);
            slopeBox.addItemList ({ "Flat", "3dB/oct", "6dB/Oct", "12dB/Oct" }, 1);
            // IDs start at 1, so ID 4 selects "12dB/Oct", matching the 12 dB/oct curves drawn in
            // the plots.
            slopeBox.setSelectedId (4, juce::dontSendNotification);
            slopeBox.setBounds (r (54), r (196), r (65), r (23));
            addAndMakeVisible (slopeBox);
            addCaption ("SLOPE", slopeBox.getBounds(), true);

            // Key-filter-like curves: a 12 dB/oct high-pass at 120 Hz, at the
            // panel's display size and twice that.
            addPlot ({ r (140), r (180), r (99), r (48) });
            // Twice the panel's display size, 198 x 96 at scale 1.
            addPlot ({ r (260), r (180), r (198), r (96) });
        }

        void addPlot (juce::Rectangle<int> window)
        {
            // Remembered so that paint() draws the black display window behind the plot.
            displayWindows.push_back (window);

            auto& plot = *plots.emplace_back (std::make_unique<Plot>());
            auto& layer = *layers.emplace_back (std::make_unique<PlotLayer>());
            layer.setRanges (-48.0f, 0.0f, 10.0f, 1678.0f);
            layer.setCentred (false);
            // Truncates toward zero, unlike r(): at 1.0, (int) -8.5 gives -8; at 1.25 it gives
            // -10; at 1.5 it gives -13.
            layer.yOffset = (float) (int) (-9.0f * s + 0.5f);
            layer.outlineColour = juce::Colour (0xff0582ff);
            // Rounds to 2 at scale 1 and to 3 at 1.25 and at 1.5.
            layer.outlineThickness = (float) r (2.2f);
            layer.fadeInWidth = 20;
            layer.fadeOutWidth = 20;
            plot.layers.add (&layer);
            plot.addChildComponent (layer);
            plot.setInterceptsMouseClicks (false, false);
            // The plot sits inside its window, r(5) in and r(1) down, and narrower by r(9) and
            // shorter by r(16), with each size clamped at zero.
            plot.setBounds (window.getX() + r (5), window.getY() + r (1),
                            juce::jmax (0, window.getWidth() - r (9)), juce::jmax (0, window.getHeight() - r (16)));
            addAndMakeVisible (plot);

            for (int k = 0; k < 90; ++k)
            {
                // 90 log-spaced points, 40 per decade from 10 Hz. The last, k = 89, is 10 *
                // 10^2.225, about 1679 Hz, which matches the layer's upper range of 1678.
                frequencies[k] = 10.0 * std::pow (10.0, k / 40.0);
                const double ratio4 = std::pow (frequencies[k] / 120.0, 4.0);
                // The second-order high-pass power response in dB, with r = f / 120: at 120 Hz, 10
                // log10(1 / 2) is about -3 dB, and at 10 Hz it is about -43 dB, inside the -48..0
                // range. Both plots share these arrays, and each call rewrites them with the same
                // values.
                magnitudes[k] = 10.0 * std::log10 (ratio4 / (1.0 + ratio4));
            }

            layer.setPoints (frequencies, magnitudes, 90);
            layer.resetCurve (true);
        }

        // Where the product puts a control's caption: above it, or to its left.
        void addCaption (const juce::String& text, juce::Rectangle<int> owner, bool beside)
        {
            auto& label = *captions.emplace_back (std::make_unique<juce::Label> (juce::String(), text));
            label.setLookAndFeel (&captionLook);
            label.setJustificationType (beside ? juce::Justification::centredLeft : juce::Justification::centred);
            label.setColour (juce::Label::textColourId, juce::Colours::white.withMultipliedBrightness (0.95f));
            label.setInterceptsMouseClicks (false, false);

            // Offsets are truncated toward zero, not rounded through r(). At 1.25 a one-line
            // caption sits (int) 28.125 = 28 pixels above its owner. A multi-line caption widens
            // by a fixed 10 pixels on each side at any scale.
            if (beside)
                label.setBounds (owner.getX() + (int) (-39.5f * s), owner.getY(), (int) (41.5f * s), owner.getHeight());
            else if (! text.containsChar ('\n'))
                label.setBounds (owner.getX() - (int) (10.5f * s), owner.getY() + (int) (-22.5f * s),
                                 owner.getWidth() + 2 * (int) (10.5f * s), (int) (20.5f * s));
            else
                label.setBounds (owner.getX() - 10, owner.getY() + (int) (-32.5f * s), owner.getWidth() + 20, (int) (32.5f * s));

            addAndMakeVisible (label);
        }

        void addLeds()
        {
            // The LED size comes from a per-scale table, not from r().
            const int size = s == 1.25f ? 32 : s == 1.5f ? 39
                                                         : 26;
            int x = r (14);
            const int y = r (300);

            auto add = [&] (int colour, float brightness)
            {
                auto& led = *leds.emplace_back (std::make_unique<LEDComponent>());
                led.scale = s;
                led.colourIndex = colour;
                led.brightness = brightness;
                led.setBounds (x, y, size, size);
                addAndMakeVisible (led);
                // Each LED moves x along by its size plus r(4). Each colour group adds an extra
                // r(10) gap before its LEDs.
                x += size + r (4);
            };

            // One unlit LED comes first, then five colours with three brightnesses each. Colour
            // c's fully lit LED is therefore at index 3 + 3c.
            add (0, 0.0f);
            for (int colour = 0; colour < 5; ++colour)
            {
                x += r (10);
                for (float brightness : { 0.3f, 0.65f, 1.0f })
                    add (colour, brightness);
            }
        }

        const float s;
        LookAndFeelCustom knobLook;
        LookAndFeelSmallSlider smallKnobLook;
        LookAndFeelToolbar toolbarLook;
        LookAndFeelNakedButton captionLook;

        std::vector<std::unique_ptr<Parameter>> parameters;
        PresetComboBox presetBox;
        ComboSlider slopeBox { "SLOPE" };
        std::vector<std::unique_ptr<BetterSlider>> knobs;
        std::vector<std::unique_ptr<RotaryVUSlider>> ringKnobs;
        std::vector<std::unique_ptr<Plot>> plots;
        std::vector<std::unique_ptr<PlotLayer>> layers;
        std::vector<std::unique_ptr<LEDComponent>> leds;
        std::vector<std::unique_ptr<juce::Label>> captions;
        std::vector<juce::Rectangle<int>> displayWindows;
        double frequencies[90] {};
        double magnitudes[90] {};
    };

    float lightness (juce::Colour c) { return c.getPerceivedBrightness(); }
}

TEST (WidgetBoard, RendersEveryWidgetAtEveryScale)
{
    // A missing display fails the test instead of skipping it, because the screenshots are its
    // purpose.
    ASSERT_TRUE (UiTestWindow::displayAvailable()) << "needs an X display with a window manager";

    struct Case
    {
        float scale;
        const char* file;
    };

    const std::vector<Case> cases {
        { 1.0f, "screenshots/widget-board-100.png" },
        { 1.25f, "screenshots/widget-board-125.png" },
        { 1.5f, "screenshots/widget-board-150.png" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        Board board (c.scale);
        UiTestWindow window (board);
        const auto shot = window.snapshot();

        // The window's snapshot must match the board's scaled size, for example 918 x 440 at 1.25.
        EXPECT_EQ (shot.getWidth(), board.r (734));
        EXPECT_EQ (shot.getHeight(), board.r (352));
        EXPECT_EQ (TextFit::joined (TextFit::faults (board)), "");

        // Each lit lamp is brighter in its middle than the unlit one.
        const auto& unlit = *board.leds.front();
        const auto unlitLevel = lightness (shot.getPixelAt (unlit.getBounds().getCentreX(), unlit.getBounds().getCentreY()));
        // Steps through indices 3, 6, 9, 12 and 15, the fully lit LED of each colour, and compares
        // each centre pixel against the unlit LED's.
        for (size_t i = 3; i < board.leds.size(); i += 3)
        {
            const auto& lit = *board.leds[i];
            EXPECT_GT (lightness (shot.getPixelAt (lit.getBounds().getCentreX(), lit.getBounds().getCentreY())), unlitLevel + 0.1f)
                << "colour " << lit.colourIndex;
        }

        const auto file = UiTestWindow::buildFolderFile (c.file);
        EXPECT_TRUE (UiTestWindow::writePng (shot, file)) << file.getFullPathName();
    }
}
