// What LV2 hosts learn of the built LV2's editor from its bundle, asked of
// lilv, the library Ardour and most Linux hosts read bundles with (installed
// with Ardour; no headers, so its few calls are declared here). Ardour loads
// every bundle's manifest and the plug-in's own data, but never the UI's file:
// what it must know of the editor's size has to be found that way, or it
// gives the fixed-size editor a window the user may resize, which grows with
// the editor's scale and never shrinks back.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
    struct Lilv
    {
        using World = void;
        using Node = void;

        Lilv() :
            library ("liblilv-0.so.0")
        {
            ok = bind (worldNew, "lilv_world_new") && bind (worldFree, "lilv_world_free")
                 && bind (newUri, "lilv_new_uri") && bind (newFileUri, "lilv_new_file_uri")
                 && bind (nodeFree, "lilv_node_free") && bind (loadBundle, "lilv_world_load_bundle")
                 && bind (allPlugins, "lilv_world_get_all_plugins") && bind (pluginByUri, "lilv_plugins_get_by_uri")
                 && bind (pluginUis, "lilv_plugin_get_uis") && bind (uisFree, "lilv_uis_free")
                 && bind (uiByUri, "lilv_uis_get_by_uri") && bind (uiUri, "lilv_ui_get_uri")
                 && bind (findNodes, "lilv_world_find_nodes") && bind (nodesFree, "lilv_nodes_free")
                 && bind (loadResource, "lilv_world_load_resource");
        }

        template <typename Function>
        bool bind (Function& f, const char* name)
        {
            f = reinterpret_cast<Function> (library.getFunction (name));
            return f != nullptr;
        }

        juce::DynamicLibrary library;
        bool ok = false;

        World* (*worldNew)() = nullptr;
        void (*worldFree) (World*) = nullptr;
        Node* (*newUri) (World*, const char*) = nullptr;
        Node* (*newFileUri) (World*, const char*, const char*) = nullptr;
        void (*nodeFree) (Node*) = nullptr;
        void (*loadBundle) (World*, const Node*) = nullptr;
        const void* (*allPlugins) (const World*) = nullptr;
        const void* (*pluginByUri) (const void*, const Node*) = nullptr;
        void* (*pluginUis) (const void*) = nullptr;
        void (*uisFree) (void*) = nullptr;
        const void* (*uiByUri) (const void*, const Node*) = nullptr;
        const Node* (*uiUri) (const void*) = nullptr;
        void* (*findNodes) (World*, const Node*, const Node*, const Node*) = nullptr;
        void (*nodesFree) (void*) = nullptr;
        int (*loadResource) (World*, const Node*) = nullptr;
    };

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
