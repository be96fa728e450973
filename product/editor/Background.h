#pragma once

#include "widgets/ScalableComp.h"

/*  The panel picture below the toolbar, one picture per UI scale, drawn
    unscaled at the component's origin. */
class Background : public ScalableComp
{
public:
    Background() = default;

    void paint (juce::Graphics&) override;

    /** The picture for a UI scale (1.0's for any scale but 1.25 and 1.5); a
        null image when it cannot be decoded. */
    static juce::Image imageForScale (float s);

private:
    JUCE_DECLARE_NON_COPYABLE (Background)
};
