/*
 * Pins down how the overlay looks lay out and paint, mostly by painting into images and reading
 * back pixels, or by recording the glyphs drawn. Each test builds a look, often once per entry of
 * scales, and either attaches it to a real JUCE component or calls its drawing methods directly.
 * The results are compared against colours, rows and rectangles worked by hand in the case tables.
 * The tests reset a component's look to nullptr before the component or the look goes out of
 * scope. Tests that build an alert window skip themselves when hasDisplay is false.
 */
#include "OverlayTestSupport.h"

#include "lookandfeel/LfBubbleTextEditor.h"
#include "lookandfeel/LfTextEditor.h"
#include "lookandfeel/LookAndFeelBigLabel.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelOverlayButton.h"
#include "lookandfeel/LookAndFeelOverlayCheckbox.h"
#include "lookandfeel/LookAndFeelOverlaySymbol.h"

#include <gtest/gtest.h>

#include <vector>

using namespace overlaylook;

namespace
{
    // One expected button: its text, the command id it must carry as its return value, the keys it
    // must be registered for and the keys that must not trigger it.
    struct ExpectedButton
    {
        const char* name;
        int returnValue;
        std::vector<juce::KeyPress> keys;
        std::vector<juce::KeyPress> notKeys;
    };

    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    const juce::KeyPress ret (juce::KeyPress::returnKey);
    // Key code only, with no modifiers and no text character.
    juce::KeyPress letter (char c) { return juce::KeyPress (c, 0, 0); }

    // An alert window's buttons, in the order they were added.
    std::vector<juce::TextButton*> buttonsOf (juce::AlertWindow& alert)
    {
        std::vector<juce::TextButton*> buttons;
        // dynamic_cast skips the alert's other children, so message text and labels do not count
        // as buttons.
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (button);
        return buttons;
    }
}

TEST (OverlayLook, AlertWindowsGetTheirButtonsReturnValuesAndShortcuts)
{
    struct Case
    {
        const char* name;
        int numButtons;
        const char* b1;
        const char* b2;
        const char* b3;
        std::vector<ExpectedButton> buttons;
    };

    // The tables encode these rules. The last button returns 0 and takes Escape, and the others
    // count up from 1. Return goes to the first button only with one or two buttons. A first
    // letter goes to the first button that has it, and the third of three buttons gets none. A
    // count of 0 or 4 must give no buttons at all.
    const std::vector<Case> cases = {
        { "one button", 1, "OK", "", "", { { "OK", 0, { escape, ret }, {} } } },
        { "two buttons", 2, "Save", "Cancel", "", { { "Save", 1, { ret, letter ('s') }, { escape } }, { "Cancel", 0, { escape, letter ('c') }, { ret } } } },
        { "two buttons, same first letter", 2, "Delete", "Discard", "", { { "Delete", 1, { ret, letter ('d') }, {} }, { "Discard", 0, { escape }, { letter ('d') } } } },
        { "three buttons", 3, "Yes", "No", "Cancel", { { "Yes", 1, { letter ('y') }, { ret } }, { "No", 2, { letter ('n') }, {} }, { "Cancel", 0, { escape }, { letter ('c') } } } },
        { "three buttons, same first letter", 3, "Save", "Skip", "Cancel", { { "Save", 1, { letter ('s') }, {} }, { "Skip", 2, {}, { letter ('s') } }, { "Cancel", 0, { escape }, {} } } },
        { "no buttons", 0, "A", "B", "C", {} },
        { "four buttons", 4, "A", "B", "C", {} },
    };

    // JUCE 7's AlertWindow measures the monitor while it is constructed.
    if (! hasDisplay())
        GTEST_SKIP() << "an alert window needs a display (the suite runs under Xvfb)";

    LookAndFeelOverlay look;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<juce::AlertWindow> alert (look.createAlertWindow ("Title", "Message", c.b1, c.b2, c.b3,
                                                                          juce::MessageBoxIconType::NoIcon,
                                                                          c.numButtons, nullptr));
        ASSERT_NE (alert, nullptr);
        EXPECT_FALSE (alert->isOpaque()); // the panel has rounded corners
        // The alert's own count and the child scan are both compared with the table, so a button
        // missing from either fails here before the per-button checks.
        ASSERT_EQ (alert->getNumButtons(), (int) c.buttons.size());
        const auto buttons = buttonsOf (*alert);
        ASSERT_EQ (buttons.size(), c.buttons.size());

        for (int i = 0; i < (int) c.buttons.size(); ++i)
        {
            const auto& expected = c.buttons[(size_t) i];
            auto* button = buttons[(size_t) i];
            SCOPED_TRACE (expected.name);

            EXPECT_EQ (button->getButtonText(), expected.name);
            EXPECT_EQ (button->getCommandID(), expected.returnValue);

            for (const auto& key : expected.keys)
                EXPECT_TRUE (button->isRegisteredForShortcut (key)) << key.getTextDescription();

            for (const auto& key : expected.notKeys)
                EXPECT_FALSE (button->isRegisteredForShortcut (key)) << key.getTextDescription();
        }
    }
}

TEST (OverlayLook, TitleBarHasOnlyACloseButtonPlacedByTheTitleBarHeight)
{
    struct Case
    {
        float scale;
        int titleBarHeight;
        juce::Rectangle<int> closeBounds; // worked by hand from the title bar (1, 1, 398, H)
    };

    // e = H - H/8, b = int(H / 2.6); x = 1 + 398 - e - e/4 - int(3.5 s); y = 1 + b - 1.
    const Case cases[] = {
        { 1.0f, 33, { 360, 12, 29, 12 } },
        { 1.25f, 41, { 350, 15, 36, 15 } },
        { 1.5f, 49, { 341, 18, 43, 18 } },
        { 1.0f, 26, { 368, 10, 23, 10 } },
    };

    // Worked for the first case: e = 33 - 4 = 29, b = int (12.69) = 12, x = 399 - 29 - 7 - 3 =
    // 360, y = 12, and the button is e wide and b tall, giving (360, 12, 29, 12). At 1.25 and 41:
    // e = 36, b = 15, x = 399 - 36 - 9 - 4 = 350.
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + juce::String (c.scale) + ", title bar " + juce::String (c.titleBarHeight));

        LookAndFeelOverlay look;
        look.scale = c.scale;

        // The window asks for all three buttons, so the null minimise and maximise checks below
        // show the look declining them.
        juce::DocumentWindow window ("Settings", juce::Colours::grey, juce::DocumentWindow::allButtons, false);
        window.setLookAndFeel (&look);
        window.setTitleBarHeight (c.titleBarHeight);
        // A 400-pixel window leaves a 398-wide title bar starting at (1, 1), the base the case
        // bounds are worked from.
        window.setBounds (0, 0, 400, 300);

        ASSERT_EQ (window.getTitleBarArea(), juce::Rectangle<int> (1, 1, 398, c.titleBarHeight));
        EXPECT_EQ (window.getMinimiseButton(), nullptr);
        EXPECT_EQ (window.getMaximiseButton(), nullptr);

        auto* close = window.getCloseButton();
        ASSERT_NE (close, nullptr);
        EXPECT_EQ (close->getName(), "close");
        EXPECT_NE (dynamic_cast<juce::ShapeButton*> (close), nullptr);
        EXPECT_EQ (close->getBounds(), c.closeBounds);

        // The cross is drawn, in near-black, inside the button.
        const auto image = snapshot (window);
        // Near-black, nearly opaque pixels inside the close button's bounds count as the cross;
        // more than four are required.
        const auto cross = findInk (image, close->getBounds(), [] (juce::Colour p)
                                    { return grey (p) < 40 && p.getAlpha() > 200; });
        EXPECT_GT (cross.count, 4);

        // The title sits at the left of the bar, dark on light.
        const auto title = findInk (image, { 0, 1, 200, c.titleBarHeight },
                                    [] (juce::Colour p)
                                    { return grey (p) < 60 && p.getAlpha() > 200; });
        EXPECT_GT (title.count, 20);
        EXPECT_LT (title.bounds.getX(), 40);

        window.setLookAndFeel (nullptr);
    }

    LookAndFeelOverlay look;

    // Asked directly, the look returns no button for the minimise and maximise types; the
    // unique_ptr would delete one if it were returned.
    for (int type : { juce::DocumentWindow::minimiseButton, juce::DocumentWindow::maximiseButton })
        EXPECT_EQ (std::unique_ptr<juce::Button> (look.createDocumentWindowButton (type)), nullptr);
}

TEST (OverlayLook, ButtonBodyGradientFollowsTheButtonState)
{
    // A 60 x 40 body: the gradient runs from y 2 to y 36 (h - 4); a raised
    // body's fill ends one row above a pressed one's.
    struct Case
    {
        const char* name;
        bool highlighted;
        bool down;
        juce::uint32 top;
        juce::uint32 bottom;
        int lastFillRow;
    };

    // Highlighting only lightens the released colours; pressing wins over highlighting, so both
    // pressed rows expect the same colours and the same last fill row.
    const Case cases[] = {
        { "released", false, false, 0xffeaeaea, 0xffdddddd, 36 },
        { "highlighted", true, false, 0xfff9f9f9, 0xffebebeb, 36 },
        { "pressed", false, true, 0xffe7e7e7, 0xffd9d9d9, 37 },
        { "pressed and highlighted", true, true, 0xffe7e7e7, 0xffd9d9d9, 37 },
    };

    for (float s : scales)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (s));

            LookAndFeelOverlay look;
            look.scale = s;
            const auto image = paintImage (60, 40, [&] (juce::Graphics& g)
                                           { look.drawButtonBody (g, c.highlighted, c.down, true, 0, 0, 60, 40); });

            EXPECT_TRUE (near (pixel (image, 30, 2), juce::Colour (c.top), 1)) << pixel (image, 30, 2).toString();
            EXPECT_TRUE (near (pixel (image, 30, c.lastFillRow), juce::Colour (c.bottom), 1))
                << pixel (image, 30, c.lastFillRow).toString();

            // Under the fill: the white rim.
            EXPECT_EQ (pixel (image, 30, c.lastFillRow + 1), juce::Colours::white);
            // Column 1 at mid-height lies in the left rim, which is white in every state.
            EXPECT_EQ (pixel (image, 1, 20), juce::Colours::white);
        }
    }

    // A disabled body is painted at half opacity.
    LookAndFeelOverlay look;
    const auto disabled = paintImage (60, 40, [&] (juce::Graphics& g)
                                      { look.drawButtonBody (g, false, false, false, 0, 0, 60, 40); });
    EXPECT_NEAR (pixel (disabled, 30, 20).getAlpha(), 128, 2);
    // The disabled pixel made opaque must match the enabled pixel, which shows that only the alpha
    // changes and not the colour.
    EXPECT_TRUE (near (pixel (disabled, 30, 20).withAlpha ((juce::uint8) 255),
                       pixel (paintImage (60, 40, [&] (juce::Graphics& g)
                                          { look.drawButtonBody (g, false, false, true, 0, 0, 60, 40); }),
                              30, 20),
                       2));

    // Bodies too small for their rim draw what fits and never fail.
    for (float size : { 0.0f, 1.0f, 3.0f })
        paintImage (8, 8, [&] (juce::Graphics& g)
                    { look.drawButtonBody (g, true, false, true, 0, 0, size, size); });
}

TEST (OverlayLook, PushButtonTextIsEngravedAndHalvedWhenDisabled)
{
    LookAndFeelOverlay look;
    juce::TextButton button ("Cancel");
    button.setLookAndFeel (&look);
    button.setBounds (0, 0, 90, 26);

    // Any pixel darker than grey 120 counts as text; both shots are taken over the same 0xffededed
    // ground, so they are compared on one background.
    const auto isText = [] (juce::Colour p)
    { return grey (p) < 120; };
    const auto enabled = snapshot (button, juce::Colour (0xffededed));
    const auto text = findInk (enabled, button.getLocalBounds(), isText);
    ASSERT_GT (text.count, 20);

    // A white copy sits one row below the dark text.
    const auto white = findInk (enabled, button.getLocalBounds().withTrimmedTop (text.bounds.getY() + 1),
                                [] (juce::Colour p)
                                { return grey (p) > 250; });
    // The search area is cut at one row below the top of the dark text, so any white found lies
    // below it.
    EXPECT_GT (white.count, 0);

    button.setEnabled (false);
    const auto disabled = snapshot (button, juce::Colour (0xffededed));
    // Darkest grey value in an area, or 255 if the area is empty.
    const auto darkest = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int result = 255;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                result = juce::jmin (result, grey (image.getPixelAt (x, y)));
        return result;
    };

    // Both shots are read inside the enabled text's box, so the disabled text is sought exactly
    // where the enabled text was.
    EXPECT_LT (darkest (enabled, text.bounds), 60);
    EXPECT_GT (darkest (disabled, text.bounds), 90); // half-alpha text over a half-opacity body

    button.setLookAndFeel (nullptr);
}

TEST (OverlayLook, CheckCircleShowsItsDotOnlyWhenTicked)
{
    for (float s : scales)
    {
        SCOPED_TRACE (s);
        LookAndFeelOverlay look;
        look.scale = s;

        // Tick box side: 15 at 1.0, 22.5 at 1.5.
        const auto t = 15.0f * s;
        const auto draw = [&] (bool ticked, bool highlighted, bool down)
        {
            return paintImage (40, 40, [&] (juce::Graphics& g)
                               {
                juce::Component owner;
                // drawTickBox takes a component argument; a bare local one with no look set is
                // passed, and only the tick box is painted.
                look.drawTickBox (g, owner, 0.0f, 2.0f, t, t, ticked, true, highlighted, down); });
        };

        const auto isInk = [] (juce::Colour p)
        { return p.getAlpha() > 200 && grey (p) < 40; };
        const auto ticked = findInk (draw (true, true, false), { 0, 0, 40, 40 }, isInk);
        // The unticked circle must contain no near-black opaque pixel at all, so the dot is the
        // only such ink.
        EXPECT_EQ (findInk (draw (false, true, false), { 0, 0, 40, 40 }, isInk).count, 0);
        ASSERT_GT (ticked.count, 3);

        // The dot is centred in the circle R = (0, 2 + s, t + 2s, t + 2s).
        const auto centre = t / 2.0f + s;
        // Worked at s = 1.5: t = 22.5, centre = 11.25 + 1.5 = 12.75, so the dot is expected near
        // (12.75, 16.25).
        EXPECT_NEAR (ticked.centreX, centre, 1.0);
        EXPECT_NEAR (ticked.centreY, 2.0f + s + centre, 1.0);
    }

    // Below the gradient's end (y = h - 4 = 11) the fill shows its last colour:
    // the hover shading while the mouse is away or over, the pressed shading
    // while it is held down.
    LookAndFeelOverlay look;
    juce::ToggleButton toggle ("Snap");
    toggle.setLookAndFeel (&look);
    toggle.setBounds (0, 0, 120, 22);

    // Row 13 is below the gradient end at row 11. Released it shows 0xffebebeb, and after setState
    // (buttonDown) 0xffd9d9d9: the same end colours as the highlighted and pressed rows of the
    // button body test.
    EXPECT_TRUE (near (pixel (snapshot (toggle), 8, 13), juce::Colour (0xffebebeb), 1)) << pixel (snapshot (toggle), 8, 13).toString();
    toggle.setState (juce::Button::buttonDown);
    EXPECT_TRUE (near (pixel (snapshot (toggle), 8, 13), juce::Colour (0xffd9d9d9), 1)) << pixel (snapshot (toggle), 8, 13).toString();

    toggle.setLookAndFeel (nullptr);
}

TEST (OverlayLook, SettingsCheckBoxShowsTheCheckMarkOnlyWhenTicked)
{
    for (float s : scales)
    {
        SCOPED_TRACE (s);
        LookAndFeelOverlayCheckbox look;
        look.scale = s;

        juce::ToggleButton box ("Check for updates");
        box.setLookAndFeel (&look);
        box.setBounds (0, 0, (int) (200 * s), (int) (24 * s));

        const auto isMark = [] (juce::Colour p)
        { return p.getAlpha() > 200 && grey (p) < 40; };
        // Only the leftmost 20 x s columns are searched, so the label text to the right is not
        // mistaken for the mark.
        const auto tickArea = juce::Rectangle<int> (0, 0, (int) (20 * s), box.getHeight());

        EXPECT_EQ (findInk (snapshot (box), tickArea, isMark).count, 0);

        box.setToggleState (true, juce::dontSendNotification);
        const auto mark = findInk (snapshot (box), tickArea, isMark);
        EXPECT_GT (mark.count, 5);

        // Centred on the body (0, 5, 15 s, 15 s), one pixel right of and two above its centre.
        EXPECT_NEAR (mark.centreX, 7.5 * s + 1.0, 2.0);
        // At s = 1 the expected centre is (8.5, 10.5).
        EXPECT_NEAR (mark.centreY, 5.0 + 7.5 * s - 2.0, 2.5);

        // Disabled, the whole toggle is painted at half opacity, the box body
        // included, and not dimmed a second time by the body's own rule.
        box.setEnabled (false);
        // Sampled at the body centre (7.5 s, 5 + 7.5 s); alpha 128 means one halving, where two
        // would give about 64.
        const auto bodyCentre = pixel (snapshot (box), (int) (7.5f * s), (int) (5 + 7.5f * s));
        EXPECT_NEAR (bodyCentre.getAlpha(), 128, 3);

        box.setLookAndFeel (nullptr);
    }
}

TEST (OverlayLook, LabelsAreFramedInBlackUnlessBeingEdited)
{
    LookAndFeelOverlay overlay;
    LfTextEditor textLook;
    LfBubbleTextEditor bubble;

    for (juce::LookAndFeel* look : std::initializer_list<juce::LookAndFeel*> { &overlay, &textLook, &bubble })
    {
        juce::Label label ("name", "Instance");
        label.setLookAndFeel (look);
        label.setBounds (0, 0, 120, 30);
        // The outline colour is set to red, so a black frame shows the look ignores it while the
        // label is idle.
        label.setColour (juce::Label::outlineColourId, juce::Colours::red);

        auto image = snapshot (label);
        EXPECT_EQ (pixel (image, 0, 15), juce::Colours::black);
        EXPECT_EQ (pixel (image, 60, 29), juce::Colours::black);

        label.showEditor();
        ASSERT_TRUE (label.isBeingEdited());
        // Painted through drawLabel alone, so the editor child is left out and only the label's
        // own frame is read; while editing, the red outline colour is used.
        image = paintImage (120, 30, [&] (juce::Graphics& g)
                            { look->drawLabel (g, label); });
        EXPECT_EQ (pixel (image, 0, 15), juce::Colours::red);
        // hideEditor (true) drops the editor's text before the label is destroyed.
        label.hideEditor (true);

        label.setLookAndFeel (nullptr);
    }

    // The text-field variants show no outline at all, focused or not.
    for (juce::LookAndFeel* look : std::initializer_list<juce::LookAndFeel*> { &textLook, &bubble })
    {
        juce::TextEditor editor;
        // Both outline colours are red, so any visible pixel at all would come from the look.
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::red);
        const auto image = paintImage (80, 20, [&] (juce::Graphics& g)
                                       { look->drawTextEditorOutline (g, 80, 20, editor); });
        EXPECT_EQ (findInk (image, image.getBounds(), [] (juce::Colour p)
                            { return p.getAlpha() > 0; })
                       .count,
                   0);
    }

    // The overlay look's own field shows an inset bevel along its top edge.
    juce::TextEditor editor;
    const auto image = paintImage (80, 20, [&] (juce::Graphics& g)
                                   { overlay.drawTextEditorOutline (g, 80, 20, editor); });
    // The top row has ink and the middle row none, so the bevel stays at the top edge.
    EXPECT_GT (pixel (image, 40, 0).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 40, 10).getAlpha(), 0);
}

TEST (OverlayLook, ColourTablesOfTheOverlayLooks)
{
    struct Case
    {
        const char* look;
        juce::LookAndFeel* lf;
        int id;
        juce::uint32 argb;
    };

    LookAndFeelOverlay overlay;
    LfTextEditor textLook;
    LfBubbleTextEditor bubble;
    LookAndFeelOverlayCheckbox checkbox;
    LookAndFeelOverlaySymbol symbol;
    LookAndFeelOverlayButton button;
    LookAndFeelBigLabel bigLabel;
    // A plain V4 look used only as the reference for the big label's colour.
    const juce::LookAndFeel_V4 v4;

    const Case cases[] = {
        { "overlay", &overlay, juce::TextButton::buttonColourId, 0xff111111 },
        { "overlay", &overlay, juce::PopupMenu::backgroundColourId, 0xff383838 },
        { "overlay", &overlay, juce::AlertWindow::backgroundColourId, 0xffededed },
        { "overlay", &overlay, juce::TooltipWindow::outlineColourId, 0x4c000000 },
        { "overlay", &overlay, 0x1005006, 0xffd3d3d3 }, // the keyboard's up/down button background
        { "overlay", &overlay, juce::FileChooserDialogBox::titleTextColourId, 0xff000000 },
        { "text editor", &textLook, juce::TextEditor::backgroundColourId, 0xffe3e3e3 },
        { "text editor", &textLook, juce::Label::textColourId, 0xff111111 },
        { "text editor", &textLook, juce::AlertWindow::outlineColourId, 0xff666666 },
        { "text editor", &textLook, juce::PopupMenu::backgroundColourId, 0xff383838 },
        { "bubble", &bubble, juce::TextEditor::textColourId, 0xff000000 },
        { "bubble", &bubble, juce::Label::textColourId, 0xff000000 },
        { "bubble", &bubble, juce::Slider::trackColourId, 0x7fffffff },
        { "bubble", &bubble, 0x1007000, 0xffe5e5e5 }, // colour selector background: the base value
        { "checkbox", &checkbox, juce::TextButton::buttonOnColourId, 0xffffffff },
        { "checkbox", &checkbox, juce::CaretComponent::caretColourId, 0xff111111 },
        { "symbol", &symbol, juce::TextButton::textColourOffId, 0xff111111 },
        { "overlay button", &button, juce::PopupMenu::backgroundColourId, 0xff383838 },
        { "overlay button", &button, juce::Label::textColourId, 0xff000000 },
        { "overlay button", &button, juce::TextEditor::focusedOutlineColourId, 0xffffffff },
        { "overlay button", &button, juce::ComboBox::outlineColourId, 0x99808080 },
        { "overlay button", &button, juce::TextButton::textColourOffId, 0xffffffff },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.look) + " " + juce::String::toHexString (c.id));
        // The raw ARGB values are compared exactly, so a change in alpha alone fails too.
        EXPECT_EQ (c.lf->findColour (c.id).getARGB(), c.argb);
    }

    // The big label sets no colours of its own.
    EXPECT_EQ (bigLabel.findColour (juce::Label::textColourId), v4.findColour (juce::Label::textColourId));
}

TEST (OverlayLook, SymbolLooksDrawTheirGlyphAtTheGlyphsSize)
{
    struct Case
    {
        juce::juce_wchar glyph;
        float height;
    };
    // Glyph heights in 1.0 pixels; each is multiplied by the scale when checked.
    const Case cases[] = {
        { 0xf060, 10.0f },
        { 0xf061, 10.0f },
        { 0xf062, 10.0f },
        { 0xf063, 10.0f },
        { 0xf0d8, 10.0f },
        { 0xf0d7, 11.0f },
        { 0xf00d, 11.0f },
        { 0xf013, 11.0f },
    };

    for (float s : scales)
    {
        LookAndFeelOverlaySymbol look;
        look.scale = s;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String::toHexString ((int) c.glyph) + " at " + juce::String (s));

            juce::ToggleButton toggle (juce::String::charToString (c.glyph));
            toggle.setLookAndFeel (&look);
            toggle.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
            toggle.setBounds (0, 0, (int) (40 * s), (int) (30 * s));

            // One glyph, no shadow, in the icon font at the glyph's height.
            const auto glyphs = recordGlyphs (toggle);
            ASSERT_EQ (glyphs.size(), 1u);
            // At 1.5 a height-11 glyph must come out at exactly 16.5.
            EXPECT_FLOAT_EQ (glyphs[0].fontHeight, c.height * s);
            EXPECT_EQ (glyphs[0].typefaceName, "FontAwesome");
            EXPECT_EQ (glyphs[0].colour, juce::Colours::black);

            // Disabled: half alpha (and the painting at half opacity on top).
            toggle.setEnabled (false);
            EXPECT_EQ (recordGlyphs (toggle)[0].colour.getAlpha(), 0x80);
            toggle.setLookAndFeel (nullptr);
        }
    }

    // A push button keeps the overlay body under its white-shadowed glyph,
    // always at 11 x scale.
    LookAndFeelOverlaySymbol look;
    look.scale = 1.25f;
    juce::TextButton close (juce::String::charToString (0xf060));
    close.setLookAndFeel (&look);
    close.setBounds (0, 0, 30, 24);
    const auto image = snapshot (close);
    // Column 2 at mid-height, left of the glyph, must be opaque body.
    EXPECT_EQ (pixel (image, 2, 12).getAlpha(), 255);

    const auto glyphs = recordGlyphs (close);
    // The white shadow is drawn first and the dark glyph second, so the dark one lands on top.
    ASSERT_EQ (glyphs.size(), 2u);
    EXPECT_EQ (glyphs[0].colour, juce::Colours::white);
    EXPECT_EQ (glyphs[1].colour, juce::Colour (0xff111111));
    // 11 x 1.25 = 13.75, although the toggle table draws this glyph at 10.
    EXPECT_FLOAT_EQ (glyphs[1].fontHeight, 11.0f * 1.25f);
    close.setLookAndFeel (nullptr);
}

TEST (OverlayLook, OverlayButtonAndBigLabelEmbossTheirText)
{
    LookAndFeelOverlayButton look;

    juce::ToggleButton page ("Updates");
    page.setLookAndFeel (&look);
    page.setBounds (0, 0, 120, 30);

    // Darkest grey among nearly opaque pixels only, so anti-aliased edges do not pull the value
    // down.
    const auto darkest = [] (const juce::Image& image)
    {
        int result = 255;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 250)
                    result = juce::jmin (result, grey (image.getPixelAt (x, y)));
        return result;
    };

    // An unselected page button reads grey; selected, black.
    EXPECT_NEAR (darkest (snapshot (page)), 0x99, 2);
    page.setToggleState (true, juce::dontSendNotification);
    EXPECT_LT (darkest (snapshot (page)), 3);
    page.setLookAndFeel (nullptr);

    // A label being edited draws only its background.
    juce::Label label ("l", "Presets");
    label.setLookAndFeel (&look);
    label.setBounds (0, 0, 120, 30);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    label.showEditor();
    // Painted through drawLabel directly; every pixel must be the red background, so neither text
    // nor frame is drawn while the editor is open.
    const auto edited = paintImage (120, 30, [&] (juce::Graphics& g)
                                    { look.drawLabel (g, label); });
    EXPECT_EQ (findInk (edited, edited.getBounds(), [] (juce::Colour p)
                        { return p != juce::Colours::red; })
                   .count,
               0);
    label.hideEditor (true);
    label.setLookAndFeel (nullptr);

    // Headline text scales with the UI: 24 x scale.
    const auto headlineHeight = [] (float s)
    {
        LookAndFeelBigLabel big;
        big.scale = s;
        juce::Label headline ("h", "H");
        headline.setLookAndFeel (&big);
        headline.setBounds (0, 0, 200, 80);
        const auto ink = findInk (snapshot (headline), headline.getLocalBounds(),
                                  [] (juce::Colour p)
                                  { return p.getAlpha() > 128 && grey (p) < 100; });
        headline.setLookAndFeel (nullptr);
        return (double) ink.bounds.getHeight();
    };

    // Ink height of a single H in a 200 x 80 label at scale 1.0; the heights at 1.25 and 1.5 must
    // stand to it in the ratio of their scales within 0.08, for example about 1.25 times as tall
    // at 1.25.
    const auto atOne = headlineHeight (1.0f);
    // A visible letter at 1.0 is needed so that the ratios below rest on a real height.
    ASSERT_GT (atOne, 10.0);

    for (float s : { 1.25f, 1.5f })
        EXPECT_NEAR (headlineHeight (s) / atOne, s, 0.08) << s;
}

TEST (OverlayLook, TooltipStaysAtTheOriginInsideTheParentArea)
{
    LookAndFeelOverlay look;

    // The mouse position (600, 400) is ignored: the tip's top-left is the parent area's top-left.
    const auto onScreen = look.getTooltipBounds ("Drag to change the threshold", { 600, 400 }, { 0, 0, 1280, 800 });
    EXPECT_EQ (onScreen.getPosition(), juce::Point<int> (0, 0));
    EXPECT_GT (onScreen.getWidth(), 50);
    EXPECT_LE (onScreen.getWidth(), 300);

    // A display area that does not start at the origin (a second monitor, a
    // panel at the top): the tip moves inside it.
    const auto moved = look.getTooltipBounds ("Drag to change the threshold", { 600, 400 }, { 1280, 40, 1024, 700 });
    EXPECT_EQ (moved.getPosition(), juce::Point<int> (1280, 40));
    // Only the position follows the area; the width stays the same.
    EXPECT_EQ (moved.getWidth(), onScreen.getWidth());

    // Long tips wrap at 300 x scale.
    look.scale = 1.5f;
    const auto wrapped = look.getTooltipBounds (juce::String::repeatedString ("word ", 60), {}, { 0, 0, 1280, 800 });
    // 300 x 1.5 = 450.
    EXPECT_LE (wrapped.getWidth(), 450);
    // Three hundred characters must wrap to more than three rows of 21 pixels at this scale.
    EXPECT_GT (wrapped.getHeight(), 3 * 21);
}

TEST (OverlayLook, AlertBoxBandEdgeHasOneMoreShadowLineAboveScaleOne)
{
    if (! hasDisplay())
        GTEST_SKIP() << "an alert window needs a display (the suite runs under Xvfb)";

    for (float s : scales)
    {
        SCOPED_TRACE (s);
        LookAndFeelOverlay look;
        look.scale = s;

        // An empty message, so only the band and the panel are drawn; drawAlertBox is called
        // directly into a 400 x 200 image, with the box inset 10 pixels.
        juce::AlertWindow alert ("Delete preset", "", juce::MessageBoxIconType::NoIcon);
        alert.setBounds (0, 0, 400, 200);
        juce::TextLayout layout;
        const auto image = paintImage (400, 200, [&] (juce::Graphics& g)
                                       { look.drawAlertBox (g, alert, { 10, 10, 380, 180 }, layout); });

        // The white line sits on row int(32 s + 2); below it a fading shadow
        // over the panel grey, three rows at 1.0 and four above it.
        const auto whiteRow = (int) (32.0f * s + 2.0f);
        // The white row is 34 at 1.0, 42 at 1.25 and 50 at 1.5.
        EXPECT_EQ (pixel (image, 200, whiteRow), juce::Colours::white);

        // An exact comparison: only a scale of exactly 1.0 gets three shadow rows, and every other
        // scale gets four.
        const auto shadowRows = s == 1.0f ? 3 : 4;
        for (int k = 1; k <= shadowRows; ++k)
            EXPECT_LT (grey (pixel (image, 200, whiteRow + k)), 0xee) << k;

        // The row just below the shadow, and a point lower in the panel, must both be exactly the
        // panel grey.
        EXPECT_EQ (pixel (image, 200, whiteRow + shadowRows + 1), juce::Colour (0xffeeeeee));
        EXPECT_EQ (pixel (image, 200, 150), juce::Colour (0xffeeeeee));
        EXPECT_EQ (pixel (image, 0, 100).getAlpha(), 0); // rounded, not opaque
    }

    // A whole alert in this look: JUCE 7 lays an invisible label over the text
    // for screen readers, which the look's framed labels must not show.
    LookAndFeelOverlay look;
    std::unique_ptr<juce::AlertWindow> alert (look.createAlertWindow ("Delete preset", "Delete it?", "Delete", "Cancel", {},
                                                                      juce::MessageBoxIconType::NoIcon, 2, nullptr));
    alert->setLookAndFeel (&look);
    const auto image = snapshot (*alert);
    // A 4-pixel strip from x 8, running from below the title band to 40 pixels above the bottom,
    // must hold no dark pixel, which a drawn label frame would leave.
    const auto frame = findInk (image, { 8, 60, 4, alert->getHeight() - 100 }, [] (juce::Colour p)
                                { return grey (p) < 100; });
    EXPECT_EQ (frame.count, 0);
    alert->setLookAndFeel (nullptr);
}

TEST (OverlayLook, PopupMenuItemSizesAndComboBoxText)
{
    LookAndFeelOverlay look;
    look.scale = 1.5f;

    int w = 0, h = 0;
    // A separator at 1.5 with no standard height measures 75 x 10; with a standard height of 24
    // its height becomes 12, half of it.
    look.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (w, 75);
    EXPECT_EQ (h, 10);
    look.getIdealPopupMenuItemSize ({}, true, 24, w, h);
    EXPECT_EQ (h, 12);

    // Without a standard height: 1.3 x the 21-pixel font, rounded.
    look.getIdealPopupMenuItemSize ("Copy", false, 0, w, h);
    EXPECT_EQ (h, 27);
    EXPECT_GT (w, 2 * 27);

    look.getIdealPopupMenuItemSize ("Copy", false, 20, w, h);
    // A nonzero standard height replaces the computed 27.
    EXPECT_EQ (h, 20);

    // The text label of a combo box keeps clear of the body's rim.
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setBounds (0, 0, 120, 24);
    juce::Label label;
    // In a 120 x 24 box the label starts 1 pixel in from the left and top and ends 2 pixels short
    // of the right and bottom edges (1 + 117 = 118, 1 + 21 = 22).
    look.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 117, 21));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 15.0f);

    // The body covers the whole box.
    const auto image = snapshot (box);
    // Opaque at both x 10 and x 110 on the middle row, so the body reaches close to both ends of
    // the box.
    EXPECT_EQ (pixel (image, 10, 12).getAlpha(), 255);
    EXPECT_EQ (pixel (image, 110, 12).getAlpha(), 255);
    box.setLookAndFeel (nullptr);
}
