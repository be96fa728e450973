#pragma once

#include <juce_core/juce_core.h>

// What a host heard of one parameter, in order ("begin", "value", "end"),
// judged as a host that records a person's changes (Touch, Latch) must take
// it: it records a value only between a begin and its end.
namespace GestureFaults
{
    // Why a host could not record these events as a person's changes: a
    // value outside a gesture, a gesture begun inside another, an end
    // without a begin, a gesture left open, or no value at all. Empty when
    // it can.
    inline juce::String of (const juce::StringArray& events)
    {
        juce::StringArray faults;
        bool open = false, anyValue = false;

        for (const auto& e : events)
        {
            if (e == "value")
            {
                anyValue = true;
                if (! open)
                    faults.addIfNotAlreadyThere ("a value outside a gesture");
            }
            else if (e == "begin")
            {
                if (open)
                    faults.addIfNotAlreadyThere ("a gesture begun inside another");
                open = true;
            }
            else
            {
                if (! open)
                    faults.addIfNotAlreadyThere ("an end without a begin");
                open = false;
            }
        }

        if (open)
            faults.add ("a gesture left open");
        if (! anyValue)
            faults.add ("no value");
        return faults.joinIntoString (", ");
    }
}
