#include "overlays/NameFieldOverlay.h"

#include "core/state/PresetNameRule.h"
#include "lookandfeel/SharedFonts.h"
#include "overlays/DialogSentence.h"

namespace
{
    // The dialog's constants end in .5 and are truncated after a
    // single-precision multiplication.
    int scaled (float base, float scale) { return (int) (base * scale); }

    const juce::Colour textColour (0xff000000u);
    const juce::Colour refusalColour (0xffa01818u);
}

NameFieldOverlay::NameFieldOverlay (const juce::String& titleToShow, const juce::String& fieldName,
                                    const juce::String& confirmText, const juce::String& fieldLabelToShow) :
    WindowOverlay (titleToShow),
    nameEditor (fieldName),
    confirmButton (confirmText),
    fieldLabel (fieldLabelToShow)
{
    // Typing and pasting are filtered here (instance names draw on the same
    // characters as preset names); text put in by code is not, which is why
    // the rules check the text again.
    nameEditor.setInputRestrictions (PresetNameRule::maxLength, PresetNameRule::allowedCharacters);
    nameEditor.setWantsKeyboardFocus (true);
    nameEditor.addListener (this);

    confirmButton.addListener (this);
    cancelButton.addListener (this);

    for (auto* c : std::initializer_list<juce::Component*> { &nameEditor, &confirmButton, &cancelButton })
    {
        c->setLookAndFeel (&overlayLookAndFeel);
        addAndMakeVisible (c);
    }
}

NameFieldOverlay::~NameFieldOverlay()
{
    for (auto* c : std::initializer_list<juce::Component*> { &nameEditor, &confirmButton, &cancelButton })
        c->setLookAndFeel (nullptr);
}

void NameFieldOverlay::paint (juce::Graphics& g)
{
    paintPanel (g, title);

    DialogSentence::of (*this).draw (*this, g, getSentence());
    drawEmbossedText (g, fieldLabel, textOrigin.x, textOrigin.y + scaled (67.5f, scale),
                      scaled (110.5f, scale), scaled (21.5f, scale), 14.0f * scale, false,
                      juce::Justification::centredLeft, true, textColour);

    // Under the field, ending at its right edge, in the gap above the buttons.
    if (refusal.isNotEmpty())
    {
        const auto field = nameEditor.getBounds();
        drawEmbossedText (g, refusal, textOrigin.x, field.getBottom() + scaled (1.5f, scale),
                          field.getRight() - textOrigin.x, scaled (14.5f, scale), 12.5f * scale, false,
                          juce::Justification::centredRight, true, refusalColour);
    }
}

void NameFieldOverlay::resized()
{
    WindowOverlay::resized();

    const int w = getWidth();
    const int h = getHeight();
    const auto s = scale;

    nameEditor.setBounds (w - margin - scaled (232.5f, s), scaled (66.5f, s), scaled (230.5f, s), scaled (20.5f, s));
    confirmButton.setBounds (w - margin - scaled (120.5f, s), h - scaled (13.5f, s) - scaled (25.5f, s),
                             scaled (120.5f, s), scaled (26.5f, s));
    cancelButton.setBounds (confirmButton.getX() - scaled (2.5f, s) - scaled (80.5f, s), confirmButton.getY(),
                            scaled (80.5f, s), scaled (26.5f, s));

    overlayLookAndFeel.scale = s;
    // setFont reaches text typed from now on; the text already there keeps
    // its font, so it is given the new one too.
    nameEditor.setFont (SharedFonts::getRegularFont (14.0f * s));
    nameEditor.applyFontToAllText (SharedFonts::getRegularFont (14.0f * s));
}

void NameFieldOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    fitToScale();
}

void NameFieldOverlay::fitToScale()
{
    setSize (scaled (360.5f, scale), scaled (140.5f, scale));
}

void NameFieldOverlay::setRefusal (const juce::String& said)
{
    if (said != refusal)
    {
        refusal = said;
        repaint();
    }
}

void NameFieldOverlay::textEditorTextChanged (juce::TextEditor&)
{
    evaluateName();
}

void NameFieldOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    confirmName();
}

void NameFieldOverlay::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        sendChangeMessage();
    else if (button == &confirmButton)
        confirmName();
}
