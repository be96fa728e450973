#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

/*  The light-grey style of everything the editor shows above its panel: the
    overlay dialogs, the dialog window's title bar, alert boxes and the push
    buttons, check circles, text fields, labels and menus inside them.

    Buttons are soft rounded bodies with a white rim and a faint shadow; most
    texts carry a one-pixel white counter-shadow, which reads as engraved on
    the grey. Every size is multiplied by `scale` at the time of drawing.
*/
class LookAndFeelOverlay : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelOverlay();
    ~LookAndFeelOverlay() override = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // JUCE's arrow, filled with this look's button text colour: JUCE's own
    // takes it from the default look, the button having no parent yet.
    juce::Button* createFileBrowserGoUpButton() override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW,
                                     const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&,
                                        int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                        juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    /** The font of drawButtonText: the regular face at 14 x scale. */
    virtual juce::Font getButtonFont();

    /** The rounded body shared by push buttons, combo boxes and the check boxes
        of LookAndFeelOverlayCheckbox. A raised body is one pixel shorter than a
        pressed one; a disabled body is painted at half opacity. */
    virtual void drawButtonBody (juce::Graphics&, bool highlighted, bool down, bool enabled,
                                 float x, float y, float width, float height);

    /** A popup-menu item painter that takes the item's size instead of an area:
        this look's item painter over (0, 0, width, height). */
    virtual void drawPopupMenuItemWithSize (juce::Graphics&, int width, int height,
                                            bool isSeparator, bool isActive, bool isHighlighted,
                                            bool isTicked, bool hasSubMenu,
                                            const juce::String& text, const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon, const juce::Colour* textColour);

    /** The tooltip text, left-aligned in the regular face at 14 x scale, with
        balanced lines no wider than 300 x scale. */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;

protected:
    /** drawLabel with a given minimum horizontal text scale (the variants pass
        the label's own). */
    void paintLabel (juce::Graphics&, juce::Label&, float minimumHorizontalScale);

    /** The colours the text-field and check-box variants change on top of this
        look's table; they differ among themselves in two text colours only. */
    void applyVariantColours (juce::Colour editorText, juce::Colour labelText);

    /** JUCE 7's alert windows lay an invisible label over their text for screen
        readers; the framed labels of these looks must not show it. */
    static bool isAlertAccessibilityLabel (const juce::Label&);

    /** Sets the opacity of everything painted while it lives, as a transparency
        layer. JUCE's Graphics::setOpacity only changes the current colour, which
        the next setColour replaces; the painters here mean the whole rest of the
        painting. Setting the opacity a painter already runs at (a disabled check
        box inside a disabled toggle) does not dim it a second time. */
    class ScopedOpacity
    {
    public:
        ScopedOpacity (LookAndFeelOverlay&, juce::Graphics&, float opacity, bool active);
        ~ScopedOpacity();

    private:
        LookAndFeelOverlay& look;
        juce::Graphics& graphics;
        const float previous;
        bool layered = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedOpacity)
    };

private:
    float paintingOpacity = 1.0f; // only while a ScopedOpacity lives

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelOverlay)
};
