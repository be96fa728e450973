// Renders the panel looks' widgets at the three UI scales into PNG files in
// the build folder (next to the test program, in panel-look-gallery/), for a
// person to look at:
//   panel-<scale>.png    the product panel's controls laid over its background
//   widgets-<scale>.png  every widget of these looks in each of its states
// The test itself only checks that the files were written.

#include "lookandfeel/LookAndFeelBigButton.h"
#include "lookandfeel/LookAndFeelCustom.h"
#include "lookandfeel/LookAndFeelCustom3.h"
#include "lookandfeel/LookAndFeelNakedButton.h"
#include "lookandfeel/LookAndFeelSmallSlider.h"
#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    // Only builds the path, beside the test program; the test creates the folder before writing
    // into it.
    juce::File galleryFolder()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
            .getParentDirectory()
            .getChildFile ("panel-look-gallery");
    }

    // Gives the scale as a whole percentage for file names: 1.0 gives "100", 1.25 gives "125", 1.5
    // gives "150".
    juce::String scaleSuffix (float s)
    {
        return juce::String (juce::roundToInt (s * 100.0f));
    }

    // Hands imageForScale the scale and three embedded background blobs, then decodes the returned
    // blob through ImageCache. Repeated calls for the same data therefore reuse one decoded image
    // instead of decoding it again.
    juce::Image panelBackground (float s)
    {
        using namespace EmbeddedResources;
        const auto image = imageForScale (s, { background_png, background_pngSize },
                                          { background125_png, background125_pngSize },
                                          { background150_png, background150_pngSize });
        return juce::ImageCache::getFromMemory (image.data, image.size);
    }

    // The old file is deleted first because juce::FileOutputStream appends to an existing file
    // rather than truncating it. Without the delete, a second run would leave a stale image in
    // front of the new one.
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }

    /** The looks of the product panel, all at one scale. */
    struct Looks
    {
        // Each look is held through its ScalableLookAndFeel base so one loop can set the shared
        // scale. The scale must be set before any component is given the look.
        explicit Looks (float s)
        {
            // Lists every member below. A look added to the struct but left out of this list keeps
            // its default scale.
            for (auto* look : std::initializer_list<juce::ScalableLookAndFeel*> { &knob, &smallKnob, &bigButton, &caption, &framed })
                look->scale = s;
        }

        LookAndFeelCustom knob;
        LookAndFeelSmallSlider smallKnob;
        LookAndFeelBigButton bigButton;
        LookAndFeelNakedButton caption;
        LookAndFeelCustom3 framed;
    };

    /** A board that paints a backdrop and owns its children; children are
        detached from their looks before the looks go. */
    struct Board : juce::Component
    {
        std::function<void (juce::Graphics&)> backdrop;
        std::vector<std::unique_ptr<juce::Component>> owned;

        // Clears each child's look while the children still exist, so none of them still points at
        // a look when the Looks object is destroyed. In both render functions `looks` is declared
        // before the board, so it is destroyed after it.
        ~Board() override
        {
            for (auto& c : owned)
                c->setLookAndFeel (nullptr);
        }

        // Takes ownership of the component, gives it its look, shows it and places it. Returns a
        // reference so callers can keep configuring it after the unique_ptr has been moved away.
        template <typename ComponentType>
        ComponentType& add (std::unique_ptr<ComponentType> c, juce::LookAndFeel& look, juce::Rectangle<int> bounds)
        {
            // The reference is taken before the move. Moving a unique_ptr into the vector keeps
            // the pointee where it is, so the reference stays valid.
            auto& ref = *c;
            c->setLookAndFeel (&look);
            addAndMakeVisible (*c);
            c->setBounds (bounds);
            owned.push_back (std::move (c));
            return ref;
        }

        // Paints nothing when no backdrop was assigned. The children then draw over whatever the
        // snapshot image started with.
        void paint (juce::Graphics& g) override
        {
            if (backdrop)
                backdrop (g);
        }
    };

    // Builds a rotary knob with its value box below and shows the value with one decimal. For
    // example, -18 with " dB" reads "-18.0 dB".
    std::unique_ptr<juce::Slider> makeKnob (double minimum, double maximum, double value, const juce::String& unit, int boxWidth, int boxHeight)
    {
        auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
        knob->setRange (minimum, maximum);
        knob->setValue (value, juce::dontSendNotification);
        knob->textFromValueFunction = [unit] (double v)
        { return juce::String (v, 1) + unit; };
        // The box style is set after the formatter and followed by updateText, so the box text is
        // produced by the new formatter.
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, boxWidth, boxHeight);
        knob->updateText();
        return knob;
    }

    std::unique_ptr<juce::Label> makeCaption (const juce::String& text, juce::Justification justification)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        label->setJustificationType (justification);
        label->setColour (juce::Label::textColourId, juce::Colours::white.withMultipliedBrightness (0.95f));
        // Lets clicks pass through to whatever lies below, because captions sit over or beside
        // their controls.
        label->setInterceptsMouseClicks (false, false);
        return label;
    }

    // Where the product editor puts a control's caption: above it (one or two
    // lines) or, for the value boxes, to its left.
    juce::Rectangle<int> captionBounds (juce::Rectangle<int> owner, const juce::String& text, bool beside, float s)
    {
        // The int casts truncate toward zero. At s = 1.25, -39.5 * s = -49.375 becomes -49 and
        // 41.5 * s = 51.875 becomes 51.
        if (beside)
            return { owner.getX() + (int) (-39.5f * s), owner.getY(), (int) (41.5f * s), owner.getHeight() };

        // A single line is widened by d on each side. At s = 1, d = 10, the top offset is -22 and
        // the height is 20.
        if (! text.containsChar ('\n'))
        {
            const auto d = (int) (10.5f * s);
            return { owner.getX() - d, owner.getY() + (int) (-22.5f * s), owner.getWidth() + 2 * d, (int) (20.5f * s) };
        }

        // Two-line captions widen by a fixed 10 pixels per side at every scale. Only the vertical
        // offset and height scale, giving -32 and 32 at s = 1.
        return { owner.getX() - 10, owner.getY() + (int) (-32.5f * s), owner.getWidth() + 20, (int) (32.5f * s) };
    }

    //==============================================================================
    juce::Image renderPanel (float s)
    {
        // Rounds a 1x panel coordinate to the current scale, half up. For example, r(146) is
        // floor(182.5 + 0.5) = 183 at 1.25 and 219 at 1.5.
        const auto r = [s] (float k)
        { return (int) std::floor (k * s + 0.5f); };
        const auto background = panelBackground (s);
        Looks looks (s);
        Board board;
        // The board takes the background's size, so the snapshot has exactly the size of the panel
        // picture.
        board.setSize (background.getWidth(), background.getHeight());
        board.backdrop = [&] (juce::Graphics& g)
        { g.drawImageAt (background, 0, 0); };

        // Knob sizes come from fixed tables per scale, not from r: at 1.5 the large knob is 106
        // wide where r(70) would give 105. The comparisons are exact, so any scale other than
        // 1.25f or 1.5f gets the 1x sizes.
        const juce::Point<int> large = s == 1.25f ? juce::Point<int> { 88, 114 } : s == 1.5f ? juce::Point<int> { 106, 137 }
                                                                                             : juce::Point<int> { 70, 91 };
        const juce::Point<int> small = s == 1.25f ? juce::Point<int> { 63, 90 } : s == 1.5f ? juce::Point<int> { 75, 108 }
                                                                                            : juce::Point<int> { 50, 72 };

        struct KnobSetup
        {
            const char* caption;
            // Positions are in 1x panel units and pass through r. Sizes come from the large or
            // small table.
            float x, y;
            bool isLarge;
            double minimum, maximum, value;
            const char* unit;
        };
        // The order only decides the order in which children are added and painted.
        const KnobSetup knobs[] = {
            { "THRESHOLD", 146, 33, true, -60.0, 0.0, -18.0, " dB" },
            { "PEAK\nCREST", 232, 43, false, -6.0, 16.0, 3.0, " dB" },
            { "SOFT\nKNEE", 297, 43, false, 0.0, 24.0, 6.0, " dB" },
            { "RATIO", 361, 33, true, 1.0, 20.0, 4.0, ":1" },
            { "MAKEUP", 576, 33, true, -6.0, 24.0, 2.5, " dB" },
            { "DRY\nMIX", 660, 43, false, 0.0, 100.0, 0.0, " %" },
            { "ATTACK", 161, 172, true, 0.1, 300.0, 10.0, " ms" },
            { "RELEASE PEAK", 258, 172, true, 1.0, 3000.0, 120.0, " ms" },
            { "RELEASE RMS", 345, 172, true, 1.0, 3000.0, 2400.0, " ms" },
            { "OUT GAIN", 576, 172, true, -24.0, 24.0, 0.0, " dB" },
        };

        for (const auto& k : knobs)
        {
            const auto size = k.isLarge ? large : small;
            const auto bounds = juce::Rectangle<int> (r (k.x), r (k.y), size.x, size.y);
            // The static_cast gives both branches of the conditional the common type LookAndFeel&.
            // Without it, the two look classes have no common type and the expression would not
            // compile.
            auto& knob = board.add (makeKnob (k.minimum, k.maximum, k.value, k.unit, r (k.isLarge ? 56.0f : 50.0f), r (21.0f)),
                                    k.isLarge ? static_cast<juce::LookAndFeel&> (looks.knob) : looks.smallKnob, bounds);
            // The caption is placed from the knob's final bounds. A "\n" in its text selects the
            // taller two-line caption box.
            board.add (makeCaption (k.caption, juce::Justification::centred), looks.caption,
                       captionBounds (knob.getBounds(), k.caption, false, s));
        }

        // Value boxes and the slope box, with their captions to their left.
        const auto slopeBounds = juce::Rectangle<int> (r (50), r (120), r (65), r (23));
        // addItemList numbers the items from 1, so id 4 selects "12dB/Oct".
        auto slope = std::make_unique<juce::ComboBox>();
        slope->addItemList ({ "Flat", "3dB/oct", "6dB/Oct", "12dB/Oct" }, 1);
        slope->setSelectedId (4, juce::dontSendNotification);
        slope->setJustificationType (juce::Justification::centred);
        board.add (std::move (slope), looks.knob, slopeBounds);
        board.add (makeCaption ("SLOPE", juce::Justification::centredLeft), looks.caption, captionBounds (slopeBounds, "SLOPE", true, s));

        // Bounds here are already scaled. FREQ's top is r(120) + r(24), adding two rounded values
        // so it stays flush under the slope box: at 1.25 that is 150 + 30 = 180.
        struct BoxSetup
        {
            const char* caption;
            juce::Rectangle<int> bounds;
            double value;
            const char* unit;
        };
        const BoxSetup boxes[] = {
            { "FREQ", { r (50), r (120) + r (24), r (65), r (23) }, 120.0, " Hz" },
            { "DIFF", { r (50), r (245), r (65), r (23) }, 35.0, " %" },
        };

        for (const auto& b : boxes)
        {
            // A vertical bar slider with its text box above serves as a value box. Its 0..1000
            // range must contain the values below, or setValue would clamp them.
            auto box = std::make_unique<juce::Slider> (juce::Slider::LinearBarVertical, juce::Slider::TextBoxAbove);
            box->setTextBoxStyle (juce::Slider::TextBoxAbove, false, r (50), r (21));
            box->setRange (0.0, 1000.0);
            box->setValue (b.value, juce::dontSendNotification);
            const juce::String unit (b.unit);
            // The unit is captured by value, and the value is rounded to a whole number: 120 reads
            // "120 Hz".
            box->textFromValueFunction = [unit] (double v)
            { return juce::String (juce::roundToInt (v)) + unit; };
            box->updateText();
            board.add (std::move (box), looks.knob, b.bounds);
            board.add (makeCaption (b.caption, juce::Justification::centredLeft), looks.caption, captionBounds (b.bounds, b.caption, true, s));
        }

        // The two big toggles, one lit.
        for (const auto& [text, y, on] : { std::tuple<const char*, float, bool> { "DELTA", 156.0f, false }, { "BYPASS", 214.0f, true } })
        {
            // y is in 1x units and is scaled by r together with the fixed 56 by 49 slot.
            auto toggle = std::make_unique<juce::ToggleButton> (text);
            toggle->setToggleState (on, juce::dontSendNotification);
            board.add (std::move (toggle), looks.bigButton, { r (656), r (y), r (56), r (49) });
        }

        // Snapshots the whole board at scale factor 1. The board's own size already carries the UI
        // scale, so the image is the panel's pixel size.
        return board.createComponentSnapshot (board.getLocalBounds(), true, 1.0f);
    }

    //==============================================================================
    /** Paints one look operation into its bounds. */
    struct Painter : juce::Component
    {
        // The function receives the component as well as the Graphics, so it can read the
        // painter's current size.
        explicit Painter (std::function<void (juce::Graphics&, juce::Component&)> f) :
            paintWith (std::move (f)) {}
        void paint (juce::Graphics& g) override { paintWith (g, *this); }
        std::function<void (juce::Graphics&, juce::Component&)> paintWith;
    };

    // Lays out a sampler board of every widget state. Every position is a 1x coordinate passed
    // through r.
    juce::Image renderWidgets (float s)
    {
        const auto r = [s] (float k)
        { return (int) std::floor (k * s + 0.5f); };
        const auto background = panelBackground (s);
        Looks looks (s);
        Board board;
        board.setSize (r (734), r (360));

        // Blue plate texture from the panel background, tiled; a carbon strip
        // for the menu at the right.
        const auto plate = juce::Rectangle<int> (r (140), r (18), r (290), r (104));
        // Fills the board black, then draws the plate rectangle of the background into the left
        // r(560) pixels at full board height. drawImage scales the source rectangle to fit the
        // destination, so the area right of that stays black.
        board.backdrop = [&] (juce::Graphics& g)
        {
            g.fillAll (juce::Colour (0xff000000));
            g.drawImage (background, 0, 0, r (560), board.getHeight(), plate.getX(), plate.getY(), plate.getWidth(), plate.getHeight());
        };

        // Row 1: knobs from small to large, at minimum, middle and maximum.
        struct KnobSetup
        {
            // Width is the knob's 1x diameter. Value is a fraction of the knob's 0..1 range.
            int width;
            float value;
            bool small;
        };
        const KnobSetup knobs[] = {
            { 50, 0.0f, true },
            { 50, 0.5f, true },
            { 50, 1.0f, true },
            { 70, 0.0f, false },
            { 70, 0.5f, false },
            { 70, 1.0f, false },
            { 80, 0.25f, false },
            { 100, 0.75f, false },
        };
        // x runs left to right across the row. Each knob advances it by its scaled width plus an
        // r(10) gap.
        int x = r (12);

        for (const auto& k : knobs)
        {
            // Starts from the common knob and then replaces its formatter with a percentage. For
            // example, 0.5 reads "50 %".
            auto knob = makeKnob (0.0, 1.0, k.value, {}, r (50), r (21));
            knob->textFromValueFunction = [] (double v)
            { return juce::String (juce::roundToInt (v * 100.0)) + " %"; };
            knob->updateText();
            // The top is r(112) minus the scaled width, and the height is the width plus the text
            // box, so all bottoms line up. At s = 1, a 50 knob spans 62..133 and a 100 knob spans
            // 12..133.
            const auto height = r ((float) k.width) + r (21);
            // The cast gives both branches of the conditional the type LookAndFeel&.
            board.add (std::move (knob), k.small ? static_cast<juce::LookAndFeel&> (looks.smallKnob) : looks.knob,
                       { x, r (12) + r (100) - r ((float) k.width), r ((float) k.width), height });
            x += r ((float) k.width) + r (10);
        }

        // Row 2: text buttons up, down and disabled; toggles off, on and disabled.
        int y = r (150);
        // x is reset for the new row but not between the two loops, so the toggles continue after
        // the three text buttons in 64-pixel steps.
        x = r (12);
        for (const auto& [text, state, enabled] : { std::tuple<const char*, juce::Button::ButtonState, bool> { "Up", juce::Button::buttonNormal, true },
                                                    { "Down", juce::Button::buttonDown, true },
                                                    { "Disabled", juce::Button::buttonNormal, false } })
        {
            auto button = std::make_unique<juce::TextButton> (text);
            button->setEnabled (enabled);
            auto& b = board.add (std::move (button), looks.knob, { x, y, r (56), r (26) });
            // The down state is forced after the button is on the board so it shows pressed
            // without a mouse.
            b.setState (state);
            x += r (64);
        }

        for (const auto& [text, on, enabled] : { std::tuple<const char*, bool, bool> { "Off", false, true }, { "On", true, true }, { "Disabled", true, false } })
        {
            auto toggle = std::make_unique<juce::ToggleButton> (text);
            toggle->setToggleState (on, juce::dontSendNotification);
            toggle->setEnabled (enabled);
            board.add (std::move (toggle), looks.knob, { x, y, r (56), r (26) });
            x += r (64);
        }

        // Row 3: big toggles off, on and disabled; framed and naked buttons.
        y = r (190);
        x = r (12);
        // The disabled DELTA is switched on, so the sample shows a lit toggle in its disabled
        // state.
        for (const auto& [text, on, enabled] : { std::tuple<const char*, bool, bool> { "DELTA", false, true }, { "BYPASS", true, true }, { "DELTA", true, false } })
        {
            auto toggle = std::make_unique<juce::ToggleButton> (text);
            toggle->setToggleState (on, juce::dontSendNotification);
            toggle->setEnabled (enabled);
            board.add (std::move (toggle), looks.bigButton, { x, y, r (56), r (49) });
            x += r (64);
        }

        board.add (std::make_unique<juce::TextButton> ("Quality"), looks.framed, { x, y, r (70), r (22) });
        // Reset sits r(27) below Quality in the same column, drawn with the caption look.
        board.add (std::make_unique<juce::TextButton> ("Reset"), looks.caption, { x, y + r (27), r (70), r (22) });
        x += r (82);

        // Row 3, right: combo box, editable value, framed label, captions.
        auto combo = std::make_unique<juce::ComboBox>();
        combo->addItemList ({ "Flat", "3dB/oct", "6dB/Oct", "12dB/Oct" }, 1);
        // Id 3 is the third item, "6dB/Oct".
        combo->setSelectedId (3, juce::dontSendNotification);
        combo->setJustificationType (juce::Justification::centred);
        board.add (std::move (combo), looks.knob, { x, y, r (65), r (23) });

        auto value = std::make_unique<juce::Label> (juce::String(), "-18.0 dB");
        // Being editable changes nothing in the picture unless an editor is open. The label is
        // drawn with its static text.
        value->setEditable (true);
        value->setJustificationType (juce::Justification::centred);
        board.add (std::move (value), looks.knob, { x, y + r (27), r (65), r (21) });
        x += r (77);

        auto framedLabel = std::make_unique<juce::Label> (juce::String(), "Stereo");
        framedLabel->setJustificationType (juce::Justification::centred);
        board.add (std::move (framedLabel), looks.framed, { x, y, r (65), r (22) });

        // The disabled editable value fills the slot below the framed label, r(27) down.
        auto disabledValue = std::make_unique<juce::Label> (juce::String(), "120 Hz");
        disabledValue->setEditable (true);
        disabledValue->setJustificationType (juce::Justification::centred);
        disabledValue->setEnabled (false);
        board.add (std::move (disabledValue), looks.knob, { x, y + r (27), r (65), r (21) });
        x += r (77);

        // Row 4: captions (embossed naked, panel label, disabled) and tabs.
        y = r (262);
        x = r (12);
        board.add (makeCaption ("THRESHOLD", juce::Justification::centred), looks.caption, { x, y, r (90), r (20) });
        // The two-line caption gets a taller box moved up by r(6), so its two lines centre on the
        // same row as the single-line ones.
        board.add (makeCaption ("PEAK\nCREST", juce::Justification::centred), looks.caption, { x + r (96), y - r (6), r (90), r (32) });
        // Drawn with the knob look rather than the caption look, so the two label styles can be
        // compared.
        board.add (makeCaption ("Panel label", juce::Justification::centred), looks.knob, { x + r (192), y, r (90), r (20) });
        auto dimmed = makeCaption ("Disabled", juce::Justification::centred);
        dimmed->setEnabled (false);
        board.add (std::move (dimmed), looks.caption, { x + r (288), y, r (90), r (20) });

        auto tabs = std::make_unique<juce::TabbedButtonBar> (juce::TabbedButtonBar::TabsAtTop);
        // Index -1 appends each tab in order.
        for (const auto* name : { "General", "Display", "About" })
            tabs->addTab (name, juce::Colour (0xff1c1c1c), -1);
        // Selects "Display" without sending a change message.
        tabs->setCurrentTabIndex (1, false);
        board.add (std::move (tabs), looks.knob, { r (12), r (310), r (300), r (28) });

        // The popup menu, as PopupMenu lays it out: items at their ideal size
        // inside the menu border.
        struct Item
        {
            const char* text;
            bool separator, active, highlighted, ticked, subMenu;
        };
        const std::vector<Item> items {
            { "Copy settings", false, true, true, false, false },
            { "Paste settings", false, true, false, false, false },
            { "", true, true, false, false, false },
            { "UI scale", false, true, false, false, true },
            { "100%", false, true, false, false, false },
            { "125%", false, true, false, true, false },
            { "150%", false, true, false, false, false },
            { "", true, true, false, false, false },
            { "Check for updates", false, false, false, false, false },
        };

        // Copies the item list and refers to `looks`, which outlives the board. The painter stacks
        // items from `border` downward, each at its ideal height and at the full inner width, not
        // its own ideal width.
        auto menu = std::make_unique<Painter> ([items, &looks] (juce::Graphics& g, juce::Component& c)
                                               {
            auto& lf = looks.knob;
            lf.drawPopupMenuBackground (g, c.getWidth(), c.getHeight());
            const auto border = lf.getPopupMenuBorderSize();
            int top = border;

            for (const auto& item : items)
            {
                int w = 0, h = 0;
                // The standard item height passed here is 0. Rows 578–587 pass the same arguments,
                // so the heights summed here match those used for the component's size.
                lf.getIdealPopupMenuItemSize (item.text, item.separator, 0, w, h);
                // The empty shortcut text and the null icon and text colour leave those parts to
                // the look's defaults.
                lf.drawPopupMenuItem (g, { border, top, c.getWidth() - 2 * border, h }, item.separator, item.active,
                                      item.highlighted, item.ticked, item.subMenu, item.text, {}, nullptr, nullptr);
                top += h;
            } });

        // Sizes the menu to the widest ideal item and the summed ideal heights, plus the border on
        // each side. The painted items then exactly fill the component.
        int menuWidth = 0, menuHeight = 0;
        for (const auto& item : items)
        {
            int w = 0, h = 0;
            looks.knob.getIdealPopupMenuItemSize (item.text, item.separator, 0, w, h);
            menuWidth = juce::jmax (menuWidth, w);
            menuHeight += h;
        }
        const auto border = looks.knob.getPopupMenuBorderSize();
        board.add (std::move (menu), looks.knob, { r (580), r (150), menuWidth + 2 * border, menuHeight + 2 * border });

        return board.createComponentSnapshot (board.getLocalBounds(), true, 1.0f);
    }

    // Parts of an image magnified with square pixels, side by side, so that
    // seams, edges and anti-aliasing can be judged.
    juce::Image closeUp (const juce::Image& source, std::initializer_list<juce::Rectangle<int>> areas, int zoom)
    {
        int width = 0, height = 0;
        for (const auto& a : areas)
        {
            // Each area adds its zoomed width plus an 8-pixel gap, the last one included. At s = 1
            // and zoom 4, a 98 by 120 area takes 400 by 480.
            width += a.getWidth() * zoom + 8;
            height = juce::jmax (height, a.getHeight() * zoom);
        }

        juce::Image result (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (result);
        g.fillAll (juce::Colour (0xff303030));
        // Low resampling quality keeps each source pixel a hard-edged zoom-by-zoom block instead
        // of smoothing it.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        int x = 0;

        for (const auto& a : areas)
        {
            // Each area is copied from the source and stretched into its slot; the slots are
            // top-aligned.
            g.drawImage (source, x, 0, a.getWidth() * zoom, a.getHeight() * zoom, a.getX(), a.getY(), a.getWidth(), a.getHeight());
            x += a.getWidth() * zoom + 8;
        }

        return result;
    }
}

TEST (PanelLookGallery, RendersEveryWidgetAtEveryScale)
{
    const auto folder = galleryFolder();
    // Also succeeds when the folder already exists, so repeated runs pass.
    ASSERT_TRUE (folder.createDirectory().wasOk());

    for (const auto s : { 1.0f, 1.25f, 1.5f })
    {
        // Labels any failure inside this iteration with the scale being rendered.
        SCOPED_TRACE (s);
        const auto panel = renderPanel (s);
        const auto widgets = renderWidgets (s);
        ASSERT_TRUE (panel.isValid());
        ASSERT_TRUE (widgets.isValid());

        const auto panelFile = folder.getChildFile ("panel-" + scaleSuffix (s) + ".png");
        const auto widgetsFile = folder.getChildFile ("widgets-" + scaleSuffix (s) + ".png");
        EXPECT_TRUE (writePng (panel, panelFile)) << panelFile.getFullPathName();
        EXPECT_TRUE (writePng (widgets, widgetsFile)) << widgetsFile.getFullPathName();
        // Uses the same half-up rounding as the render functions, so the close-up areas given in
        // 1x units land on the same scaled pixels.
        const auto r = [s] (float k)
        { return (int) std::floor (k * s + 0.5f); };
        const auto detailFile = folder.getChildFile ("closeup-" + scaleSuffix (s) + ".png");
        // Three panel regions are magnified four times, side by side.
        EXPECT_TRUE (writePng (closeUp (panel, { { r (132), r (8), r (98), r (120) }, { r (645), r (150), r (78), r (120) }, { r (8), r (112), r (112), r (62) } }, 4),
                               detailFile))
            << detailFile.getFullPathName();

        // A written PNG larger than 1000 bytes is taken as proof that an actual picture was saved.
        EXPECT_GT (panelFile.getSize(), 1000);
        EXPECT_GT (widgetsFile.getSize(), 1000);
    }
}
