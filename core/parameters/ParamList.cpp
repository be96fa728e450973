#include "core/parameters/ParamList.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/DocumentMemo.h"
#include "core/parameters/SettingsFile.h"
#include "core/parameters/SettingsFileReader.h"

#include <atomic>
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
            if (! child->isTextElement() && child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }

    // The bounded reader refuses document types, so a hand-edited file cannot
    // pull in other files as external entities either.
    std::shared_ptr<const juce::XmlElement> parseListFile (const juce::File& file)
    {
        auto root = SettingsFileReader::readShared (file);

        if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag))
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
                if (! texts[i].has_value() && child->getTagName().equalsIgnoreCase (keys[i]))
                {
                    texts[i] = child->getAllSubText();
                    --missing;
                }
            }
        }

        return texts;
    }

    // A file that is there but cannot be read as a list may hold everything
    // the user set, for this and other products: it is moved aside under a
    // dated name before a new one takes its place, and the user is told.
    bool keepUnreadableFile (const juce::File& file)
    {
        juce::File target;

        if (! SettingsFile::resolveWriteTarget (file, target) || ! target.existsAsFile())
            return true;

        const auto kept = target.getParentDirectory().getNonexistentChildFile (
            target.getFileName() + "." + juce::Time::getCurrentTime().formatted ("%Y-%m-%d_%H-%M-%S"), ".unreadable", false);

        if (! target.moveFileTo (kept))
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

void ParamList::writeValuesToXml (juce::XmlElement& root) const
{
    for (const auto& p : params)
    {
        if (p == nullptr || (p->getFlags() & ParameterFlags::NotSaved) != 0)
            continue;

        auto* child = findChildIgnoringCase (root, p->getName());

        if (child != nullptr)
            child->deleteAllTextElements();
        else
            child = root.createNewChildElement (p->getName());

        child->addTextElement (p->getText());
    }
}

bool ParamList::saveToFile (const juce::String& fileName) const
{
    if (fileName.isEmpty())
        return false;

    const juce::File folder (getDataFolderFile ({}));

    if (! folder.isDirectory())
        folder.createDirectory();

    if (! folder.isDirectory())
        return false;

    const juce::File file (getDataFolderFile (fileName));

    // Read again under the lock, so entries another process wrote since are
    // kept and its own save is not lost.
    const SettingsFile::ScopedLock lock (file);

    if (! lock.isHeld())
        return false;

    std::shared_ptr<juce::XmlElement> root;
    const auto stored = parseListFile (file);

    if (stored != nullptr)
        root = std::make_shared<juce::XmlElement> (*stored);
    else if (! keepUnreadableFile (file))
        return false;
    else
        root = std::make_shared<juce::XmlElement> (rootTag);

    writeValuesToXml (*root);
    return SettingsFile::writeDocument (std::move (root), stored, file);
}

void ParamList::loadFromFile (const juce::String& fileName)
{
    const juce::File file (getDataFolderFile (fileName));

    if (fileName.isEmpty())
        return;

    if (! file.existsAsFile())
    {
        // Another process starting at the same time may write it first: its
        // values (the random id among them) are then the ones to read. The
        // lock file lives in the data folder, so on a first start the folder
        // is made before the lock is taken, or the lock would not be held.
        file.getParentDirectory().createDirectory();
        const SettingsFile::ScopedLock lock (file);

        // Not held: saving would be refused or wait out the same lock again.
        if (! lock.isHeld())
            return;

        if (! file.existsAsFile())
        {
            saveToFile (fileName);
            return;
        }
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
}
