/*
 * Holds the product's parameter list together with one preset record per slot, an untouched copy
 * of each record and the A/B pair, and moves values between the live parameters, those records and
 * XML. setupPresets seeds every record from the live parameters, reads the factory list and
 * snapshots initialPresets. After that, syncCurrentPreset copies live values into records, and
 * applyState or applySlot push a record back onto the parameters. readStateFromXml and
 * writeStateToXml are the one path into and out of XML, shared by the preset list reader,
 * readValuesFromXml and the product-file entries. File writes go through SettingsFile::saveWaiting
 * with a copy of the entry as the queued record, which findFreeUserPresetSlot reads back.
 */
#include "core/state/ParamManager.h"

#include "core/parameters/NumberText.h"
#include "core/parameters/SettingsFile.h"
#include "core/state/ProductFile.h"
#include "core/state/ProductFileEntries.h"
#include "core/text/AsciiCase.h"


namespace
{
    const char* const logicalTag = "logical";
    const char* const partialAttribute = "_Partial_";

    // A parameter is written only when it is valid and lacks NotSaved; both writer loops use this
    // test, so the text attributes and the logical child cover the same parameters.
    bool isSaved (const Parameter& p)
    {
        return ! p.isInvalid() && (p.getFlags() & ParameterFlags::NotSaved) == 0;
    }

    // One lookup under one key: the text attribute first, then the "logical"
    // number. An unreadable text gives the parameter's live value, as the
    // parameter's own reader does.
    bool readValueUnderKey (const Parameter& p, const juce::String& key, const juce::XmlElement& element,
                            const juce::XmlElement* logical, double& v)
    {
        bool found = false;

        if (element.hasAttribute (key))
        {
            double read = 0.0;
            found = p.textToValue (element.getStringAttribute (key), read);
            // A present but unparsable text still sets v to the live value while found stays
            // false, so the logical number or the alternative name can still win; if neither does,
            // the record takes the live value rather than what it held.
            v = found ? read : p.getValue();
        }

        if (! found && logical != nullptr && logical->hasAttribute (key))
        {
            // Only finite numbers: a hand-edited "nan" or "inf" must not reach
            // the signal path, so it counts as unreadable.
            double read = 0.0;

            if (NumberText::readLeadingNumber (logical->getStringAttribute (key), read))
            {
                v = read;
                found = true;
            }
        }

        return found;
    }
}

// ParamList is constructed before the members, so count is already set when stateA and stateB are
// sized from it; negative preset counts are clamped to zero.
ParamManager::ParamManager (int parameterCount, int factoryCount, int userCount) :
    ParamList (parameterCount),
    factoryPresetCount (juce::jmax (0, factoryCount)),
    userPresetCount (juce::jmax (0, userCount)),
    stateA (count),
    stateB (count)
{
    makePresetStates (presets);
    makePresetStates (initialPresets);
}

ParamManager::~ParamManager() = default;

//==============================================================================
void ParamManager::makePresetStates (std::vector<PresetState>& states) const
{
    states.clear();
    // One empty record per factory and user slot, each sized to the parameter count.
    states.reserve ((size_t) (factoryPresetCount + userPresetCount));

    for (int i = 0; i < factoryPresetCount + userPresetCount; ++i)
        states.emplace_back (count);
}

void ParamManager::setupPresets (const juce::XmlElement* factoryPresets)
{
    // Only the extra attribute keys present at setup are ever read back by readStateFromXml, and
    // their setup values become the defaults for full reads.
    extraAttributeKeys.clear();

    for (const auto& entry : extraAttributes)
        extraAttributeKeys.insert (entry.first);

    defaultExtraAttributes = extraAttributes;

    // Seeding from the live parameters means a slot that the factory list never mentions holds the
    // parameters' values as they stand at setup.
    for (auto& slot : presets)
        syncState (slot);

    if (factoryPresets != nullptr)
        readPresets (*factoryPresets, false);

    // This runs before the initial copies are taken, so each copy has modified cleared and
    // storedValues equal to values.
    markPresetsLoaded();
    initialPresets = presets;

    // A and B both start as exact copies of the current slot; with no slots, nothing is applied.
    if (isValidSlot (currentPreset))
    {
        applySlot (presets[(size_t) currentPreset], true);
        stateA = presets[(size_t) currentPreset];
        stateB = presets[(size_t) currentPreset];
    }
}

void ParamManager::markPresetsLoaded()
{
    for (auto& slot : presets)
    {
        slot.modified = false;
        slot.storedValues = slot.values;
    }
}

int ParamManager::getPresetNumber (int slot) const noexcept
{
    // The number is derived from the slot and factoryPresetCount alone, so numbering depends on
    // the factory count given at construction.
    return ProductFile::numberForSlot (slot, factoryPresetCount);
}

int ParamManager::getSlotForNumber (int number) const noexcept
{
    return ProductFile::slotForNumber (number, factoryPresetCount, getPresetCount());
}

const juce::XmlElement& ParamManager::getValuesElement (const juce::XmlElement& preset)
{
    if (auto* values = ProductFile::findChild (preset, ProductFile::rootTag))
        return *values;

    // With no values child, the preset element itself carries the values.
    return preset;
}

//==============================================================================
void ParamManager::writeStateToXml (const PresetState& state, juce::XmlElement& element, bool logical) const
{
    for (int i = 0; i < count; ++i)
    {
        const auto* p = getParameter (i);

        if (isSaved (*p))
            element.setAttribute (p->getName(), p->valueToText (state.getValue (i)));
    }

    for (const auto& entry : state.extraAttributes)
        element.setAttribute (entry.first, entry.second);

    if (! logical)
        return;

    // An existing logical child is reused, so writing twice into one element never adds a second
    // child.
    auto* numbers = ProductFile::findChild (element, logicalTag);

    if (numbers == nullptr)
        numbers = element.createNewChildElement (logicalTag);

    for (int i = 0; i < count; ++i)
    {
        const auto* p = getParameter (i);

        if (isSaved (*p))
            numbers->setAttribute (p->getName(), NumberText::formatExact (state.getValue (i)));
    }
}

void ParamManager::writeCurrentValuesToXml (juce::XmlElement& element, bool logical) const
{
    // A temporary full record of the live values, so the current state is written by the same code
    // as any preset.
    PresetState current (count);

    for (int i = 0; i < count; ++i)
    {
        current.values[(size_t) i] = getParameter (i)->getValue();
        current.included[(size_t) i] = true;
    }

    current.extraAttributes = extraAttributes;
    writeStateToXml (current, element, logical);
}

void ParamManager::readStateFromXml (PresetState& state, const juce::XmlElement& element) const
{
    const auto* logical = ProductFile::findChild (element, logicalTag);
    state.partial = element.getBoolAttribute (partialAttribute, false);
    state.ensureSize (count);

    for (int i = 0; i < count; ++i)
    {
        const auto* p = getParameter (i);

        if (p->isInvalid())
            continue;

        // Starting from the record's own value means a parameter found under neither key keeps
        // what the record held.
        double v = state.getValue (i);
        bool found = readValueUnderKey (*p, p->getName(), element, logical, v);

        // The alternative name is tried only when the primary name yields nothing.
        if (! found && p->hasAltName())
            found = readValueUnderKey (*p, p->getAltName(), element, logical, v);

        auto& stored = state.values[(size_t) i];

        // modified is raised only on an actual change; the comparison is exact.
        if (stored != v)
        {
            stored = v;
            state.modified = true;
        }

        // A full record includes every parameter, even one absent from the XML, while a partial
        // record includes only the parameters it found.
        state.included[(size_t) i] = found || ! state.partial;
    }

    // A partial record starts with no extras, so applying it merges only the listed ones. A full
    // record starts from the setup defaults, so a key missing from the element reverts to its
    // default.
    if (state.partial)
        state.extraAttributes.clear();
    else
        state.extraAttributes = defaultExtraAttributes;

    // Keys not registered at setup are ignored.
    for (const auto& key : extraAttributeKeys)
        if (element.hasAttribute (key))
            state.extraAttributes[key] = element.getStringAttribute (key);

    state.used = true;
}

void ParamManager::readValuesFromXml (const juce::XmlElement& element, bool resetMissing)
{
    const bool partial = element.getBoolAttribute (partialAttribute, false);
    PresetState incoming (count);

    for (int i = 0; i < count; ++i)
    {
        const auto* p = getParameter (i);
        // The baseline is the live value unless resetMissing is set on a full element. In that
        // case a saved parameter missing from the XML falls back to its reset value; a NotSaved
        // parameter always keeps its live value.
        const bool keepLive = ! resetMissing || partial || (p->getFlags() & ParameterFlags::NotSaved) != 0;

        incoming.values[(size_t) i] = keepLive ? p->getValue() : p->getResetValue();
        incoming.included[(size_t) i] = true;
    }

    readStateFromXml (incoming, element);

    // A full element sets every parameter, even NotInPresets ones; a partial one sets only the
    // parameters it found.
    for (int i = 0; i < count; ++i)
        if (! incoming.partial || incoming.included[(size_t) i])
            getParameter (i)->setValue (true, incoming.values[(size_t) i]);

    if (incoming.partial)
    {
        for (const auto& entry : incoming.extraAttributes)
            extraAttributes[entry.first] = entry.second;
    }
    else
    {
        extraAttributes = incoming.extraAttributes;
    }
}

void ParamManager::readPresets (const juce::XmlElement& presetList, bool keepActive)
{
    // Without an active attribute, slot 0 counts as active; a number that names no slot gives -1,
    // which matches no slot, so nothing is skipped.
    int active = 0;

    if (presetList.hasAttribute (ProductFile::activeAttribute))
    {
        int number = 0;
        NumberText::readLeadingInt (presetList.getStringAttribute (ProductFile::activeAttribute), number);
        active = getSlotForNumber (number);
    }

    // An unnumbered preset takes this running count, which advances after each preset whose values
    // were read. For children [number 5, unnumbered], the second gets number 2.
    int running = 1;

    for (auto* child : presetList.getChildIterator())
    {
        // Text nodes, other tags and deleted entries are skipped without advancing the count.
        if (child->isTextElement() || ! AsciiCase::equalsIgnoreCase (child->getTagName(), ProductFile::presetTag)
            || ProductFile::isDeleted (*child))
            continue;

        const int number = child->hasAttribute (ProductFile::numberAttribute) ? ProductFile::readNumber (*child)
                                                                              : running;
        const int slotIndex = getSlotForNumber (number);

        if (slotIndex < 0)
            continue;

        auto& slot = presets[(size_t) slotIndex];
        const auto name = child->getStringAttribute (ProductFile::nameAttribute);

        // The name is taken even for the active slot skipped below under keepActive.
        if (slot.name != name)
        {
            slot.name = name;
            slot.modified = true;
            presetListChanged.store (true);
        }

        if (keepActive && slotIndex == active)
            continue;

        readStateFromXml (slot, getValuesElement (*child));
        ++running;
    }
}

//==============================================================================
void ParamManager::applyState (const PresetState& state)
{
    for (int i = 0; i < count; ++i)
    {
        auto* p = getParameter (i);

        if ((p->getFlags() & ParameterFlags::NotInPresets) != 0)
            continue;

        // The bounds check covers a record whose included vector is shorter than the parameter
        // count.
        if (state.partial && ! ((size_t) i < state.included.size() && state.included[(size_t) i]))
            continue;

        p->setValue (true, state.getValue (i));
        // The default becomes the stored value, so resetting a parameter returns it to the value
        // last loaded.
        p->setDefaultValue (state.getStoredValue (i));
    }

    if (state.partial)
    {
        for (const auto& entry : state.extraAttributes)
            extraAttributes[entry.first] = entry.second;
    }
    else
    {
        extraAttributes = state.extraAttributes;
    }
}

void ParamManager::applySlot (const PresetState& state, bool force)
{
    for (int i = 0; i < count; ++i)
    {
        auto* p = getParameter (i);
        p->setValue (force, state.getValue (i));
        p->setDefaultValue (state.getStoredValue (i));
    }

    // Extras are replaced outright, even for a partial record, unlike applyState.
    extraAttributes = state.extraAttributes;
}

void ParamManager::selectSlot (int slot)
{
    if (! isValidSlot (slot))
        return;

    // The live values go into the old current slot (and A/B) before the new slot is applied, so
    // reselecting the current slot keeps its edits.
    syncCurrentPreset();
    applyState (presets[(size_t) slot]);

    if (slot != currentPreset)
    {
        currentPreset = slot;
        presetChanged.store (true);
    }

    presetSelected = true;
    // Clearing this lets later syncs write the live values into the selected slot.
    valuesFromHost = false;
}

void ParamManager::syncState (PresetState& state)
{
    state.ensureSize (count);

    for (int i = 0; i < count; ++i)
    {
        const double v = getParameter (i)->getValue();
        auto& stored = state.values[(size_t) i];

        if (stored != v)
        {
            stored = v;
            state.modified = true;
        }

        // Every parameter is marked included, since the record now holds a live value for each.
        state.included[(size_t) i] = true;
    }

    state.extraAttributes = extraAttributes;
}

void ParamManager::syncCurrentPreset()
{
    // While the live values come from the host, they are kept out of the current slot's record.
    if (isValidSlot (currentPreset) && ! valuesFromHost)
        syncState (presets[(size_t) currentPreset]);

    // When linked, A and B both follow the live values; otherwise only the active side does.
    if (abLinked)
    {
        syncState (stateA);
        syncState (stateB);
    }
    else
    {
        syncState (bIsActive ? stateB : stateA);
    }
}

void ParamManager::restoreOriginalPreset()
{
    if (! isValidSlot (currentPreset) || (size_t) currentPreset >= initialPresets.size())
        return;

    auto& slot = presets[(size_t) currentPreset];
    const auto previousName = slot.name;
    // The whole record is replaced, including its name and its modified and used flags.
    slot = initialPresets[(size_t) currentPreset];

    if (slot.name != previousName)
        presetListChanged.store (true);

    // Unlike applyState this includes NotInPresets parameters.
    applySlot (slot, true);

    // Slot 0 and user slots end up unmodified and unused; other factory slots keep the flags of
    // their initial copy.
    if (currentPreset == 0 || currentPreset >= factoryPresetCount)
    {
        slot.modified = false;
        slot.used = false;
    }
}

bool ParamManager::isABEqual() const
{
    // The live parameters stand for the active side, so only the inactive record is compared, with
    // exact equality.
    const auto& inactive = bIsActive ? stateA : stateB;

    for (int i = 0; i < count; ++i)
        if (getParameter (i)->getValue() != inactive.getValue (i))
            return false;

    return extraAttributes == inactive.extraAttributes;
}

bool ParamManager::isPresetModified() const
{
    // The comparison is against the initial copy, not the slot's record, so values synced into the
    // record still count as modified.
    if (! isValidSlot (currentPreset) || (size_t) currentPreset >= initialPresets.size())
        return false;

    const auto& slot = presets[(size_t) currentPreset];
    const auto& initial = initialPresets[(size_t) currentPreset];

    if (slot.name != initial.name)
        return true;

    for (int i = 0; i < count; ++i)
        if (getParameter (i)->getValue() != initial.getValue (i))
            return true;

    return extraAttributes != initial.extraAttributes;
}

//==============================================================================
bool ParamManager::savePresetToFile (const juce::String& fileName)
{
    return saveSlotToFile (fileName, currentPreset);
}

std::unique_ptr<juce::XmlElement> ParamManager::makePresetEntry (int slotIndex)
{
    if (! isValidSlot (slotIndex))
        return nullptr;

    auto& slot = presets[(size_t) slotIndex];

    if (! slot.used)
    {
        // presetListChanged is raised only the first time a slot becomes used.
        slot.used = true;
        presetListChanged.store (true);
    }

    // Only the current slot holds live values; any other one is written as
    // it was last synced.
    if (slotIndex == currentPreset)
        syncCurrentPreset();

    return makeEntryOfRecord (slotIndex);
}

std::unique_ptr<juce::XmlElement> ParamManager::makeEntryOfRecord (int slotIndex) const
{
    if (! isValidSlot (slotIndex))
        return nullptr;

    const auto& slot = presets[(size_t) slotIndex];
    auto entry = std::make_unique<juce::XmlElement> (ProductFile::presetTag);
    entry->setAttribute (ProductFile::numberAttribute, getPresetNumber (slotIndex));
    entry->setAttribute (ProductFile::nameAttribute, slot.name);
    // The logical child is always included in file entries.
    writeStateToXml (slot, *entry, true);
    return entry;
}

bool ParamManager::saveSlotToFile (const juce::String& fileName, int slotIndex)
{
    // The slot is marked used and synced before the folder is checked, so it stays used even when
    // nothing reaches the file.
    const auto entry = makePresetEntry (slotIndex);

    if (entry == nullptr || ! ProductFile::createFolder())
        return false;

    const auto file = ProductFile::getFile (fileName);
    // The queued record is an immutable copy of the entry; it is the form findFreeUserPresetSlot
    // reads back through SettingsFile::queuedRecords.
    const auto record = std::make_shared<const juce::XmlElement> (*entry);

    return SettingsFile::saveWaiting (file, [&] (juce::String& reason)
                                      { return ProductFile::writePresetEntry (file, *entry, reason); },
                                      record, ProductFileEntries::get());
}

void ParamManager::reloadPresetFromFile (const juce::String& fileName)
{
    reloadPresetFrom (ProductFile::readShared (ProductFile::getFile (fileName)).get());
}

void ParamManager::reloadPresetFrom (const juce::XmlElement* document)
{
    // The initial copy is restored and applied first, so a document without an entry for this slot
    // leaves the slot as the product built it.
    restoreOriginalPreset();

    if (! isValidSlot (currentPreset))
        return;

    // A missing document, a wrong root tag or an empty root stops here, after the restore.
    if (document == nullptr || ! AsciiCase::equalsIgnoreCase (document->getTagName(), ProductFile::rootTag)
        || document->getNumChildElements() == 0)
        return;

    auto& slot = presets[(size_t) currentPreset];

    if (const auto* entry = ProductFile::findLivePreset (document, getPresetNumber (currentPreset)))
    {
        const auto name = entry->getStringAttribute (ProductFile::nameAttribute);

        if (slot.name != name)
        {
            slot.name = name;
            slot.modified = true;
            presetListChanged.store (true);
        }

        readStateFromXml (slot, getValuesElement (*entry));

        // Stored values are the values as last loaded from the file; left at
        // the initial copy's, the parameters' defaults would fall back to
        // the empty slot's values after every reset of a user preset.
        slot.storedValues = slot.values;
        slot.modified = false;
    }

    // Applied again even when no entry was read, with force, so every parameter takes the slot's
    // values.
    applySlot (slot, true);
}

bool ParamManager::markPresetDeleted (const juce::String& fileName, int slot)
{
    if (! isValidSlot (slot))
        return false;

    const auto file = ProductFile::getFile (fileName);
    const int number = getPresetNumber (slot);

    return SettingsFile::saveWaiting (file, [&] (juce::String& reason)
                                      { return ProductFile::writePresetDeleted (file, number, reason); },
                                      ProductFile::makePresetDeletedSave (file, number, {}).record, ProductFileEntries::get());
}

int ParamManager::findFreeUserPresetSlot (const juce::String& fileName) const
{
    // The file lock is held across the read, the queue scan and the in-memory checks.
    const juce::ScopedLock fileScope (ProductFile::fileLock);

    if (userPresetCount <= 0)
        return -1;

    const auto file = ProductFile::getFile (fileName);
    const auto document = ProductFile::readShared (file);
    const auto* list = document != nullptr ? ProductFile::findChild (*document, ProductFile::presetsTag) : nullptr;

    // A slot is taken when the file holds it, when this instance holds a
    // preset in it (its save may have failed or still wait), or when a save
    // of it waits in this process's queue: two new presets never share one.
    std::vector<bool> stored ((size_t) getPresetCount(), false);

    // Undeleted presets in the file mark their slots taken; numbers that name no slot are ignored.
    for (auto* child = list != nullptr ? list->getFirstChildElement() : nullptr; child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement() || ! AsciiCase::equalsIgnoreCase (child->getTagName(), ProductFile::presetTag)
            || ProductFile::isDeleted (*child))
            continue;

        const int slot = getSlotForNumber (ProductFile::readNumber (*child));

        if (slot >= 0)
            stored[(size_t) slot] = true;
    }

    // The last queued save of a number says whether it will be stored.
    for (const auto& record : SettingsFile::queuedRecords (file))
    {
        // Records are visited in queue order, so a later save or delete of a number overrides an
        // earlier one.
        const int slot = getSlotForNumber (ProductFile::readNumber (*record));

        if (slot >= 0)
            stored[(size_t) slot] = AsciiCase::equalsIgnoreCase (record->getTagName(), ProductFile::presetTag);
    }

    // Any user slot this instance has used counts as taken, whatever the file or queue says.
    for (int slot = factoryPresetCount; slot < getPresetCount(); ++slot)
        if (presets[(size_t) slot].used)
            stored[(size_t) slot] = true;

    // Only user slots are candidates; the lowest free one is returned.
    for (int slot = factoryPresetCount; slot < getPresetCount(); ++slot)
        if (! stored[(size_t) slot])
            return slot;

    return -1;
}
