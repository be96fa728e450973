#include "core/state/ProductFile.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/NumberText.h"
#include "core/parameters/SettingsFileReader.h"

#include <atomic>

namespace ProductFile
{
    const char* const rootTag = "Velkorin";
    const char* const presetsTag = "presets";
    const char* const presetTag = "preset";
    const char* const numberAttribute = "_No_";
    const char* const nameAttribute = "_Name_";
    const char* const deletedAttribute = "_Deleted_";
    const char* const activeAttribute = "active";
    const char* const snapTag = "snap";

    juce::CriticalSection fileLock;

    namespace
    {
        std::atomic<uint64_t> writeCount { 0 };
    }

    juce::File getFile (const juce::String& fileName)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (getDataFolderFile (fileName));
    }

    bool createFolder()
    {
        const auto folder = getFile ({});

        if (! folder.isDirectory())
            folder.createDirectory();

        return folder.isDirectory();
    }

    std::unique_ptr<juce::XmlElement> read (const juce::File& file)
    {
        return SettingsFileReader::read (file);
    }

    bool write (const juce::XmlElement& document, const juce::File& target)
    {
        const bool written = writeXmlFileAtomically (document, target);

        // Counted even when the write failed: the rename may have happened, and
        // a needless reload costs less than a missed one.
        writeCount.fetch_add (1, std::memory_order_acq_rel);
        return written;
    }

    uint64_t getWriteCount() noexcept
    {
        return writeCount.load (std::memory_order_acquire);
    }

    juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& tag)
    {
        // Not hasTagName: it asserts on a match that differs only in case,
        // which hand-edited files are allowed to have.
        for (auto* child : parent.getChildIterator())
            if (! child->isTextElement() && child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }

    int numberForSlot (int slot, int factoryCount) noexcept
    {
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

        if (! NumberText::readLeadingInt (preset.getStringAttribute (numberAttribute), number))
            return 0;

        return number;
    }

    bool isDeleted (const juce::XmlElement& preset)
    {
        return preset.getBoolAttribute (deletedAttribute, false);
    }
}
