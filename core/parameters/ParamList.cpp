#include "core/parameters/ParamList.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFileReader.h"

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
    std::unique_ptr<juce::XmlElement> parseListFile (const juce::File& file)
    {
        auto root = SettingsFileReader::read (file);

        if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag))
            return nullptr;

        return root;
    }
}

ParamList::ParamList (int newCount)
    : count (juce::jmax (0, newCount))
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
    auto root = parseListFile (file);

    if (root == nullptr)
        root = std::make_unique<juce::XmlElement> (rootTag);

    writeValuesToXml (*root);
    return writeXmlFileAtomically (*root, file);
}

void ParamList::loadFromFile (const juce::String& fileName)
{
    const auto path = getDataFolderFile (fileName);

    if (fileName.isEmpty() || ! juce::File (path).existsAsFile())
    {
        saveToFile (fileName);
        return;
    }

    const auto root = parseListFile (juce::File (path));

    if (root == nullptr || count == 0)
        return;

    for (const auto& p : params)
    {
        if (p == nullptr)
            continue;

        if (auto* child = findChildIgnoringCase (*root, p->getName()))
            p->setFromText (child->getAllSubText());
    }
}
