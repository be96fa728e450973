#pragma once

#include "lookandfeel/DrawingHelpers.h"
#include "lookandfeel/ScalableLookAndFeel.h"

/*  The product panel's look: vector knobs over two sheen textures, buttons,
    combo boxes and editable labels from three-slice pictures (one set per UI
    scale), embossed captions, dark popup menus. All text is Open Sans from
    SharedFonts; every size is multiplied by `scale` at draw time.
*/
class LookAndFeelCustom : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelCustom();

    /** A soft black shadow for the owner to attach where it wants one; this
        look attaches it nowhere. */
    juce::DropShadowEffect dropShadow;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // JUCE 7's popup menus call the ...WithOptions painters, which forward to these.
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    /** Unstretched end widths of the button pictures and of the frame picture
        for a UI scale. */
    static int buttonImageCap (float scale) noexcept;
    static int frameImageCap (float scale) noexcept;

protected:
    /** Disabled controls (or controls with a disabled parent) draw at this opacity. */
    static constexpr float disabledOpacity = 0.3f;

    EmbeddedImage buttonImage (bool down) const noexcept;
    EmbeddedImage frameImage() const noexcept;

    /** The value frame stretched to `width`, as behind combo boxes and editable labels. */
    void drawFrame (juce::Graphics&, int width) const;

    /** Button text in semi-bold 12.5 x scale: the button's text colour when
        `lit`, its alpha lowered to 0x99 when not, dimmed when disabled. */
    void drawButtonCaption (juce::Graphics&, juce::Button&, bool lit, juce::Rectangle<int> area) const;

    /** The toggle-button body shared by this look and the big toggle: picture,
        then caption in the toggle area. */
    void drawToggleWithImages (juce::Graphics&, juce::ToggleButton&, EmbeddedImage on, EmbeddedImage off) const;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelCustom)
};
