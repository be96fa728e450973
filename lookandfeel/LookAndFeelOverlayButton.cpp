#include "lookandfeel/LookAndFeelOverlayButton.h"
#include "lookandfeel/ColourTable.h"
#include "lookandfeel/DrawingHelpers.h"

#include "lookandfeel/SharedFonts.h"

#include <cmath>

namespace
{

    // The context menu's table with a dark menu, black text on white fields and
    // black label text. Ids as numbers (see LookAndFeelOverlay.cpp).
    const ColourEntry colourTable[] = {
        { 0x1000100, 0xffffffff }, // TextButton::buttonColourId
        { 0x1000101, 0xffffffff }, // TextButton::buttonOnColourId
        { 0x1000103, 0xffffffff }, // TextButton::textColourOnId
        { 0x1000102, 0xffffffff }, // TextButton::textColourOffId
        { 0x1006501, 0xff000000 }, // ToggleButton::textColourId
        { 0x1000200, 0xffffffff }, // TextEditor::backgroundColourId
        { 0x1000201, 0xff000000 }, // TextEditor::textColourId
        { 0x1000202, 0xff000000 }, // TextEditor::highlightColourId
        { 0x1000203, 0xffffffff }, // TextEditor::highlightedTextColourId
        { 0x1000205, 0x00000000 }, // TextEditor::outlineColourId
        { 0x1000206, 0xffffffff }, // TextEditor::focusedOutlineColourId
        { 0x1000207, 0x38000000 }, // TextEditor::shadowColourId
        { 0x1000204, 0xff000000 }, // CaretComponent::caretColourId
        { 0x1000280, 0x00000000 }, // Label::backgroundColourId
        { 0x1000281, 0xff000000 }, // Label::textColourId
        { 0x1000282, 0x00000000 }, // Label::outlineColourId
        { 0x1000300, 0x00000000 }, // ScrollBar::backgroundColourId
        { 0x1000400, 0xffffffff }, // ScrollBar::thumbColourId
        { 0x1000501, 0x4c000000 }, // TreeView::linesColourId
        { 0x1000500, 0x00000000 }, // TreeView::backgroundColourId
        { 0x1000502, 0x80ff0000 }, // TreeView::dragAndDropIndicatorColourId
        { 0x1000700, 0xff383838 }, // PopupMenu::backgroundColourId
        { 0x1000600, 0xffffffff }, // PopupMenu::textColourId
        { 0x1000601, 0x66ffffff }, // PopupMenu::headerTextColourId
        { 0x1000800, 0xffffffff }, // PopupMenu::highlightedTextColourId
        { 0x1000900, 0x99222222 }, // PopupMenu::highlightedBackgroundColourId
        { 0x1000d00, 0xffbbbbff }, // ComboBox::buttonColourId
        { 0x1000c00, 0x99808080 }, // ComboBox::outlineColourId
        { 0x1000a00, 0xffffffff }, // ComboBox::textColourId
        { 0x1000b00, 0xff000000 }, // ComboBox::backgroundColourId
        { 0x1000e00, 0x99000000 }, // ComboBox::arrowColourId
        { 0x100e401, 0xffffffff }, // TextPropertyComponent::backgroundColourId
        { 0x100e402, 0xff000000 }, // TextPropertyComponent::textColourId
        { 0x100e403, 0x99808080 }, // TextPropertyComponent::outlineColourId
        { 0x1002800, 0xffffffff }, // ListBox::backgroundColourId
        { 0x1002810, 0x99808080 }, // ListBox::outlineColourId
        { 0x1002820, 0xff000000 }, // ListBox::textColourId
        { 0x1001200, 0x00000000 }, // Slider::backgroundColourId
        { 0x1001300, 0xffffffff }, // Slider::thumbColourId
        { 0x1001310, 0x7fffffff }, // Slider::trackColourId
        { 0x1001311, 0x7f0000ff }, // Slider::rotarySliderFillColourId
        { 0x1001312, 0x66000000 }, // Slider::rotarySliderOutlineColourId
        { 0x1001400, 0xff000000 }, // Slider::textBoxTextColourId
        { 0x1001500, 0xffffffff }, // Slider::textBoxBackgroundColourId
        { 0x1001600, 0xff000000 }, // Slider::textBoxHighlightColourId
        { 0x1001700, 0x99808080 }, // Slider::textBoxOutlineColourId
        { 0x1005700, 0xff777777 }, // ResizableWindow::backgroundColourId
        { 0x1001800, 0xffededed }, // AlertWindow::backgroundColourId
        { 0x1001810, 0xff000000 }, // AlertWindow::textColourId
        { 0x1001820, 0xff666666 }, // AlertWindow::outlineColourId
        { 0x1001900, 0xffeeeeee }, // ProgressBar::backgroundColourId
        { 0x1001a00, 0xffaaaaee }, // ProgressBar::foregroundColourId
        { 0x1001b00, 0xffffffff }, // TooltipWindow::backgroundColourId
        { 0x1001c00, 0xff000000 }, // TooltipWindow::textColourId
        { 0x1001c10, 0x4c000000 }, // TooltipWindow::outlineColourId
        { 0x1005800, 0x00000000 }, // TabbedComponent::backgroundColourId
        { 0x1005801, 0xff777777 }, // TabbedComponent::outlineColourId
        { 0x1005812, 0x80000000 }, // TabbedButtonBar::tabOutlineColourId
        { 0x1005814, 0x90000000 }, // TabbedButtonBar::frontOutlineColourId
        { 0x1003200, 0xfff6f8f9 }, // Toolbar::backgroundColourId
        { 0x1003210, 0x4c000000 }, // Toolbar::separatorColourId
        { 0x1003220, 0x4c0000ff }, // Toolbar::buttonMouseOverBackgroundColourId
        { 0x1003230, 0x800000ff }, // Toolbar::buttonMouseDownBackgroundColourId
        { 0x1003240, 0xff000000 }, // Toolbar::labelTextColourId
        { 0x1003250, 0xffff0000 }, // Toolbar::editingModeOutlineColourId
        { 0x1004010, 0xff000000 }, // DrawableButton::textColourId
        { 0x1004013, 0xff000000 }, // DrawableButton::textColourOnId
        { 0x1004011, 0x00000000 }, // DrawableButton::backgroundColourId
        { 0x1004012, 0xaabbbbff }, // DrawableButton::backgroundOnColourId
        { 0x1001f00, 0xcc1111ee }, // HyperlinkButton::textColourId
        { 0x1005400, 0x66000000 }, // GroupComponent::outlineColourId
        { 0x1005410, 0xff000000 }, // GroupComponent::textColourId
        { 0x1000af0, 0xeeeeeebb }, // BubbleComponent::backgroundColourId
        { 0x1000af1, 0x77000000 }, // BubbleComponent::outlineColourId
        { 0x1000540, 0xff000000 }, // DirectoryContentsDisplayComponent::highlightColourId
        { 0x1000541, 0xff000000 }, // DirectoryContentsDisplayComponent::textColourId
        { 0x1000284, 0xff000000 }, // Label::textWhenEditingColourId
        { 0x1000440, 0x66dddddd }, // LassoComponent::lassoFillColourId
        { 0x1000441, 0x99111111 }, // LassoComponent::lassoOutlineColourId
        { 0x1005000, 0xffffffff }, // MidiKeyboardComponent::whiteNoteColourId
        { 0x1005001, 0xff000000 }, // MidiKeyboardComponent::blackNoteColourId
        { 0x1005002, 0x66000000 }, // MidiKeyboardComponent::keySeparatorLineColourId
        { 0x1005003, 0x80ffff00 }, // MidiKeyboardComponent::mouseOverKeyOverlayColourId
        { 0x1005004, 0xffb6b600 }, // MidiKeyboardComponent::keyDownOverlayColourId
        { 0x1005005, 0xff000000 }, // MidiKeyboardComponent::textLabelColourId
        { 0x1005006, 0xffd3d3d3 }, // MidiKeyboardComponent::upDownButtonBackgroundColourId
        { 0x1005007, 0xff000000 }, // MidiKeyboardComponent::upDownButtonArrowColourId
        { 0x1004500, 0xffffffff }, // CodeEditorComponent::backgroundColourId
        { 0x1004502, 0xff000000 }, // CodeEditorComponent::highlightColourId
        { 0x1004503, 0xff000000 }, // CodeEditorComponent::defaultTextColourId
        { 0x1004504, 0x44999999 }, // CodeEditorComponent::lineNumberBackgroundId
        { 0x1004505, 0x44000000 }, // CodeEditorComponent::lineNumberTextId
        { 0x1007000, 0xffe5e5e5 }, // ColourSelector::backgroundColourId
        { 0x1007001, 0xffffffff }, // ColourSelector::labelTextColourId
        { 0x100ad00, 0x00000000 }, // KeyMappingEditorComponent::backgroundColourId
        { 0x100ad01, 0xff000000 }, // KeyMappingEditorComponent::textColourId
        { 0x1004100, 0xffffffff }, // FileSearchPathListComponent::backgroundColourId
        { 0x1000850, 0xff000000 }, // FileChooserDialogBox::titleTextColourId
    };

}

LookAndFeelOverlayButton::LookAndFeelOverlayButton()
{
    applyColourTable (*this, colourTable);
}

void LookAndFeelOverlayButton::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

void LookAndFeelOverlayButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (SharedFonts::getSemiBoldFont (14.0f * scale));

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto yIndent = juce::jmin (4, roundHalfEven (h * 0.3));
    const auto text = button.getButtonText();

    g.setColour (juce::Colours::white);
    g.drawFittedText (text, 1, yIndent + 1, w - 2, h - 2 * yIndent, juce::Justification::centred, 2);
    g.setColour (juce::Colour (0xff111111));
    g.drawFittedText (text, 1, yIndent, w - 2, h - 2 * yIndent, juce::Justification::centred, 2);
}

void LookAndFeelOverlayButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    g.setFont (SharedFonts::getSemiBoldFont (16.0f * scale));

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto text = button.getButtonText();

    g.setColour (juce::Colours::white);
    g.drawFittedText (text, 0, 1, w, h, juce::Justification::centredLeft, 10);

    // A page button reads black while it is selected or under the mouse.
    g.setColour (juce::Colour (button.getToggleState() || highlighted ? 0xff000000 : 0xff999999));
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centredLeft, 10);
}

void LookAndFeelOverlayButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (label.isBeingEdited())
        return; // its editor shows the text

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto border = label.getBorderSize();
    const auto w = label.getWidth();
    const auto h = label.getHeight();
    const auto text = label.getText();
    const auto justification = label.getJustificationType();

    g.setFont (SharedFonts::getSemiBoldFont (16.0f * scale));
    g.setColour (juce::Colours::white);
    g.drawFittedText (text, border.getLeft(), border.getTop() + 1, w, h, justification, 1, 1.0f);
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.drawFittedText (text, border.getLeft(), border.getTop(), w, h, justification, 1, 1.0f);
}

juce::Font LookAndFeelOverlayButton::getButtonFont()
{
    return SharedFonts::getRegularFont (14.0f * scale);
}
