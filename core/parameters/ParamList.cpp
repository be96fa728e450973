#include "core/parameters/ParamList.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/DocumentMemo.h"
#include "core/parameters/ListFileEntries.h"
#include "core/parameters/SettingsFile.h"
#include "core/parameters/SettingsFileReader.h"
#include "core/text/AsciiCase.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <vector>

namespace
{
    const char* const rootTag = "Velkorin";

    // JUCE's hasTagName asserts on a match that differs only in case, which
    // hand-edited files are allowed to have.
    juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (! child->isTextElement() && AsciiCase::equalsIgnoreCase (child->getTagName(), tag))
                return child;

        return nullptr;
    }

    // The bounded reader refuses document types, so a hand-edited file cannot
    // pull in other files as external entities either.
    std::shared_ptr<const juce::XmlElement> parseListFile (const juce::File& file)
    {
        auto root = SettingsFileReader::readShared (file);

        if (root == nullptr || ! AsciiCase::equalsIgnoreCase (root->getTagName(), rootTag))
            return nullptr;

        return root;
    }

    using Texts = std::vector<std::optional<juce::String>>;

    // The text of the first child named by each key (ignoring case), found in
    // one walk that ends when every key is found, and kept per document: every
    // instance loads the same file.
    DocumentMemo<std::vector<juce::String>, Texts> storedTexts;

    Texts findTexts (const juce::XmlElement& root, const std::vector<juce::String>& keys)
    {
        Texts texts (keys.size());
        size_t missing = keys.size();

        for (auto* child = root.getFirstChildElement(); child != nullptr && missing > 0; child = child->getNextElement())
        {
            if (child->isTextElement())
                continue;

            for (size_t i = 0; i < keys.size(); ++i)
            {
                if (! texts[i].has_value() && AsciiCase::equalsIgnoreCase (child->getTagName(), keys[i]))
                {
                    texts[i] = child->getAllSubText();
                    --missing;
                }
            }
        }

        return texts;
    }

    // A file that is there but cannot be read as a list may hold everything
    // the user set, for this and other products: a copy is kept beside it
    // under a dated name before a new one takes its place (through a link,
    // the link stays and leads to the new file), and the user is told.
    bool keepUnreadableFile (const juce::File& file)
    {
        juce::File target;

        if (! SettingsFile::resolveWriteTarget (file, target) || ! target.existsAsFile())
            return true;

        // Read whole and written through a synced temporary file: a copy that
        // ends early must not stand in for the file it keeps.
        std::vector<char> bytes;

        if (SettingsFileReader::readRegularFile (target, std::numeric_limits<int64_t>::max() / 2, bytes)
            != SettingsFileReader::ReadResult::read)
            return false;

        const auto kept = target.getParentDirectory().getNonexistentChildFile (
            target.getFileName() + "." + juce::Time::getCurrentTime().formatted ("%Y-%m-%d_%H-%M-%S"), ".unreadable", false);

        if (! writeFileAtomically (kept, [&bytes] (juce::OutputStream& out)
                                   { return out.write (bytes.data(), bytes.size()); }))
            return false;

        // Every file kept aside is news, even under a name used before.
        static std::atomic<int> keptCount { 0 };
        SettingsFile::postNotice ("kept " + juce::String (++keptCount),
                                  "\"" + file.getFileName() + "\" could not be read, so a new one was written with the "
                                                              "current settings. The old file is kept as \""
                                      + kept.getFileName() + "\" in \""
                                      + kept.getParentDirectory().getFullPathName() + "\".");
        return true;
    }

    const juce::String* findText (const ParamList::Texts& texts, const juce::String& key)
    {
        for (const auto& [name, text] : texts)
            if (AsciiCase::equalsIgnoreCase (name, key))
                return &text;

        return nullptr;
    }

    // A save's texts as a record another process can make again: the same
    // shape as the file, one child per key. An entry nobody set since the
    // list was loaded or saved (not in set) and as the list then held it
    // (held; for an entry it never read or saved, as the file holds it now)
    // is marked same="1": the save writes it back only where the file lacks
    // it, so it never undoes another program's change of it. An entry set,
    // even back to the file's value, is a change of this save and takes its
    // moment: it must still come after another's change asked before it.
    std::shared_ptr<const juce::XmlElement> recordOf (const ParamList::Texts& texts, const juce::StringArray& set,
                                                      const ParamList::Texts& held, const juce::File& file)
    {
        auto record = std::make_shared<juce::XmlElement> ("texts");
        ParamList::writeTextsToXml (*record, texts);

        std::shared_ptr<const juce::XmlElement> stored;
        bool readStored = false;

        for (auto* child : record->getChildIterator())
        {
            if (child->isTextElement() || set.contains (child->getTagName(), true))
                continue;

            if (const auto* text = findText (held, child->getTagName()))
            {
                if (*text == child->getAllSubText())
                    child->setAttribute ("same", 1);

                continue;
            }

            if (! readStored)
            {
                stored = SettingsFileReader::readShared (file);
                readStored = true;
            }

            const auto* inFile = stored != nullptr ? findChildIgnoringCase (*stored, child->getTagName()) : nullptr;

            if (inFile != nullptr && inFile->getAllSubText() == child->getAllSubText())
                child->setAttribute ("same", 1);
        }

        return record;
    }

    bool makeDataFolder()
    {
        const juce::File folder (getDataFolderFile ({}));

        if (! folder.isDirectory())
            folder.createDirectory();

        return folder.isDirectory();
    }
}

ParamList::ParamList (int newCount) :
    count (juce::jmax (0, newCount))
{
    params.resize ((size_t) count);
}

ParamList::~ParamList()
{
    for (auto i = params.size(); i > 0; --i)
        params[i - 1].reset();
}

void ParamList::setParameter (int index, Parameter* p)
{
    if (index < 0 || index >= count)
        return;

    auto& slot = params[(size_t) index];

    // Storing the same parameter again must not delete it.
    if (slot.get() != p)
        slot.reset (p);

    if (p != nullptr)
    {
        p->testAndClearChanged (ParameterChanges::PendingSave);
        p->attachDspChangeSignal (&dspChangeSignal);
        raiseDspChangeSignal();
    }
}

Parameter* ParamList::getParameter (int index) const noexcept
{
    if (index < 0 || index >= count || params[(size_t) index] == nullptr)
        return &Parameter::invalid;

    return params[(size_t) index].get();
}

ParamList::Texts ParamList::takeTexts() const
{
    Texts texts;

    for (const auto& p : params)
        if (p != nullptr && (p->getFlags() & ParameterFlags::NotSaved) == 0)
            texts.emplace_back (p->getName(), p->getText());

    return texts;
}

juce::StringArray ParamList::takeSetKeys()
{
    juce::StringArray keys;

    for (const auto& p : params)
        if (p != nullptr && p->testAndClearChanged (ParameterChanges::PendingSave)
            && (p->getFlags() & ParameterFlags::NotSaved) == 0)
            keys.add (p->getName());

    return keys;
}

void ParamList::writeTextsToXml (juce::XmlElement& root, const Texts& texts)
{
    for (const auto& [key, text] : texts)
    {
        auto* child = findChildIgnoringCase (root, key);

        if (child != nullptr)
            child->deleteAllTextElements();
        else
            child = root.createNewChildElement (key);

        child->addTextElement (text);
    }
}

void ParamList::writeValuesToXml (juce::XmlElement& root) const
{
    writeTextsToXml (root, takeTexts());
}

bool ParamList::writeTextsToFile (const juce::File& file, const Texts& texts, juce::String& reason,
                                  const juce::StringArray& onlyWhereMissing, bool leaveAloneWhenHeld)
{
    // Read again under the lock, so entries another process wrote since are
    // kept and its own save is not lost.
    std::shared_ptr<juce::XmlElement> root;
    bool missing = false;
    const auto read = SettingsFile::readForWriting (file, missing);
    const auto stored = read != nullptr && AsciiCase::equalsIgnoreCase (read->getTagName(), rootTag) ? read : nullptr;

    if (stored != nullptr)
        root = std::make_shared<juce::XmlElement> (*stored);
    else if (! keepUnreadableFile (file))
    {
        reason = "it could not be read, and no copy of it could be kept before writing a new one";
        return false;
    }
    else
        root = std::make_shared<juce::XmlElement> (rootTag);

    Texts written;

    for (const auto& entry : texts)
        if (! onlyWhereMissing.contains (entry.first, true) || findChildIgnoringCase (*root, entry.first) == nullptr)
            written.push_back (entry);

    // No new version for every instance to read back; the queue still keeps
    // the moments of the save's entries.
    if (leaveAloneWhenHeld && stored != nullptr
        && std::all_of (written.begin(), written.end(), [&root] (const auto& entry)
                        {
                            const auto* held = findChildIgnoringCase (*root, entry.first);
                            return held != nullptr && held->getAllSubText() == entry.second; }))
        return true;

    writeTextsToXml (*root, written);

    if (SettingsFile::writeDocument (std::move (root), stored, file, read))
        return true;

    reason = "it could not be written";
    return false;
}

bool ParamList::saveToFile (const juce::String& fileName)
{
    if (fileName.isEmpty() || ! makeDataFolder())
        return false;

    const juce::File file (getDataFolderFile (fileName));

    const auto texts = takeTexts();
    const auto record = recordOf (texts, takeSetKeys(), heldTexts, file);
    heldTexts = texts;

    return SettingsFile::saveWaiting (file, [&file, record] (juce::String& reason)
                                      { return replayKeptTexts (file, *record, reason); },
                                      record, ListFileEntries::get());
}

SettingsFile::Outcome ParamList::saveInBackgroundIfBusy (const juce::String& fileName, const juce::String& failure)
{
    const juce::File file (getDataFolderFile (fileName));

    if (fileName.isEmpty())
        return SettingsFile::Outcome::failed;

    if (! makeDataFolder())
    {
        SettingsFile::postNotice ("folder " + juce::String (juce::Time::getHighResolutionTicks()),
                                  failure + " in \"" + file.getFullPathName() + "\": its folder could not be created.");
        return SettingsFile::Outcome::failed;
    }

    // The texts as they are now: the save may run later, on another thread.
    const auto texts = takeTexts();
    const auto record = recordOf (texts, takeSetKeys(), heldTexts, file);
    heldTexts = texts;

    return SettingsFile::save ({ file, failure, [file, record] (juce::String& reason)
                                 { return replayKeptTexts (file, *record, reason); },
                                 {}, record, ListFileEntries::get(), nullptr, false, {} });
}

bool ParamList::replayKeptTexts (const juce::File& file, const juce::XmlElement& record, juce::String& reason)
{
    Texts texts;
    juce::StringArray same;

    for (const auto* child : record.getChildIterator())
    {
        if (child->isTextElement())
            continue;

        texts.emplace_back (child->getTagName(), child->getAllSubText());

        if (child->getBoolAttribute ("same"))
            same.add (child->getTagName());
    }

    // A save with changes of its own that the file holds already leaves it
    // as it is; one with none writes it again as it always has.
    return writeTextsToFile (file, texts, reason, same, same.size() < (int) texts.size());
}

void ParamList::loadFromFile (const juce::String& fileName)
{
    const juce::File file (getDataFolderFile (fileName));

    if (fileName.isEmpty())
        return;

    // What the load leaves is no one's change, read from the file or not.
    struct ForgetSets
    {
        ParamList& list;
        ~ForgetSets() { list.takeSetKeys(); }
    } forgetSets { *this };

    if (! file.existsAsFile())
    {
        // Written now only when no other process holds the lock: a new
        // instance never waits. Another process starting at the same time may
        // be writing it; its values (the random id among them) are then read
        // by the next instance, and this one's next save keeps them. The lock
        // file lives in the data folder, so on a first start the folder is
        // made before the lock is tried.
        if (! makeDataFolder())
            return;

        bool wroteIt = false;
        SettingsFile::saveIfFree (file, [this, &file, &wroteIt] (juce::String& reason)
                                  {
            if (file.existsAsFile())
                return true;

            wroteIt = writeTextsToFile (file, takeTexts(), reason);
            return wroteIt; });

        if (wroteIt || ! file.existsAsFile())
            return;
    }

    const auto root = parseListFile (file);

    if (root == nullptr || count == 0)
        return;

    std::vector<juce::String> keys;

    for (const auto& p : params)
        keys.push_back (p != nullptr ? p->getName() : juce::String());

    const auto texts = storedTexts.get (root, keys, [&keys] (const juce::XmlElement& r)
                                        { return findTexts (r, keys); });

    for (size_t i = 0; i < params.size(); ++i)
        if (params[i] != nullptr && texts[i].has_value())
            params[i]->setFromText (*texts[i]);

    // As the file holds them: an entry the list shows otherwise (a text out
    // of range, clamped) is still written by the next save.
    heldTexts.clear();

    for (size_t i = 0; i < params.size(); ++i)
        if (params[i] != nullptr && texts[i].has_value())
            heldTexts.emplace_back (params[i]->getName(), *texts[i]);
}
