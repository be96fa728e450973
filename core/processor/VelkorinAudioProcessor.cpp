#include "core/processor/VelkorinAudioProcessor.h"

#include "core/parameters/DiscreteParameter.h"
#include "core/processor/FloatingPointMode.h"
#include "lookandfeel/SharedFonts.h"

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

    // An "on_load" or "rendering" setting that the product file must hold.
    void ensureSetting (StateManager& sm, const juce::String& element, const juce::String& attribute,
                        const juce::String& defaultValue)
    {
        juce::String value;

        if (! sm.getSetting (element, attribute, {}, value))
            sm.setSetting (element, attribute, defaultValue);
    }
}

std::set<VelkorinAudioProcessor*> VelkorinAudioProcessor::liveInstances;
juce::CriticalSection VelkorinAudioProcessor::liveInstancesLock;

juce::String VelkorinAudioProcessor::getProductName()
{
    return JucePlugin_Name;
}

//==============================================================================
VelkorinAudioProcessor::VelkorinAudioProcessor (ParamManager* paramManager,
                                                const BusesProperties& buses,
                                                const std::vector<int>& hostOrder)
    : juce::AudioProcessor (buses),
      DataInterface (getCallbackLock(), numDisplayValueIds),
      versionString (JucePlugin_VersionString),
      stateManager (paramManager, getProductName() + ".conf")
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

    {
        juce::String value;

        if (stateManager.getSetting ("rendering", "always_highest_quality", {}, value) && value.isNotEmpty())
            alwaysHighestQuality.store (value == "yes");
        else
            stateManager.setSetting ("rendering", "always_highest_quality", "no");
    }

    preparedWithEditor.store (false);
    setInstanceName ({}, true);

    ensureSetting (stateManager, "on_load", "AAX_stepped_force_old_behavior", "0");
    ensureSetting (stateManager, "on_load", "AAX_useLegacyPluginID", "0");

    sizeWorkBuffer (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()), defaultWorkBufferSamples);
    playHeadWrapper = std::make_unique<VelkorinAudioPlayHead> (*this);

    const juce::ScopedLock sl (liveInstancesLock);
    liveInstances.insert (this);
}

VelkorinAudioProcessor::~VelkorinAudioProcessor()
{
    {
        const juce::ScopedLock sl (liveInstancesLock);
        liveInstances.erase (this);

        // The last processor of the process releases what every processor
        // shared; the next one builds both again on first use.
        if (liveInstances.empty())
        {
            SharedFonts::deleteInstance();

            const juce::ScopedLock cacheLock (StateManager::settingsCacheLock);
            StateManager::destroySettingsCache();
        }
    }

    juce::AudioProcessor::setPlayHead (nullptr);
}

//==============================================================================
const juce::String VelkorinAudioProcessor::getName() const   { return getProductName(); }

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
    prepared.store (true);
}

void VelkorinAudioProcessor::releaseResources()
{
    prepared.store (false);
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
    processFloatAsDouble (buffer, midi, false);
}

void VelkorinAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processDouble (buffer, midi, false);
}

void VelkorinAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processFloatAsDouble (buffer, midi, true);
}

void VelkorinAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processDouble (buffer, midi, true);
}

void VelkorinAudioProcessor::processDouble (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool) {}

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
    }
    while (offset < total);
}

bool VelkorinAudioProcessor::supportsDoublePrecisionProcessing() const   { return true; }
double VelkorinAudioProcessor::getTailLengthSeconds() const               { return 0.0; }
bool VelkorinAudioProcessor::acceptsMidi() const                          { return false; }
bool VelkorinAudioProcessor::producesMidi() const                         { return false; }
bool VelkorinAudioProcessor::isMidiEffect() const                         { return false; }

juce::AudioProcessorParameter* VelkorinAudioProcessor::getBypassParameter() const
{
    return bypassAdapter;
}

juce::AudioProcessorEditor* VelkorinAudioProcessor::createEditor()   { return nullptr; }
bool VelkorinAudioProcessor::hasEditor() const                       { return true; }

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

    if (selectable)
        stateManager.selectPreset (index);

    const juce::ScopedTryLock tl (getCallbackLock());

    if (tl.isLocked())
        dispatchParameterChanges();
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
// Stand-ins until the host-state work: the current values, the version and the
// kept "param" element with the instance name travel; presets, A/B and the
// undo history do not yet, and foreign data changes nothing.
void VelkorinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    nameInstanceFromHost();

    juce::XmlElement root (getProductName().removeCharacters (" "));

    {
        const juce::ScopedLock sl (stateManager.getMutex());
        getParamManager().writeCurrentValuesToXml (root, true);
    }

    root.createNewChildElement ("info")->setAttribute ("version", versionString);

    auto* param = new juce::XmlElement (paramElement);
    param->setAttribute ("instance", getInstanceName());
    root.addChildElement (param);

    copyXmlToBinary (root, destData);
}

void VelkorinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    nameInstanceFromHost();

    const auto root = getXmlFromBinary (data, sizeInBytes);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (getProductName().removeCharacters (" ")))
        return;

    {
        const juce::ScopedLock sl (stateManager.getMutex());
        getParamManager().readValuesFromXml (*root, true);
    }

    if (auto* param = root->getChildByName ("param"))
    {
        paramElement = *param;
        const auto name = param->getStringAttribute ("instance", getInstanceName());

        if (name != getInstanceName())
            setInstanceName (name, false);
    }

    const auto* info = root->getChildByName ("info");
    versionString = info != nullptr ? info->getStringAttribute ("version") : juce::String();
}

//==============================================================================
void VelkorinAudioProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    playHeadWrapper->setHostPlayHead (newPlayHead);
    juce::AudioProcessor::setPlayHead (newPlayHead != nullptr ? playHeadWrapper.get() : nullptr);
}

// Stand-in until host integration: no manufacturer-specific call is answered.
juce::pointer_sized_int VelkorinAudioProcessor::handleVstManufacturerSpecific (juce::int32, juce::pointer_sized_int,
                                                                               void*, float)
{
    return 0;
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
    // Host integration that can ask the host directly plugs in here.
    return prepared.load();
}

void VelkorinAudioProcessor::dispatchParameterChanges()
{
    if (hasRemoteEndpoint())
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
                    return;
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
    const juce::ScopedLock sl (liveInstancesLock);

    const auto isTaken = [this] (const juce::String& candidate)
    {
        for (auto* other : liveInstances)
            if (other != this && other->instanceName == candidate)
                return true;

        return false;
    };

    if (makeUnique)
    {
        const auto base = name.isNotEmpty() ? name : getProductName();

        for (int n = 1; n <= 999; ++n)
        {
            const auto candidate = base + " (" + juce::String (n) + ")";

            if (! isTaken (candidate))
            {
                instanceName = candidate;
                instanceNameIsDefault = name.isEmpty();
                return;
            }
        }

        return;
    }

    if (! isTaken (name))
    {
        instanceName = name;
        instanceNameIsDefault = false;
        return;
    }

    if (name.isNotEmpty() && juce::CharacterFunctions::isDigit (name.getLastCharacter()) && name.containsChar (' '))
        setInstanceName (name.substring (0, name.lastIndexOfChar (' ')), true);
}

void VelkorinAudioProcessor::nameInstanceFromHost()
{
    // Only a host that offers track or take names gives this anything to do;
    // no such host integration exists yet.
}

juce::String VelkorinAudioProcessor::getInstanceName() const
{
    const juce::ScopedLock sl (liveInstancesLock);
    return instanceName;
}

bool VelkorinAudioProcessor::isInstanceNameDefault() const
{
    const juce::ScopedLock sl (liveInstancesLock);
    return instanceNameIsDefault;
}

//==============================================================================
VelkorinAudioProcessor::VelkorinAudioProcessorParameter::VelkorinAudioProcessorParameter (VelkorinAudioProcessor& o,
                                                                                          int index)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (o.getParamManager().getParameter (index)->getName()),
                                           o.getParamManager().getParameter (index)->getLabel()),
      owner (o),
      parameterIndex (index)
{
}

Parameter& VelkorinAudioProcessor::VelkorinAudioProcessorParameter::param() const noexcept
{
    return *owner.getParamManager().getParameter (parameterIndex);
}

bool VelkorinAudioProcessor::VelkorinAudioProcessorParameter::getFactor (float& factor) const
{
    return owner.stateManager.getHostScale (parameterIndex, factor);
}

float VelkorinAudioProcessor::VelkorinAudioProcessorParameter::getValue() const
{
    return owner.toHostValue (parameterIndex, param().getNormalisedValue());
}

void VelkorinAudioProcessor::VelkorinAudioProcessorParameter::setValue (float newValue)
{
    float factor = 1.0f;

    if (getFactor (factor))
        newValue *= factor;

    owner.stateManager.setParameterFromHost (parameterIndex, newValue);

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
    float factor = 1.0f;

    if (getFactor (factor))
        value *= factor;

    return param().normalisedToText (value);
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

//==============================================================================
VelkorinAudioProcessor::VelkorinAudioPlayHead::VelkorinAudioPlayHead (VelkorinAudioProcessor& o)
    : owner (o)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> VelkorinAudioProcessor::VelkorinAudioPlayHead::getPosition() const
{
    if (auto* host = getHostPlayHead())
        return host->getPosition();

    return {};
}

// Transport control: stand-ins until host integration offers it.
bool VelkorinAudioProcessor::VelkorinAudioPlayHead::canControlTransport()   { return false; }
void VelkorinAudioProcessor::VelkorinAudioPlayHead::transportPlay (bool)    {}
void VelkorinAudioProcessor::VelkorinAudioPlayHead::transportRecord (bool)  {}
void VelkorinAudioProcessor::VelkorinAudioPlayHead::transportRewind()       {}
