#pragma once

// REAPER's VST3 host interface, declared here from REAPER's published
// extension API: REAPER's host application object answers queryInterface for
// this identifier. Only the operations the framework calls are declared; their
// order is the interface's.

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wextra-semi", "-Wnon-virtual-dtor", "-Wunused-parameter")
#include <pluginterfaces/base/funknown.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace juce
{
    class IReaperHostApplication : public Steinberg::FUnknown
    {
    public:
        // A REAPER API function by name, or null.
        virtual void* PLUGIN_API getReaperApi (Steinberg::CStringA functionName) = 0;

        // The plug-in's parent object: 1 track, 2 take (REAPER knows more).
        virtual void* PLUGIN_API getReaperParent (Steinberg::uint32 kind) = 0;
    };

    // 79655E36-77EE4267-A573FEF7-4912C27C, in the byte order of this platform's
    // VST3 interface identifiers.
    inline constexpr Steinberg::TUID reaperHostApplicationIid = INLINE_UID (0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C);
}
