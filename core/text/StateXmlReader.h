#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// The XML reader for host states, which are outside input. JUCE's XmlDocument
// is not safe for that: it recurses once per nesting level (a deeply nested
// document overflows the stack), expands the entities of an inline document
// type recursively (a self-referring entity overflows the stack), and grows
// strings in a way that makes a few megabytes of escapes take seconds.
//
// This reader accepts well-formed XML as JUCE writes it: an optional
// declaration, comments and processing instructions, one root element with
// attributes, child elements, text, CDATA sections, the five predefined
// entities and character references. It refuses document types, other entity
// references, mismatched end tags, and documents beyond the limits below. It
// never recurses, and its work grows linearly with the text.
namespace StateXmlReader
{
    // Far beyond anything the framework writes (four levels, a few dozen
    // attributes per element, a few hundred distinct attribute names).
    constexpr int maxDepth = 64;
    constexpr int maxAttributesPerElement = 1024;
    constexpr int maxDistinctAttributeNames = 4096;

    // The document element of numBytes bytes of UTF-8 text (reading stops at a
    // zero byte), or null when the text is not such a document. Bytes that
    // are not well-formed UTF-8 inside text and attribute values read as
    // U+FFFD.
    std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes);
}
