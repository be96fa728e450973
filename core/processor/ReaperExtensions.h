#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

class ParamList;

namespace Steinberg
{
    class FUnknown;
}

namespace juce
{
    class IReaperHostApplication;

    // The link to REAPER's extension API for one processor: how functions are
    // fetched by name (through the VST2 host callback or REAPER's VST3 host
    // interface), the plug-in's parent track or take, and the operations the
    // framework builds on them. Kept in namespace juce beside the JUCE classes
    // whose plug-in wrappers connect it.
    class ReaperExtensions
    {
    public:
        // The REAPER API functions the framework uses, each null when REAPER
        // does not know it.
        struct Api
        {
            double (*GetCursorPosition)() = nullptr;
            int (*Audio_IsRunning)() = nullptr;
            const char* (*GetTakeName) (void* take) = nullptr;
            bool (*GetSetMediaTrackInfo_String) (void* track, const char* parameterName, char* text, bool set) = nullptr;
            void (*OnPlayButton)() = nullptr;
            void (*OnStopButton)() = nullptr;
            void (*CSurf_OnRecord)() = nullptr;
            void (*CSurf_OnStop)() = nullptr;
            void (*CSurf_GoStart)() = nullptr;
            void (*SetEditCurPos) (double time, bool moveView, bool seekPlay) = nullptr;
        };

        // The function addresses, fetched once per process by the first
        // processor that connects and kept until the program ends. Two
        // processors connecting at the same moment fill it once, and both see
        // it complete.
        class ApiTable
        {
        public:
            ApiTable() = default;

            // The table of this process.
            static ApiTable& getProcessTable();

            // Fills the table through getFunction (name -> address or null),
            // unless it was filled before.
            template <typename Getter>
            void load (Getter&& getFunction)
            {
                std::call_once (once, [&]
                                { fill (getFunction); loaded.store (true); });
            }

            bool isLoaded() const noexcept { return loaded.load(); }
            const Api& get() const noexcept { return api; }

        private:
            template <typename Getter>
            void fill (Getter& getFunction)
            {
                const auto fetch = [&getFunction] (auto& function, const char* name)
                {
                    function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (getFunction (name));
                };

                fetch (api.GetCursorPosition, "GetCursorPosition");
                fetch (api.Audio_IsRunning, "Audio_IsRunning");
                fetch (api.GetTakeName, "GetTakeName");
                fetch (api.GetSetMediaTrackInfo_String, "GetSetMediaTrackInfo_String");
                fetch (api.OnPlayButton, "OnPlayButton");
                fetch (api.OnStopButton, "OnStopButton");
                fetch (api.CSurf_OnRecord, "CSurf_OnRecord");
                fetch (api.CSurf_OnStop, "CSurf_OnStop");
                fetch (api.CSurf_GoStart, "CSurf_GoStart");
                fetch (api.SetEditCurPos, "SetEditCurPos");
            }

            std::once_flag once;
            std::atomic<bool> loaded { false };
            Api api;

            JUCE_DECLARE_NON_COPYABLE (ApiTable)
        };

        // The VST2 host callback: (effect, opcode, index, value, pointer, opt).
        using Vst2HostCallback = pointer_sized_int (*) (void*, int32, int32, pointer_sized_int, void*, float);

        //==============================================================================
        // Connects through the VST3 host context (the host application object a
        // VST3 wrapper hands over). Null unless the context offers REAPER's host
        // interface and the API table then holds GetCursorPosition.
        static std::unique_ptr<ReaperExtensions> connectVst3 (Steinberg::FUnknown* hostContext,
                                                              ApiTable& table = ApiTable::getProcessTable());

        // Connects through the VST2 host callback. Null unless the host is
        // REAPER (hostIsReaper: JUCE's host detection) and the API table then
        // holds GetCursorPosition.
        static std::unique_ptr<ReaperExtensions> connectVst2 (void* hostCallback, void* effect, bool hostIsReaper,
                                                              ApiTable& table = ApiTable::getProcessTable());

        // Releases the VST3 host interface.
        ~ReaperExtensions();

        //==============================================================================
        // A REAPER API function by name, or null.
        void* getFunction (const char* name) const;

        // The plug-in's parent object: track (kind 1) or take (kind 2), or null.
        void* getParent (int kind) const;

        const Api& getApi() const noexcept { return table.get(); }

        // REAPER's Audio_IsRunning; nothing when REAPER lacks the function.
        std::optional<bool> isAudioRunning() const;

        // The name of the take the plug-in sits on, else of its track, decoded
        // as UTF-8; empty when REAPER gives neither.
        juce::String getTakeOrTrackName() const;

        // Transport control; each does nothing (false) when REAPER lacks one of
        // the functions it needs.
        bool transportPlay (bool shouldStartPlaying) const;
        bool transportRecord (bool shouldStartRecording) const;
        bool transportRewind() const;
        bool transportLocate (double seconds) const;

        //==============================================================================
        // REAPER's queries through the VST2 manufacturer-specific call; value
        // is a parameter index of the product table (any other value reaches
        // the sentinel parameter).
        //  - index 8: 0xBEEF when the parameter has steps, else 0;
        //  - index 27: ptr holds a parameter text (read one character per byte,
        //    at most 255 bytes); it is replaced by the normalised value as
        //    "%f" when the text converts, by the empty text otherwise (at most
        //    256 bytes written); answers 0xBEEF;
        //  - anything else: 0.
        static pointer_sized_int handleVstManufacturerSpecific (const ParamList& parameters, int32 index,
                                                                pointer_sized_int value, void* ptr, float opt);

        // The size of the text buffer REAPER hands with index 27.
        static constexpr size_t parameterTextBufferSize = 256;

    private:
        using Getter = void* (*) (const ReaperExtensions&, const char*);

        ReaperExtensions (Vst2HostCallback callback, void* effect, IReaperHostApplication* host, Getter getter,
                          ApiTable& table);

        static std::unique_ptr<ReaperExtensions> finishConnecting (std::unique_ptr<ReaperExtensions> holder);
        static void* getThroughVst2 (const ReaperExtensions& holder, const char* name);
        static void* getThroughVst3 (const ReaperExtensions& holder, const char* name);

        Vst2HostCallback vst2Callback = nullptr;
        void* vst2Effect = nullptr;
        IReaperHostApplication* vst3Host = nullptr;
        Getter getter = nullptr;
        ApiTable& table;

        JUCE_DECLARE_NON_COPYABLE (ReaperExtensions)
    };
}

//==============================================================================
// The play head the product sees. The processor owns one for its whole life and
// installs it as JUCE's play head whenever the host gives one; only the host
// play head inside it changes, by one atomic store, so the audio thread never
// meets a freed wrapper and nothing is allocated when the host swaps its play
// head. It forwards the position to the host's play head and, under REAPER,
// controls REAPER's transport.
class VelkorinAudioPlayHead : public juce::AudioPlayHead
{
public:
    VelkorinAudioPlayHead() = default;

    // Takes the host's play head in and answers what the processor installs as
    // JUCE's play head: this wrapper, or null when the host gives none.
    juce::AudioPlayHead* wrap (juce::AudioPlayHead* hostPlayHead) noexcept;
    juce::AudioPlayHead* getHostPlayHead() const noexcept { return host.load (std::memory_order_acquire); }

    // The processor's REAPER link (not owned), or null.
    void setReaperExtensions (const juce::ReaperExtensions* extensions) noexcept;
    const juce::ReaperExtensions* getReaperExtensions() const noexcept { return reaper.load (std::memory_order_acquire); }

    // The host play head's answer; nothing when there is none.
    juce::Optional<PositionInfo> getPosition() const override;

    // True under REAPER.
    bool canControlTransport() override;
    void transportPlay (bool shouldStartPlaying) override;
    void transportRecord (bool shouldStartRecording) override;
    void transportRewind() override;
    // Moves REAPER's edit cursor (and playback) to a time in seconds.
    void transportLocate (double seconds);

private:
    std::atomic<juce::AudioPlayHead*> host { nullptr };
    std::atomic<const juce::ReaperExtensions*> reaper { nullptr };

    JUCE_DECLARE_NON_COPYABLE (VelkorinAudioPlayHead)
};
