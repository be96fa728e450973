/*
 * Shows the help bubble as a desktop window of its own and keeps it on screen. Each placement runs
 * through updatePosition: it sizes the bubble around the text editor, picks a side (by itself when
 * tipSide is automatic), flips and shifts the bubble back into a display's user area and keeps
 * that shift in pointerOffset. placeWindow turns the result into window bounds in the owner's
 * units, dividing the screen position by hostScale. paint then draws the pointer towards the
 * region's centre, moved back by pointerOffset, under two shadow layers, the white body and the
 * headline. regionArea, tipSide, maxWidth and the scales must be set before a placement.
 */
#include "overlays/DynamicHelpTip.h"

#include "lookandfeel/SharedFonts.h"

#include <cmath>

DynamicHelpTip::DynamicHelpTip (juce::Component* ownerLayer) :
    owner (ownerLayer)
{
    textEditor.setMultiLine (true, true);
    textEditor.setReadOnly (true);
    textEditor.setCaretVisible (false);
    // The look is a member of this tip; the destructor takes it back off the editor.
    textEditor.setLookAndFeel (&bubbleLookAndFeel);
    addAndMakeVisible (textEditor);

    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    textEditor.setWantsKeyboardFocus (false);
    setOpaque (false);
}

DynamicHelpTip::~DynamicHelpTip()
{
    textEditor.setLookAndFeel (nullptr);
}

int DynamicHelpTip::scaled (float k) const noexcept
{
    // Rounds half up: k = 14 at scale 1.25 gives floor(17.5 + 0.5) = 18, and at scale 1.5 gives
    // floor(21.5) = 21.
    return (int) std::floor (k * scale + 0.5f);
}

int DynamicHelpTip::windowMargin() const noexcept
{
    // Truncates rather than rounds: at scale 1.5, 21.75 becomes 21.
    return (int) (14.5f * scale);
}

void DynamicHelpTip::setScale (float newScale)
{
    scale = newScale;
    bubbleLookAndFeel.scale = newScale;
    // Text already in the editor gets the new font too, not only text typed later.
    textEditor.applyFontToAllText (SharedFonts::getRegularFont ((float) scaled (14.0f)), true);
    repaint();
}

juce::Rectangle<int> DynamicHelpTip::toScreen (juce::Rectangle<int> r) const
{
    // Without an owner the rectangle is taken as already being in screen coordinates.
    return owner != nullptr ? owner->localAreaToGlobal (r) : r;
}

int DynamicHelpTip::chooseAutomaticSide() const
{
    const juce::Component* top = owner != nullptr ? owner->getTopLevelComponent() : nullptr;

    if (top == nullptr)
        return HelpRegion::below;

    // The region measured inside the top-level component, so the choice does
    // not depend on where that window sits on the screen.
    const auto r = top->getLocalArea (owner, regionArea);
    const int tw = top->getWidth(), th = top->getHeight();

    // With a width of 1000, a region whose left edge is under 180 or over 820 gets a side tip: at
    // x = 100 it goes left, at x = 900 it goes right. Otherwise the region's top against half the
    // height picks below or above.
    if (r.getX() < (int) (0.18 * tw) || r.getX() > (int) (0.82 * tw))
        return r.getX() < tw / 2 ? HelpRegion::left : HelpRegion::right;

    return r.getY() >= th / 2 ? HelpRegion::below : HelpRegion::above;
}

juce::Rectangle<int> DynamicHelpTip::placeFor (int side, int w, int h) const
{
    const int rx = regionArea.getX(), ry = regionArea.getY();
    const int rw = regionArea.getWidth(), rh = regionArea.getHeight();
    const int gap = scaled (14.0f);

    switch (side)
    {
        // Example at scale 1 (gap 14), region (100, 50, 40, 20), bubble 200 x 80: below gives (20,
        // 84), and right gives (154, 20). Above sits one pixel closer than below; belowCentre
        // counts from the region's middle; an unknown side lands at the origin.
        case HelpRegion::below: return { rx + rw / 2 - w / 2, ry + rh + gap, w, h };
        case HelpRegion::left: return { rx - w - gap, ry + rh / 2 - h / 2, w, h };
        case HelpRegion::above: return { rx + rw / 2 - w / 2, ry - h - gap + 1, w, h };
        case HelpRegion::right: return { rx + rw + gap, ry + rh / 2 - h / 2, w, h };
        case HelpRegion::belowCentre: return { rx + rw / 2 - w / 2, ry + rh / 2 + gap, w, h };
        default: return { 0, 0, w, h };
    }
}

juce::Rectangle<int> DynamicHelpTip::updatePosition()
{
    const int ew = textEditor.getWidth(), eh = textEditor.getHeight();
    // The editor width plus 9 on each side, capped at maxWidth and never under 180: at scale 1
    // with maxWidth 300, an editor of 250 gives 268 and one of 120 gives 180.
    const int w = juce::jmax (juce::jmin (ew + 2 * scaled (9.0f), scaled ((float) maxWidth)), scaled (180.0f));
    const int h = eh + scaled (20.0f) + 3 * scaled (9.0f);

    // Placed every tick: only a real change lays the text out again.
    if (textEditor.getLeftIndent() != 0 || textEditor.getTopIndent() != 0)
        textEditor.setIndents (0, 0);

    // Inside the window: the margin plus 9 across; down, the margin plus room for the headline
    // row.
    textEditor.setBounds (scaled (9.0f) + scaled (14.0f), scaled (18.0f) + scaled (20.0f) + scaled (14.0f), ew, eh);

    int side = tipSide == HelpRegion::automatic ? chooseAutomaticSide() : tipSide;
    auto bubble = placeFor (side, w, h);
    const auto onScreen = toScreen (bubble);

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    juce::RectangleList<int> userArea;
    const juce::Displays::Display* target = nullptr;

    // When several displays overlap the bubble, the last one in the list is the target.
    for (const auto& d : displays.displays)
    {
        userArea.add (d.userArea);

        if (d.userArea.intersects (onScreen))
            target = &d;
    }

    // A bubble fully inside the union of the user areas keeps its place. With no displays at all
    // it also keeps its place, since nothing is known to clip against.
    if (userArea.isEmpty() || userArea.containsRectangle (onScreen))
    {
        pointerOffset = {};
        return bubble;
    }

    // A bubble touching no user area falls back to the display JUCE picks for that rectangle.
    if (target == nullptr)
        target = displays.getDisplayForRect (onScreen);

    if (target == nullptr)
    {
        pointerOffset = {};
        return bubble;
    }

    const auto area = target->userArea;
    const bool horizontalFit = onScreen.getX() >= area.getX() && onScreen.getRight() <= area.getRight();
    const bool verticalFit = onScreen.getY() >= area.getY() && onScreen.getBottom() <= area.getBottom();

    // A side tip that leaves the display sideways goes to the other side of
    // the region, a tip above or below that leaves it vertically to the other
    // end; whatever still sticks out is then shifted in, and the pointer drawn
    // back by that shift so it still points at the region.
    if (! horizontalFit && (side == HelpRegion::left || side == HelpRegion::right))
        side = side == HelpRegion::left ? HelpRegion::right : HelpRegion::left;

    if (! verticalFit && (side == HelpRegion::below || side == HelpRegion::above))
        side = side == HelpRegion::below ? HelpRegion::above : HelpRegion::below;

    bubble = placeFor (side, w, h);
    const auto moved = toScreen (bubble);
    const auto fitted = moved.constrainedWithin (area);
    // The shift on the screen, in the owner's units.
    pointerOffset = ((fitted.getPosition() - moved.getPosition()).toFloat() / hostScale).roundToInt();
    return bubble + pointerOffset;
}

juce::Rectangle<int> DynamicHelpTip::windowBoundsOnScreen()
{
    const auto bubble = updatePosition().expanded (windowMargin());
    // A negative size from a small scale is clamped to zero.
    return toScreen (bubble.withSize (juce::jmax (0, bubble.getWidth()), juce::jmax (0, bubble.getHeight())));
}

void DynamicHelpTip::placeWindow()
{
    // A factor of zero, or no owner at all, keeps the last hostScale.
    const float factor = owner != nullptr ? juce::Component::getApproximateScaleFactorForComponent (owner) : 1.0f;
    const bool rescaled = factor > 0.0f && factor != hostScale;

    if (rescaled)
        hostScale = factor;

    const auto bubble = updatePosition().expanded (windowMargin());
    const auto onScreen = toScreen (bubble);

    // The window's own units are the owner's: its size is the bubble's, its
    // place the screen's divided by the factor.
    setBounds (juce::Rectangle<int> (juce::roundToInt ((float) onScreen.getX() / hostScale),
                                     juce::roundToInt ((float) onScreen.getY() / hostScale),
                                     juce::jmax (0, bubble.getWidth()), juce::jmax (0, bubble.getHeight())));

    // Bounds that did not change in the window's own units do not reach the
    // window system by themselves.
    if (rescaled)
        if (auto* peer = getPeer())
            peer->updateBounds();
}

float DynamicHelpTip::getDesktopScaleFactor() const
{
    // JUCE draws this window at this factor, so it matches the host's scaling of the editor.
    return hostScale * juce::Desktop::getInstance().getGlobalScaleFactor();
}

void DynamicHelpTip::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The body leaves 14 units on each side of the window for the pointer and the shadow.
    const auto body = juce::Rectangle<float> (14.0f, 14.0f, (float) juce::jmax (0, w - 28), (float) juce::jmax (0, h - 28));
    const float a = (float) scaled (8.0f);
    const float dx = (float) pointerOffset.x, dy = (float) pointerOffset.y;

    const auto centre = owner != nullptr ? owner->localPointToGlobal (regionArea.getCentre()) : regionArea.getCentre();
    const auto window = getScreenBounds();

    juce::Path path;

    // A region centre to the left or right of the window puts the pointer on that side; otherwise
    // the centre above or below the window's middle picks the top or bottom edge.
    if (centre.x < window.getX() || centre.x >= window.getRight())
    {
        const float hw = (float) h / 2.0f;

        if (centre.x < window.getCentreX())
            path.addTriangle (14.0f, hw - a / 2 - dy, 14.0f, hw + a / 2 - dy, 0.0f, hw - dy);
        else
            path.addTriangle ((float) w - 14.0f, hw - a / 2 - dy, (float) w - 14.0f, hw + a / 2 - dy, (float) w, hw - dy);
    }
    else
    {
        const float ww = (float) w / 2.0f;

        if (centre.y < window.getCentreY())
            path.addTriangle (ww - a / 2 - dx, 14.0f, ww + a / 2 - dx, 14.0f, ww - dx, 0.0f);
        else
            path.addTriangle (ww - a / 2 - dx, (float) h - 14.0f, ww + a / 2 - dx, (float) h - 14.0f, ww - dx, (float) h);
    }

    path.addRoundedRectangle (body, (float) scaled (4.0f));

    // At scale 1: r0 = floor(-0.5) = -1, r1 = 1, r2 = 2, so the darker layer reaches one pixel out
    // on three sides and the lighter one up to two pixels down and right.
    const float r0 = std::floor (0.5f - scale), r1 = std::floor (scale + 0.5f), r2 = std::floor (2.0f * scale + 0.5f);
    const auto shadow = [&] (juce::uint32 argb, std::initializer_list<juce::Point<float>> offsets)
    {
        g.setColour (juce::Colour (argb));
        for (auto o : offsets)
            g.fillPath (path, juce::AffineTransform::translation (o));
    };

    // Both layers are filled before the white body, so only their rims stay visible.
    shadow (0x30000000, { { 0.0f, r0 }, { r0, 0.0f }, { r1, 0.0f } });
    shadow (0x15000000, { { 0.0f, r1 }, { r1, r1 }, { r2, r2 } });

    g.setColour (juce::Colours::white);
    g.fillPath (path);

    g.setColour (juce::Colours::black);
    g.setFont (SharedFonts::getSemiBoldFont ((float) scaled (16.0f)));
    // A headline too long for the row is cut short with an ellipsis.
    g.drawText (headline, juce::Rectangle<int> (scaled (24.0f), scaled (22.0f), w - 2 * scaled (23.0f), scaled (20.0f)),
                juce::Justification::centredLeft, true);
}
