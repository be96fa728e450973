/*
 * Finds a compiled-in resource by its identifier at run time: a constant table, built from
 * VLK_FOR_EACH_NAMED_RESOURCE, pairs each identifier's spelling and hash with its data and the
 * address of its size, and getNamedResource scans that table, checking the hash before the full
 * name.
 */
#include "resources/EmbeddedResources.h"

#include <cstring>

namespace EmbeddedResources
{
    namespace
    {
        struct NamedResource
        {
            const char* name;
            std::int32_t hash;
            const char* data;
            const int* size;
        };

#define VLK_NAMED_RESOURCE_ENTRY(identifier) NamedResource { #identifier, hashName (#identifier), identifier, &identifier##Size },

        constexpr NamedResource namedResources[] = { VLK_FOR_EACH_NAMED_RESOURCE (VLK_NAMED_RESOURCE_ENTRY) };

#undef VLK_NAMED_RESOURCE_ENTRY
    }

    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes)
    {
        // Zeroed first, so that every nullptr return below leaves the size at 0.
        dataSizeInBytes = 0;

        if (resourceNameUTF8 == nullptr || *resourceNameUTF8 == 0)
            return nullptr;

        // For "ab": 31 × 97 + 98 = 3105.
        const auto hash = hashName (resourceNameUTF8);

        // The hash only narrows the search: a name that merely collides with a
        // resource's hash is not that resource.
        for (const auto& resource : namedResources)
        {
            if (resource.hash == hash && std::strcmp (resource.name, resourceNameUTF8) == 0)
            {
                dataSizeInBytes = *resource.size;
                return resource.data;
            }
        }

        return nullptr;
    }
}
