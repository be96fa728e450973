/*
 * Builds one picture sheet per UI scale from the project's looks and writes it, with every piece
 * also saved as a separate PNG. For each scale a Looks bundle sets every look to that scale. The
 * render functions then either build real JUCE components on a Panel and snapshot them, or call a
 * look's drawing methods straight into an image. Each image goes to Sheet::place, which lines the
 * pieces up in rows. Sheet::render then paints all of them with captions onto one dark image,
 * saved as overlay-looks-<scale>.png. The Looks bundle is created before every render call for its
 * scale and outlives every Panel built from it, and the alert piece is only made when a display is
 * present.
 */
#include "OverlayTestSupport.h"

#include "lookandfeel/LfBubbleTextEditor.h"
#include "lookandfeel/LfTextEditor.h"
#include "lookandfeel/LookAndFeelBigLabel.h"
#include "lookandfeel/LookAndFeelContextMenu.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelOverlayButton.h"
#include "lookandfeel/LookAndFeelOverlayCheckbox.h"
#include "lookandfeel/LookAndFeelOverlaySymbol.h"
#include "lookandfeel/LookAndFeelToolbar.h"
#include "lookandfeel/LookAndFeelToolbarAB.h"
#include "lookandfeel/LookAndFeelToolbarBA.h"
#include "lookandfeel/LookAndFeelToolbarSymbol.h"

#include <gtest/gtest.h>

/*  Renders the overlay, context-menu and toolbar looks the way the editor uses
    them (a settings-style dialog, an alert box, open menus, the toolbar row and
    tooltips) at the three UI scales, into <build>/tests/overlay-look-gallery/. The pictures
    are for people to look at; the test only checks that they were written. */

using namespace overlaylook;

namespace
{
    // Wraps a single code point in a String, so the symbol looks receive it as a one-character
    // button text.
    juce::String glyph (juce::juce_wchar c) { return juce::String::charToString (c); }

    // Every look the editor and its overlays own, at one scale.
    struct Looks
    {
        // Gives all twelve looks the same scale, so every piece of one sheet is drawn at one UI
        // scale; a look added as a member but not to this list keeps whatever scale it starts
        // with.
        explicit Looks (float s)
        {
            for (juce::ScalableLookAndFeel* look : std::initializer_list<juce::ScalableLookAndFeel*> {
                     &overlay, &textEditor, &bubble, &checkbox, &symbol, &overlayButton, &bigLabel,
                     &contextMenu, &toolbar, &toolbarSymbol, &toolbarAB, &toolbarBA })
                look->scale = s;
        }

        // Components made by the render functions point at these members, so a bundle has to stay
        // alive until those components are destroyed or their looks are reset.
        LookAndFeelOverlay overlay;
        LfTextEditor textEditor;
        LfBubbleTextEditor bubble;
        LookAndFeelOverlayCheckbox checkbox;
        LookAndFeelOverlaySymbol symbol;
        LookAndFeelOverlayButton overlayButton;
        LookAndFeelBigLabel bigLabel;
        LookAndFeelContextMenu contextMenu;
        LookAndFeelToolbar toolbar;
        LookAndFeelToolbarSymbol toolbarSymbol;
        LookAndFeelToolbarAB toolbarAB;
        LookAndFeelToolbarBA toolbarBA;
    };

    // Clears the look-and-feel of every child before the looks go away.
    struct Panel : public juce::Component
    {
        explicit Panel (juce::Colour backgroundToUse) :
            background (backgroundToUse) {}

        // The body runs before the owned vector is destroyed, so every child still exists while
        // its look pointer is cleared.
        ~Panel() override
        {
            for (auto* child : getChildren())
                child->setLookAndFeel (nullptr);
        }

        // Sets the look and bounds before adding, takes a reference and then moves the pointer
        // into owned; moving a unique_ptr keeps the same object, so the returned reference stays
        // valid as long as the Panel does, which lets callers chain setters such as setEnabled or
        // setToggleState.
        template <typename ComponentType>
        ComponentType& add (std::unique_ptr<ComponentType> component, juce::LookAndFeel& look, juce::Rectangle<int> bounds)
        {
            component->setLookAndFeel (&look);
            component->setBounds (bounds);
            addAndMakeVisible (*component);
            auto& result = *component;
            owned.push_back (std::move (component));
            return result;
        }

        void paint (juce::Graphics& g) override { g.fillAll (background); }

        juce::Colour background;
        // The components are owned here, not by JUCE's child list; they are destroyed with the
        // Panel, after the destructor body has reset their looks.
        std::vector<std::unique_ptr<juce::Component>> owned;
    };

    // Scales a layout rectangle given in 1.0 pixels and truncates each value: at s = 1.25, (18,
    // 14, 110, 26) becomes (22, 17, 137, 32).
    juce::Rectangle<int> sc (float s, int x, int y, int w, int h)
    {
        return { (int) (x * s), (int) (y * s), (int) (w * s), (int) (h * s) };
    }

    //==========================================================================
    // The toolbar strip along the top of the editor, on the editor's black.
    juce::Image renderToolbar (Looks& looks, float s)
    {
        // Rounded rather than truncated: at s = 1.25, 28 x 1.25 + 0.5 = 35.5 gives 35, so y = 3
        // and each control is 35 - 6 = 29 pixels tall.
        const auto height = (int) (28.0f * s + 0.5f);
        Panel strip (juce::Colours::black);
        strip.setSize ((int) (760 * s), height);

        const auto y = (int) (3 * s);
        const auto h = height - 2 * y;
        int x = (int) (6 * s);

        // Places one toggle at the running x and moves x past it plus a 4-unit gap, both scaled:
        // at s = 1.25 a 26-wide toggle is 32 pixels wide and moves x by 37. Because x is captured
        // by reference, the separate x += steps between calls widen the gaps between groups.
        const auto toggle = [&] (const juce::String& text, juce::LookAndFeel& look, int width) -> juce::ToggleButton&
        {
            auto& b = strip.add (std::make_unique<juce::ToggleButton> (text), look, { x, y, (int) (width * s), h });
            x += (int) ((width + 4) * s);
            return b;
        };

        toggle (glyph (0xf060), looks.toolbarSymbol, 26);
        toggle (glyph (0xf061), looks.toolbarSymbol, 26).setEnabled (false);
        x += (int) (8 * s);
        // An empty text: the AB and BA toggles carry no label text of their own here, and this one
        // gets a tooltip instead.
        toggle ({}, looks.toolbarAB, 40).setTooltip ("State A");
        toggle ("A > B", looks.toolbar, 50);
        x += (int) (8 * s);

        // The combo box goes through add directly because it is not a toggle, so x is advanced by
        // hand afterwards, leaving the same 4-unit gap (204 - 200).
        auto& presets = strip.add (std::make_unique<juce::ComboBox>(), looks.toolbar, { x, y, (int) (200 * s), h });
        presets.addItem ("Gentle Glue", 1);
        presets.setSelectedId (1, juce::dontSendNotification);
        x += (int) (204 * s);

        toggle (glyph (0xf0d8), looks.toolbarSymbol, 22);
        toggle (glyph (0xf0d7), looks.toolbarSymbol, 22);
        x += (int) (8 * s);

        auto& help = toggle (glyph (0xf128), looks.toolbarSymbol, 26);
        // Help is shown switched on with an orange text colour, and the next toggle is held in the
        // pressed state, so the sheet shows on, pressed and plain toggles side by side.
        help.setColour (juce::TextButton::textColourOnId, juce::Colours::orange);
        help.setToggleState (true, juce::dontSendNotification);
        toggle (glyph (0xf013), looks.toolbarSymbol, 26).setState (juce::Button::buttonDown);
        toggle (glyph (0xf004), looks.toolbarSymbol, 26);
        x += (int) (8 * s);
        toggle ({}, looks.toolbarBA, 40);
        toggle ("A < B", looks.toolbar, 50).setToggleState (true, juce::dontSendNotification);

        // The snapshot is taken while strip and its children still exist; strip is destroyed on
        // return.
        return snapshot (strip);
    }

    //==========================================================================
    struct MenuItem
    {
        juce::String text;
        bool separator = false;
        bool active = true;
        bool ticked = false;
        bool subMenu = false;
        juce::String shortcut;
        // A non-empty header turns the entry into a section header; renderMenu then draws only the
        // name and ignores every other field.
        juce::String header;
    };

    // Builds an active, unticked plain entry. inactive, ticked and subMenu take an item by value
    // and return the changed copy, so they nest as in ticked (item ("100 %")).
    MenuItem item (const juce::String& text, const juce::String& shortcut = {})
    {
        MenuItem i;
        i.text = text;
        i.shortcut = shortcut;
        return i;
    }

    MenuItem inactive (MenuItem i)
    {
        i.active = false;
        return i;
    }
    MenuItem ticked (MenuItem i)
    {
        i.ticked = true;
        return i;
    }
    MenuItem subMenu (MenuItem i)
    {
        i.subMenu = true;
        return i;
    }
    MenuItem separator()
    {
        MenuItem i;
        i.separator = true;
        return i;
    }
    MenuItem header (const juce::String& name)
    {
        MenuItem i;
        i.header = name;
        return i;
    }

    // A menu laid out as JUCE lays it out: items at their ideal heights inside
    // a two-pixel border, one of them highlighted.
    juce::Image renderMenu (juce::LookAndFeel& look, const std::vector<MenuItem>& items, int highlighted, int minWidth)
    {
        const auto border = look.getPopupMenuBorderSize();
        int width = minWidth, height = 2 * border;
        std::vector<int> heights;

        // First pass: measures each entry with the look's own ideal-size call. The image height is
        // both borders plus the sum of the ideal heights, and the width is the widest entry plus
        // both borders, never less than minWidth.
        for (const auto& item : items)
        {
            int w = 0, h = 0;
            // Text and shortcut are measured together with three spaces between them, so a long
            // shortcut widens the menu; a header is measured by its name alone, and the standard
            // height of 0 lets the look pick each height.
            look.getIdealPopupMenuItemSize (item.header.isNotEmpty() ? item.header : item.text + "   " + item.shortcut,
                                            item.separator, 0, w, h);
            width = juce::jmax (width, w + 2 * border);
            heights.push_back (h);
            height += h;
        }

        // Second pass: paints each entry into the row measured for it; heights and items are
        // indexed with the same i, so they must stay the same length.
        return paintImage (width, height, [&] (juce::Graphics& g)
                           {
            look.drawPopupMenuBackground (g, width, height);
            int y = border;

            for (size_t i = 0; i < items.size(); ++i)
            {
                const auto& item = items[i];
                const juce::Rectangle<int> area (border, y, width - 2 * border, heights[i]);

                if (item.header.isNotEmpty())
                    look.drawPopupMenuSectionHeader (g, area, item.header);
                else
                    look.drawPopupMenuItem (g, area, item.separator, item.active, (int) i == highlighted, item.ticked,
                                            item.subMenu, item.text, item.shortcut, nullptr, nullptr);
                y += heights[i];
            } });
    }

    juce::Image renderContextMenu (Looks& looks)
    {
        // Index 5 counts the header and the separator, so the highlighted row is "Paste state"; a
        // minWidth of 0 lets the widest entry set the width.
        return renderMenu (looks.contextMenu, {
                                                  header ("VLK Brisemont (1)"),
                                                  item ("Undo: Threshold -12.0 dB", "Ctrl+Z"),
                                                  inactive (item ("Redo", "Ctrl+Y")),
                                                  separator(),
                                                  item ("Copy state", "Ctrl+C"),
                                                  item ("Paste state", "Ctrl+V"),
                                                  item ("Share preset..."),
                                                  separator(),
                                                  subMenu (item ("UI scale")),
                                                  ticked (item ("100 %")),
                                                  item ("Rename instance..."),
                                              },
                           5, 0);
    }

    juce::Image renderToolbarMenu (Looks& looks)
    {
        // Index 1 highlights "Precise", the row under the ticked one.
        return renderMenu (looks.toolbar, {
                                              ticked (item ("Eco")),
                                              item ("Precise"),
                                              separator(),
                                              subMenu (item ("Set quality for all instances")),
                                              inactive (item ("Oversampling off")),
                                          },
                           1, 0);
    }

    juce::Image renderTooltip (juce::LookAndFeel& look, const juce::String& text)
    {
        // Asks the look for the tooltip rectangle with the tip at the origin inside a 2000 x 2000
        // area, then paints it into an image of exactly that size; the position of the returned
        // bounds is not used.
        const auto bounds = look.getTooltipBounds (text, { 0, 0 }, { 0, 0, 2000, 2000 });
        return paintImage (bounds.getWidth(), bounds.getHeight(), [&] (juce::Graphics& g)
                           { look.drawTooltip (g, text, bounds.getWidth(), bounds.getHeight()); });
    }

    //==========================================================================
    // A settings-style dialog in its window: title bar with the close button,
    // page buttons, headline, check circles and boxes, text fields, a value
    // bar, a box, symbol buttons and push buttons.
    juce::Image renderDialog (Looks& looks, float s)
    {
        // Only a close button is requested, and the window is not put on the desktop (the last
        // argument is false), so it is painted only through the snapshot.
        juce::DocumentWindow window ("Settings", juce::Colour (0xffeeeeee), juce::DocumentWindow::closeButton, false);
        window.setLookAndFeel (&looks.overlay);
        // Truncated like sc: 33 at 1.0, 41 at 1.25, 49 at 1.5.
        window.setTitleBarHeight ((int) (33 * s));

        auto content = std::make_unique<Panel> (juce::Colour (0xffeeeeee));
        auto& c = *content;
        c.setSize ((int) (520 * s), (int) (330 * s));

        // Page buttons down the left.
        const char* pages[] = { "Mouse", "Display", "Updates", "Local data", "About" };
        for (int i = 0; i < 5; ++i)
        {
            // Only the second page (i == 1) is toggled on, matching the "Display" headline.
            auto& page = c.add (std::make_unique<juce::ToggleButton> (pages[i]), looks.overlayButton, sc (s, 18, 14 + 30 * i, 110, 26));
            page.setToggleState (i == 1, juce::dontSendNotification);
        }

        c.add (std::make_unique<juce::Label> ("h", "Display"), looks.bigLabel, sc (s, 140, 8, 250, 36));
        c.add (std::make_unique<juce::Label> ("l", "UI scale"), looks.overlayButton, sc (s, 140, 48, 200, 24));

        const char* scaleNames[] = { "100 %", "125 %", "150 %" };
        for (int i = 0; i < 3; ++i)
        {
            auto& radio = c.add (std::make_unique<juce::ToggleButton> (scaleNames[i]), looks.overlay, sc (s, 142 + 86 * i, 76, 80, 20));
            radio.setToggleState (i == 0, juce::dontSendNotification);
        }

        auto& highQuality = c.add (std::make_unique<juce::ToggleButton> ("Always render at highest quality"),
                                   looks.checkbox, sc (s, 142, 106, 300, 22));
        highQuality.setToggleState (true, juce::dontSendNotification);
        c.add (std::make_unique<juce::ToggleButton> ("Use OpenGL"), looks.checkbox, sc (s, 142, 132, 300, 22));
        c.add (std::make_unique<juce::ToggleButton> ("Legacy plug-in id (needs restart)"), looks.checkbox, sc (s, 142, 158, 300, 22))
            .setEnabled (false);

        c.add (std::make_unique<juce::Label> ("l", "Frame rate"), looks.overlayButton, sc (s, 140, 188, 120, 24));
        auto& rate = c.add (std::make_unique<juce::Slider> (juce::Slider::LinearBar, juce::Slider::TextBoxLeft),
                            looks.overlay, sc (s, 262, 190, 120, 22));
        rate.setRange (5, 100, 1);
        rate.setValue (25);
        rate.setTextValueSuffix (" fps");

        auto& box = c.add (std::make_unique<juce::ComboBox>(), looks.overlay, sc (s, 392, 190, 110, 22));
        box.addItem ("Eco", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setColour (juce::ComboBox::textColourId, juce::Colour (0xff111111)); // the look's own text colour is white

        auto& field = c.add (std::make_unique<juce::TextEditor>(), looks.textEditor, sc (s, 142, 222, 240, 24));
        // The font height is truncated to whole pixels before conversion: 14 x 1.25 = 17.5 gives
        // 17.
        field.setFont (juce::Font ((float) (int) (14 * s)));
        field.setText ("VLK Brisemont (1)");
        field.setIndents ((int) (6 * s), (int) (4 * s));

        const juce::juce_wchar symbols[] = { 0xf07c, 0xf0ac, 0xf1f8 };
        for (int i = 0; i < 3; ++i)
            c.add (std::make_unique<juce::TextButton> (glyph (symbols[i])), looks.symbol, sc (s, 392 + 38 * i, 222, 32, 24));

        c.add (std::make_unique<juce::TextButton> ("Export"), looks.overlay, sc (s, 142, 270, 90, 26));
        c.add (std::make_unique<juce::TextButton> ("Import"), looks.overlay, sc (s, 240, 270, 90, 26)).setEnabled (false);
        c.add (std::make_unique<juce::TextButton> ("OK"), looks.overlay, sc (s, 412, 270, 90, 26)).setState (juce::Button::buttonOver);
        c.add (std::make_unique<juce::TextButton> ("Help"), looks.overlayButton, sc (s, 18, 270, 90, 26));

        // release hands the raw pointer to the window, which now owns the content; true resizes
        // the window to fit it.
        window.setContentOwned (content.release(), true);
        const auto image = snapshot (window);
        // The order matters. The image is taken first. clearContentComponent then deletes the
        // content Panel, whose destructor clears its children's looks. Only then is the window's
        // own look reset, before the window goes out of scope while Looks is still alive.
        window.clearContentComponent();
        window.setLookAndFeel (nullptr);
        return image;
    }

    // The help bubble's text on the bubble's own pale yellow.
    juce::Image renderBubble (Looks& looks, float s)
    {
        // Pale yellow ground; the title label's outline colour is set to transparent, and the
        // read-only editor below it holds the description.
        Panel bubble (juce::Colour (0xfffff8d8));
        bubble.setSize ((int) (260 * s), (int) (64 * s));
        bubble.add (std::make_unique<juce::Label> ("t", "Threshold"), looks.bubble, sc (s, 8, 6, 244, 22))
            .setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
        auto& text = bubble.add (std::make_unique<juce::TextEditor>(), looks.bubble, sc (s, 8, 30, 244, 26));
        text.setText ("Level above which the gain is reduced.");
        text.setReadOnly (true);
        return snapshot (bubble);
    }

    // Alerts are made and laid out by the default look, which the editor sets
    // to its overlay look at the editor's scale.
    juce::Image renderAlert (Looks& looks)
    {
        // Keeps a reference to the current default so it can be restored at the end; the alert is
        // reset before the restore, so it is destroyed while the overlay look is still the
        // default.
        auto& previousDefault = juce::LookAndFeel::getDefaultLookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel (&looks.overlay);

        // Two buttons from the two labels, no icon and no associated component; the alert window
        // is owned by the unique_ptr.
        std::unique_ptr<juce::AlertWindow> alert (looks.overlay.createAlertWindow (
            "Delete preset", "Delete the user preset \"Gentle Glue\"? This cannot be undone.",
            "Delete", "Cancel", {}, juce::MessageBoxIconType::NoIcon, 2, nullptr));
        const auto image = snapshot (*alert);
        alert.reset();

        juce::LookAndFeel::setDefaultLookAndFeel (&previousDefault);
        return image;
    }

    //==========================================================================
    struct Sheet
    {
        explicit Sheet (float s) :
            scale (s) {}

        void place (const juce::Image& image, const juce::String& caption, const juce::String& fileName)
        {
            // Each piece also gets a picture of its own, at its real size.
            writePng (image, galleryFolder().getChildFile (fileName + "-" + juce::String (scale, 2) + ".png"));

            const auto captionHeight = 18;
            // Wraps to a new row when the piece would pass maxWidth, unless it is already first in
            // its row. A piece wider than 1400 pixels therefore still gets placed, on a row of its
            // own. Example: after an 800-wide piece x is 840; a 700-wide piece would end at 1540,
            // so it starts at x = 20, y = rowBottom + 20.
            if (x + image.getWidth() > maxWidth && x > margin)
            {
                x = margin;
                y = rowBottom + margin;
            }

            // The stored origin sits below an 18-pixel caption strip; render draws the caption 16
            // pixels above it.
            pieces.push_back ({ image, caption, { x, y + captionHeight } });
            x += image.getWidth() + margin;
            // rowBottom holds the lowest edge of all pieces so far, so wrapping and newRow always
            // start below every earlier piece.
            rowBottom = juce::jmax (rowBottom, y + captionHeight + image.getHeight());
        }

        // Calling this twice in a row has the same effect as calling it once, since rowBottom only
        // changes when a piece is placed.
        void newRow()
        {
            x = margin;
            y = rowBottom + margin;
        }

        juce::Image render() const
        {
            // The sheet is as wide as the rightmost piece plus one margin and as tall as rowBottom
            // plus one margin; with no pieces it comes out 20 x 40.
            int width = 0;
            for (const auto& p : pieces)
                width = juce::jmax (width, p.origin.x + p.image.getWidth());

            return paintImage (width + margin, rowBottom + margin, [&] (juce::Graphics& g)
                               {
                g.fillAll (juce::Colour (0xff2b2d30));
                g.setFont (juce::Font (12.0f));

                for (const auto& p : pieces)
                {
                    g.setColour (juce::Colour (0xffb0b4ba));
                    // The caption box reaches 200 pixels past the piece, so a long caption over a
                    // narrow picture, such as the toolbar's, is not cut to the picture's width.
                    g.drawText (p.caption, p.origin.x, p.origin.y - 16, p.image.getWidth() + 200, 14, juce::Justification::left);
                    g.drawImageAt (p.image, p.origin.x, p.origin.y);
                } });
        }

        struct Piece
        {
            juce::Image image;
            juce::String caption;
            juce::Point<int> origin;
        };

        float scale;
        static constexpr int margin = 20;
        int maxWidth = 1400;
        // x and y are where the next piece goes; all three fields start at margin.
        int x = margin, y = margin, rowBottom = margin;
        std::vector<Piece> pieces;
    };
}

TEST (OverlayGallery, RendersEveryLookAtEveryScale)
{
    // The editor makes its overlay look JUCE's default, so fonts without a
    // typeface of their own (the toggles' and the alert title's) resolve to
    // the shared regular face there as well.
    LookAndFeelOverlay defaultLook;
    juce::LookAndFeel::setDefaultLookAndFeel (&defaultLook);

    const auto folder = galleryFolder();

    // Looks and Sheet are rebuilt for each scale, so every sheet starts empty and every look
    // carries only that scale.
    for (float s : scales)
    {
        SCOPED_TRACE (s);
        Looks looks (s);
        Sheet sheet (s);

        const auto scaleName = juce::String (s, 2);
        sheet.place (renderToolbar (looks, s), "Toolbar at " + scaleName + ": undo, redo (disabled), State A, copy, presets, "
                                                                           "previous, next, help (on), settings (pressed), edition, State B, copy (on)",
                     "toolbar");
        sheet.newRow();
        sheet.place (renderDialog (looks, s), "Dialog window", "dialog");

        // Without a display the alert piece is skipped and that sheet lacks it; every other piece
        // is still placed.
        if (hasDisplay())
            sheet.place (renderAlert (looks), "Alert box", "alert");

        sheet.newRow();
        sheet.place (renderContextMenu (looks), "Context menu", "context-menu");
        sheet.place (renderToolbarMenu (looks), "Toolbar menu", "toolbar-menu");
        sheet.place (renderTooltip (looks.toolbar, "Copy A to B"), "Toolbar tooltip", "tooltip-toolbar");
        sheet.place (renderTooltip (looks.toolbar, "Drag up or down to change the threshold. Double-click to type a value, right-click for the menu."),
                     "Toolbar tooltip, long", "tooltip-toolbar-long");
        sheet.place (renderTooltip (looks.contextMenu, "Paste state"), "Menu tooltip", "tooltip-menu");
        sheet.place (renderTooltip (looks.overlay, "Opens the folder"), "Overlay tooltip", "tooltip-overlay");
        sheet.place (renderBubble (looks, s), "Help bubble text", "help-bubble");

        const auto file = folder.getChildFile ("overlay-looks-" + scaleName + ".png");
        EXPECT_TRUE (writePng (sheet.render(), file)) << file.getFullPathName();
        // Only checks that an image reached the file; the size floor rejects an empty or nearly
        // empty PNG, not a wrong picture.
        EXPECT_GT (file.getSize(), 1000);
    }

    // Drops the default pointer before defaultLook is destroyed at the end of the test, so JUCE
    // falls back to its own default look.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
