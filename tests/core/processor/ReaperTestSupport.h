#pragma once

// A stand-in for REAPER: API functions that record their calls, the VST3 host
// application object that offers REAPER's host interface, and a VST2 host
// callback that answers REAPER's extension calls. Each test gets its own API
// table, so the process-wide one is never filled here.

#include "core/processor/ReaperExtensions.h"
#include "core/processor/ReaperHostInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>

namespace ReaperTest
{
    // What the fake functions saw and what they answer.
    struct World
    {
        int play = 0, stop = 0, record = 0, surfaceStop = 0, goStart = 0;
        double locateTime = -1.0;
        bool locateMoveView = false, locateSeek = false;
        int audioRunning = 1;

        std::string takeName;
        std::string trackName;
        bool trackAnswers = true;
        bool fillTrackBuffer = false; // fills all 2048 bytes, no terminator
        void* askedTake = nullptr;
        void* askedTrack = nullptr;
        std::string askedAttribute;
    };

    inline World world;

    inline int trackObject = 0;
    inline int takeObject = 0;

    inline double getCursorPosition() { return 1.5; }
    inline int audioIsRunning() { return world.audioRunning; }
    inline void onPlayButton() { ++world.play; }
    inline void onStopButton() { ++world.stop; }
    inline void surfaceOnRecord() { ++world.record; }
    inline void surfaceOnStop() { ++world.surfaceStop; }
    inline void surfaceGoStart() { ++world.goStart; }

    inline void setEditCursor (double time, bool moveView, bool seekPlay)
    {
        world.locateTime = time;
        world.locateMoveView = moveView;
        world.locateSeek = seekPlay;
    }

    inline const char* getTakeName (void* take)
    {
        world.askedTake = take;
        return world.takeName.c_str();
    }

    inline bool getSetTrackString (void* track, const char* attribute, char* text, bool set)
    {
        world.askedTrack = track;
        world.askedAttribute = attribute;

        if (set || ! world.trackAnswers)
            return false;

        if (world.fillTrackBuffer)
            std::memset (text, 'a', 2048);
        else
            std::memcpy (text, world.trackName.c_str(), world.trackName.size() + 1);

        return true;
    }

    using Api = std::map<std::string, void*>;

    // Every function the framework uses.
    inline Api fullApi()
    {
        return {
            { "GetCursorPosition", reinterpret_cast<void*> (&getCursorPosition) },
            { "Audio_IsRunning", reinterpret_cast<void*> (&audioIsRunning) },
            { "GetTakeName", reinterpret_cast<void*> (&getTakeName) },
            { "GetSetMediaTrackInfo_String", reinterpret_cast<void*> (&getSetTrackString) },
            { "OnPlayButton", reinterpret_cast<void*> (&onPlayButton) },
            { "OnStopButton", reinterpret_cast<void*> (&onStopButton) },
            { "CSurf_OnRecord", reinterpret_cast<void*> (&surfaceOnRecord) },
            { "CSurf_OnStop", reinterpret_cast<void*> (&surfaceOnStop) },
            { "CSurf_GoStart", reinterpret_cast<void*> (&surfaceGoStart) },
            { "SetEditCurPos", reinterpret_cast<void*> (&setEditCursor) },
            { "SomethingElse", reinterpret_cast<void*> (&getCursorPosition) },
        };
    }

    inline Api without (Api api, std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            api.erase (name);

        return api;
    }

    // REAPER's VST3 host application object (or, with offersReaper false,
    // another host's).
    class FakeVst3Host : public juce::IReaperHostApplication
    {
    public:
        explicit FakeVst3Host (Api functions, bool offersReaper = true) :
            api (std::move (functions)), reaper (offersReaper) {}

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
        {
            if (reaper && std::memcmp (iid, juce::reaperHostApplicationIid, sizeof (Steinberg::TUID)) == 0)
            {
                addRef();
                *obj = static_cast<juce::IReaperHostApplication*> (this);
                return Steinberg::kResultOk;
            }

            *obj = nullptr;
            return Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
        Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

        void* PLUGIN_API getReaperApi (Steinberg::CStringA name) override
        {
            ++lookups;
            const auto found = api.find (name);
            return found != api.end() ? found->second : nullptr;
        }

        void* PLUGIN_API getReaperParent (Steinberg::uint32 kind) override
        {
            if (kind == 1)
                return track;

            if (kind == 2)
                return take;

            return nullptr;
        }

        // Atomic as a real host's reference count is: connections come from many threads.
        std::atomic<int> references { 1 };
        std::atomic<int> lookups { 0 };
        void* track = &trackObject;
        void* take = &takeObject;

    private:
        Api api;
        bool reaper;
    };

    // The VST2 host callback: REAPER's function lookup (null effect,
    // 0xdeadbeef, 0xdeadf00d, the name as pointer) and parent lookup (the
    // effect, 0xdeadbeef, 0xdeadf00e, the kind as value).
    struct FakeVst2Host
    {
        static inline Api api;
        static inline void* effectSeen = &trackObject; // anything but null
        static inline void* track = &trackObject;
        static inline void* take = &takeObject;

        static juce::pointer_sized_int callback (void* effect, juce::int32 opcode, juce::int32 index,
                                                 juce::pointer_sized_int value, void* ptr, float)
        {
            if (opcode != (juce::int32) 0xdeadbeef)
                return 0;

            if (index == (juce::int32) 0xdeadf00d)
            {
                effectSeen = effect;
                const auto found = api.find (static_cast<const char*> (ptr));
                return found != api.end() ? reinterpret_cast<juce::pointer_sized_int> (found->second) : 0;
            }

            if (index == (juce::int32) 0xdeadf00e)
            {
                effectSeen = effect;
                return reinterpret_cast<juce::pointer_sized_int> (value == 1 ? track : value == 2 ? take
                                                                                                  : nullptr);
            }

            return 0;
        }
    };

    class ReaperFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            world = World();
        }

        // Connected through the VST3 path with the given functions, to a
        // table of this test.
        std::unique_ptr<juce::ReaperExtensions> connect (FakeVst3Host& host)
        {
            return juce::ReaperExtensions::connectVst3 (&host, table);
        }

        juce::ReaperExtensions::ApiTable table;
    };
}
