/*
 * Tests PresetComboBox's context menu on two levels. First the menu model from buildPresetMenu is
 * checked for its order, texts, enables and ids, along with the box's starting state and the rule
 * that setScale re-lays out only on a change. Then, in a real window on a display, the tests check
 * which click opens which menu, what choosing an item hands to menuResultHandler, and that nothing
 * is delivered once the owner is gone. The window tests go through menuprobe in a fixed order:
 * move the real pointer, click the box with the case's modifiers, pump until a menu is modal and
 * on the desktop, read its rows through accessibility, and then click an item or dismiss. Owner
 * holds the box under a toolbar look-and-feel and records every result and owner pointer the
 * handler reports.
 */
#include "MenuProbe.h"

#include "widgets/MenuCommandIds.h"
#include "widgets/PresetComboBox.h"
#include "lookandfeel/LookAndFeelToolbar.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using menuprobe::Row;

namespace
{
    // One line of the menu model as MenuItemIterator reports it, reduced to the parts the tests
    // compare.
    struct MenuLine
    {
        int id; // 0 for a separator
        juce::String text;
        bool enabled;

        // Equality lets whole menus be compared with EXPECT_EQ on vectors.
        bool operator== (const MenuLine& o) const { return id == o.id && text == o.text && enabled == o.enabled; }
    };

    // Lets gtest print the lines of a failing comparison readably.
    std::ostream& operator<< (std::ostream& os, const MenuLine& l)
    {
        return os << l.id << " " << l.text.toStdString() << (l.enabled ? "" : " (disabled)");
    }

    // Every line of the menu, and whether any item is ticked.
    std::vector<MenuLine> linesOf (const juce::PopupMenu& menu, bool& anyTicked)
    {
        std::vector<MenuLine> lines;
        // Starts false and is OR-ed with every item's isTicked, so any single ticked item makes it
        // true.
        anyTicked = false;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            anyTicked = anyTicked || item.isTicked;

            if (item.isSeparator)
                lines.push_back ({ 0, {}, false });
            else
                lines.push_back ({ item.itemID, item.text, item.isEnabled });
        }

        return lines;
    }

    const MenuLine separator { 0, {}, false };

    // The four flags set the enables of items 1, 3, 4 and 9 only; every other command is always
    // enabled.
    std::vector<MenuLine> fullMenu (bool reset, bool overwrite, bool del, bool revert)
    {
        return { { 1, "Reset to Original State", reset },
                 separator,
                 { 2, "Save As New Global User Preset...", true },
                 { 3, "Overwrite/Rename Selected User Preset...", overwrite },
                 { 4, "Delete Selected User Preset", del },
                 separator,
                 { 8, "Save As Default State", true },
                 { 9, "Revert Default State To Factory Setting", revert },
                 separator,
                 { 5, "Copy State (Ctrl+C)", true },
                 { 6, "Paste State (Ctrl+V)", true },
                 { 7, "Share State...", true } };
    }

    // As the real menu window shows the same lines (separators carry no text).
    std::vector<Row> asRows (const std::vector<MenuLine>& lines)
    {
        // A line counts as enabled only if it is not a separator, so separators and disabled items
        // both appear as disabled rows, which is how they are expected to show in the menu window.
        std::vector<Row> rows;
        for (const auto& l : lines)
            rows.push_back ({ l.text, l.id != 0 && l.enabled });
        return rows;
    }

    // Counts resized calls, which is how the setScale test sees whether a relayout happened.
    struct CountingPresetBox : public PresetComboBox
    {
        void resized() override
        {
            ++layouts;
            PresetComboBox::resized();
        }

        int layouts = 0;
    };

    // The editor stand-in: owns the box, records what the menu hands back.
    struct Owner : public juce::Component
    {
        Owner()
        {
            box.setLookAndFeel (&toolbarLook);
            // Four presets with ids 1 to 4. The selection is set without notification.
            for (int i = 1; i <= 4; ++i)
                box.addItem ("Preset " + juce::String (i), i);
            box.setSelectedId (1, juce::dontSendNotification);
            box.setBounds (20, 20, 200, 24);
            addAndMakeVisible (box);
            setSize (300, 120);

            // Records every call, including the 0 a dismissed menu reports, together with the
            // owner component passed in.
            box.menuResultHandler = [this] (int result, juce::Component* owner)
            {
                results.push_back (result);
                owners.push_back (owner);
            };
        }

        // Detaches toolbarLook from the box before the members are destroyed.
        ~Owner() override { box.setLookAndFeel (nullptr); }

        // The box's centre in Owner's coordinates. Callers convert it with localPointToGlobal when
        // moving the real pointer.
        juce::Point<int> boxCentre() const { return box.getBounds().getCentre(); }

        LookAndFeelToolbar toolbarLook;
        PresetComboBox box;
        std::vector<int> results;
        std::vector<juce::Component*> owners;
    };

    const auto rightClick = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    // Control plus left button opens the preset menu as a right click does.
    const auto ctrlClick = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto leftClick = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    void requireDisplay()
    {
        // Fails rather than skips when no display is available, unlike the PlotInWindow fixture.
        ASSERT_TRUE (UiTestWindow::displayAvailable()) << "needs an X display with a window manager";
    }
}

TEST (PresetComboBox, MenuItemsOrderTextsAndEnables)
{
    struct Case
    {
        const char* name;
        bool shown, reset, overwrite, del, revert;
        std::vector<MenuLine> expected;
    };

    // With commands hidden, only the reset item remains and it follows resetEnabled alone. The
    // other flags are set to the opposite value to show they are ignored.
    const std::vector<Case> cases {
        { "commands hidden, reset off", false, false, true, true, true, { { 1, "Reset to Original State", false } } },
        { "commands hidden, reset on", false, true, false, false, false, { { 1, "Reset to Original State", true } } },
        { "all flags off", true, false, false, false, false, fullMenu (false, false, false, false) },
        { "all flags on", true, true, true, true, true, fullMenu (true, true, true, true) },
        { "each flag drives its own item", true, false, true, false, true, fullMenu (false, true, false, true) },
        { "each flag drives its own item, other half", true, true, false, true, false, fullMenu (true, false, true, false) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PresetComboBox box;
        box.presetCommandsShown = c.shown;
        box.resetEnabled = c.reset;
        box.overwriteEnabled = c.overwrite;
        box.deleteEnabled = c.del;
        box.revertDefaultEnabled = c.revert;

        // Starts true so that the check below proves linesOf cleared it and no item set it again.
        bool anyTicked = true;
        EXPECT_EQ (linesOf (box.buildPresetMenu(), anyTicked), c.expected);
        EXPECT_FALSE (anyTicked);
    }
}

TEST (PresetComboBox, MenuIdsAreTheEditorCommands)
{
    using Id = MenuCommandIds;
    PresetComboBox box;
    box.presetCommandsShown = true;

    bool anyTicked = false;
    std::vector<int> ids;
    // Separators are skipped, so the ids must be exactly the editor commands in menu order.
    for (const auto& l : linesOf (box.buildPresetMenu(), anyTicked))
        if (l.id != 0)
            ids.push_back (l.id);

    const std::vector<int> expected { Id::resetToOriginalState, Id::saveAsNewUserPreset, Id::overwriteUserPreset,
                                      Id::deleteUserPreset, Id::saveAsDefaultState, Id::revertDefaultState,
                                      Id::copyState, Id::pasteState, Id::shareState };
    EXPECT_EQ (ids, expected);
}

TEST (PresetComboBox, StartsAsTheEditorExpects)
{
    PresetComboBox box;
    EXPECT_FALSE (box.resetEnabled || box.overwriteEnabled || box.deleteEnabled
                  || box.presetCommandsShown || box.revertDefaultEnabled);
    // Both the box and its menu look-and-feel start at scale 1.
    EXPECT_EQ (box.scale, 1.0f);
    EXPECT_EQ (box.contextMenuLookAndFeel.scale, 1.0f);
    EXPECT_EQ (box.widthOverride, -1);
    EXPECT_TRUE (box.getName().isEmpty());
    EXPECT_TRUE (box.isPaintingUnclipped());
}

TEST (PresetComboBox, SetScaleReLaysOutOnlyOnAChangeAndScalesTheMenuLook)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Step
    {
        const char* name;
        float value;
        int newLayouts;
        bool menuScaleIsNaN;
        float menuScale;
    };

    // One box through the whole sequence: each step starts where the last ended.
    const std::vector<Step> steps {
        { "the current value", 1.0f, 0, false, 1.0f },
        { "a new value", 1.25f, 1, false, 1.25f },
        { "the same new value again", 1.25f, 0, false, 1.25f },
        { "another value", 1.5f, 1, false, 1.5f },
        { "back to 1.0", 1.0f, 1, false, 1.0f },
        { "NaN counts as a change", nan, 1, true, 0.0f },
        { "NaN again is still a change", nan, 1, true, 0.0f },
        { "from NaN to a number", 1.25f, 1, false, 1.25f },
    };

    // One box runs through every step, and each step counts only the layouts added since the
    // previous one.
    CountingPresetBox box;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        const int before = box.layouts;
        // NaN never compares equal, so every NaN call counts as a change and re-lays out, and it
        // leaves the menu look's scale at NaN. In those steps menuScale is not read.
        box.setScale (s.value);
        EXPECT_EQ (box.layouts - before, s.newLayouts);

        if (s.menuScaleIsNaN)
            EXPECT_TRUE (std::isnan (box.contextMenuLookAndFeel.scale));
        else
            EXPECT_EQ (box.contextMenuLookAndFeel.scale, s.menuScale);
    }
}

TEST (PresetComboBox, ClicksOpenTheRightMenuOrNothing)
{
    requireDisplay();

    enum class Opens
    {
        presetMenu,
        presetList,
        nothing
    };

    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        bool boxEnabled, parentEnabled, commandsShown;
        Opens opens;
    };

    const std::vector<Case> cases {
        { "plain left click opens the preset list", leftClick, true, true, true, Opens::presetList },
        { "right click opens the preset menu", rightClick, true, true, true, Opens::presetMenu },
        { "ctrl-click opens the preset menu and not the list", ctrlClick, true, true, true, Opens::presetMenu },
        { "right click with commands hidden opens the one-item menu", rightClick, true, true, false, Opens::presetMenu },
        { "right click on a disabled box", rightClick, false, true, true, Opens::nothing },
        { "ctrl-click on a disabled box", ctrlClick, false, true, true, Opens::nothing },
        { "right click in a disabled parent", rightClick, true, false, true, Opens::nothing },
        { "left click on a disabled box", leftClick, false, true, true, Opens::nothing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Owner owner;
        owner.box.presetCommandsShown = c.commandsShown;
        owner.box.setEnabled (c.boxEnabled);
        owner.setEnabled (c.parentEnabled);
        UiTestWindow window (owner);

        // The menu follows the real pointer, so the pointer is placed over the box before the
        // click.
        menuprobe::movePointerTo (owner.localPointToGlobal (owner.boxCentre()));
        window.click (owner.boxCentre(), c.mods);

        if (c.opens == Opens::nothing)
        {
            // Waits long enough for a menu to have appeared, then requires that none is modal and
            // that dismiss found none to close.
            UiTestWindow::pump (150);
            EXPECT_FALSE (menuprobe::menuIsOpen());
            EXPECT_FALSE (menuprobe::dismiss());
            EXPECT_TRUE (owner.results.empty());
            continue;
        }

        ASSERT_TRUE (UiTestWindow::pumpUntil ([]
                                              { return menuprobe::menuIsOpen(); }));
        // The extra wait gives a second menu time to appear if a ctrl-click had also opened the
        // preset list.
        UiTestWindow::pump (100);
        // Exactly one menu: a ctrl-click must not also have opened the list.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

        auto* menuWindow = menuprobe::openMenuWindow();
        ASSERT_NE (menuWindow, nullptr);
        const auto shown = menuprobe::rows (*menuWindow);

        if (c.opens == Opens::presetList)
        {
            ASSERT_FALSE (shown.empty());
            // The list shows the box's presets in order, starting with "Preset 1".
            EXPECT_EQ (shown.front().text, "Preset 1");
            EXPECT_TRUE (menuprobe::dismiss());
            EXPECT_TRUE (owner.results.empty()); // the list's choice is not a menu command
        }
        else
        {
            // Owner leaves all four flags off, so the full menu shows items 1, 3, 4 and 9
            // disabled. With commands hidden, only the disabled reset item is shown.
            const auto expected = c.commandsShown ? fullMenu (false, false, false, false)
                                                  : std::vector<MenuLine> { { 1, "Reset to Original State", false } };
            EXPECT_EQ (shown, asRows (expected));

            // Dismissing still reports, with 0, to the owner.
            EXPECT_TRUE (menuprobe::dismiss());
            EXPECT_EQ (owner.results, std::vector<int> { 0 });
            EXPECT_EQ (owner.owners, std::vector<juce::Component*> { &owner });
        }
    }
}

TEST (PresetComboBox, ChoosingAnItemHandsItsIdToTheOwner)
{
    requireDisplay();

    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        juce::String item;
        std::vector<int> expected; // empty: nothing delivered while the menu stays open
    };

    const std::vector<Case> cases {
        { "reset, when enabled", rightClick, "Reset to Original State", { 1 } },
        { "save as new", rightClick, "Save As New Global User Preset...", { 2 } },
        { "overwrite", ctrlClick, "Overwrite/Rename Selected User Preset...", { 3 } },
        { "revert default", rightClick, "Revert Default State To Factory Setting", { 9 } },
        { "paste", ctrlClick, "Paste State (Ctrl+V)", { 6 } },
        { "share", rightClick, "Share State...", { 7 } },
        { "a disabled item does nothing", rightClick, "Delete Selected User Preset", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Owner owner;
        // Every flag except deleteEnabled is turned on, so "Delete Selected User Preset" is the
        // only disabled command.
        owner.box.presetCommandsShown = true;
        owner.box.resetEnabled = true;
        owner.box.overwriteEnabled = true;
        owner.box.revertDefaultEnabled = true;
        UiTestWindow window (owner);

        menuprobe::movePointerTo (owner.localPointToGlobal (owner.boxCentre()));
        window.click (owner.boxCentre(), c.mods);
        ASSERT_TRUE (UiTestWindow::pumpUntil ([]
                                              { return menuprobe::menuIsOpen(); }));

        // Fails the case if the item is not shown within three seconds or the menu window has lost
        // its peer.
        ASSERT_TRUE (menuprobe::clickItem (c.item));

        if (c.expected.empty())
        {
            EXPECT_TRUE (menuprobe::menuIsOpen());
            EXPECT_TRUE (owner.results.empty());
            menuprobe::dismiss();
            continue;
        }

        // The result arrives only after events are pumped, so the test waits for it before
        // checking that the menu has closed.
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return ! owner.results.empty(); }));
        EXPECT_FALSE (menuprobe::menuIsOpen());
        EXPECT_EQ (owner.results, c.expected);
        EXPECT_EQ (owner.owners, std::vector<juce::Component*> { &owner });
    }
}

TEST (PresetComboBox, AResultAfterTheOwnerIsGoneDoesNothing)
{
    requireDisplay();

    struct Case
    {
        const char* name;
        bool deleteBoxToo;
    };

    const std::vector<Case> cases { { "owner goes, box kept", false }, { "owner and box go", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<int> results;

        // A plain component fills the window, the owner fills it, and the box sits in the owner.
        // This lets either the owner alone or the owner and box be removed while the menu is open.
        juce::Component window;
        window.setSize (300, 120);
        auto owner = std::make_unique<juce::Component>();
        owner->setBounds (window.getLocalBounds());
        window.addAndMakeVisible (*owner);

        auto box = std::make_unique<PresetComboBox>();
        box->setBounds (20, 20, 200, 24);
        owner->addAndMakeVisible (*box);
        // results lives outside the window and the components, so the handler can still be called
        // safely after they are gone.
        box->menuResultHandler = [&results] (int r, juce::Component*)
        { results.push_back (r); };

        UiTestWindow shown (window);
        const auto centre = box->getBounds().getCentre();
        menuprobe::movePointerTo (window.localPointToGlobal (centre));
        shown.click (centre, rightClick);
        ASSERT_TRUE (UiTestWindow::pumpUntil ([]
                                              { return menuprobe::menuIsOpen(); }));

        if (c.deleteBoxToo)
        {
            box.reset();
            owner.reset();
        }
        else
        {
            // Detaches the box first so that deleting the owner does not touch it, leaving the box
            // alive but without a parent.
            owner->removeChildComponent (box.get());
            owner.reset();
        }

        // Closing the menu after the owner is gone must not reach the handler, not even with the 0
        // a dismissal reports.
        menuprobe::dismiss();
        UiTestWindow::pump (50);
        EXPECT_TRUE (results.empty());
    }
}
