/*
 * Turns a processor's state into the bytes a host keeps, and back. createDocument builds the tree
 * from the state manager plus the "info" and "param" elements, save runs it through encode, and
 * restore runs decode and then either applies a matching document or resets the state manager. The
 * state manager is called outside the lock; the kept "param" element and the version text are
 * touched only while it is held.
 */
#include "core/processor/HostState.h"

#include "core/text/StateXmlReader.h"
#include "core/state/ProductFile.h"
#include "core/state/StateManager.h"
#include "core/text/AsciiCase.h"

#include <limits>

namespace
{
    // "VC2!" read as a little-endian 32-bit number.
    constexpr uint32_t binaryXmlMagic = 0x21324356;

    const char* const infoTag = "info";
    const char* const versionAttribute = "version";
    const char* const paramTag = "param";
    const char* const instanceAttribute = "instance";

    // Byte 0 is taken as the lowest, so the result does not depend on the machine's byte order;
    // the caller must make sure four bytes are there.
    uint32_t readLittleEndian32 (const unsigned char* p) noexcept
    {
        return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
    }
}

HostState::HostState (const juce::String& productName, const juce::String& version) :
    rootTag (productName.removeCharacters (" ")),
    versionString (version)
{
}

//==============================================================================
std::unique_ptr<juce::XmlElement> HostState::createDocument (StateManager& stateManager,
                                                             const juce::String& instanceName) const
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    // The state manager writes before the lock is taken, so the lock only covers reading the kept
    // members.
    stateManager.writeState (*root);

    const juce::ScopedLock scope (lock);
    root->createNewChildElement (infoTag)->setAttribute (versionAttribute, versionString);

    // A heap copy, because addChildElement hands ownership to the root; only the copy gets the
    // instance attribute, and the kept element stays as it was.
    auto* param = new juce::XmlElement (paramElement);
    param->setAttribute (instanceAttribute, instanceName);
    root->addChildElement (param);
    return root;
}

void HostState::save (StateManager& stateManager, const juce::String& instanceName, juce::MemoryBlock& destination) const
{
    encode (*createDocument (stateManager, instanceName), destination);
}

HostState::Restored HostState::restore (StateManager& stateManager, const void* data, int sizeInBytes)
{
    Restored result;
    // A negative size becomes 0, which decode turns down as too short.
    const auto root = decode (data, (size_t) juce::jmax (0, sizeInBytes));

    // Rejected bytes leave paramElement and versionString untouched and return with accepted still
    // false.
    if (root == nullptr || ! AsciiCase::equalsIgnoreCase (root->getTagName(), rootTag))
    {
        stateManager.resetToInitialState();
        return result;
    }

    result.accepted = true;
    stateManager.readState (*root);

    const auto* param = ProductFile::findChild (*root, paramTag);
    const auto* info = ProductFile::findChild (*root, infoTag);

    const juce::ScopedLock scope (lock);

    if (param != nullptr)
    {
        // The whole element is copied, so attributes and children other than "instance" go out
        // again with the next save.
        paramElement = *param;

        if (param->hasAttribute (instanceAttribute))
            result.instanceName = param->getStringAttribute (instanceAttribute);
    }

    // A product document without "info" empties the version instead of keeping the previous one.
    versionString = info != nullptr ? info->getStringAttribute (versionAttribute) : juce::String();
    return result;
}

//==============================================================================
juce::String HostState::getVersionString() const
{
    const juce::ScopedLock scope (lock);
    return versionString;
}

juce::XmlElement HostState::getParamElement() const
{
    const juce::ScopedLock scope (lock);
    return paramElement;
}

//==============================================================================
// JUCE's copyXmlToBinary layout, but not its single-line writer: that writer
// passes its null line break to the stream (a crash) for an element with
// element children that follows a text node, which a restored "param" element
// can hold. The indented writer with empty line breaks writes the same
// document, still without a line break.
void HostState::encode (const juce::XmlElement& document, juce::MemoryBlock& destination)
{
    juce::XmlElement::TextFormat format;
    format.newLineChars = "";
    format.lineWrapLength = std::numeric_limits<int>::max();

    destination.reset();

    {
        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) binaryXmlMagic);
        // The length field starts as 0 and is patched below once the text size is known.
        out.writeInt (0);
        document.writeTo (out, format);
        out.writeByte (0);
    }

    // The text only: the total minus the 8-byte header and the trailing zero; 100 bytes in all
    // give a length of 91.
    const auto length = (uint32_t) (destination.getSize() - 9);
    auto* bytes = static_cast<unsigned char*> (destination.getData());

    // Low byte first, the same order readLittleEndian32 reads back.
    for (int k = 0; k < 4; ++k)
        bytes[4 + k] = (unsigned char) (length >> (8 * k));
}

std::unique_ptr<juce::XmlElement> HostState::decode (const void* data, size_t sizeInBytes)
{
    // Anything up to 8 bytes holds no text after the header.
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (readLittleEndian32 (bytes) != binaryXmlMagic)
        return nullptr;

    const uint32_t length = readLittleEndian32 (bytes + 4);

    if (length == 0)
        return nullptr;

    // Clamping to the bytes actually present keeps a length field larger than the data from
    // reading past the end: 50 bytes with a length of 1000 parse at most 42.
    return StateXmlReader::parse (reinterpret_cast<const char*> (bytes + 8),
                                  juce::jmin (sizeInBytes - 8, (size_t) length));
}
