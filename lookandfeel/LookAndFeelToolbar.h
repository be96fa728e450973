#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

/*  The editor toolbar's style: its text and toggle buttons and combo box are
    bevelled, rounded boxes built from five shades of one base colour, its texts
    sit in the regular face with a dark drop shadow. Also the look of the
    editor's tooltips and of the menus its boxes open.
*/
class LookAndFeelToolbar : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelToolbar();
    ~LookAndFeelToolbar() override = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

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

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void drawPopupMenuUpDownArrowWithOptions (juce::Graphics&, int width, int height, bool isScrollUpArrow,
                                              const juce::PopupMenu::Options&) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The regular face at 14, not scaled (the painters set their own height). */
    virtual juce::Font getButtonFont();

    /** The toolbar's bevelled rounded box, from five shades of `base`. Geometry
        in whole pixels; only the corners follow the scale. */
    void drawBevelBox (juce::Graphics&, bool down, bool enabled, juce::Colour base, float width, float height);

    /** The tooltip text: centred, regular face at 13 x scale, balanced lines no
        wider than 360 x scale. */
    void layoutTooltipText (juce::TextLayout& layout, const juce::String& text, juce::Colour colour);

protected:
    /** The shadowed button text shared by the text and toggle painters. */
    void drawShadowedButtonText (juce::Graphics&, juce::Button&);

    /** The background colour of a menu: a combo box's own popup colour for the
        menu that box opens, this look's for every other menu. */
    juce::Colour getPopupBackground (const juce::PopupMenu::Options&);

    /** Paints everything after it at the given opacity, as a transparency layer
        (JUCE's Graphics::setOpacity only changes the current colour). */
    class ScopedOpacity
    {
    public:
        ScopedOpacity (juce::Graphics&, float opacity, bool active);
        ~ScopedOpacity();

    private:
        juce::Graphics& graphics;
        const bool active;

        JUCE_DECLARE_NON_COPYABLE (ScopedOpacity)
    };

    /** The A/B switch: "A" and "B" on the bevelled box, the active state's
        letter bright, the other dim. */
    void drawStateSwitch (juce::Graphics&, juce::ToggleButton&, bool down, bool aIsActive);

private:
    void paintPopupMenuBackground (juce::Graphics&, int width, int height, juce::Colour background);
    void paintPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow, juce::Colour background);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelToolbar)
};
