/*
 * Connects a processor to REAPER's extension API by fetching function addresses by name, either
 * through the VST2 host callback with fixed opcode and index values or through REAPER's VST3 host
 * interface. connectVst2 and connectVst3 each build a holder with the matching getter, and
 * finishConnecting fills the shared process table once and keeps the holder only when
 * GetCursorPosition resolved. The holder's methods then read that table and skip any call whose
 * function is null. handleVstManufacturerSpecific answers REAPER's parameter queries without a
 * holder. VelkorinAudioPlayHead forwards positions to the host's play head and transport requests
 * to the stored holder, both kept in atomics so the audio thread reads them without locking.
 */
#include "core/processor/ReaperExtensions.h"

#include "core/parameters/NumberText.h"
#include "core/parameters/ParamList.h"
#include "core/processor/ReaperHostInterface.h"
#include "core/text/Utf8Text.h"

#include <climits>
#include <cstring>

namespace juce
{
    namespace
    {
        // REAPER's extension calls through the VST2 host callback.
        constexpr int32 reaperOpcode = (int32) 0xdeadbeef;
        constexpr int32 functionIndex = (int32) 0xdeadf00d;
        constexpr int32 parentIndex = (int32) 0xdeadf00e;

        // Kind values for getParent; the same numbers go to the VST3 interface and into the VST2
        // callback's value argument.
        constexpr int parentTrack = 1;
        constexpr int parentTake = 2;

        // REAPER's "handled" answer to its manufacturer-specific queries.
        constexpr pointer_sized_int handled = 0xBEEF;
        // Selectors that arrive as handleVstManufacturerSpecific's index; every other index
        // answers 0.
        constexpr int32 queryHasSteps = 8;
        constexpr int32 queryTextToValue = 27;

        // Fixed stack buffer for the track name; it is zero-filled before the call, and decoding
        // is bounded by its size.
        constexpr size_t trackNameBufferSize = 2048;

        // Built at program load; filled by the first processor that connects.
        ReaperExtensions::ApiTable processTable;
    }

    ReaperExtensions::ApiTable& ReaperExtensions::ApiTable::getProcessTable()
    {
        return processTable;
    }

    //==============================================================================
    ReaperExtensions::ReaperExtensions (Vst2HostCallback callback, void* effect, IReaperHostApplication* host,
                                        Getter functionGetter, ApiTable& apiTable) :
        vst2Callback (callback),
        vst2Effect (effect),
        vst3Host (host),
        getter (functionGetter),
        table (apiTable)
    {
    }

    // Only the VST3 path holds a reference; a VST2 holder has vst3Host null and releases nothing.
    ReaperExtensions::~ReaperExtensions()
    {
        if (vst3Host != nullptr)
            vst3Host->release();
    }

    // The name travels in the callback's pointer argument with a null effect, and the callback's
    // integer result is taken as the function address, 0 when unknown.
    void* ReaperExtensions::getThroughVst2 (const ReaperExtensions& holder, const char* name)
    {
        return reinterpret_cast<void*> (holder.vst2Callback (nullptr, reaperOpcode, functionIndex, 0,
                                                             const_cast<char*> (name), 0.0f));
    }

    void* ReaperExtensions::getThroughVst3 (const ReaperExtensions& holder, const char* name)
    {
        return holder.vst3Host->getReaperApi (name);
    }

    // The table is loaded through this holder's getter only if no earlier connection loaded it, so
    // later holders reuse the first one's addresses; the lambda runs inside load, while the holder
    // is still alive.
    std::unique_ptr<ReaperExtensions> ReaperExtensions::finishConnecting (std::unique_ptr<ReaperExtensions> holder)
    {
        const auto* connected = holder.get();
        holder->table.load ([connected] (const char* name)
                            { return connected->getFunction (name); });

        // Without it the host is not treated as REAPER; the holder's destructor
        // releases the interface.
        if (holder->getApi().GetCursorPosition == nullptr)
            return nullptr;

        return holder;
    }

    std::unique_ptr<ReaperExtensions> ReaperExtensions::connectVst3 (Steinberg::FUnknown* hostContext, ApiTable& apiTable)
    {
        if (hostContext == nullptr)
            return nullptr;

        void* found = nullptr;

        // Both a failed query and a success that hands back null leave no reference to release.
        if (hostContext->queryInterface (reaperHostApplicationIid, &found) != Steinberg::kResultOk || found == nullptr)
            return nullptr;

        // queryInterface handed over one reference, which the holder keeps.
        std::unique_ptr<ReaperExtensions> holder (new ReaperExtensions (nullptr, nullptr,
                                                                        static_cast<IReaperHostApplication*> (found),
                                                                        &getThroughVst3, apiTable));
        return finishConnecting (std::move (holder));
    }

    std::unique_ptr<ReaperExtensions> ReaperExtensions::connectVst2 (void* hostCallback, void* effect, bool hostIsReaper,
                                                                     ApiTable& apiTable)
    {
        if (! hostIsReaper || hostCallback == nullptr)
            return nullptr;

        std::unique_ptr<ReaperExtensions> holder (new ReaperExtensions (reinterpret_cast<Vst2HostCallback> (hostCallback),
                                                                        effect, nullptr, &getThroughVst2, apiTable));
        return finishConnecting (std::move (holder));
    }

    //==============================================================================
    void* ReaperExtensions::getFunction (const char* name) const
    {
        // Both connect paths set getter; the checks keep a null name from reaching the host.
        return getter != nullptr && name != nullptr ? getter (*this, name) : nullptr;
    }

    void* ReaperExtensions::getParent (int kind) const
    {
        // A holder has only one path set, because each connect passes null for the other, so the
        // order of these checks only matters for a holder built by hand.
        if (vst3Host != nullptr)
            return vst3Host->getReaperParent ((Steinberg::uint32) kind);

        if (vst2Callback != nullptr)
            return reinterpret_cast<void*> (vst2Callback (vst2Effect, reaperOpcode, parentIndex, kind, nullptr, 0.0f));

        return nullptr;
    }

    std::optional<bool> ReaperExtensions::isAudioRunning() const
    {
        // Any non-zero answer counts as running.
        if (const auto running = getApi().Audio_IsRunning)
            return running() != 0;

        return std::nullopt;
    }

    // A plug-in on a track has no take: REAPER is not asked for the name of a
    // null object.
    juce::String ReaperExtensions::getTakeOrTrackName() const
    {
        const auto& api = getApi();

        // The take comes first: with no take, or a take whose name decodes empty, the track's
        // P_NAME is tried next.
        if (api.GetTakeName != nullptr)
        {
            if (auto* take = getParent (parentTake))
            {
                const auto name = Utf8Text::decode (api.GetTakeName (take));

                if (name.isNotEmpty())
                    return name;
            }
        }

        if (api.GetSetMediaTrackInfo_String != nullptr)
        {
            if (auto* track = getParent (parentTrack))
            {
                char buffer[trackNameBufferSize] = {};

                // The false last argument reads the name instead of setting it; a false return
                // skips to the empty result.
                if (api.GetSetMediaTrackInfo_String (track, "P_NAME", buffer, false))
                    return Utf8Text::decode (buffer, sizeof (buffer));
            }
        }

        return {};
    }

    bool ReaperExtensions::transportPlay (bool shouldStartPlaying) const
    {
        const auto& api = getApi();

        // Both functions are required even though only one is called, so play and stop either both
        // work or both report false.
        if (api.OnPlayButton == nullptr || api.OnStopButton == nullptr)
            return false;

        (shouldStartPlaying ? api.OnPlayButton : api.OnStopButton)();
        return true;
    }

    bool ReaperExtensions::transportRecord (bool shouldStartRecording) const
    {
        const auto& api = getApi();

        if (api.CSurf_OnRecord == nullptr || api.CSurf_OnStop == nullptr)
            return false;

        (shouldStartRecording ? api.CSurf_OnRecord : api.CSurf_OnStop)();
        return true;
    }

    bool ReaperExtensions::transportRewind() const
    {
        if (getApi().CSurf_GoStart == nullptr)
            return false;

        getApi().CSurf_GoStart();
        return true;
    }

    bool ReaperExtensions::transportLocate (double seconds) const
    {
        if (getApi().SetEditCurPos == nullptr)
            return false;

        getApi().SetEditCurPos (seconds, true, true);
        return true;
    }

    //==============================================================================
    pointer_sized_int ReaperExtensions::handleVstManufacturerSpecific (const ParamList& parameters, int32 index,
                                                                       pointer_sized_int value, void* ptr, float)
    {
        // A value beyond the int range must not wrap onto a real index.
        const int parameterIndex = value >= 0 && value <= INT_MAX ? (int) value : -1;
        const auto* parameter = parameters.getParameter (parameterIndex);

        // Only the step count is consulted; ptr is ignored for this query.
        if (index == queryHasSteps)
            return parameter->getNumSteps() > 0 ? handled : 0;

        if (index != queryTextToValue)
            return 0;

        auto* buffer = static_cast<char*> (ptr);
        juce::String text;

        if (buffer != nullptr)
        {
            // One character per byte, and never past the buffer REAPER hands.
            juce_wchar characters[parameterTextBufferSize] = {};

            // At most 255 bytes are widened one by one, so the last slot stays 0 as terminator; a
            // multibyte UTF-8 sequence becomes several characters rather than one.
            for (size_t i = 0; i + 1 < parameterTextBufferSize && buffer[i] != '\0'; ++i)
                characters[i] = (juce_wchar) (unsigned char) buffer[i];

            text = juce::String (juce::CharPointer_UTF32 (characters));
        }

        float normalised = 0.0f;
        // With a null ptr the empty text is converted, the result is dropped, and the query still
        // answers handled.
        const bool converted = parameter->textToNormalised (text, normalised);

        if (buffer != nullptr)
        {
            // Six decimal places; a failed conversion writes the empty text, and copyToUTF8 stays
            // within the 256 bytes including the terminator.
            const auto answer = converted ? NumberText::formatFixed ((double) normalised, 6) : juce::String();
            answer.copyToUTF8 (buffer, parameterTextBufferSize);
        }

        return handled;
    }
}

//==============================================================================
juce::AudioPlayHead* VelkorinAudioPlayHead::wrap (juce::AudioPlayHead* hostPlayHead) noexcept
{
    // Handed itself back (the processor's own play head passed on to it), the
    // wrapper keeps the host it has: forwarding to itself would never end.
    if (hostPlayHead == this)
        return this;

    // Release pairs with the acquire in getHostPlayHead, so the audio thread sees the new pointer;
    // storing null makes getPosition answer nothing, and null is returned so JUCE installs no play
    // head.
    host.store (hostPlayHead, std::memory_order_release);
    return hostPlayHead != nullptr ? this : nullptr;
}

void VelkorinAudioPlayHead::setReaperExtensions (const juce::ReaperExtensions* extensions) noexcept
{
    // The processor's destructor stores null here before resetting the holder, so transport calls
    // stop reaching it before it is freed.
    reaper.store (extensions, std::memory_order_release);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> VelkorinAudioPlayHead::getPosition() const
{
    // An empty Optional when the host gave no play head.
    if (auto* hostPlayHead = getHostPlayHead())
        return hostPlayHead->getPosition();

    return {};
}

bool VelkorinAudioPlayHead::canControlTransport()
{
    // This depends only on whether a holder is stored; a single transport call may still do
    // nothing when its function is null.
    return getReaperExtensions() != nullptr;
}

void VelkorinAudioPlayHead::transportPlay (bool shouldStartPlaying)
{
    // The holder's bool result is dropped, since AudioPlayHead's transport methods return nothing.
    if (const auto* extensions = getReaperExtensions())
        extensions->transportPlay (shouldStartPlaying);
}

void VelkorinAudioPlayHead::transportRecord (bool shouldStartRecording)
{
    if (const auto* extensions = getReaperExtensions())
        extensions->transportRecord (shouldStartRecording);
}

void VelkorinAudioPlayHead::transportRewind()
{
    if (const auto* extensions = getReaperExtensions())
        extensions->transportRewind();
}

void VelkorinAudioPlayHead::transportLocate (double seconds)
{
    // This is not an AudioPlayHead override, so only callers holding this type reach it.
    if (const auto* extensions = getReaperExtensions())
        extensions->transportLocate (seconds);
}
