#pragma once

// A state folder a lilv host saved (jalv's, Ardour's plug-in state), restored
// into the C host as lilv hosts restore it: the plug-in's state, then the
// port values the folder holds.

#include "host/Lilv.h"
#include "host/Lv2DirectHost.h"

#include <vector>

namespace vlk::test
{
    inline bool restoreStateFolder (Lilv& lilv, Lv2DirectHost& host, const std::vector<Lv2ControlPort>& ports,
                                    const juce::File& stateFile)
    {
        if (! stateFile.existsAsFile())
            return false;

        struct Target
        {
            const std::vector<Lv2ControlPort>& ports;
            Lv2DirectHost& host;
        } target { ports, host };

        auto* world = lilv.worldNew();
        auto* state = lilv.stateFromFile (world, host.getMap(), nullptr, stateFile.getFullPathName().toRawUTF8());

        if (state != nullptr)
        {
            Lilv::Instance instance { host.getDescriptor(), host.getHandle(), nullptr };
            lilv.stateRestore (state, &instance, [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t)
            {
                auto& t = *static_cast<Target*> (user);
                for (const auto& p : t.ports)
                    if (p.symbol == symbol && size == sizeof (float))
                        t.host.control (p.index) = *static_cast<const float*> (value);
            }, &target, 0, nullptr);
            lilv.stateFree (state);
        }

        lilv.worldFree (world);
        return state != nullptr;
    }

    // A folder of lv2-states, saved by an earlier build.
    inline juce::File olderStateFile (const char* folder)
    {
        return juce::File (VLK_LV2_OLDER_STATES).getChildFile (folder).getChildFile ("state.ttl");
    }
} // namespace vlk::test
