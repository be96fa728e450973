#include "core/processor/Lv2PortPolicy.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace
{
    /*  Six significant digits: the law's float rounding would show a default of
        6 ms as 5.999999 and 0 dB as 0.0000002, and a host that stores 6 would
        then hold a value that differs from the plug-in's.
    */
    float toSignificantDigits (float value, const juce::NormalisableRange<float>& range) noexcept
    {
        const auto magnitude = juce::jmax (std::abs (range.start), std::abs (range.end));

        if (! std::isfinite (value) || std::abs (value) <= magnitude * 1.0e-6f)
            return 0.0f;

        const auto scale = std::pow (10.0, 5.0 - std::floor (std::log10 (std::abs ((double) value))));
        return (float) (std::round ((double) value * scale) / scale);
    }

    /*  LV2 knows linear and logarithmic scales only: a law that spends the lower
        half of its travel on less than the lowest quarter of a positive range
        (times, frequencies) reads far better on the logarithmic one.
    */
    bool isLogarithmic (const juce::RangedAudioParameter& param)
    {
        const auto& range = param.getNormalisableRange();

        if (range.start <= 0.0f || range.end <= range.start || param.isDiscrete())
            return false;

        return param.convertFrom0to1 (0.5f) < range.start + (range.end - range.start) * 0.25f;
    }

    /*  The float a bundle gives for a range's end, such that the decimal the end
        stands for (its shortest text: 1.1 for the float 1.10000002) lies inside the
        range a host reads: hosts read the float back and check a value typed as the
        decimal against it, so 1.1 would lie outside a minimum of 1.10000002. The
        plug-in itself clamps to the parameter's own range.
    */
    float includingDecimal (float end, bool isMinimum)
    {
        if (! std::isfinite (end))
            return end;

        char text[64];
        const auto written = std::to_chars (std::begin (text), std::end (text), end);
        double decimal = 0.0;

        if (written.ec != std::errc() || std::from_chars (text, written.ptr, decimal).ec != std::errc())
            return end;

        if (isMinimum ? (double) end > decimal : (double) end < decimal)
            return std::nextafter (end, isMinimum ? -std::numeric_limits<float>::infinity()
                                                  : std::numeric_limits<float>::infinity());

        return end;
    }

    // A switch whose two states have names of their own reads better as a choice.
    bool isOffOn (const juce::String& off, const juce::String& on)
    {
        const std::pair<const char*, const char*> pairs[] { { "Off", "On" }, { "0", "1" }, { "No", "Yes" }, { "False", "True" } };

        for (const auto& pair : pairs)
            if (off.trim().equalsIgnoreCase (pair.first) && on.trim().equalsIgnoreCase (pair.second))
                return true;

        return false;
    }

    struct Unit
    {
        const char* label;
        const char* uri;
        const char* render;
    };

    // LV2's units for the labels the parameters give their values, with the
    // patterns LV2's own definitions give them.
    constexpr Unit units[] {
        { "dB", "http://lv2plug.in/ns/extensions/units#db", "%f dB" },
        { "Hz", "http://lv2plug.in/ns/extensions/units#hz", "%f Hz" },
        { "kHz", "http://lv2plug.in/ns/extensions/units#khz", "%f kHz" },
        { "ms", "http://lv2plug.in/ns/extensions/units#ms", "%f ms" },
        { "s", "http://lv2plug.in/ns/extensions/units#s", "%f s" },
        { "%", "http://lv2plug.in/ns/extensions/units#pc", "%f%%" },
    };
} // namespace

namespace Lv2PortPolicy
{
    float toPortValue (const juce::AudioProcessorParameter& param, float normalised) noexcept
    {
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&param))
            return toSignificantDigits (ranged->convertFrom0to1 (normalised), ranged->getNormalisableRange());

        return normalised;
    }

    juce::LV2ClientExtensions::ControlPort describe (const juce::AudioProcessorParameter& param)
    {
        juce::LV2ClientExtensions::ControlPort port;
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&param);

        if (ranged != nullptr)
        {
            port.minimum = includingDecimal (ranged->getNormalisableRange().start, true);
            port.maximum = includingDecimal (ranged->getNormalisableRange().end, false);
        }

        const auto numSteps = param.getNumSteps();
        port.toggled = param.isBoolean() && isOffOn (param.getText (0.0f, 1024), param.getText (1.0f, 1024));
        port.enumeration = ! port.toggled && param.isDiscrete() && 2 <= numSteps && numSteps <= 128;
        port.logarithmic = ! port.toggled && ! port.enumeration && ranged != nullptr && isLogarithmic (*ranged);

        const auto label = param.getLabel().trim();

        if (label.isEmpty() || param.isDiscrete())
            return port;

        for (const auto& unit : units)
        {
            if (label == unit.label)
            {
                port.unitUri = unit.uri;
                port.unitSymbol = unit.label;
                port.unitRender = unit.render;
                return port;
            }
        }

        // A unit of its own (a ratio's ":1"): hosts that know none show the value with it.
        port.unitSymbol = label;
        port.unitRender = "%f " + label.replace ("%", "%%");
        return port;
    }
} // namespace Lv2PortPolicy
