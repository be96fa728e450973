#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/*  Where the compressor panel puts things, for the three UI scales. Positions
    are designed at scale 1.0 and scaled with r(k); the knob, light and window
    sizes come from a table instead, because they match pictures drawn for
    each scale and must not drift by a pixel through rounding.
*/
namespace ProductPanelLayout
{
    /** k pixels at scale s, rounded half up. */
    inline int r (float k, float s) noexcept
    {
        return (int) std::floor (k * s + 0.5f);
    }

    /** The sizes that belong to one UI scale. */
    struct ScaleSizes
    {
        float scale;
        int windowWidth, windowHeight, toolbarHeight;
        juce::Point<int> largeKnob, smallKnob;
        int lightSize, lightTopBelowToolbar;
    };

    /** 1.25 and 1.5 compared exactly; anything else gets the 1.0 sizes. */
    inline ScaleSizes sizesFor (float s) noexcept
    {
        if (s == 1.25f)
            return { 1.25f, 918, 385, 35, { 88, 114 }, { 63, 90 }, 32, 185 };

        if (s == 1.5f)
            return { 1.5f, 1101, 462, 42, { 106, 137 }, { 75, 108 }, 39, 222 };

        return { 1.0f, 734, 308, 28, { 70, 91 }, { 50, 72 }, 26, 148 };
    }

    /** The unscaled panel below the toolbar, as the framework's base size. */
    constexpr int baseWidth = 734;
    constexpr int basePanelHeight = 280;

    /** A knob's place at scale 1.0, below the toolbar. */
    enum class KnobSize
    {
        large,
        small
    };

    struct KnobPlace
    {
        float x, y;
        KnobSize size;
    };

    constexpr KnobPlace thresholdPlace { 146.0f, 33.0f, KnobSize::large };
    constexpr KnobPlace peakCrestPlace { 232.0f, 43.0f, KnobSize::small };
    constexpr KnobPlace kneePlace { 297.0f, 43.0f, KnobSize::small };
    constexpr KnobPlace ratioPlace { 361.0f, 33.0f, KnobSize::large };
    constexpr KnobPlace makeupPlace { 576.0f, 33.0f, KnobSize::large };
    constexpr KnobPlace dryMixPlace { 660.0f, 43.0f, KnobSize::small };
    constexpr KnobPlace attackPlace { 161.0f, 172.0f, KnobSize::large };
    constexpr KnobPlace releasePeakPlace { 258.0f, 172.0f, KnobSize::large };
    constexpr KnobPlace releaseRmsPlace { 345.0f, 172.0f, KnobSize::large };
    constexpr KnobPlace outGainPlace { 576.0f, 172.0f, KnobSize::large };

    /** The area of the dry-mix caption a double-click switches the mix mode
        in, at scale 1.0 in editor coordinates: it lies inside the caption
        above the two mix knobs. */
    constexpr float dryMixSwitchX = 674.0f, dryMixSwitchWidth = 22.0f;
    constexpr float dryMixSwitchY = 46.0f, dryMixSwitchHeight = 20.0f;
}
