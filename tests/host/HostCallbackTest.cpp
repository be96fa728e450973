// The built VST3 in a host of the test's own, made of the SDK's interfaces
// with nothing of JUCE's hosting in between, whose component handler notes
// every call that reaches it while the host is still inside one of its own
// calls into the plug-in. Ardour 7.3 holds a lock there that such a call waits
// on for good: picking a program or recalling a preset froze it. Any other
// host is asked to read every value again from inside its program call, on
// its own thread, and nothing else.

#include "host/FactoryPrograms.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"
#include "tools/host/HostXErrors.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The SDK's host classes before JUCE's SDK header, which undefines the
// macros they are written with.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wdeprecated-copy", "-Wclass-memaccess", "-Wextra")
#include <public.sdk/source/vst/hosting/hostclasses.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace vlk::test;
using namespace Steinberg;

namespace
{
    bool sameIid (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

    // Reference counting for the host's own objects, which live on the stack
    // of the test and are never deleted through it.
#define VLK_HOST_OBJECT_REFS                       \
    uint32 PLUGIN_API addRef() override { return 1; } \
    uint32 PLUGIN_API release() override { return 1; }

    // The host's view of every parameter: what the plug-in told it (edits,
    // output changes) and what it read back after a restart request. Fails a
    // call that arrives while the host is inside its own call.
    class StrictHandler : public Vst::IComponentHandler
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (sameIid (iid, FUnknown::iid) || sameIid (iid, Vst::IComponentHandler::iid))
            {
                *obj = static_cast<Vst::IComponentHandler*> (this);
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        VLK_HOST_OBJECT_REFS

        tresult PLUGIN_API beginEdit (Vst::ParamID) override { return called ("beginEdit"); }
        tresult PLUGIN_API endEdit (Vst::ParamID) override { return called ("endEdit"); }

        tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
        {
            hear (id, value);
            return called ("performEdit");
        }

        tresult PLUGIN_API restartComponent (int32 flags) override
        {
            called ("restartComponent");
            if ((flags & Vst::kParamValuesChanged) != 0 && controller != nullptr)
                readAll();
            return kResultOk;
        }

        void readAll()
        {
            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};
                controller->getParameterInfo (i, info);
                hear (info.id, controller->getParamNormalized (info.id));
            }
        }

        void hear (Vst::ParamID id, double value)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            view[id] = value;
        }

        double shown (Vst::ParamID id)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return view[id];
        }

        juce::String callsInside()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return inside.joinIntoString (", ");
        }

        // Set while the host is inside a call into the plug-in, with the
        // call's name.
        std::atomic<bool> hostInside { false };
        std::atomic<const char*> hostCall { "" };
        const std::thread::id hostThread = std::this_thread::get_id();
        Vst::IEditController* controller = nullptr;

    private:
        tresult called (const char* name)
        {
            if (hostInside)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                inside.add (juce::String (name) + " inside " + hostCall.load()
                            + (std::this_thread::get_id() == hostThread ? "" : " (from another thread)"));
            }
            return kResultOk;
        }

        std::mutex mutex;
        std::map<Vst::ParamID, double> view;
        juce::StringArray inside;
    };

    // The SDK's host application under a name of the test's choosing: the
    // plug-in knows Ardour by the name it gives.
    class NamedHostApplication : public Vst::HostApplication
    {
    public:
        explicit NamedHostApplication (const char* n) :
            name (n) {}

        tresult PLUGIN_API getName (Vst::String128 out) override
        {
            juce::String (name).copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (out),
                                             sizeof (Vst::String128));
            return kResultTrue;
        }

    private:
        const char* name;
    };

    struct HostCall
    {
        HostCall (StrictHandler& h, const char* name) :
            handler (h)
        {
            handler.hostCall = name;
            handler.hostInside = true;
        }
        ~HostCall() { handler.hostInside = false; }
        StrictHandler& handler;
    };

    // The host's run loop, as a DAW's GUI loop: runs on the test's thread,
    // which becomes the plug-in's message thread once its editor attaches.
    class RunLoop : public Linux::IRunLoop
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (sameIid (iid, FUnknown::iid) || sameIid (iid, Linux::IRunLoop::iid))
            {
                *obj = static_cast<Linux::IRunLoop*> (this);
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        VLK_HOST_OBJECT_REFS

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            handlers.push_back ({ handler, fd });
            return kResultOk;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h)
                                            { return h.first == handler; }),
                            handlers.end());
            return kResultOk;
        }

        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
        {
            timers.push_back (handler);
            return kResultOk;
        }

        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
        {
            timers.erase (std::remove (timers.begin(), timers.end(), handler), timers.end());
            return kResultOk;
        }

        // One turn: waits up to timeoutMs for a registered descriptor, runs
        // what is ready and every timer.
        void turn (int timeoutMs)
        {
            std::vector<pollfd> fds;
            for (const auto& h : handlers)
                fds.push_back ({ h.second, POLLIN, 0 });

            if (fds.empty() || ::poll (fds.data(), fds.size(), timeoutMs) <= 0)
            {
                if (fds.empty())
                    std::this_thread::sleep_for (std::chrono::milliseconds (timeoutMs));
            }
            else
            {
                const auto ready = handlers;
                for (size_t i = 0; i < fds.size() && i < ready.size(); ++i)
                    if ((fds[i].revents & POLLIN) != 0)
                        ready[i].first->onFDIsSet (ready[i].second);
            }

            for (auto* t : std::vector<Linux::ITimerHandler*> (timers))
                t->onTimer();
        }

        size_t registeredDescriptors() const { return handlers.size(); }

    private:
        std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
        std::vector<Linux::ITimerHandler*> timers;
    };

    class Frame : public IPlugFrame
    {
    public:
        explicit Frame (RunLoop& l) :
            loop (l) {}

        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (sameIid (iid, FUnknown::iid) || sameIid (iid, IPlugFrame::iid))
            {
                *obj = static_cast<IPlugFrame*> (this);
                return kResultOk;
            }
            if (sameIid (iid, Linux::IRunLoop::iid))
                return loop.queryInterface (iid, obj);
            *obj = nullptr;
            return kNoInterface;
        }
        VLK_HOST_OBJECT_REFS

        tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* rect) override { return view->onSize (rect); }

    private:
        RunLoop& loop;
    };

    // Output parameter changes: the last point of each parameter.
    class ParamQueue : public Vst::IParamValueQueue
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (sameIid (iid, FUnknown::iid) || sameIid (iid, Vst::IParamValueQueue::iid))
            {
                *obj = static_cast<Vst::IParamValueQueue*> (this);
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        VLK_HOST_OBJECT_REFS

        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return hasPoint ? 1 : 0; }
        tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& v) override
        {
            if (index != 0 || ! hasPoint)
                return kResultFalse;
            offset = 0;
            v = value;
            return kResultOk;
        }
        tresult PLUGIN_API addPoint (int32, Vst::ParamValue v, int32& index) override
        {
            value = v;
            hasPoint = true;
            index = 0;
            return kResultOk;
        }

        Vst::ParamID id = 0;
        Vst::ParamValue value = 0;
        bool hasPoint = false;
    };

    class ParamChanges : public Vst::IParameterChanges
    {
    public:
        ParamChanges() { queues.reserve (256); }

        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (sameIid (iid, FUnknown::iid) || sameIid (iid, Vst::IParameterChanges::iid))
            {
                *obj = static_cast<Vst::IParameterChanges*> (this);
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        VLK_HOST_OBJECT_REFS

        int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
        {
            return juce::isPositiveAndBelow (index, (int32) queues.size()) ? &queues[(size_t) index] : nullptr;
        }
        Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
        {
            for (size_t i = 0; i < queues.size(); ++i)
                if (queues[i].id == id)
                {
                    index = (int32) i;
                    return &queues[i];
                }
            if (queues.size() == queues.capacity())
                return nullptr;
            queues.emplace_back();
            queues.back().id = id;
            index = (int32) queues.size() - 1;
            return &queues.back();
        }

        std::vector<ParamQueue> queues;
    };

    // One instance of the built VST3: component and controller, connected,
    // stereo, active and processing at 48 kHz.
    struct Instance
    {
        Instance (IPluginFactory& factory, Vst::IHostApplication& hostApp, StrictHandler& h) :
            handler (h)
        {
            for (int32 i = 0; i < factory.countClasses(); ++i)
            {
                PClassInfo info {};
                factory.getClassInfo (i, &info);
                if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    factory.createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
            }
            if (component == nullptr || component->initialize (&hostApp) != kResultOk)
                return;

            TUID controllerId;
            if (component->getControllerClassId (controllerId) != kResultOk
                || factory.createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) != kResultOk
                || controller->initialize (&hostApp) != kResultOk)
                return;

            component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
            controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
            component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);
            if (componentPoint == nullptr || controllerPoint == nullptr || processor == nullptr)
                return;
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);

            handler.controller = controller;
            controller->setComponentHandler (&handler);
            handler.readAll();

            Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
            processor->setBusArrangements (&stereo, 1, &stereo, 1);
            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
            processor->setupProcessing (setup);
            component->setActive (true);
            processor->setProcessing (true);
            ready = true;
        }

        ~Instance()
        {
            if (view != nullptr)
                view->release();
            if (processor != nullptr)
            {
                processor->setProcessing (false);
                component->setActive (false);
            }
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }
            if (controller != nullptr)
            {
                controller->setComponentHandler (nullptr);
                controller->terminate();
            }
            if (component != nullptr)
                component->terminate();
            for (FUnknown* p : { (FUnknown*) componentPoint, (FUnknown*) controllerPoint, (FUnknown*) processor,
                                 (FUnknown*) controller, (FUnknown*) component })
                if (p != nullptr)
                    p->release();
            handler.controller = nullptr;
        }

        // One block of silence on a thread of its own, as a DAW's audio
        // thread; what the plug-in told with it goes to the host's view and,
        // as hosts do, to the controller.
        void processBlock()
        {
            std::vector<float> left (blockSize), right (blockSize), outLeft (blockSize), outRight (blockSize);
            float* ins[] = { left.data(), right.data() };
            float* outs[] = { outLeft.data(), outRight.data() };
            Vst::AudioBusBuffers in {}, out {};
            in.numChannels = out.numChannels = 2;
            in.channelBuffers32 = ins;
            out.channelBuffers32 = outs;
            ParamChanges inputChanges, outputChanges;
            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = blockSize;
            data.numInputs = data.numOutputs = 1;
            data.inputs = &in;
            data.outputs = &out;
            data.inputParameterChanges = &inputChanges;
            data.outputParameterChanges = &outputChanges;

            std::thread audio ([&]
                               { processor->process (data); });
            audio.join();

            for (auto& q : outputChanges.queues)
                if (q.hasPoint)
                {
                    handler.hear (q.id, q.value);
                    controller->setParamNormalized (q.id, q.value);
                }
        }

        Vst::ParamID idOf (const juce::String& title, bool programParameter = false) const
        {
            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};
                controller->getParameterInfo (i, info);
                if (programParameter ? (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0
                                     : juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title)) == title)
                    return info.id;
            }
            return Vst::kNoParamId;
        }

        int32 numPrograms() const
        {
            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};
                controller->getParameterInfo (i, info);
                if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                    return info.stepCount + 1;
            }
            return 0;
        }

        juce::String text (Vst::ParamID id, double value) const
        {
            Vst::String128 s {};
            controller->getParamStringByValue (id, value, s);
            return juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) s));
        }

        // The text the plug-in shows for a value written as text in its preset
        // document.
        juce::String textFor (Vst::ParamID id, const juce::String& written) const
        {
            Vst::String128 s {};
            written.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (s), sizeof s);
            Vst::ParamValue value = 0;
            controller->getParamValueByString (id, s, value);
            return text (id, value);
        }

        // Opens the editor in a window of the host's, waits until it shows
        // in it, and closes it again. The view is kept until the instance
        // goes, as Ardour keeps it: JUCE's Linux client then keeps the host's
        // thread as its message thread, with no loop running for it.
        bool openAndCloseEditor (RunLoop& loop, Frame& frame)
        {
            view = controller->createView (Vst::ViewType::kEditor);
            if (view == nullptr)
                return false;

            auto* display = XOpenDisplay (nullptr);
            const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 400, 0, 0, 0);
            XMapWindow (display, parent);
            XSync (display, False);

            view->setFrame (&frame);
            bool shown = false;
            {
                const HostCall call (handler, "attached");
                shown = view->attached ((void*) parent, kPlatformTypeX11EmbedWindowID) == kResultOk;
            }

            const auto hasChild = [&]
            {
                Window root = 0, par = 0, *children = nullptr;
                unsigned int count = 0;
                XQueryTree (display, parent, &root, &par, &children, &count);
                if (children != nullptr)
                    XFree (children);
                return count > 0;
            };
            const auto end = juce::Time::getMillisecondCounter() + 10000;
            while (shown && ! hasChild() && juce::Time::getMillisecondCounter() < end)
                loop.turn (10);
            shown = shown && hasChild();
            // The editor's first paints.
            for (int i = 0; i < 5; ++i)
                loop.turn (10);

            {
                const HostCall call (handler, "removed");
                view->removed();
            }
            view->setFrame (nullptr);
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
            return shown;
        }

        static constexpr int32 blockSize = 256;
        StrictHandler& handler;
        Vst::IComponent* component = nullptr;
        Vst::IEditController* controller = nullptr;
        Vst::IAudioProcessor* processor = nullptr;
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        IPlugView* view = nullptr;
        bool ready = false;
    };

    // The built bundle's shared library, entered once for the process.
    struct Module
    {
        Module()
        {
            const auto bundle = juce::File (VLK_BUILT_VST3);
            const auto library = bundle.getChildFile ("Contents/x86_64-linux/" + bundle.getFileNameWithoutExtension() + ".so");
            handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr)
                return;
            using Entry = bool (*) (void*);
            using GetFactory = IPluginFactory* (*) ();
            if (auto entry = (Entry) dlsym (handle, "ModuleEntry"); entry == nullptr || ! entry (handle))
                return;
            if (auto get = (GetFactory) dlsym (handle, "GetPluginFactory"))
                factory = get();
        }

        void* handle = nullptr;
        IPluginFactory* factory = nullptr;
    };
} // namespace

TEST (HostCallback, NoCallReachesTheHostWhileItsOwnCallRuns)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    vlk::tolerateXErrors();

    const auto programs = readFactoryPrograms();
    ASSERT_EQ (programs.size(), 10u);

    static Module module; // never unloaded: the plug-in's threads live as long as the process
    ASSERT_NE (module.factory, nullptr) << "the built VST3 did not load";
    NamedHostApplication ardour ("Ardour"), otherHost ("My VST3 HostApplication");
    RunLoop loop;
    Frame frame (loop);

    enum class Call
    {
        programParameter, // the host writes the "Program" parameter (its preset box)
        componentState    // the host restores a saved state (its own preset)
    };
    struct Row
    {
        const char* name;
        Call call;
        bool editorOpenedFirst;
        int program; // the factory program a program row chooses
    };
    // Once an editor has been open, JUCE's message thread is the host's for
    // the rest of the process: the rows without one come first.
    const Row rows[] = {
        { "program, editor never opened", Call::programParameter, false, 6 },
        { "state restore, editor never opened", Call::componentState, false, 0 },
        { "program, after the editor was opened and closed", Call::programParameter, true, 8 },
        { "state restore, after the editor was opened and closed", Call::componentState, true, 0 },
    };

    struct Host
    {
        const char* name;
        NamedHostApplication& application;
        bool isArdour;
    };
    const Host hosts[] = { { "Ardour", ardour, true }, { "another host", otherHost, false } };

    for (const auto& row : rows)
    for (const auto& host : hosts)
    {
        SCOPED_TRACE (row.name);
        SCOPED_TRACE (host.name);
        StrictHandler handler;
        Instance plugin (*module.factory, host.application, handler);
        ASSERT_TRUE (plugin.ready);
        // The one call that may come inside: the request to read every value
        // again, from inside a program call of a host other than Ardour.
        const juce::String allowedInside = ! host.isArdour && row.call == Call::programParameter
                                               ? "restartComponent inside setParamNormalized (program)"
                                               : "";

        if (row.editorOpenedFirst)
        {
            ASSERT_TRUE (plugin.openAndCloseEditor (loop, frame)) << "the editor did not show";
            ASSERT_EQ (loop.registeredDescriptors(), 0u);
        }

        const auto& program = programs[(size_t) row.program];
        struct Expected
        {
            Vst::ParamID id;
            juce::String name, text;
        };
        std::vector<Expected> expected;

        if (row.call == Call::programParameter)
        {
            for (const auto& e : expectedParameters)
                if (program.texts.containsKey (e.id))
                    expected.push_back ({ plugin.idOf (e.name), e.name, plugin.textFor (plugin.idOf (e.name), program.texts[e.id]) });

            const HostCall call (handler, "setParamNormalized (program)");
            plugin.controller->setParamNormalized (plugin.idOf ({}, true), row.program / (double) (plugin.numPrograms() - 1));
        }
        else
        {
            // The user's preset: values of the user's own, saved; then other
            // values, and the preset recalled.
            const auto threshold = plugin.idOf ("Threshold"), ratio = plugin.idOf ("Ratio"), mode = plugin.idOf ("Mode");
            plugin.controller->setParamNormalized (threshold, 0.62);
            plugin.controller->setParamNormalized (ratio, 0.81);
            plugin.controller->setParamNormalized (mode, 1.0);
            for (const auto& e : expectedParameters)
            {
                const auto id = plugin.idOf (e.name);
                expected.push_back ({ id, e.name, plugin.text (id, plugin.controller->getParamNormalized (id)) });
            }

            Steinberg::MemoryStream saved;
            ASSERT_EQ (plugin.component->getState (&saved), kResultOk);
            plugin.controller->setParamNormalized (threshold, 0.2);
            plugin.controller->setParamNormalized (ratio, 0.3);
            plugin.controller->setParamNormalized (mode, 0.0);
            plugin.processBlock();

            const HostCall call (handler, "setState, setComponentState");
            int64 position = 0;
            saved.seek (0, IBStream::kIBSeekSet, &position);
            ASSERT_EQ (plugin.component->setState (&saved), kResultOk);
            saved.seek (0, IBStream::kIBSeekSet, &position);
            plugin.controller->setComponentState (&saved); // JUCE's answers kNotImplemented
        }

        EXPECT_EQ (handler.callsInside(), allowedInside) << "called back from inside the host's call";

        // After the call: what the host reads from the controller, then what
        // it hears with blocks and its loop, shows the new values.
        handler.readAll();
        const auto differences = [&]
        {
            juce::String d;
            for (const auto& e : expected)
                if (const auto shown = plugin.text (e.id, handler.shown (e.id)); shown != e.text)
                    d << e.name << ": " << shown << ", expected " << e.text << "\n";
            return d;
        };
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (differences().isNotEmpty() && juce::Time::getMillisecondCounter() < end)
        {
            plugin.processBlock();
            loop.turn (5);
        }
        EXPECT_EQ (differences(), juce::String());
        EXPECT_EQ (handler.callsInside(), allowedInside) << "called back from inside the host's call";
    }
}
