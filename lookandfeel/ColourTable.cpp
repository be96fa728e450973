/*
 * Sets a fixed list of colour ids on a LookAndFeel, with values that depend on which ColourLook it
 * is given. sharedColours holds the ids that get one value in every look. differingColours holds
 * each remaining id with a default ARGB value and the few looks that give it another.
 * applyColourTable walks both tables and calls setColour once per entry, so each call sets the
 * same 98 ids whatever the look. Compile-time checks tie the row count and the JUCE colour-id
 * values to what the tables were written against.
 */
#include "lookandfeel/ColourTable.h"

#include <iterator>

namespace
{
    using L = ColourLook;
}

// The colours every look gives the same value.
const ColourEntry sharedColours[] = {
    { juce::TextEditor::outlineColourId, 0x00000000 },
    { juce::CaretComponent::caretColourId, 0xff000000 },
    { juce::Label::backgroundColourId, 0x00000000 },
    { juce::Label::outlineColourId, 0x00000000 },
    { juce::ScrollBar::backgroundColourId, 0x00000000 },
    { juce::TreeView::linesColourId, 0x4c000000 },
    { juce::TreeView::backgroundColourId, 0x00000000 },
    { juce::TreeView::dragAndDropIndicatorColourId, 0x80ff0000 },
    { juce::ComboBox::buttonColourId, 0xffbbbbff },
    { juce::ComboBox::textColourId, 0xffffffff },
    { juce::ComboBox::backgroundColourId, 0xff000000 },
    { juce::ComboBox::arrowColourId, 0x99000000 },
    { juce::TextPropertyComponent::backgroundColourId, 0xffffffff },
    { juce::TextPropertyComponent::textColourId, 0xff000000 },
    { juce::ListBox::backgroundColourId, 0xffffffff },
    { juce::ListBox::textColourId, 0xff000000 },
    { juce::Slider::backgroundColourId, 0x00000000 },
    { juce::Slider::rotarySliderFillColourId, 0x7f0000ff },
    { juce::Slider::textBoxTextColourId, 0xff000000 },
    { juce::Slider::textBoxBackgroundColourId, 0xffffffff },
    { juce::ResizableWindow::backgroundColourId, 0xff777777 },
    { juce::AlertWindow::backgroundColourId, 0xffededed },
    { juce::ProgressBar::backgroundColourId, 0xffeeeeee },
    { juce::ProgressBar::foregroundColourId, 0xffaaaaee },
    { juce::TooltipWindow::backgroundColourId, 0xffffffff },
    { juce::TooltipWindow::textColourId, 0xff000000 },
    { juce::TooltipWindow::outlineColourId, 0x4c000000 },
    { juce::TabbedComponent::backgroundColourId, 0x00000000 },
    { juce::TabbedComponent::outlineColourId, 0xff777777 },
    { juce::TabbedButtonBar::tabOutlineColourId, 0x80000000 },
    { juce::TabbedButtonBar::frontOutlineColourId, 0x90000000 },
    { juce::Toolbar::backgroundColourId, 0xfff6f8f9 },
    { juce::Toolbar::buttonMouseOverBackgroundColourId, 0x4c0000ff },
    { juce::Toolbar::buttonMouseDownBackgroundColourId, 0x800000ff },
    { juce::Toolbar::labelTextColourId, 0xff000000 },
    { juce::Toolbar::editingModeOutlineColourId, 0xffff0000 },
    { juce::DrawableButton::textColourId, 0xff000000 },
    { juce::DrawableButton::textColourOnId, 0xff000000 },
    { juce::DrawableButton::backgroundColourId, 0x00000000 },
    { juce::DrawableButton::backgroundOnColourId, 0xaabbbbff },
    { juce::HyperlinkButton::textColourId, 0xcc1111ee },
    { juce::GroupComponent::outlineColourId, 0x66000000 },
    { juce::GroupComponent::textColourId, 0xff000000 },
    { juce::BubbleComponent::backgroundColourId, 0xeeeeeebb },
    { juce::BubbleComponent::outlineColourId, 0x77000000 },
    { juce::DirectoryContentsDisplayComponent::textColourId, 0xff000000 },
    { juce::Label::textWhenEditingColourId, 0xff000000 },
    { juce::LassoComponent<int>::lassoFillColourId, 0x66dddddd },
    { juce::LassoComponent<int>::lassoOutlineColourId, 0x99111111 },
    { juce::MidiKeyboardComponent::whiteNoteColourId, 0xffffffff },
    { juce::MidiKeyboardComponent::blackNoteColourId, 0xff000000 },
    { juce::MidiKeyboardComponent::keySeparatorLineColourId, 0x66000000 },
    { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, 0x80ffff00 },
    { juce::MidiKeyboardComponent::keyDownOverlayColourId, 0xffb6b600 },
    { juce::MidiKeyboardComponent::textLabelColourId, 0xff000000 },
    { keyboardUpDownButtonBackgroundId, 0xffd3d3d3 },
    { keyboardUpDownButtonArrowId, 0xff000000 },
    { juce::CodeEditorComponent::backgroundColourId, 0xffffffff },
    { juce::CodeEditorComponent::defaultTextColourId, 0xff000000 },
    { juce::CodeEditorComponent::lineNumberBackgroundId, 0x44999999 },
    { juce::CodeEditorComponent::lineNumberTextId, 0x44000000 },
    { juce::ColourSelector::backgroundColourId, 0xffe5e5e5 },
    { juce::ColourSelector::labelTextColourId, 0xffffffff },
    { juce::KeyMappingEditorComponent::backgroundColourId, 0x00000000 },
    { juce::KeyMappingEditorComponent::textColourId, 0xff000000 },
    { juce::FileSearchPathListComponent::backgroundColourId, 0xffffffff },
    { juce::FileChooserDialogBox::titleTextColourId, 0xff000000 },
};

// The colours the looks set differently: the value most of them give, then
// the looks that give another.
const ColourRow differingColours[] = {
    { juce::TextButton::buttonColourId, 0xffffffff, { { L::toolbar, 0xff666666 }, { L::dialog, 0xff111111 } } },
    { juce::TextButton::buttonOnColourId, 0xffffffff, { { L::dialog, 0xff111111 } } },
    { juce::TextButton::textColourOnId, 0xffffffff, { { L::dialog, 0xff111111 } } },
    { juce::TextButton::textColourOffId, 0xffffffff, { { L::dialog, 0xff111111 } } },
    { juce::ToggleButton::textColourId, 0xffffffff, { { L::dialog, 0xff000000 }, { L::dialogButton, 0xff000000 } } },
    { juce::TextEditor::backgroundColourId, 0xffe0e0e0, { { L::toolbar, 0xffffffff }, { L::dialog, 0xfff2f2f2 }, { L::dialogButton, 0xffffffff } } },
    { juce::TextEditor::textColourId, 0xff000000, { { L::dialog, 0xff222222 } } },
    { juce::TextEditor::highlightColourId, 0xffaaaaaa, { { L::toolbar, 0xff000000 }, { L::dialog, 0x20000000 }, { L::dialogButton, 0xff000000 } } },
    { juce::TextEditor::highlightedTextColourId, 0xff000000, { { L::toolbar, 0xffffffff }, { L::dialogButton, 0xffffffff } } },
    { juce::TextEditor::focusedOutlineColourId, 0x00000000, { { L::toolbar, 0xff666666 }, { L::dialogButton, 0xffffffff } } },
    { juce::TextEditor::shadowColourId, 0x38000000, { { L::dialog, 0x30000000 } } },
    { juce::Label::textColourId, 0xffffffff, { { L::dialog, 0xff000000 }, { L::dialogButton, 0xff000000 } } },
    { juce::ScrollBar::thumbColourId, 0xffffffff, { { L::dialog, 0xaa222222 } } },
    { juce::PopupMenu::backgroundColourId, 0xff383838, { { L::panel, 0xff151515 }, { L::toolbar, 0xff323232 }, { L::contextMenu, 0xffffffff } } },
    { juce::PopupMenu::textColourId, 0xffffffff, { { L::contextMenu, 0xff000000 } } },
    { juce::PopupMenu::headerTextColourId, 0x66ffffff, { { L::contextMenu, 0xff000000 } } },
    { juce::PopupMenu::highlightedTextColourId, 0xffffffff, { { L::contextMenu, 0xff000000 } } },
    { juce::PopupMenu::highlightedBackgroundColourId, 0x99222222, { { L::panel, 0xff323232 }, { L::contextMenu, 0xffe0e0e0 } } },
    { juce::ComboBox::outlineColourId, 0xb2808080, { { L::toolbar, 0x99808080 }, { L::dialog, 0x00000000 }, { L::dialogButton, 0x99808080 } } },
    { juce::TextPropertyComponent::outlineColourId, 0xb2808080, { { L::toolbar, 0x99808080 }, { L::dialog, 0x00000000 }, { L::dialogButton, 0x99808080 } } },
    { juce::ListBox::outlineColourId, 0xb2808080, { { L::toolbar, 0x99808080 }, { L::dialog, 0x00000000 }, { L::dialogButton, 0x99808080 } } },
    { juce::Slider::thumbColourId, 0xffffffff, { { L::toolbar, 0xff666666 }, { L::dialog, 0x00000000 } } },
    { juce::Slider::trackColourId, 0x7fffffff, { { L::dialog, 0x00ffffff } } },
    { juce::Slider::rotarySliderOutlineColourId, 0x66000000, { { L::dialog, 0x00000000 } } },
    { juce::Slider::textBoxHighlightColourId, 0xffaaaaaa, { { L::toolbar, 0xff000000 }, { L::dialog, 0x00000000 }, { L::dialogButton, 0xff000000 } } },
    { juce::Slider::textBoxOutlineColourId, 0xb2808080, { { L::toolbar, 0x99808080 }, { L::dialog, 0x00000000 }, { L::dialogButton, 0x99808080 } } },
    { juce::AlertWindow::textColourId, 0xff000000, { { L::dialog, 0xff111111 } } },
    { juce::AlertWindow::outlineColourId, 0xff666666, { { L::dialog, 0xffffffff } } },
    { juce::Toolbar::separatorColourId, 0x4c000000, { { L::toolbar, 0x20000000 } } },
    { juce::DirectoryContentsDisplayComponent::highlightColourId, 0xffaaaaaa, { { L::toolbar, 0xff000000 }, { L::dialog, 0x20000000 }, { L::dialogButton, 0xff000000 } } },
    { juce::CodeEditorComponent::highlightColourId, 0xffaaaaaa, { { L::toolbar, 0xff000000 }, { L::dialog, 0x20000000 }, { L::dialogButton, 0xff000000 } } },
};

// Counts rows, not distinct ids: 67 shared entries plus 31 differing rows make 98, so adding or
// dropping a row without changing the number stops the build, while an id listed twice would still
// pass. keyboardUpDownButtonBackgroundId and keyboardUpDownButtonArrowId are not JUCE names, so no
// value check below covers them.
static_assert (std::size (sharedColours) + std::size (differingColours) == 98, "every look sets 98 colours");

// The tables were written with raw ids: the names must still mean those
// numbers in the JUCE this is built with.
static_assert (juce::TextButton::buttonColourId == 0x1000100);
// Each JUCE name used as a key gets its own check, so a change in the value of any one name stops
// the build and names the failing line.
static_assert (juce::TextButton::buttonOnColourId == 0x1000101);
static_assert (juce::TextButton::textColourOnId == 0x1000103);
// The on and off text ids are pinned separately, so a change to either one is caught on its own.
static_assert (juce::TextButton::textColourOffId == 0x1000102);
static_assert (juce::ToggleButton::textColourId == 0x1006501);
static_assert (juce::TextEditor::backgroundColourId == 0x1000200);
static_assert (juce::TextEditor::textColourId == 0x1000201);
static_assert (juce::TextEditor::highlightColourId == 0x1000202);
static_assert (juce::TextEditor::highlightedTextColourId == 0x1000203);
static_assert (juce::TextEditor::outlineColourId == 0x1000205);
static_assert (juce::TextEditor::focusedOutlineColourId == 0x1000206);
static_assert (juce::TextEditor::shadowColourId == 0x1000207);
static_assert (juce::CaretComponent::caretColourId == 0x1000204);
static_assert (juce::Label::backgroundColourId == 0x1000280);
static_assert (juce::Label::textColourId == 0x1000281);
static_assert (juce::Label::outlineColourId == 0x1000282);
static_assert (juce::ScrollBar::backgroundColourId == 0x1000300);
static_assert (juce::ScrollBar::thumbColourId == 0x1000400);
static_assert (juce::TreeView::linesColourId == 0x1000501);
static_assert (juce::TreeView::backgroundColourId == 0x1000500);
static_assert (juce::TreeView::dragAndDropIndicatorColourId == 0x1000502);
static_assert (juce::PopupMenu::backgroundColourId == 0x1000700);
static_assert (juce::PopupMenu::textColourId == 0x1000600);
static_assert (juce::PopupMenu::headerTextColourId == 0x1000601);
static_assert (juce::PopupMenu::highlightedTextColourId == 0x1000800);
static_assert (juce::PopupMenu::highlightedBackgroundColourId == 0x1000900);
static_assert (juce::ComboBox::buttonColourId == 0x1000d00);
static_assert (juce::ComboBox::outlineColourId == 0x1000c00);
static_assert (juce::ComboBox::textColourId == 0x1000a00);
static_assert (juce::ComboBox::backgroundColourId == 0x1000b00);
static_assert (juce::ComboBox::arrowColourId == 0x1000e00);
static_assert (juce::TextPropertyComponent::backgroundColourId == 0x100e401);
static_assert (juce::TextPropertyComponent::textColourId == 0x100e402);
static_assert (juce::TextPropertyComponent::outlineColourId == 0x100e403);
static_assert (juce::ListBox::backgroundColourId == 0x1002800);
static_assert (juce::ListBox::outlineColourId == 0x1002810);
static_assert (juce::ListBox::textColourId == 0x1002820);
static_assert (juce::Slider::backgroundColourId == 0x1001200);
static_assert (juce::Slider::thumbColourId == 0x1001300);
static_assert (juce::Slider::trackColourId == 0x1001310);
static_assert (juce::Slider::rotarySliderFillColourId == 0x1001311);
static_assert (juce::Slider::rotarySliderOutlineColourId == 0x1001312);
static_assert (juce::Slider::textBoxTextColourId == 0x1001400);
static_assert (juce::Slider::textBoxBackgroundColourId == 0x1001500);
static_assert (juce::Slider::textBoxHighlightColourId == 0x1001600);
static_assert (juce::Slider::textBoxOutlineColourId == 0x1001700);
static_assert (juce::ResizableWindow::backgroundColourId == 0x1005700);
static_assert (juce::AlertWindow::backgroundColourId == 0x1001800);
static_assert (juce::AlertWindow::textColourId == 0x1001810);
static_assert (juce::AlertWindow::outlineColourId == 0x1001820);
static_assert (juce::ProgressBar::backgroundColourId == 0x1001900);
static_assert (juce::ProgressBar::foregroundColourId == 0x1001a00);
static_assert (juce::TooltipWindow::backgroundColourId == 0x1001b00);
static_assert (juce::TooltipWindow::textColourId == 0x1001c00);
static_assert (juce::TooltipWindow::outlineColourId == 0x1001c10);
static_assert (juce::TabbedComponent::backgroundColourId == 0x1005800);
static_assert (juce::TabbedComponent::outlineColourId == 0x1005801);
static_assert (juce::TabbedButtonBar::tabOutlineColourId == 0x1005812);
static_assert (juce::TabbedButtonBar::frontOutlineColourId == 0x1005814);
static_assert (juce::Toolbar::backgroundColourId == 0x1003200);
static_assert (juce::Toolbar::separatorColourId == 0x1003210);
static_assert (juce::Toolbar::buttonMouseOverBackgroundColourId == 0x1003220);
static_assert (juce::Toolbar::buttonMouseDownBackgroundColourId == 0x1003230);
static_assert (juce::Toolbar::labelTextColourId == 0x1003240);
static_assert (juce::Toolbar::editingModeOutlineColourId == 0x1003250);
static_assert (juce::DrawableButton::textColourId == 0x1004010);
static_assert (juce::DrawableButton::textColourOnId == 0x1004013);
static_assert (juce::DrawableButton::backgroundColourId == 0x1004011);
static_assert (juce::DrawableButton::backgroundOnColourId == 0x1004012);
static_assert (juce::HyperlinkButton::textColourId == 0x1001f00);
static_assert (juce::GroupComponent::outlineColourId == 0x1005400);
static_assert (juce::GroupComponent::textColourId == 0x1005410);
static_assert (juce::BubbleComponent::backgroundColourId == 0x1000af0);
static_assert (juce::BubbleComponent::outlineColourId == 0x1000af1);
static_assert (juce::DirectoryContentsDisplayComponent::highlightColourId == 0x1000540);
static_assert (juce::DirectoryContentsDisplayComponent::textColourId == 0x1000541);
static_assert (juce::Label::textWhenEditingColourId == 0x1000284);
// LassoComponent is a class template; its ids are checked through the int instantiation, the same
// one sharedColours uses.
static_assert (juce::LassoComponent<int>::lassoFillColourId == 0x1000440);
static_assert (juce::LassoComponent<int>::lassoOutlineColourId == 0x1000441);
static_assert (juce::MidiKeyboardComponent::whiteNoteColourId == 0x1005000);
static_assert (juce::MidiKeyboardComponent::blackNoteColourId == 0x1005001);
static_assert (juce::MidiKeyboardComponent::keySeparatorLineColourId == 0x1005002);
static_assert (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId == 0x1005003);
static_assert (juce::MidiKeyboardComponent::keyDownOverlayColourId == 0x1005004);
static_assert (juce::MidiKeyboardComponent::textLabelColourId == 0x1005005);
static_assert (juce::CodeEditorComponent::backgroundColourId == 0x1004500);
static_assert (juce::CodeEditorComponent::highlightColourId == 0x1004502);
static_assert (juce::CodeEditorComponent::defaultTextColourId == 0x1004503);
static_assert (juce::CodeEditorComponent::lineNumberBackgroundId == 0x1004504);
static_assert (juce::CodeEditorComponent::lineNumberTextId == 0x1004505);
static_assert (juce::ColourSelector::backgroundColourId == 0x1007000);
static_assert (juce::ColourSelector::labelTextColourId == 0x1007001);
static_assert (juce::KeyMappingEditorComponent::backgroundColourId == 0x100ad00);
static_assert (juce::KeyMappingEditorComponent::textColourId == 0x100ad01);
static_assert (juce::FileSearchPathListComponent::backgroundColourId == 0x1004100);
static_assert (juce::FileChooserDialogBox::titleTextColourId == 0x1000850);
static_assert (juce::FileBrowserComponent::currentPathBoxBackgroundColourId == 0x1000640);
static_assert (juce::FileBrowserComponent::currentPathBoxTextColourId == 0x1000641);
static_assert (juce::FileBrowserComponent::currentPathBoxArrowColourId == 0x1000642);
static_assert (juce::FileBrowserComponent::filenameBoxBackgroundColourId == 0x1000643);
static_assert (juce::FileBrowserComponent::filenameBoxTextColourId == 0x1000644);

// Every id in the tables is set on each call, so calling this again with another look fully
// replaces the earlier look's values, and no id is left holding a colour from a previous call. No
// id appears in both tables, so the order of the two loops does not change the result.
void applyColourTable (juce::LookAndFeel& look, ColourLook which)
{
    // Shared values ignore which: a look gets exactly these 67 colours whatever it is.
    for (const auto& entry : sharedColours)
        look.setColour (entry.id, juce::Colour (entry.argb));

    // A look named in no row's override list gets every row's default value.
    for (const auto& row : differingColours)
    {
        // Start from the default, for example 0xff383838 for PopupMenu::backgroundColourId.
        auto argb = row.argb;

        // Every override is scanned, with no early exit, so if one look were listed twice in a row
        // the later value would win. Tracing PopupMenu::backgroundColourId: panel gives
        // 0xff151515, toolbar 0xff323232, contextMenu 0xffffffff, and any other look keeps
        // 0xff383838. For TextButton::buttonColourId, toolbar gives 0xff666666, dialog 0xff111111,
        // and other looks keep 0xffffffff.
        for (const auto& other : row.overrides)
            if (other.look == which)
                argb = other.argb;

        // juce::Colour reads the value as 0xAARRGGBB, so a zero value such as dialog's ComboBox
        // outline still calls setColour: it stores a fully transparent colour rather than leaving
        // the id unset.
        look.setColour (row.id, juce::Colour (argb));
    }
}
