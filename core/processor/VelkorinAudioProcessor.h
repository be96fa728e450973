#pragma once

#include "core/parameters/GlobalParamList.h"
#include "core/processor/DataInterface.h"
#include "core/processor/HostEchoGuard.h"
#include "core/processor/HostNews.h"
#include "core/processor/HostState.h"
#include "core/processor/InstanceRegistry.h"
#include "core/processor/ReaperExtensions.h"
#include "core/state/StateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

/*  The processor base every product derives from. It owns the product's
    StateManager (and through it the ParamManager and every Parameter), the
    maker-wide GlobalParamList and one host adapter per product parameter;
    turns float blocks into double-precision processing; dispatches parameter
    changes to the product's parameterChanged; serves the editor's value
    channel (its DataInterface base); names itself uniquely among the live
    instances of the process.

    The product supplies its ParamManager, bus layout and optional host order
    through the constructor and overrides processDouble, parameterChanged, the
    DataInterface value queries, prepareToPlay (calling this one first),
    getTailLengthSeconds, createEditor and isBusesLayoutSupported.

    Threads and locks:
    - The audio callbacks run with JUCE's callback lock held (the plug-in
      clients take it); parameterChanged only ever runs under that lock, on
      whichever thread got it (audio, host or message thread).
    - Host writes, program changes and the editor's writes only ever try the
      callback lock; a busy lock leaves the change pending for the next block.
    - What a program change or a VST3 host's restore changed reaches the
      host on its own thread: a VST3 host other than Ardour is asked to read
      every value again before its program call returns; every host hears
      the values with the next process call's output changes (HostNews keeps
      these rules).
    - The audio thread tells the host only through locks it tries: a value it
      cannot tell at the end of a process call waits for the next one.
    - prepareToPlay holds the callback lock while it re-prepares, so nobody
      dispatches into a half-prepared engine. A product's prepareToPlay takes
      the lock around its own preparation as well (the lock is recursive).
    - Nothing on the audio path allocates: the double work buffer is sized by
      prepareToPlay, and a float block longer than the announced block size is
      processed in pieces of that size.
    - The instance registry lock (InstanceRegistry::getProcessRegistry().getLock())
      comes before the settings-cache lock.
*/
class VelkorinAudioProcessor : public juce::AudioProcessor,
                               public DataInterface,
                               public juce::VSTCallbackHandler,
                               public juce::VST3ClientExtensions,
                               public juce::LV2ClientExtensions,
                               public InstanceRegistry::Member,
                               private HostNews::Teller
{
public:
    // Number of DataInterface value ids every processor serves (0 .. 6).
    static constexpr int numDisplayValueIds = 7;

    // The product's ParamManager, already set up with its factory presets
    // (ownership passes to the StateManager); its bus layout; and its
    // parameters in host order (empty: table order).
    VelkorinAudioProcessor (ParamManager* paramManager,
                            const BusesProperties& buses,
                            const std::vector<int>& hostOrder = {});
    ~VelkorinAudioProcessor() override;

    class VelkorinAudioProcessorParameter;
    using VelkorinAudioPlayHead = ::VelkorinAudioPlayHead;

    // The product's display name ("VLK Brisemont"), taken from the build.
    static juce::String getProductName();

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    // The adapter of the parameter flagged Bypass; none in the LV2 build,
    // whose host bypasses through its lv2:enabled port instead.
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // Programs are the StateManager's presets (factory slots, then user slots).
    // setCurrentProgram tells the host the program's values as HostNews
    // says.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Installs the play-head wrapper around the host's play head; a null host
    // play head installs null.
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;

    // juce::VSTCallbackHandler: REAPER's parameter queries.
    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value,
                                                           void* ptr, float opt) override;

    // juce::VST3ClientExtensions: the VST3 host application object. Under
    // REAPER the extension API is connected through it, once; any other host
    // (or a null object) leaves the processor without it. Its name tells
    // whether the host takes values told as edits for the user's changes.
    void setIHostApplication (Steinberg::FUnknown* hostApplication) override;

    // juce::LV2ClientExtensions: the parameters as an LV2 host's control ports
    // (Lv2PortPolicy; a port's value goes back through the parameter's own
    // range, as by default), and the factory programs as the bundle's presets:
    // the bundle is written once, so it cannot hold what the user stores later.
    float toControlPortValue (const juce::AudioProcessorParameter& param, float normalised) const noexcept override;
    ControlPort describeControlPort (const juce::AudioProcessorParameter& param) const override;
    bool isProgramListedAsPreset (int programIndex) const override;
    bool isSetByPresets (const juce::AudioProcessorParameter& param) const override;

    //==============================================================================
    // The product's signal path.

    // One host block in double precision, processed in place; bypassed is true
    // for the host's bypassed variant. Does nothing here.
    virtual void processDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed);

    // Converts a float block into the prepared double work buffer (in pieces of
    // at most the prepared block size), runs processDouble on each piece and
    // converts the outputs back. Channels of the work buffer that no input
    // fills start as zeros; float channels beyond the output count stay as
    // they are.
    virtual void processFloatAsDouble (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);

    // One parameter's current value must reach the signal path. Always called
    // with the callback lock held.
    virtual void parameterChanged (int index) = 0;

    //==============================================================================
    // Parameter dispatch.

    // Delivers pending changes to parameterChanged: the Meta parameters first,
    // then at most one parameter per 32 samples of the current block size
    // (everything while audio is not running, or for blocks under 32), in up
    // to three passes. Caller holds the callback lock. Allocates nothing and
    // restores the calling thread's floating-point mode.
    void dispatchParameterChanges();

    // The audio thread's periodic work, after every 32 samples and after the
    // last sample of a block: Meta parameters, one round-robin parameter
    // check, and the editor's value requests when the editor waits.
    void processBlockUpdate();

    // The editor's operations (message thread). index is a table index.
    void setParameterFromEditor (int index, float normalised);
    void pushAllParametersToHost();
    void beginParameterGesture (int index);
    void endParameterGesture (int index);
    void refreshHost();

    //==============================================================================
    // Instance names, kept by the process's InstanceRegistry.

    // With makeUnique: name (or the product name when empty) followed by
    // " (n)" with the smallest free n from 1 to 999. Without: name as given
    // when no other instance has it; a taken name ending in a digit after a
    // space is made unique from the part before its last space.
    void setInstanceName (const juce::String& name, bool makeUnique);

    // Under REAPER, while the name is still the automatic one: names the
    // instance after its take or track. Does nothing elsewhere.
    void nameInstanceFromHost();

    juce::String getInstanceName() const;
    bool isInstanceNameDefault() const;

    //==============================================================================
    StateManager& getStateManager() noexcept { return stateManager; }
    const StateManager& getStateManager() const noexcept { return stateManager; }
    GlobalParamList& getGlobalParams() noexcept { return globalParams; }
    ParamManager& getParamManager() const noexcept { return *stateManager.getParamManager(); }
    int getNumProductParameters() const noexcept { return getParamManager().getCount(); }

    // The adapter shown at a host position, or null.
    VelkorinAudioProcessorParameter* getHostParameter (int hostPosition) const noexcept;

    // "1.6.6" until a state is restored, then the version that state carries.
    juce::String getVersionString() const { return hostState.getVersionString(); }

    //==============================================================================
    // 44100 until the first prepareToPlay, then the rate it was given.
    std::atomic<double> preparedSampleRate { 44100.0 };
    // True between the end of prepareToPlay and the next releaseResources.
    std::atomic<bool> prepared { false };
    // A process call has ended since the last prepareToPlay.
    std::atomic<bool> blockRanSincePrepare { false };
    // Whether an editor was open at the last prepareToPlay; the editor tests
    // and clears it.
    std::atomic<bool> preparedWithEditor { false };
    // The setting ("rendering", "always_highest_quality") is "yes"; refreshed
    // by prepareToPlay, written by the editor when the user changes it.
    std::atomic<bool> alwaysHighestQuality { false };

protected:
    // One pass over the whole table without the per-block limit, under the
    // callback lock (waiting for it) and with flush-to-zero only for its
    // duration: what a product's prepareToPlay uses so the engine starts from
    // every pending parameter.
    void dispatchAllParameterChanges();

    // Meta parameter indexes, in table order.
    const std::vector<int>& getMetaParameters() const noexcept { return metaParameters; }

    // Round-robin sample counter; touched only by the audio thread and
    // prepareToPlay.
    int roundRobinCounter = 0;

private:
    // Tests and clears PendingDsp of parameter index; calls parameterChanged
    // when it was set. True when delivered.
    bool deliverParameter (int index);
    void deliverMetaParameters();
    // Audio is running as far as the dispatch limit is concerned: prepared
    // (or REAPER says so) and a block has run since the preparation.
    bool isAudioRunning() const noexcept;
    float toHostValue (int index, float position) const;
    // Tells the host every value whose PendingHost bit is set, clearing it.
    void notifyHostOfPendingValues();

    // HostNews::Teller: the ways the news of a host's call reaches it.
    // Pending values with a process call's output changes, each tried
    // (a value whose listeners are busy keeps its PendingHost bit).
    bool tellChangedValuesWithTheBlock() noexcept override;
    // The wrapper brings its values in line and has the host read them
    // (a VST3 restart request); nothing in the other formats.
    void askHostToReadEveryValue() override;
    bool audioRuns() const noexcept override;
    bool hostReadsAgainInsideItsCall() const noexcept override;
    // The VST3 host is Ardour (or built from it).
    std::atomic<bool> hostIsArdour { false };

    void sizeWorkBuffer (int numChannels, int numSamples);

    StateManager stateManager;
    // Drops the host's late echo of values a restore or a program change
    // has replaced.
    HostEchoGuard hostEchoGuard;
    // The values have been replaced: the guard keeps the echoes they made stale.
    void endEchoGuardReplace() noexcept;
    // One host process call, for the guard: whatever the host queued before
    // it began has been handed over once it ends.
    struct HostBlock
    {
        explicit HostBlock (VelkorinAudioProcessor& o) noexcept :
            owner (o), number (o.hostEchoGuard.blockBegins()) {}
        ~HostBlock() { owner.hostBlockEnds (number); }
        VelkorinAudioProcessor& owner;
        const std::uint32_t number;
    };
    // Audio thread, at the end of a process call: tells the host the news of
    // its calls, and again the values whose stale echoes it handed over,
    // while its process call still runs.
    void hostBlockEnds (std::uint32_t number) noexcept;
    GlobalParamList globalParams;
    VelkorinAudioProcessorParameter* bypassAdapter = nullptr;
    std::vector<VelkorinAudioProcessorParameter*> hostParameters;
    std::vector<int> metaParameters;

    // The host session's state: values, presets, A/B, undo history, version
    // and the kept "param" element.
    HostState hostState;

    // The double-precision work buffer and the size it was made for.
    juce::AudioBuffer<double> workBuffer;
    int workChannels = 0;
    int workSamples = 0;

    // Null unless the host is REAPER with its extension API.
    std::unique_ptr<juce::ReaperExtensions> reaperExtensions;
    // Declared after reaperExtensions so it goes first: it points into it.
    VelkorinAudioPlayHead playHeadWrapper;

    // Changes of a host's call the host has not been told of yet. Declared
    // last: its message and timer go before anything they touch.
    HostNews hostNews { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkorinAudioProcessor)
};

//==============================================================================
// The host's view of one product parameter: JUCE's parameter index is the
// host position, the id is the parameter's key ("thresholdParam"), the adapter
// itself works with the table index. Values on the host side are the
// parameter's normalised position divided by its host scale factor (clamped
// to 0..1) when one is set. Its range is the parameter's own, in its unit,
// with the parameter's law between it and the host's value: hosts of formats
// that show real values (LV2's control ports) read them through it.
class VelkorinAudioProcessor::VelkorinAudioProcessorParameter : public juce::RangedAudioParameter
{
public:
    VelkorinAudioProcessorParameter (VelkorinAudioProcessor& owner, int parameterIndex);

    float getValue() const override;
    // Host automation: stored without echo to the host, dispatched at once
    // when the callback lock is free, else by the next block.
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isOrientationInverted() const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;
    Category getCategory() const override;
    juce::String getCurrentValueAsText() const override;
    juce::StringArray getAllValueStrings() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    int getParameterIndex() const noexcept { return parameterIndex; }

private:
    Parameter& param() const noexcept;
    // The parameter's normalised position for a host value (toHostValue's
    // inverse, up to its clamping).
    float toPosition (float hostValue) const;

    VelkorinAudioProcessor& owner;
    const int parameterIndex;
    const juce::NormalisableRange<float> range;

    JUCE_DECLARE_NON_COPYABLE (VelkorinAudioProcessorParameter)
};
