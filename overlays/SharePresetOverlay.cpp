/*
 * Dialog that turns a state code into a shareable text, optionally carrying a preset name typed by
 * the user. setStateCode stores the raw code, and every edit of the name field rebuilds shareCode
 * through the static buildShareCode, which inserts, replaces or removes the name attribute right
 * after the element name. The copy and mail buttons both send shareCode, never the displayed text.
 * All sizes and positions go through scaledInt with the current scale, so setScale only has to
 * resize, update the look-and-feel's scale and let resized lay out again.
 */
#include "overlays/SharePresetOverlay.h"

#include "core/state/StateCode.h"
#include "platform/UrlLauncher.h"
#include "lookandfeel/SharedFonts.h"

namespace
{
    // Truncates toward zero; the .5 in each constant keeps scale 1 exact, e.g. 440.5 at 1.0 gives
    // 440, and at 1.5 gives 660.
    int scaledInt (float k, float s)
    {
        return (int) (k * s);
    }
}

SharePresetOverlay::SharePresetOverlay (const juce::String& productNameToUse) :
    WindowOverlay ("SHARE PRESET"),
    productName (productNameToUse)
{
    // Both buttons share this object as listener and the overlay look-and-feel.
    for (auto* b : { &copyButton, &mailButton })
    {
        b->addListener (this);
        b->setLookAndFeel (&overlayLookAndFeel);
        addAndMakeVisible (*b);
    }

    // Wrapped over several lines, read-only, and selected whole on focus so one click marks the
    // entire code for manual copying.
    codeDisplay.setMultiLine (true, true);
    codeDisplay.setReadOnly (true);
    codeDisplay.setSelectAllWhenFocused (true);
    codeDisplay.setLookAndFeel (&textEditorLookAndFeel);
    addAndMakeVisible (codeDisplay);

    // The name may only use the length and characters StateCode allows, so it can sit inside the
    // quoted attribute.
    presetNameField.setInputRestrictions (StateCode::maxPresetNameLength, StateCode::presetNameCharacters);
    presetNameField.setWantsKeyboardFocus (true);
    presetNameField.addListener (this);
    presetNameField.setTextToShowWhenEmpty ("Preset Name (optional)", juce::Colour (0xff808080));
    presetNameField.setLookAndFeel (&overlayLookAndFeel);
    addAndMakeVisible (presetNameField);

    // Sized with the member scale; later changes go through setScale.
    setSize (scaledInt (440.5f, scale), scaledInt (370.5f, scale));
}

SharePresetOverlay::~SharePresetOverlay()
{
    // Detached so no component still refers to a look-and-feel while the objects are torn down.
    for (auto* c : std::initializer_list<juce::Component*> { &copyButton, &mailButton, &codeDisplay, &presetNameField })
        c->setLookAndFeel (nullptr);
}

void SharePresetOverlay::setStateCode (const juce::String& stateCode)
{
    shareCode = stateCode;
    codeDisplay.setText (buildShareCode(), true);
    // Cleared without a change notification, so textEditorTextChanged does not run here.
    presetNameField.setText ({}, false);
}

juce::String SharePresetOverlay::buildShareCode (const juce::String& code, const juce::String& name)
{
    // A space, the attribute name and the opening quote of its value.
    static const juce::String marker = juce::String (" ") + StateCode::presetNameAttribute + "=\"";

    // Everything before the first space, the element name; a code without a space is taken whole.
    const auto head = code.upToFirstOccurrenceOf (" ", false, false);
    juce::String tail;

    // With marker ' P="' and code 'E P="old" k="v"/>', the tail becomes ' k="v"/>', so the old
    // name is dropped.
    if (code.contains (marker))
    {
        // The name is always the first quoted value: the tail starts after
        // its closing quote.
        const auto afterFirstQuote = code.fromFirstOccurrenceOf ("\"", false, false);
        tail = afterFirstQuote.fromFirstOccurrenceOf ("\"", false, false);
    }
    else
    {
        // No name present: the tail is the rest of the code, starting with its space.
        tail = code.substring (head.length());
    }

    const auto trimmed = name.trim();

    // A blank name gives head plus tail, which strips an existing name attribute.
    if (trimmed.isEmpty())
        return head + tail;

    // E.g. name ' Bass ' gives 'E P="Bass" k="v"/>'.
    return head + marker + trimmed + "\"" + tail;
}

juce::String SharePresetOverlay::buildShareCode() const
{
    return buildShareCode (shareCode, presetNameField.getText());
}

juce::String SharePresetOverlay::mailUrl (const juce::String& productName, const juce::String& code)
{
    const auto body = "This e-mail contains a " + productName + " Preset. To load it, just copy and paste the code below into a "
                      + productName + " instance.\n\n-------- copy code below this line --------\n\n" + code
                      + "\n\n-------- copy code above this line --------\n\n\n";

    // withParameter encodes subject and body; toString (true) keeps the parameters in the URL.
    return juce::URL ("mailto:").withParameter ("subject", productName + " Preset").withParameter ("body", body).toString (true);
}

void SharePresetOverlay::textEditorTextChanged (juce::TextEditor&)
{
    // Rebuilt from shareCode itself, which may already carry a name; since buildShareCode replaces
    // that name, successive edits do not pile up, and emptying the field removes it.
    shareCode = buildShareCode();
    codeDisplay.setText (shareCode, true);
}

void SharePresetOverlay::buttonClicked (juce::Button* button)
{
    if (button == &copyButton)
    {
        // Selecting the display only shows what was copied; the clipboard gets shareCode.
        codeDisplay.selectAll();
        juce::SystemClipboard::copyTextToClipboard (shareCode);
    }
    else if (button == &mailButton)
    {
        // No default mail program simply opens nothing.
        UrlLauncher::openUrl (mailUrl (productName, shareCode));
    }
}

void SharePresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    // Same base size as the constructor, at the new scale.
    setSize (scaledInt (440.5f, newScale), scaledInt (370.5f, newScale));
    overlayLookAndFeel.scale = newScale;
}

void SharePresetOverlay::paint (juce::Graphics& g)
{
    paintPanel (g, title);

    const float s = scale;
    const int x = scaledInt (15.5f, s);
    // Leaves a 15-unit margin on each side at scale 1.
    const int width = getWidth() - scaledInt (30.5f, s);

    drawEmbossedMultiLineText (g, "Copy & paste the following code to share or recall the current plug-in state.",
                               x, textOrigin.y + scaledInt (30.5f, s), width, juce::Colours::black);
    drawEmbossedMultiLineText (g, "Optional: By specifying a preset name, this code will automatically try to create a "
                                  "user preset (when pasted).",
                               x, textOrigin.y + scaledInt (49.5f, s), width, juce::Colours::black);
}

void SharePresetOverlay::resized()
{
    WindowOverlay::resized();

    const float s = scale;
    const int w = getWidth(), h = getHeight();

    codeDisplay.setScrollBarThickness (scaledInt (8.5f, s));
    codeDisplay.applyFontToAllText (SharedFonts::getRegularFont (13.0f * s), true);
    codeDisplay.setScrollToShowCursor (true);

    // As in the other name fields, so the name grows with the dialog.
    presetNameField.applyFontToAllText (SharedFonts::getRegularFont (14.0f * s), true);
    presetNameField.setBounds (scaledInt (15.5f, s), scaledInt (75.5f, s), w - scaledInt (30.5f, s), scaledInt (20.5f, s));

    // Two equal buttons with three 15-unit gaps: at w 440 and scale 1, (440 - 45) / 2 = 197, so
    // copy spans 15 to 212 and mail 227 to 424.
    const int buttonWidth = (w - scaledInt (45.5f, s)) / 2;
    copyButton.setBounds (scaledInt (15.5f, s), h - scaledInt (41.5f, s), buttonWidth, scaledInt (26.5f, s));
    mailButton.setBounds (copyButton.getRight() + scaledInt (15.5f, s), h - scaledInt (41.5f, s), buttonWidth, scaledInt (26.5f, s));

    // Fills the space between the name field, ending at 95, and the buttons: at scale 1 and height
    // 370 it ends at 319, ten units above them.
    codeDisplay.setBounds (scaledInt (12.5f, s), scaledInt (104.5f, s), w - scaledInt (24.5f, s), scaledInt (215.5f, s));
}
