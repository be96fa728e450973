#pragma once

// A small LV2 host written against the plain C interface, as Audacity's,
// PipeWire's and other hosts drive a plug-in: it opens the built bundle's
// binary, hands it the features and options a test chooses, connects every
// port to a buffer of its own and runs blocks. Port numbers are those of the
// bundle's Turtle files; tests that need a port by its symbol read them with
// lilv first.

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vlk::test
{
    class Lv2DirectHost
    {
    public:
        struct Setup
        {
            double sampleRate = 48000.0;
            // The block-length options, each with this atom type and size
            // (4 or 8 bytes); none at all when false.
            bool giveBlockLengths = true;
            const char* lengthType = LV2_ATOM__Int;
            uint32_t lengthSize = sizeof (int32_t);
            int64_t maxBlockLength = 512;
            bool boundedBlockLength = true;
            // No features at all (no urid:map, no options), as lv2apply and
            // ecasound instantiate.
            bool giveFeatures = true;
            // Ports left unconnected, as hosts leave the optional ones they
            // do not use (GStreamer's element connects audio and control
            // ports only).
            std::vector<uint32_t> unconnected;
        };

        // The audio ports and the ports every JUCE build of ours has.
        enum FixedPort : uint32_t
        {
            audioIn1 = 0,
            audioIn2 = 1,
            audioOut1 = 2,
            audioOut2 = 3,
            eventsIn = 4,
            eventsOut = 5,
            latency = 6,
            freeWheeling = 7,
            enabled = 8
        };

        // The bundle's one shared library (its name is the manifest's lv2:binary).
        static juce::File findBinary()
        {
            const auto found = juce::File (VLK_BUILT_LV2).findChildFiles (juce::File::findFiles, false, "*.so");
            return found.size() == 1 ? found.getFirst() : juce::File();
        }

        explicit Lv2DirectHost (const Setup& s, uint32_t portCount) :
            setup (s),
            controls (portCount, 0.0f)
        {
            if (! library.open (findBinary().getFullPathName()))
                return;

            using DescriptorFunction = const LV2_Descriptor* (*) (uint32_t);
            auto* entry = reinterpret_cast<DescriptorFunction> (library.getFunction ("lv2_descriptor"));
            descriptor = entry != nullptr ? entry (0) : nullptr;

            if (descriptor == nullptr)
                return;

            mapFeature = { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Lv2DirectHost*> (h)->map (uri); } };
            unmapFeature = { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<Lv2DirectHost*> (h)->unmap (urid); } };

            blockLength = setup.maxBlockLength;
            if (setup.giveBlockLengths)
                for (const auto* key : { LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength })
                    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map (key), setup.lengthSize, map (setup.lengthType),
                                         key == std::string (LV2_BUF_SIZE__minBlockLength) ? (const void*) &one : (const void*) &blockLength });
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

            features.push_back ({ LV2_URID__map, &mapFeature });
            features.push_back ({ LV2_URID__unmap, &unmapFeature });
            features.push_back ({ LV2_OPTIONS__options, options.data() });
            if (setup.boundedBlockLength)
                features.push_back ({ LV2_BUF_SIZE__boundedBlockLength, nullptr });

            std::vector<const LV2_Feature*> list;
            if (setup.giveFeatures)
                for (auto& f : features)
                    list.push_back (&f);
            list.push_back (nullptr);

            const auto bundlePath = juce::File (VLK_BUILT_LV2).getFullPathName() + "/";
            handle = descriptor->instantiate (descriptor, setup.sampleRate, bundlePath.toRawUTF8(), list.data());

            if (handle == nullptr)
                return;

            for (auto& a : audio)
                a.assign (1 << 16, 0.0f);
            inEvents.resize (1024);
            outEvents.resize (65536);

            const auto connect = [&] (uint32_t port, void* data)
            {
                if (std::find (setup.unconnected.begin(), setup.unconnected.end(), port) == setup.unconnected.end())
                    descriptor->connect_port (handle, port, data);
            };
            connect (audioIn1, audio[0].data());
            connect (audioIn2, audio[1].data());
            connect (audioOut1, audio[2].data());
            connect (audioOut2, audio[3].data());
            connect (eventsIn, inEvents.data());
            connect (eventsOut, outEvents.data());
            for (uint32_t port = latency; port < portCount; ++port)
                connect (port, &controls[port]);

            controls[enabled] = 1.0f;
            descriptor->activate (handle);
        }

        ~Lv2DirectHost()
        {
            if (handle != nullptr)
            {
                descriptor->deactivate (handle);
                descriptor->cleanup (handle);
            }
        }

        bool instantiated() const noexcept { return handle != nullptr; }

        // For a UI of the plug-in's own (instance access) and its descriptor.
        LV2_Handle getHandle() const noexcept { return handle; }
        void* getFunction (const char* name) { return library.getFunction (name); }
        const LV2_Descriptor* getDescriptor() const noexcept { return descriptor; }
        LV2_URID_Map* getMap() noexcept { return &mapFeature; }

        float& control (uint32_t port) { return controls.at (port); }

        // Runs one block of the given stereo input (at most 65,536 frames);
        // the output lands in out[0] and out[1].
        void run (const float* left, const float* right, uint32_t frames)
        {
            std::copy (left, left + frames, audio[0].begin());
            std::copy (right, right + frames, audio[1].begin());

            auto* in = reinterpret_cast<LV2_Atom_Sequence*> (inEvents.data());
            in->atom.type = map (LV2_ATOM__Sequence);
            in->atom.size = sizeof (LV2_Atom_Sequence_Body);
            in->body = { 0, 0 };

            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outEvents.data());
            out->atom.type = map (LV2_ATOM__Chunk);
            out->atom.size = (uint32_t) (outEvents.size() * sizeof (uint64_t) - sizeof (LV2_Atom));

            descriptor->run (handle, frames);
        }

        const float* output (int channel) const { return audio[(size_t) (2 + channel)].data(); }

        // Runs a signal through both inputs in blocks of the given length; the
        // left output.
        std::vector<float> render (const std::vector<float>& signal, int block)
        {
            std::vector<float> out;
            for (size_t offset = 0; offset < signal.size(); offset += (size_t) block)
            {
                const auto frames = (uint32_t) std::min ((size_t) block, signal.size() - offset);
                run (signal.data() + offset, signal.data() + offset, frames);
                out.insert (out.end(), output (0), output (0) + frames);
            }
            return out;
        }

        // A state as the plug-in stores it with a host: its values by key URI.
        struct StoredValue
        {
            std::string type;
            uint32_t flags = 0;
            std::vector<char> data;
        };
        using State = std::map<std::string, StoredValue>;

        State saveState()
        {
            State saved;
            const auto* state = stateInterface();
            if (state == nullptr)
                return saved;

            struct Sink
            {
                Lv2DirectHost& host;
                State& saved;
            } sink { *this, saved };

            const auto store = [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags) -> LV2_State_Status
            {
                auto& s = *static_cast<Sink*> (h);
                const auto* keyUri = s.host.unmap (key);
                const auto* typeUri = s.host.unmap (type);
                if (keyUri == nullptr || typeUri == nullptr)
                    return LV2_STATE_ERR_UNKNOWN;
                const auto* bytes = static_cast<const char*> (value);
                s.saved[keyUri] = { typeUri, flags, std::vector<char> (bytes, bytes + size) };
                return LV2_STATE_SUCCESS;
            };

            std::vector<const LV2_Feature*> none { nullptr };
            state->save (handle, store, &sink, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, none.data());
            return saved;
        }

        bool restoreState (const State& saved)
        {
            const auto* state = stateInterface();
            if (state == nullptr)
                return false;

            struct Source
            {
                Lv2DirectHost& host;
                const State& saved;
            } source { *this, saved };

            const auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
            {
                auto& s = *static_cast<Source*> (h);
                const auto* uri = s.host.unmap (key);
                const auto found = uri != nullptr ? s.saved.find (uri) : s.saved.end();
                if (found == s.saved.end())
                    return nullptr;
                *size = found->second.data.size();
                *type = s.host.map (found->second.type.c_str());
                *flags = found->second.flags;
                return found->second.data.data();
            };

            std::vector<const LV2_Feature*> none { nullptr };
            return state->restore (handle, retrieve, &source, 0, none.data()) == LV2_STATE_SUCCESS;
        }

        // Restores a state as a host's preset does that selects a program
        // (the state of a factory preset holds the program's number).
        bool restoreProgram (int program)
        {
            const auto number = (int32_t) program;
            const auto* bytes = reinterpret_cast<const char*> (&number);
            return restoreState ({ { "https://velkorin.example/plugins/vlk-brisemont:Program",
                                     { LV2_ATOM__Int, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                       std::vector<char> (bytes, bytes + sizeof (number)) } } });
        }

        // Thread-safe, as urid:map must be: a save and a block may map at once.
        LV2_URID map (const char* uri)
        {
            const std::lock_guard<std::mutex> lock (urisMutex);
            const auto found = uris.find (uri);
            if (found != uris.end())
                return found->second;
            const auto urid = (LV2_URID) uris.size() + 1;
            uris.emplace (uri, urid);
            names[urid] = uri;
            return urid;
        }

        const char* unmap (LV2_URID urid) const
        {
            const std::lock_guard<std::mutex> lock (urisMutex);
            const auto found = names.find (urid);
            return found != names.end() ? found->second.c_str() : nullptr;
        }

    private:
        const LV2_State_Interface* stateInterface() const
        {
            return static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        }

        Setup setup;
        juce::DynamicLibrary library;
        const LV2_Descriptor* descriptor = nullptr;
        LV2_Handle handle = nullptr;
        LV2_URID_Map mapFeature {};
        LV2_URID_Unmap unmapFeature {};
        std::vector<LV2_Options_Option> options;
        std::vector<LV2_Feature> features;
        mutable std::mutex urisMutex;
        std::map<std::string, LV2_URID> uris;
        std::map<LV2_URID, std::string> names;
        int64_t blockLength = 0;
        const int64_t one = 1;
        std::vector<float> audio[4];
        std::vector<uint64_t> inEvents, outEvents;
        std::vector<float> controls;
    };
} // namespace vlk::test
