#pragma once

#include "EmbeddedResourceData.h"

#include <cstdint>

/*  The product's data files, compiled into the program (see cmake/Resources.cmake).

    Code that knows which resource it needs refers to it directly:
        juce::ImageCache::getFromMemory (EmbeddedResources::led_png, EmbeddedResources::led_pngSize)
    Code that only has a name at run time asks getNamedResource.
*/
namespace EmbeddedResources
{
    /** The hash the name lookup files resources under: h = 31 h + b over the
        name's bytes, each taken as a signed 8-bit number, wrapping in 32 bits. */
    constexpr std::int32_t hashName (const char* name) noexcept
    {
        std::uint32_t h = 0;

        for (; *name != 0; ++name)
            h = 31u * h + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (*name)));

        return static_cast<std::int32_t> (h);
    }

    /** The resource with this identifier ("presets_xml") and its size in bytes,
        or nullptr and size 0 when the product carries no such resource (also for
        a null or empty name). Stateless; callable from any thread. */
    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);
}
