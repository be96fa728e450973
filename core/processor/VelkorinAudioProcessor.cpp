#include "core/processor/VelkorinAudioProcessor.h"

#include "core/processor/Lv2PortPolicy.h"

#include "core/parameters/DiscreteParameter.h"
#include "core/parameters/SettingsFile.h"
#include "core/processor/FloatingPointMode.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wextra-semi", "-Wnon-virtual-dtor", "-Wunused-parameter")
#include <pluginterfaces/vst/ivsthostapplication.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <algorithm>
#include <new>

namespace
{
    // The work buffer's size until the host announces its block size, so that a
    // host calling processBlock without prepareToPlay is still served without
    // allocating.
    constexpr int defaultWorkBufferSamples = 512;

    // The counter runs 0, 32, ..., 1000000000 and wraps to 0.
    constexpr int roundRobinWrapBelow = 999999969;

    // The name a VST3 host application gives itself, or empty. The
    // interface's identifier is spelled out: only the VST3 build links the
    // SDK's definitions of them.
    juce::String vst3HostName (Steinberg::FUnknown* hostApplication)
    {
        static constexpr Steinberg::TUID hostApplicationIid = INLINE_UID (0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
        void* found = nullptr;

        if (hostApplication == nullptr || hostApplication->queryInterface (hostApplicationIid, &found) != Steinberg::kResultOk
            || found == nullptr)
            return {};

        auto* application = static_cast<Steinberg::Vst::IHostApplication*> (found);
        Steinberg::Vst::String128 name {};
        juce::String result;

        if (application->getName (name) == Steinberg::kResultOk)
        {
            name[127] = 0;
            result = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)));
        }

        application->release();
        return result;
    }
}

juce::String VelkorinAudioProcessor::getProductName()
{
    return JucePlugin_Name;
}

//==============================================================================
VelkorinAudioProcessor::VelkorinAudioProcessor (ParamManager* paramManager,
                                                const BusesProperties& buses,
                                                const std::vector<int>& hostOrder) :
    juce::AudioProcessor (buses),
    DataInterface (getCallbackLock(), numDisplayValueIds),
    stateManager (paramManager, getProductName() + ".conf"),
    hostEchoGuard (stateManager.getParamManager()->getCount()),
    hostState (getProductName(), JucePlugin_VersionString)
{
    if (! hostOrder.empty())
        stateManager.setHostParameterOrder (hostOrder);

    const int count = getNumProductParameters();
    hostParameters.resize ((size_t) count, nullptr);

    for (int position = 0; position < count; ++position)
    {
        const int index = stateManager.getParameterIndexForHost (position);
        auto adapter = std::make_unique<VelkorinAudioProcessorParameter> (*this, index);
        auto* raw = adapter.get();
        addParameter (adapter.release());
        hostParameters[(size_t) position] = raw;

        if ((getParamManager().getParameter (index)->getFlags() & ParameterFlags::Bypass) != 0)
            bypassAdapter = raw;
    }

    for (int index = 0; index < count; ++index)
        if ((getParamManager().getParameter (index)->getFlags() & ParameterFlags::Meta) != 0)
            metaParameters.push_back (index);

    preparedSampleRate.store (44100.0);
    prepared.store (false);

    // "global.conf": a missing or unreadable file is written with the defaults;
    // a folder that cannot be written leaves the defaults in memory.
    globalParams.initialise();

    // Settings the product file must hold are written by a new instance only
    // when no other process holds the file at that moment: it never waits.
    {
        juce::String value;

        if (stateManager.getSetting ("rendering", "always_highest_quality", {}, value) && value.isNotEmpty())
            alwaysHighestQuality.store (value == "yes");
        else
            stateManager.setDefaultSetting ("rendering", "always_highest_quality", "no");
    }

    auto& registry = InstanceRegistry::getProcessRegistry();

    preparedWithEditor.store (false);
    registry.setInstanceName (*this, {}, true);

    stateManager.setDefaultSetting ("on_load", "AAX_stepped_force_old_behavior", "0");
    stateManager.setDefaultSetting ("on_load", "AAX_useLegacyPluginID", "0");

    // A new LV2 instance plays what the host's controls hold, the factory
    // default: those values are no edits of the Default the user saved, which
    // the editor's "Default" entry still gives.
    if (wrapperType == wrapperType_LV2)
    {
        const juce::ScopedLock sl (stateManager.getMutex());
        getParamManager().valuesFromHost = true;
    }

    sizeWorkBuffer (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()), defaultWorkBufferSamples);

    registry.add (*this);
}

VelkorinAudioProcessor::~VelkorinAudioProcessor()
{
    // The last processor of the process releases the settings cache; the
    // next one builds it again on first use.
    auto& registry = InstanceRegistry::getProcessRegistry();
    registry.remove (*this, []
                     {
        const juce::ScopedLock cacheLock (StateManager::settingsCacheLock);
        StateManager::destroySettingsCache(); });

    // A host that closes right after a save must not lose it: what is still
    // queued goes in now or is kept beside its file for the next instance.
    // Outside the registry's lock, so a new instance is not held up meanwhile.
    if (registry.getNumMembers() == 0)
        SettingsFile::finishQueuedSaves();

    // Nobody may reach the REAPER link through the play head once it is gone.
    juce::AudioProcessor::setPlayHead (nullptr);
    playHeadWrapper.setReaperExtensions (nullptr);
    reaperExtensions.reset();
}

//==============================================================================
const juce::String VelkorinAudioProcessor::getName() const { return getProductName(); }

void VelkorinAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    nameInstanceFromHost();

    // Read before the callback lock is taken: file access and the editor lock
    // have no business inside it.
    const bool editorActive = getActiveEditor() != nullptr;
    juce::String rendering;
    const bool highestQuality = stateManager.getSetting ("rendering", "always_highest_quality", {}, rendering)
                                && rendering == "yes";

    const juce::ScopedLock sl (getCallbackLock());

    prepared.store (false);
    preparedSampleRate.store (sampleRate);

    if (sampleRate != stateManager.getPreparedSampleRate())
    {
        const int count = getNumProductParameters();

        for (int index = 0; index < count; ++index)
        {
            auto* p = getParamManager().getParameter (index);

            if ((p->getFlags() & ParameterFlags::ResendOnRateChange) != 0)
                p->setChanged (ParameterChanges::AllValueBits);
        }

        stateManager.setPreparedSampleRate (sampleRate);
    }

    preparedWithEditor.store (editorActive);
    alwaysHighestQuality.store (highestQuality);

    sizeWorkBuffer (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()),
                    juce::jmax (1, maximumExpectedSamplesPerBlock));

    roundRobinCounter = 0;
    blockRanSincePrepare.store (false);
    prepared.store (true);
}

void VelkorinAudioProcessor::releaseResources()
{
    prepared.store (false);
    hostNews.audioStopped();
}

void VelkorinAudioProcessor::sizeWorkBuffer (int numChannels, int numSamples)
{
    numChannels = juce::jmax (0, numChannels);
    numSamples = juce::jmax (1, numSamples);

    if (numChannels == workChannels && numSamples == workSamples)
        return;

    // Sized through setSize, whose byte count (rounded sample counts) is the
    // one every later resize to a piece compares against; JUCE's sizing
    // constructor counts fewer bytes, and the first piece of full length would
    // then reallocate on the audio thread.
    juce::AudioBuffer<double> fresh;

    try
    {
        fresh.setSize (numChannels, numSamples, false, true, false);
    }
    catch (const std::bad_alloc&)
    {
        // Nothing is thrown into the host: the old buffer stays, and blocks
        // are cut into its size (or silenced when it has too few channels).
        return;
    }

    workBuffer = std::move (fresh);
    workChannels = numChannels;
    workSamples = numSamples;
}

//==============================================================================
void VelkorinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const HostBlock block (*this);
    processFloatAsDouble (buffer, midi, false);
}

void VelkorinAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    const HostBlock block (*this);
    processDouble (buffer, midi, false);
}

void VelkorinAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const HostBlock block (*this);
    processFloatAsDouble (buffer, midi, true);
}

void VelkorinAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    const HostBlock block (*this);
    processDouble (buffer, midi, true);
}

void VelkorinAudioProcessor::processDouble (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool) {}

void VelkorinAudioProcessor::hostBlockEnds (std::uint32_t number) noexcept
{
    // From the audio thread a VST3 wrapper passes a value on with this very
    // process call's output changes, without waiting or allocating. Each is
    // only tried: a listener call of the same parameter on another thread
    // (an editor's drag, the message loop) leaves it to the next block.
    hostNews.blockEnds();

    hostEchoGuard.forEachDroppedEcho ([this] (int index)
                                      {
        auto* adapter = getHostParameter (stateManager.getHostIndex (index));
        return adapter == nullptr || adapter->trySendValueChangedMessageToListeners (adapter->getValue()); });

    hostEchoGuard.blockEnds (number);
    blockRanSincePrepare.store (true);
}

void VelkorinAudioProcessor::processFloatAsDouble (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const int inputCount = getTotalNumInputChannels();
    const int outputCount = getTotalNumOutputChannels();
    const int channels = juce::jmax (inputCount, outputCount);
    const int floatChannels = buffer.getNumChannels();
    const int total = buffer.getNumSamples();

    if (channels > workChannels)
    {
        // The layout grew without a new prepareToPlay: growing the buffer here
        // would allocate on the audio thread. Silence until the host prepares.
        for (int c = 0; c < juce::jmin (outputCount, floatChannels); ++c)
            buffer.clear (c, 0, total);

        return;
    }

    int offset = 0;

    // At least one round, so a block of zero samples still reaches processDouble.
    do
    {
        const int length = juce::jmin (workSamples, total - offset);
        // Never reallocates: the work buffer was made for workChannels x workSamples.
        workBuffer.setSize (channels, length, false, false, true);

        for (int c = 0; c < channels; ++c)
        {
            auto* dst = workBuffer.getWritePointer (c);

            if (c < inputCount && c < floatChannels)
            {
                const auto* src = buffer.getReadPointer (c, offset);

                for (int i = 0; i < length; ++i)
                    dst[i] = (double) src[i];
            }
            else
            {
                std::fill (dst, dst + length, 0.0);
            }
        }

        processDouble (workBuffer, midi, bypassed);

        for (int c = 0; c < juce::jmin (outputCount, floatChannels); ++c)
        {
            const auto* src = workBuffer.getReadPointer (c);
            auto* dst = buffer.getWritePointer (c, offset);

            for (int i = 0; i < length; ++i)
                dst[i] = (float) src[i];
        }

        offset += length;
    } while (offset < total);
}

bool VelkorinAudioProcessor::supportsDoublePrecisionProcessing() const { return true; }
double VelkorinAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelkorinAudioProcessor::acceptsMidi() const { return false; }
bool VelkorinAudioProcessor::producesMidi() const { return false; }
bool VelkorinAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* VelkorinAudioProcessor::getBypassParameter() const
{
    // JUCE's LV2 client writes the host's bypass parameter from the
    // lv2:enabled port before every block (and tells the host each time), so
    // Bypass set any other way would never reach the audio. With none, the
    // client runs the bypassed block while the host disables the plug-in and
    // leaves Bypass to whoever sets it, as in the other formats.
    if (wrapperType == wrapperType_LV2)
        return nullptr;

    return bypassAdapter;
}

juce::AudioProcessorEditor* VelkorinAudioProcessor::createEditor() { return nullptr; }
bool VelkorinAudioProcessor::hasEditor() const { return true; }

//==============================================================================
int VelkorinAudioProcessor::getNumPrograms()
{
    const juce::ScopedLock sl (stateManager.getMutex());
    return getParamManager().getPresetCount();
}

int VelkorinAudioProcessor::getCurrentProgram()
{
    const juce::ScopedLock sl (stateManager.getMutex());
    return getParamManager().currentPreset;
}

void VelkorinAudioProcessor::setCurrentProgram (int index)
{
    bool selectable = false;

    {
        const juce::ScopedLock sl (stateManager.getMutex());
        const auto& pm = getParamManager();

        if (juce::isPositiveAndBelow (index, pm.getPresetCount()))
            selectable = index < pm.factoryPresetCount || pm.presets[(size_t) index].used;
    }

    // An empty user slot or an index outside the table selects nothing and
    // tells the host nothing. Bringing the host's program parameter back
    // would take a restart request, which JUCE's plug-in side sends from its
    // own message thread and JUCE's VST3 hosting then runs later, even after
    // the instance is gone; so the host keeps the slot it chose until the
    // next change, while every other parameter already holds its value.
    if (! selectable)
        return;

    // What the host was told of the values before and may still hand back
    // must not undo the program.
    hostEchoGuard.beginReplace();
    stateManager.selectPreset (index);
    endEchoGuardReplace();

    {
        const juce::ScopedTryLock tl (getCallbackLock());

        if (tl.isLocked())
            dispatchParameterChanges();
    }

    // Hosts call here from inside their own calls (the program parameter
    // set, a state restore flushing it); HostNews knows which host may hear
    // of the change from inside and which only once its call has returned.
    hostNews.valuesChanged();
}

const juce::String VelkorinAudioProcessor::getProgramName (int index)
{
    return stateManager.getPresetName (index);
}

void VelkorinAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    stateManager.renamePreset (index, newName);
}

//==============================================================================
void VelkorinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    nameInstanceFromHost();
    hostState.save (stateManager, getInstanceName(), destData);
}

void VelkorinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A host write that found the state busy and still waits came before
    // the restore: it goes in first, so the restore replaces it instead of
    // the next block undoing the restore with it.
    stateManager.applyPendingHostWrites();

    // What the host was told of an earlier program change and will hand
    // back must not undo the restore.
    hostEchoGuard.beginReplace();

    nameInstanceFromHost();

    const auto restored = hostState.restore (stateManager, data, sizeInBytes);
    endEchoGuardReplace();

    if (restored.instanceName && *restored.instanceName != getInstanceName())
        setInstanceName (*restored.instanceName, false);

    // The restored values carry change flags; hand them to the signal path now
    // when the callback lock is free, else the next block does.
    {
        const juce::ScopedTryLock tl (getCallbackLock());

        if (tl.isLocked())
            dispatchParameterChanges();
    }

    // Hosts that only learn values from the plug-in's notifications (LV2)
    // would otherwise keep showing, and sending, the values from before.
    // JUCE's VST3 wrapper passes no value on while the host's restore runs;
    // its controller takes them over in the host's next call.
    if (wrapperType == wrapperType_VST3)
        hostNews.vst3StateRestored();
    else
        notifyHostOfPendingValues();
}

void VelkorinAudioProcessor::endEchoGuardReplace() noexcept
{
    hostEchoGuard.endReplace ([this] (int index)
                              { return toHostValue (index, getParamManager().getParameter (index)->getNormalisedValue()); });
}

//==============================================================================
float VelkorinAudioProcessor::toControlPortValue (const juce::AudioProcessorParameter& param, float normalised) const noexcept
{
    return Lv2PortPolicy::toPortValue (param, normalised);
}

juce::LV2ClientExtensions::ControlPort VelkorinAudioProcessor::describeControlPort (const juce::AudioProcessorParameter& param) const
{
    return Lv2PortPolicy::describe (param);
}

bool VelkorinAudioProcessor::isProgramListedAsPreset (int programIndex) const
{
    const juce::ScopedLock sl (stateManager.getMutex());
    return juce::isPositiveAndBelow (programIndex, getParamManager().factoryPresetCount);
}

bool VelkorinAudioProcessor::isSetByPresets (const juce::AudioProcessorParameter& param) const
{
    auto* adapter = dynamic_cast<const VelkorinAudioProcessorParameter*> (&param);

    if (adapter == nullptr)
        return true;

    // What picking a program never changes stays as the host holds it: a
    // setting (the quality), or what a factory preset leaves out.
    const juce::ScopedLock sl (stateManager.getMutex());
    const auto& pm = getParamManager();
    const auto index = adapter->getParameterIndex();

    if ((pm.getParameter (index)->getFlags() & ParameterFlags::NotInPresets) != 0)
        return false;

    for (int i = 0; i < pm.factoryPresetCount && i < pm.getPresetCount(); ++i)
    {
        const auto& state = pm.presets[(size_t) i];

        if (state.partial && ! ((size_t) index < state.included.size() && state.included[(size_t) index]))
            return false;
    }

    return true;
}

//==============================================================================
void VelkorinAudioProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    juce::AudioProcessor::setPlayHead (playHeadWrapper.wrap (newPlayHead));
}

void VelkorinAudioProcessor::setIHostApplication (Steinberg::FUnknown* hostApplication)
{
    // Ardour calls itself so, and Mixbus is built from it.
    if (const auto name = vst3HostName (hostApplication); name.isNotEmpty())
        hostIsArdour.store (name.containsIgnoreCase ("Ardour") || name.containsIgnoreCase ("Mixbus"));

    // Connected once: the wrapper may hand the host object over again.
    if (reaperExtensions != nullptr)
        return;

    reaperExtensions = juce::ReaperExtensions::connectVst3 (hostApplication);
    playHeadWrapper.setReaperExtensions (reaperExtensions.get());
}

juce::pointer_sized_int VelkorinAudioProcessor::handleVstManufacturerSpecific (juce::int32 index,
                                                                               juce::pointer_sized_int value,
                                                                               void* ptr, float opt)
{
    return juce::ReaperExtensions::handleVstManufacturerSpecific (getParamManager(), index, value, ptr, opt);
}

//==============================================================================
bool VelkorinAudioProcessor::deliverParameter (int index)
{
    if (! getParamManager().getParameter (index)->testAndClearChanged (ParameterChanges::PendingDsp))
        return false;

    parameterChanged (index);
    return true;
}

void VelkorinAudioProcessor::deliverMetaParameters()
{
    for (const int index : metaParameters)
        deliverParameter (index);
}

bool VelkorinAudioProcessor::isAudioRunning() const noexcept
{
    // Until the first block after preparation there is no block to spread
    // changes over, and what a restore or program change set there must play
    // whole from the first frame, as it does before preparation. An LV2 host
    // restores a session or a preset there: the LV2 client prepares when the
    // host instantiates, before the restore (JUCE's LV2 hosting makes a new
    // instance and restores into it in every prepareToPlay).
    if (! blockRanSincePrepare.load())
        return false;

    // REAPER knows better than the preparation state: it stops audio without
    // releasing the plug-in.
    if (const auto* reaper = playHeadWrapper.getReaperExtensions())
        if (const auto running = reaper->isAudioRunning())
            return *running;

    return prepared.load();
}

void VelkorinAudioProcessor::dispatchParameterChanges()
{
    if (hasRemoteEndpoint())
        return;

    // Host writes that found the state busy reach the parameters first.
    stateManager.applyPendingHostWrites();

    if (! getParamManager().takeDspChangeSignal())
        return;

    const ScopedFlushToZero flushToZero;

    deliverMetaParameters();

    const int count = getNumProductParameters();
    const int blockSize = getBlockSize();
    const int limit = (blockSize >= 32 && isAudioRunning()) ? blockSize / 32 : count;

    int delivered = 0;

    for (int pass = 0; pass < 3; ++pass)
    {
        int deliveredInPass = 0;

        for (int index = 0; index < count; ++index)
        {
            if (deliverParameter (index))
            {
                ++deliveredInPass;

                if (++delivered >= limit)
                {
                    // The rest waits for the next block.
                    getParamManager().raiseDspChangeSignal();
                    return;
                }
            }
        }

        if (deliveredInPass == 0)
            return;
    }
}

void VelkorinAudioProcessor::dispatchAllParameterChanges()
{
    const juce::ScopedLock sl (getCallbackLock());
    const ScopedFlushToZero flushToZero;

    const int count = getNumProductParameters();

    for (int index = 0; index < count; ++index)
        deliverParameter (index);
}

void VelkorinAudioProcessor::processBlockUpdate()
{
    deliverMetaParameters();

    roundRobinCounter = roundRobinCounter < roundRobinWrapBelow ? roundRobinCounter + 32 : 0;

    if (const int count = getNumProductParameters(); count > 0)
        deliverParameter ((roundRobinCounter / 32) % count);

    serveRequestsIfWaiting();
}

float VelkorinAudioProcessor::toHostValue (int index, float position) const
{
    float factor = 1.0f;

    if (stateManager.getHostScale (index, factor))
        return juce::jlimit (0.0f, 1.0f, position / factor);

    return position;
}

VelkorinAudioProcessor::VelkorinAudioProcessorParameter* VelkorinAudioProcessor::getHostParameter (int hostPosition) const noexcept
{
    return juce::isPositiveAndBelow (hostPosition, (int) hostParameters.size()) ? hostParameters[(size_t) hostPosition]
                                                                                : nullptr;
}

void VelkorinAudioProcessor::setParameterFromEditor (int index, float normalised)
{
    if (! juce::isPositiveAndBelow (index, getNumProductParameters()))
        return;

    stateManager.setParameter (index, normalised);

    if (! hasRemoteEndpoint())
    {
        const juce::ScopedTryLock tl (getCallbackLock());

        if (tl.isLocked())
            dispatchParameterChanges();
    }

    if (auto* adapter = getHostParameter (stateManager.getHostIndex (index)))
        adapter->sendValueChangedMessageToListeners (toHostValue (index, normalised));

    getParamManager().getParameter (index)->testAndClearChanged (ParameterChanges::PendingHost);
}

void VelkorinAudioProcessor::pushAllParametersToHost()
{
    {
        const juce::ScopedLock sl (getCallbackLock());
        const ScopedFlushToZero flushToZero;
        deliverMetaParameters();
    }

    notifyHostOfPendingValues();
}

void VelkorinAudioProcessor::notifyHostOfPendingValues()
{
    const int count = getNumProductParameters();

    for (int index = 0; index < count; ++index)
    {
        auto* p = getParamManager().getParameter (index);

        if (! p->testAndClearChanged (ParameterChanges::PendingHost))
            continue;

        if (auto* adapter = getHostParameter (stateManager.getHostIndex (index)))
            adapter->sendValueChangedMessageToListeners (toHostValue (index, p->getNormalisedValue()));
    }
}

bool VelkorinAudioProcessor::tellChangedValuesWithTheBlock() noexcept
{
    const int count = getNumProductParameters();
    bool allTold = true;

    for (int index = 0; index < count; ++index)
    {
        auto* p = getParamManager().getParameter (index);

        if (! p->testAndClearChanged (ParameterChanges::PendingHost))
            continue;

        auto* adapter = getHostParameter (stateManager.getHostIndex (index));

        if (adapter == nullptr)
            continue;

        const auto value = toHostValue (index, p->getNormalisedValue());

        // Told outside the call that changed it, so the host may hand it
        // back later as a write of its own.
        if (adapter->trySendValueChangedMessageToListeners (value))
        {
            hostEchoGuard.noteTold (index, value);
        }
        else
        {
            p->setChanged (ParameterChanges::PendingHost);
            allTold = false;
        }
    }

    return allTold;
}

void VelkorinAudioProcessor::askHostToReadEveryValue()
{
    // JUCE's VST3 wrapper (patched) takes a program change told this way,
    // on the host's thread, as the sign to bring its controller's values in
    // line with the processor's and to ask the host, on this thread, to read
    // them again; the other formats' hosts hear the values from the process
    // calls.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

bool VelkorinAudioProcessor::audioRuns() const noexcept
{
    return prepared.load();
}

bool VelkorinAudioProcessor::hostReadsAgainInsideItsCall() const noexcept
{
    // Ardour holds a lock of its own around its calls that a request from
    // inside waits on for good (7.3 froze), and reads the values a process
    // call tells with its output changes.
    return wrapperType == wrapperType_VST3 && ! hostIsArdour.load();
}

void VelkorinAudioProcessor::beginParameterGesture (int index)
{
    if (juce::isPositiveAndBelow (index, getNumProductParameters()))
        if (auto* adapter = getHostParameter (stateManager.getHostIndex (index)))
            adapter->beginChangeGesture();
}

void VelkorinAudioProcessor::endParameterGesture (int index)
{
    if (juce::isPositiveAndBelow (index, getNumProductParameters()))
        if (auto* adapter = getHostParameter (stateManager.getHostIndex (index)))
            adapter->endChangeGesture();
}

void VelkorinAudioProcessor::refreshHost()
{
    {
        const juce::ScopedTryLock tl (getCallbackLock());

        if (tl.isLocked())
            dispatchParameterChanges();
    }

    updateHostDisplay();
}

//==============================================================================
void VelkorinAudioProcessor::setInstanceName (const juce::String& name, bool makeUnique)
{
    InstanceRegistry::getProcessRegistry().setInstanceName (*this, name, makeUnique);
}

void VelkorinAudioProcessor::nameInstanceFromHost()
{
    InstanceRegistry::getProcessRegistry().nameInstanceFromHost (*this, playHeadWrapper.getReaperExtensions());
}

juce::String VelkorinAudioProcessor::getInstanceName() const
{
    return InstanceRegistry::getProcessRegistry().getInstanceName (*this);
}

bool VelkorinAudioProcessor::isInstanceNameDefault() const
{
    return InstanceRegistry::getProcessRegistry().isInstanceNameDefault (*this);
}

//==============================================================================
VelkorinAudioProcessor::VelkorinAudioProcessorParameter::VelkorinAudioProcessorParameter (VelkorinAudioProcessor& o,
                                                                                          int index) :
    juce::RangedAudioParameter (juce::ParameterID (o.getParamManager().getParameter (index)->getName()),
                                o.getParamManager().getParameter (index)->getLabel()),
    owner (o),
    parameterIndex (index),
    range (
        (float) juce::jmin (param().getMinimum(), param().getMaximum()),
        (float) juce::jmax (param().getMinimum(), param().getMaximum()),
        [this] (float, float, float hostValue)
        { return (float) param().normalisedToValue (toPosition (hostValue)); },
        [this] (float, float, float value)
        { return owner.toHostValue (parameterIndex, param().valueToNormalised ((double) value)); },
        [] (float, float, float value) { return value; })
{
}

Parameter& VelkorinAudioProcessor::VelkorinAudioProcessorParameter::param() const noexcept
{
    return *owner.getParamManager().getParameter (parameterIndex);
}

float VelkorinAudioProcessor::VelkorinAudioProcessorParameter::toPosition (float hostValue) const
{
    float factor = 1.0f;

    if (owner.stateManager.getHostScale (parameterIndex, factor))
        return hostValue * factor;

    return hostValue;
}

float VelkorinAudioProcessor::VelkorinAudioProcessorParameter::getValue() const
{
    // A host write still waiting for the state reads back as written.
    return owner.toHostValue (parameterIndex, owner.stateManager.getHostWritePosition (parameterIndex));
}

void VelkorinAudioProcessor::VelkorinAudioProcessorParameter::setValue (float newValue)
{
    if (owner.hostEchoGuard.isStaleEcho (parameterIndex, newValue))
        return;

    owner.stateManager.setParameterFromHost (parameterIndex, toPosition (newValue));

    if (! owner.hasRemoteEndpoint())
    {
        const juce::ScopedTryLock tl (owner.getCallbackLock());

        if (tl.isLocked())
            owner.dispatchParameterChanges();
    }
}

float VelkorinAudioProcessor::VelkorinAudioProcessorParameter::getDefaultValue() const
{
    auto& p = param();
    return owner.toHostValue (parameterIndex, p.valueToNormalised (p.getDefaultValue()));
}

juce::String VelkorinAudioProcessor::VelkorinAudioProcessorParameter::getName (int) const
{
    return param().getLabel();
}

juce::String VelkorinAudioProcessor::VelkorinAudioProcessorParameter::getLabel() const
{
    return param().getUnit();
}

int VelkorinAudioProcessor::VelkorinAudioProcessorParameter::getNumSteps() const
{
    return isDiscrete() ? param().getNumSteps() : juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool VelkorinAudioProcessor::VelkorinAudioProcessorParameter::isDiscrete() const
{
    return param().getNumSteps() != 0;
}

bool VelkorinAudioProcessor::VelkorinAudioProcessorParameter::isBoolean() const
{
    return param().getNumSteps() == 2;
}

juce::String VelkorinAudioProcessor::VelkorinAudioProcessorParameter::getText (float value, int) const
{
    return param().normalisedToText (toPosition (value));
}

float VelkorinAudioProcessor::VelkorinAudioProcessorParameter::getValueForText (const juce::String& text) const
{
    float position = 0.0f;

    if (! param().textToNormalised (text, position))
        return -1.0f;

    return owner.toHostValue (parameterIndex, position);
}

bool VelkorinAudioProcessor::VelkorinAudioProcessorParameter::isOrientationInverted() const
{
    return (param().getFlags() & ParameterFlags::Inverted) != 0;
}

bool VelkorinAudioProcessor::VelkorinAudioProcessorParameter::isAutomatable() const
{
    return (param().getFlags() & ParameterFlags::NotAutomatable) == 0;
}

bool VelkorinAudioProcessor::VelkorinAudioProcessorParameter::isMetaParameter() const
{
    return (param().getFlags() & ParameterFlags::Meta) != 0;
}

juce::AudioProcessorParameter::Category VelkorinAudioProcessor::VelkorinAudioProcessorParameter::getCategory() const
{
    return juce::AudioProcessorParameter::genericParameter;
}

juce::String VelkorinAudioProcessor::VelkorinAudioProcessorParameter::getCurrentValueAsText() const
{
    return param().getText();
}

juce::StringArray VelkorinAudioProcessor::VelkorinAudioProcessorParameter::getAllValueStrings() const
{
    juce::StringArray result;
    auto& p = param();

    if (p.getNumSteps() > 0)
        for (int v = p.getMinimumInt(); v <= p.getMaximumInt(); ++v)
            result.add (p.valueToText ((double) v));

    return result;
}
