/*
 * Draws the banner's text on a lightened colour and lays out a close button scaled with the
 * overlay. Three events end in timerCallback, which stops the timer and posts a change message:
 * the time-out, the close button, and a click on the text when there is no action. When the banner
 * has an action, a click on the text sends it as an action message instead. setScale passes the
 * scale both to the layout and to the close button's look-and-feel.
 */
#include "overlays/InfoBanner.h"

InfoBanner::InfoBanner (juce::Colour colourToShow, const juce::String& textToShow,
                        const juce::String& actionToSend, int timeoutMs)
{
    closeButton.setLookAndFeel (&closeButtonLookAndFeel);
    closeButton.setButtonText (juce::String::charToString ((juce::juce_wchar) 0xf00d));

    text = textToShow;
    action = actionToSend;
    colour = colourToShow;

    addAndMakeVisible (closeButton);
    closeButton.addListener (this);
    setOpaque (true);

    if (timeoutMs != 0)
        startTimer (timeoutMs);
}

InfoBanner::~InfoBanner()
{
    // The look-and-feel is detached before the members are destroyed, so the button no longer
    // points to it.
    stopTimer();
    closeButton.setLookAndFeel (nullptr);
}

juce::Colour InfoBanner::lightened (juce::Colour c)
{
    // Each channel moves two thirds of the way to 255: 0 becomes 170, 120 becomes 210, and 255
    // stays 255.
    auto lift = [] (juce::uint8 v)
    { return (juce::uint8) (int) (255.0f - (float) (255 - v) * 0.33333334f); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

void InfoBanner::resized()
{
    const float s = scale;
    // At scale 1 the button is 20 px wide, 3 px from the top and right edges, and 6 px shorter
    // than the banner.
    const int side = (int) (20.5f * s);
    closeButton.setBounds (getWidth() - side - (int) (3.5f * s), (int) (3.5f * s),
                           side, getHeight() - (int) (6.5f * s));
}

void InfoBanner::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setColour (lightened (colour));
    g.fillRect (0, 0, w, h);

    // The text box stops about 40 scaled pixels short of the right edge, which keeps it clear of
    // the close button.
    drawEmbossedText (g, text, 6, 3, w - (int) (40.5f * scale), h - (int) (6.5f * scale),
                      15.5f * scale, false, juce::Justification::centredLeft,
                      true, juce::Colour (0xff000000u));
}

void InfoBanner::mouseUp (const juce::MouseEvent& e)
{
    // Measured in unscaled pixels: the close button's strip ignores the release.
    if (juce::roundToInt (e.mouseDownPosition.x) >= getWidth() - 34)
        return;

    if (action.isNotEmpty())
        sendActionMessage (action);
    else
        timerCallback();
}

void InfoBanner::buttonClicked (juce::Button* button)
{
    // A close click does nothing while the desktop animator is moving any component.
    if (juce::Desktop::getInstance().getAnimator().isAnimating())
        return;

    if (button == &closeButton)
        timerCallback();
}

void InfoBanner::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);
    closeButtonLookAndFeel.scale = newScale;
    repaint();
}

void InfoBanner::timerCallback()
{
    // The timer is stopped first, so a timed banner posts one change message for each close
    // request and not one on every tick.
    stopTimer();
    sendChangeMessage();
}
