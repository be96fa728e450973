/*
 * Implements preset storage in the shared product file: element names, a process-wide lock, path
 * helpers, and edits that read the file again, change a copy of its presets list and write it
 * back. Saves for SettingsFile wrap these edits and carry a record that replayPresetSave can make
 * again. Linked saves of a new preset note the number their first save ended in, in a process-wide
 * map that placeInFree reads. Readers get either the file as this process's queued saves will
 * leave it, or a cut-down presets list asked of a memo per document and slot layout.
 */
#include "core/state/ProductFile.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/DocumentMemo.h"
#include "core/parameters/NumberText.h"
#include "core/parameters/SettingsFile.h"
#include "core/parameters/SettingsFileReader.h"
#include "core/state/ProductFileEntries.h"
#include "core/text/AsciiCase.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>


namespace ProductFile
{
    const char* const rootTag = "Velkorin";
    const char* const deletedRecordTag = "presetDeleted";
    const char* const presetsTag = "presets";
    const char* const presetTag = "preset";
    const char* const numberAttribute = "_No_";
    const char* const nameAttribute = "_Name_";
    const char* const deletedAttribute = "_Deleted_";
    const char* const activeAttribute = "active";
    const char* const snapTag = "snap";
    const char* const newSaveAttribute = "_NewSave_";
    const char* const followsAttribute = "_Follows_";
    const char* const noChangeTag = "noChange";

    juce::CriticalSection fileLock;

    namespace
    {
        // Memo of cutDown results, asked with a document and the (factoryCount, slotCount) pair;
        // findReadablePresets is its only user.
        DocumentMemo<std::pair<int, int>, std::shared_ptr<const juce::XmlElement>> readablePresets;

        // Copies the list's attributes and only the live preset entries a manager with these
        // counts can place. Text nodes, other tags and deleted entries are dropped.
        std::shared_ptr<const juce::XmlElement> cutDown (const juce::XmlElement& list, int factoryCount, int slotCount)
        {
            auto readable = std::make_shared<juce::XmlElement> (list.getTagName());

            for (int i = 0; i < list.getNumAttributes(); ++i)
                readable->setAttribute (list.getAttributeName (i), list.getAttributeValue (i));

            std::vector<const juce::XmlElement*> kept;

            for (auto* child : list.getChildIterator())
            {
                if (child->isTextElement() || ! AsciiCase::equalsIgnoreCase (child->getTagName(), presetTag) || isDeleted (*child))
                    continue;

                // Entries without a number take the running count: kept.
                if (child->hasAttribute (numberAttribute) && slotForNumber (readNumber (*child), factoryCount, slotCount) < 0)
                    continue;

                // With factoryCount 10 and slotCount 110, number 1005 gives slot 15 and is kept;
                // 2000 gives slot 1010 and is dropped.
                kept.push_back (child);
            }

            // Last first: prepending is the only way to add a child without
            // walking the list.
            for (auto it = kept.rbegin(); it != kept.rend(); ++it)
                readable->prependChildElement (new juce::XmlElement (**it));

            return readable;
        }
    }

    juce::File getFile (const juce::String& fileName)
    {
        // The data-folder path is resolved against the working directory, so a relative result is
        // made absolute and an absolute one stays as it is.
        return juce::File::getCurrentWorkingDirectory().getChildFile (getDataFolderFile (fileName));
    }

    bool createFolder()
    {
        // An empty file name gives the data folder itself.
        const auto folder = getFile ({});

        if (! folder.isDirectory())
            folder.createDirectory();

        // Checked again after createDirectory, so a folder that could not be made reports false.
        return folder.isDirectory();
    }

    std::shared_ptr<const juce::XmlElement> readShared (const juce::File& file)
    {
        return SettingsFileReader::readShared (file);
    }

    bool write (std::shared_ptr<const juce::XmlElement> document,
                const std::shared_ptr<const juce::XmlElement>& original, const juce::File& target)
    {
        return SettingsFile::writeDocument (std::move (document), original, target);
    }

    namespace
    {
        // Finds the first preset entry with this number, deleted or not, so putEntry can revive a
        // deleted entry in place. An entry without a readable number matches 0.
        juce::XmlElement* findEntry (juce::XmlElement& list, int number)
        {
            for (auto* child : list.getChildIterator())
                if (! child->isTextElement() && AsciiCase::equalsIgnoreCase (child->getTagName(), presetTag)
                    && readNumber (*child) == number)
                    return child;

            return nullptr;
        }

        // Puts entry in its number's place in list (undeleting it), or appends it.
        void putEntry (juce::XmlElement& list, const juce::XmlElement& entry)
        {
            auto* stored = findEntry (list, readNumber (entry));

            if (stored == nullptr)
            {
                list.addChildElement (new juce::XmlElement (entry));
                return;
            }

            // The entry keeps its place, number text and anything else it holds.
            if (isDeleted (*stored))
                stored->setAttribute (deletedAttribute, "0");

            // Attributes are merged, not replaced: ones entry lacks stay on the stored element.
            // The number attribute is skipped so the stored spelling of the number is kept.
            for (int i = 0; i < entry.getNumAttributes(); ++i)
                if (entry.getAttributeName (i) != numberAttribute)
                    stored->setAttribute (entry.getAttributeName (i), entry.getAttributeValue (i));

            for (const auto* child : entry.getChildIterator())
            {
                // Each child of entry merges its attributes into the first stored child with the
                // same tag, ignoring case, made when absent. The child's own children and text are
                // not copied.
                auto* target = findChild (*stored, child->getTagName());

                if (target == nullptr)
                    target = stored->createNewChildElement (child->getTagName());

                for (int i = 0; i < child->getNumAttributes(); ++i)
                    target->setAttribute (child->getAttributeName (i), child->getAttributeValue (i));
            }
        }

        void markDeleted (juce::XmlElement& list, int number)
        {
            // A number with no entry is left alone, and the caller still reports success.
            if (auto* stored = findEntry (list, number))
                stored->setAttribute (deletedAttribute, "1");
        }

        // Read again with the lock held, changed on a copy, written back; a
        // file that does not parse is left exactly as it is: it may be a
        // user's hand edit with a typo, holding every other preset.
        bool changePresets (const juce::File& file, bool createWhenMissing,
                            const std::function<void (juce::XmlElement& list)>& change, juce::String& reason)
        {
            bool missing = false;
            // The missing flag separates an absent file from one that exists but did not parse,
            // which yields null with missing false.
            const auto original = SettingsFile::readForWriting (file, missing);
            std::shared_ptr<juce::XmlElement> document;

            if (! missing)
            {
                if (original == nullptr)
                {
                    reason = "it could not be read as a preset file, so it was left as it is";
                    return false;
                }

                document = std::make_shared<juce::XmlElement> (*original);
            }
            else if (! createWhenMissing)
            {
                // With createWhenMissing false (the delete path), a missing file or list means
                // there is nothing to change, which counts as success.
                return true;
            }
            else
            {
                // A new document starts as the bare root element; the presets list is added below.
                document = std::make_shared<juce::XmlElement> (rootTag);
            }

            auto* list = findChild (*document, presetsTag);

            if (list == nullptr)
            {
                if (! createWhenMissing)
                    return true;

                list = document->createNewChildElement (presetsTag);
            }

            // The change runs on the private copy; fileLock is taken only afterwards, around the
            // write.
            change (*list);

            const juce::ScopedLock fileScope (fileLock);

            // original goes along so write can tell which elements of the copy differ from what
            // was read.
            if (write (std::move (document), original, file))
                return true;

            reason = "it could not be written";
            return false;
        }
    }

    bool writePresetEntry (const juce::File& file, const juce::XmlElement& entry, juce::String& reason)
    {
        // Creates the file and list when missing, since an entry must land somewhere.
        return changePresets (file, true, [&] (juce::XmlElement& list)
                              { putEntry (list, entry); },
                                                            reason);
    }

    bool writePresetDeleted (const juce::File& file, int number, juce::String& reason)
    {
        return changePresets (file, false, [number] (juce::XmlElement& list)
                              { markDeleted (list, number); },
                              reason);
    }

    std::shared_ptr<const juce::XmlElement> readWithQueuedSaves (const juce::File& file)
    {
        // Queued records are applied in their order to one copy, made when the first preset or
        // deletion record appears. With none queued, the shared document is returned as it is,
        // possibly null.
        auto document = readShared (file);
        std::unique_ptr<juce::XmlElement> changed;

        for (const auto& record : SettingsFile::queuedRecords (file))
        {
            const bool store = AsciiCase::equalsIgnoreCase (record->getTagName(), presetTag);

            if (! store && ! AsciiCase::equalsIgnoreCase (record->getTagName(), deletedRecordTag))
                continue;

            if (changed == nullptr)
                changed = document != nullptr ? std::make_unique<juce::XmlElement> (*document)
                                              : std::make_unique<juce::XmlElement> (rootTag);

            auto* list = findChild (*changed, presetsTag);

            if (list == nullptr)
                list = changed->createNewChildElement (presetsTag);

            if (store)
                putEntry (*list, *withoutSaveLinks (*record));
            else
                markDeleted (*list, readNumber (*record));
        }

        return changed != nullptr ? std::shared_ptr<const juce::XmlElement> (std::move (changed)) : document;
    }

    SettingsFile::Save makePresetEntrySave (const juce::File& file, std::shared_ptr<const juce::XmlElement> entry,
                                            const juce::String& failure)
    {
        // The entry doubles as the save's record; the run writes it through writePresetEntry under
        // the shared ProductFileEntries instance.
        return { file, failure, [file, entry] (juce::String& reason)
                 { return writePresetEntry (file, *entry, reason); },
                 {}, entry, ProductFileEntries::get(), nullptr, false, {} };
    }

    SettingsFile::Save makePresetDeletedSave (const juce::File& file, int number, const juce::String& failure)
    {
        // The deletion record holds only the number, which is all a replay or a key needs.
        auto record = std::make_shared<juce::XmlElement> (deletedRecordTag);
        record->setAttribute (numberAttribute, number);

        return { file, failure, [file, number] (juce::String& reason)
                 { return writePresetDeleted (file, number, reason); },
                 {}, record, ProductFileEntries::get(), nullptr, false, {} };
    }

    namespace
    {
        // Per first save's id, the number it was made under; a few entries
        // per new preset a process makes.
        std::mutex madeLock;
        std::map<juce::String, int> madeNumbers;
    }

    void linkNewPresetSave (SettingsFile::Save& save, const juce::String& newSave, const juce::String& follows)
    {
        // A save without a record, or with neither id, stays unlinked.
        if (save.record == nullptr || (newSave.isEmpty() && follows.isEmpty()))
            return;

        // The record is const and may be shared, so the links go on a copy.
        auto linked = std::make_shared<juce::XmlElement> (*save.record);

        if (newSave.isNotEmpty())
            linked->setAttribute (newSaveAttribute, newSave);
        else
            linked->setAttribute (followsAttribute, follows);

        save.record = linked;
        save.takesFreePlace = true;

        // Made in its own place, it runs as it is; the later saves must know
        // that place too.
        save.run = [run = std::move (save.run), linked] (juce::String& reason)
        {
            if (! run (reason))
                return false;

            // Noted after success only, so a failed run never leads later saves to a number the
            // file does not hold.
            noteMade (*linked);
            return true;
        };
    }

    std::unique_ptr<juce::XmlElement> withoutSaveLinks (const juce::XmlElement& record)
    {
        auto copy = std::make_unique<juce::XmlElement> (record);
        copy->removeAttribute (newSaveAttribute);
        copy->removeAttribute (followsAttribute);
        return copy;
    }

    int numberMadeFor (const juce::String& id)
    {
        // madeNumbers is only touched under madeLock. 0 means nothing was made yet, which
        // readNumber also gives for a missing number.
        const std::lock_guard<std::mutex> scope (madeLock);
        const auto made = madeNumbers.find (id);
        return made != madeNumbers.end() ? made->second : 0;
    }

    void noteMade (const juce::XmlElement& record)
    {
        // A later save that made the preset itself (its first one never got
        // in) leads those after it as the first one would have.
        auto id = record.getStringAttribute (newSaveAttribute);

        if (id.isEmpty())
            id = record.getStringAttribute (followsAttribute);

        // Only preset stores carry a number worth remembering; deletion records and unlinked
        // records are ignored.
        if (id.isEmpty() || ! AsciiCase::equalsIgnoreCase (record.getTagName(), presetTag))
            return;

        const std::lock_guard<std::mutex> scope (madeLock);
        // A later note for the same id replaces the earlier one.
        madeNumbers[id] = readNumber (record);
    }

    std::optional<bool> replayPresetSave (const juce::File& file, const juce::XmlElement& record, juce::String& reason)
    {
        // A noChange record, placeInFree's answer for deleting a preset never made, succeeds with
        // nothing written.
        if (AsciiCase::equalsIgnoreCase (record.getTagName(), noChangeTag))
            return true;

        if (AsciiCase::equalsIgnoreCase (record.getTagName(), presetTag))
        {
            if (! writePresetEntry (file, *withoutSaveLinks (record), reason))
                return false;

            // noteMade gets the linked record, whose id the stripped copy no longer has.
            noteMade (record);
            return true;
        }

        if (AsciiCase::equalsIgnoreCase (record.getTagName(), deletedRecordTag))
            return writePresetDeleted (file, readNumber (record), reason);

        // nullopt: the record is of no preset kind.
        return std::nullopt;
    }

    std::shared_ptr<const juce::XmlElement> findReadablePresets (const std::shared_ptr<const juce::XmlElement>& document,
                                                                 int factoryCount, int slotCount)
    {
        if (document == nullptr)
            return nullptr;

        // The lambda derives the list from the document's root; a document without a presets list
        // yields null.
        return readablePresets.get (document, { factoryCount, slotCount }, [&] (const juce::XmlElement& root)
                                    {
            const auto* list = findChild (root, presetsTag);
            return list != nullptr ? cutDown (*list, factoryCount, slotCount) : nullptr; });
    }

    juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& tag)
    {
        // Not hasTagName: it asserts on a match that differs only in case,
        // which hand-edited files are allowed to have.
        for (auto* child : parent.getChildIterator())
            if (! child->isTextElement() && AsciiCase::equalsIgnoreCase (child->getTagName(), tag))
                return child;

        return nullptr;
    }

    int numberForSlot (int slot, int factoryCount) noexcept
    {
        // With factoryCount 10, slot 3 becomes number 4 and slot 12 becomes 1002.
        return slot < factoryCount ? slot + 1 : 1000 + (slot - factoryCount);
    }

    int slotForNumber (int number, int factoryCount, int slotCount) noexcept
    {
        // 64-bit, so a saturated number from a hand-edited file cannot overflow.
        const int64_t slot = number >= 1000 ? (int64_t) number - 1000 + factoryCount
                                            : (int64_t) number - 1;

        return slot >= 0 && slot < slotCount ? (int) slot : -1;
    }

    int readNumber (const juce::XmlElement& preset)
    {
        int number = 0;

        // An unreadable number reads as 0, which no slot accepts.
        if (! NumberText::readLeadingInt (preset.getStringAttribute (numberAttribute), number))
            return 0;

        return number;
    }

    bool isDeleted (const juce::XmlElement& preset)
    {
        // An absent attribute means not deleted.
        return preset.getBoolAttribute (deletedAttribute, false);
    }

    const juce::XmlElement* findLivePreset (const juce::XmlElement* document, int number)
    {
        // Unlike the other lookups here, the root tag is checked as well, so a document of another
        // kind gives null.
        if (document == nullptr || ! AsciiCase::equalsIgnoreCase (document->getTagName(), rootTag))
            return nullptr;

        if (auto* list = findChild (*document, presetsTag))
            for (auto* child : list->getChildIterator())
                if (! child->isTextElement() && AsciiCase::equalsIgnoreCase (child->getTagName(), presetTag)
                    && readNumber (*child) == number && ! isDeleted (*child))
                    return child;

        return nullptr;
    }
}
