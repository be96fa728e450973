// What LV2 hosts learn of the built LV2's editor from its bundle, asked of
// lilv, the library Ardour and most Linux hosts read bundles with. Ardour
// loads every bundle's manifest and the plug-in's own data, but never the
// UI's file: what it must know of the editor's size has to be found that way,
// or it gives the fixed-size editor a window the user may resize, which grows
// with the editor's scale and never shrinks back.

#include "host/Lilv.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
    using vlk::test::Lilv;

    constexpr const char* pluginUri = "https://velkorin.example/plugins/vlk-brisemont";
    constexpr const char* uiUri = "https://velkorin.example/plugins/vlk-brisemont:UI";
}

TEST (Lv2UiDescription, HostsSeeThatTheUserCannotResizeTheEditor)
{
    Lilv lilv;
    ASSERT_TRUE (lilv.ok) << "lilv (liblilv-0.so.0, installed with Ardour) did not load";

    struct Case
    {
        const char* name;
        bool loadTheUisOwnFile;
    };
    // Ardour reads what the first row reads; a host that asks for the UI's
    // own description must learn the same.
    const Case cases[] = {
        { "manifest and plug-in data only, as Ardour reads them", false },
        { "with the UI's own file", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* world = lilv.worldNew();
        ASSERT_NE (world, nullptr);

        const auto bundlePath = juce::File (VLK_BUILT_LV2).getFullPathName() + "/";
        auto* bundle = lilv.newFileUri (world, nullptr, bundlePath.toRawUTF8());
        lilv.loadBundle (world, bundle);

        auto* pluginNode = lilv.newUri (world, pluginUri);
        auto* uiNode = lilv.newUri (world, uiUri);
        auto* optionalFeature = lilv.newUri (world, "http://lv2plug.in/ns/lv2core#optionalFeature");
        auto* noUserResize = lilv.newUri (world, "http://lv2plug.in/ns/extensions/ui#noUserResize");
        auto* fixedSize = lilv.newUri (world, "http://lv2plug.in/ns/extensions/ui#fixedSize");

        const auto* plugin = lilv.pluginByUri (lilv.allPlugins (world), pluginNode);
        ASSERT_NE (plugin, nullptr) << bundlePath;
        auto* uis = lilv.pluginUis (plugin);
        const auto* ui = uis != nullptr ? lilv.uiByUri (uis, uiNode) : nullptr;
        ASSERT_NE (ui, nullptr);

        if (c.loadTheUisOwnFile)
            lilv.loadResource (world, lilv.uiUri (ui));

        // As Ardour decides: resizable unless either feature is listed.
        auto* noResizeMatches = lilv.findNodes (world, lilv.uiUri (ui), optionalFeature, noUserResize);
        auto* fixedMatches = lilv.findNodes (world, lilv.uiUri (ui), optionalFeature, fixedSize);
        EXPECT_TRUE (noResizeMatches != nullptr || fixedMatches != nullptr) << "the host takes the editor for one the user may resize";

        for (auto* matches : { noResizeMatches, fixedMatches })
            if (matches != nullptr)
                lilv.nodesFree (matches);
        lilv.uisFree (uis);
        for (auto* node : { bundle, pluginNode, uiNode, optionalFeature, noUserResize, fixedSize })
            lilv.nodeFree (node);
        lilv.worldFree (world);
    }
}
