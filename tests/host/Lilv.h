/*
 * Loads the lilv shared library at run time, binds the C functions the tests call to typed
 * function pointers, and reads the built LV2 bundle through them the way a host reads it. Lilv
 * binds every function in its constructor, and ok is true only when all of them resolved; the
 * bundle view calls the pointers without checking, so it is built only after ok is seen true.
 * Lv2BundleView makes a world, loads the bundle named by VLK_BUILT_LV2 and looks up one plug-in by
 * URI. Its methods turn ports, scale points and presets into plain structs. Query nodes it makes
 * stay alive until the view ends, while nodes lilv hands out as new are freed right after reading.
 */
#pragma once

// lilv, the library Ardour, Audacity, Qtractor and jalv read LV2 bundles with
// (installed with Ardour, without headers: the few calls the tests make are
// declared here and bound at run time).

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vlk::test
{
    // The handle aliases are all void because lilv's types are opaque here, so the compiler cannot
    // tell a World from a Node or a Plugin; only each pointer's declared signature keeps them
    // apart.
    struct Lilv
    {
        using World = void;
        using Node = void;
        using Plugin = void;
        using Port = void;
        using State = void;
        using Iter = void*;
        using SetPortValue = void (*) (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type);

        Lilv() :
            library ("liblilv-0.so.0")
        {
            // The && chain stops at the first name that does not resolve, leaving the later
            // pointers null. ok is true only when every function was found, and it is false
            // whenever the library itself did not open.
            ok = bind (worldNew, "lilv_world_new") && bind (worldFree, "lilv_world_free")
                 && bind (newUri, "lilv_new_uri") && bind (newFileUri, "lilv_new_file_uri")
                 && bind (nodeFree, "lilv_node_free") && bind (loadBundle, "lilv_world_load_bundle")
                 && bind (allPlugins, "lilv_world_get_all_plugins") && bind (pluginByUri, "lilv_plugins_get_by_uri")
                 && bind (numPorts, "lilv_plugin_get_num_ports") && bind (portByIndex, "lilv_plugin_get_port_by_index")
                 && bind (portSymbol, "lilv_port_get_symbol") && bind (portName, "lilv_port_get_name")
                 && bind (portIsA, "lilv_port_is_a") && bind (portRange, "lilv_port_get_range")
                 && bind (portHasProperty, "lilv_port_has_property") && bind (portGet, "lilv_port_get")
                 && bind (scalePoints, "lilv_port_get_scale_points") && bind (scalePointsFree, "lilv_scale_points_free")
                 && bind (scalePointsBegin, "lilv_scale_points_begin") && bind (scalePointsNext, "lilv_scale_points_next")
                 && bind (scalePointsIsEnd, "lilv_scale_points_is_end") && bind (scalePointsGet, "lilv_scale_points_get")
                 && bind (scalePointLabel, "lilv_scale_point_get_label") && bind (scalePointValue, "lilv_scale_point_get_value")
                 && bind (nodeAsString, "lilv_node_as_string") && bind (nodeAsFloat, "lilv_node_as_float")
                 && bind (nodeIsUri, "lilv_node_is_uri") && bind (nodeAsUri, "lilv_node_as_uri")
                 && bind (related, "lilv_plugin_get_related") && bind (nodesFree, "lilv_nodes_free")
                 && bind (nodesBegin, "lilv_nodes_begin") && bind (nodesNext, "lilv_nodes_next")
                 && bind (nodesIsEnd, "lilv_nodes_is_end") && bind (nodesGet, "lilv_nodes_get")
                 && bind (loadResource, "lilv_world_load_resource") && bind (stateFromWorld, "lilv_state_new_from_world")
                 && bind (stateFree, "lilv_state_free") && bind (stateLabel, "lilv_state_get_label")
                 && bind (stateEmitPortValues, "lilv_state_emit_port_values") && bind (nodeDuplicate, "lilv_node_duplicate")
                 && bind (pluginUis, "lilv_plugin_get_uis") && bind (uisFree, "lilv_uis_free")
                 && bind (uiByUri, "lilv_uis_get_by_uri") && bind (uiUri, "lilv_ui_get_uri")
                 && bind (findNodes, "lilv_world_find_nodes") && bind (stateFromFile, "lilv_state_new_from_file")
                 && bind (stateRestore, "lilv_state_restore");
        }

        // Function is deduced from the member it fills, so each symbol is given the signature
        // declared for it below. The cast does not check that this signature matches the
        // library's.
        template <typename Function>
        bool bind (Function& f, const char* name)
        {
            f = reinterpret_cast<Function> (library.getFunction (name));
            return f != nullptr;
        }

        // The bound pointers lead into this library and are usable only while it is open, so the
        // Lilv object must outlive every view and call that uses them.
        juce::DynamicLibrary library;
        bool ok = false;

        World* (*worldNew)() = nullptr;
        void (*worldFree) (World*) = nullptr;
        Node* (*newUri) (World*, const char*) = nullptr;
        Node* (*newFileUri) (World*, const char*, const char*) = nullptr;
        void (*nodeFree) (Node*) = nullptr;
        Node* (*nodeDuplicate) (const Node*) = nullptr;
        void (*loadBundle) (World*, const Node*) = nullptr;
        const void* (*allPlugins) (const World*) = nullptr;
        const Plugin* (*pluginByUri) (const void*, const Node*) = nullptr;
        uint32_t (*numPorts) (const Plugin*) = nullptr;
        const Port* (*portByIndex) (const Plugin*, uint32_t) = nullptr;
        const Node* (*portSymbol) (const Plugin*, const Port*) = nullptr;
        Node* (*portName) (const Plugin*, const Port*) = nullptr;
        bool (*portIsA) (const Plugin*, const Port*, const Node*) = nullptr;
        void (*portRange) (const Plugin*, const Port*, Node**, Node**, Node**) = nullptr;
        bool (*portHasProperty) (const Plugin*, const Port*, const Node*) = nullptr;
        Node* (*portGet) (const Plugin*, const Port*, const Node*) = nullptr;
        // lilv's collection types are handled as bare void pointers. A collection returned here is
        // released with scalePointsFree, and its entries are read through the iterator functions
        // below.
        void* (*scalePoints) (const Plugin*, const Port*) = nullptr;
        void (*scalePointsFree) (void*) = nullptr;
        Iter (*scalePointsBegin) (const void*) = nullptr;
        Iter (*scalePointsNext) (const void*, Iter) = nullptr;
        bool (*scalePointsIsEnd) (const void*, Iter) = nullptr;
        const void* (*scalePointsGet) (const void*, Iter) = nullptr;
        const Node* (*scalePointLabel) (const void*) = nullptr;
        const Node* (*scalePointValue) (const void*) = nullptr;
        const char* (*nodeAsString) (const Node*) = nullptr;
        float (*nodeAsFloat) (const Node*) = nullptr;
        bool (*nodeIsUri) (const Node*) = nullptr;
        const char* (*nodeAsUri) (const Node*) = nullptr;
        void* (*related) (const Plugin*, const Node*) = nullptr;
        void (*nodesFree) (void*) = nullptr;
        Iter (*nodesBegin) (const void*) = nullptr;
        Iter (*nodesNext) (const void*, Iter) = nullptr;
        bool (*nodesIsEnd) (const void*, Iter) = nullptr;
        const Node* (*nodesGet) (const void*, Iter) = nullptr;
        int (*loadResource) (World*, const Node*) = nullptr;
        void* (*pluginUis) (const Plugin*) = nullptr;
        void (*uisFree) (void*) = nullptr;
        const void* (*uiByUri) (const void*, const Node*) = nullptr;
        const Node* (*uiUri) (const void*) = nullptr;
        void* (*findNodes) (World*, const Node*, const Node*, const Node*) = nullptr;
        State* (*stateFromWorld) (World*, LV2_URID_Map*, const Node*) = nullptr;
        void (*stateFree) (State*) = nullptr;
        const char* (*stateLabel) (const State*) = nullptr;
        void (*stateEmitPortValues) (const State*, SetPortValue, void*) = nullptr;
        State* (*stateFromFile) (World*, LV2_URID_Map*, const Node*, const char*) = nullptr;
        // The instance argument takes an Instance laid out as declared below.
        void (*stateRestore) (const State*, void* instance, SetPortValue, void*, uint32_t, const LV2_Feature* const*) = nullptr;

        // lilv's instance as its header lays it out (lilv_state_restore takes one):
        // a host that runs the plug-in itself hands its own descriptor and handle.
        struct Instance
        {
            // The field order and types must match lilv's own struct exactly, because lilv reads
            // these fields directly through the pointer.
            const void* descriptor;
            void* handle;
            void* internal;
        };
    };

    // A URID map for lilv's state calls.
    struct SimpleUridMap
    {
        // feature.handle holds this object's address, so the map must stay where it was built. A
        // copy would keep the original's handle and add new IDs to the original's table.
        SimpleUridMap()
        {
            feature.handle = this;
            feature.map = [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID
            {
                auto& self = *static_cast<SimpleUridMap*> (h);
                const auto found = self.ids.find (uri);
                if (found != self.ids.end())
                    return found->second;
                // IDs are handed out in order of first request, starting at 1 because LV2 reserves
                // 0: the first URI gets 1 and the second gets 2. A URI asked for again gets its
                // earlier ID back.
                const auto id = (LV2_URID) self.ids.size() + 1;
                self.ids.emplace (uri, id);
                return id;
            };
        }

        LV2_URID_Map feature {};
        std::map<std::string, LV2_URID> ids;
    };

    // What lilv reads of one control port.
    struct Lv2ControlPort
    {
        // The port's position in the plug-in's full port list, counting audio ports too; this is
        // the index a host passes to control().
        uint32_t index = 0;
        juce::String symbol, name, unit;
        // Each of these stays at 0 when the plug-in's data declares no such value.
        float minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f;
        bool input = false, logarithmic = false, enumeration = false, toggled = false, integer = false;
        // Keyed by value, so the points come out in ascending order, and two labels that share a
        // value keep only the last one read.
        std::map<float, juce::String> scalePoints;
    };

    // One preset the plug-in's data declares: its label and its port values.
    struct Lv2Preset
    {
        juce::String label;
        // Keyed by port symbol; only values exactly the size of a float are stored.
        std::map<juce::String, float> portValues;
    };

    // A number the bundle writes, as its text and as lilv hands it to hosts.
    struct Lv2NumberText
    {
        juce::String where; // e.g. "ratioParam lv2:minimum"
        // text is the literal as lilv's node string, and value is the same node converted by lilv
        // to float, so the two can be compared.
        juce::String text;
        float value = 0.0f;
    };

    // The built bundle as a host reads it through lilv.
    class Lv2BundleView
    {
    public:
        explicit Lv2BundleView (Lilv& l) :
            lilv (l)
        {
            world = lilv.worldNew();
            const auto bundlePath = juce::File (VLK_BUILT_LV2).getFullPathName() + "/";
            // The trailing slash added above marks the path as a directory for lilv's bundle URI.
            auto* bundle = lilv.newFileUri (world, nullptr, bundlePath.toRawUTF8());
            lilv.loadBundle (world, bundle);
            // The bundle node and the plug-in URI node are freed once used. The plug-in pointer
            // comes back const from the world's plug-in list and stays with the world.
            lilv.nodeFree (bundle);
            auto* uri = lilv.newUri (world, "https://velkorin.example/plugins/vlk-brisemont");
            // plugin is null when the bundle did not load or holds no plug-in with this URI;
            // found() reports that case.
            plugin = lilv.pluginByUri (lilv.allPlugins (world), uri);
            lilv.nodeFree (uri);
        }

        ~Lv2BundleView()
        {
            // The query nodes must go before the world that made them. Members are destroyed only
            // after this body runs, so the nodes are cleared here, ahead of worldFree.
            nodes.clear();
            lilv.worldFree (world);
        }

        bool found() const { return plugin != nullptr; }

        // Walks every port by index and skips ports that are not control ports. Each call makes
        // fresh query nodes, which pile up in nodes until the view ends.
        std::vector<Lv2ControlPort> controlPorts()
        {
            std::vector<Lv2ControlPort> ports;
            auto* controlClass = node ("http://lv2plug.in/ns/lv2core#ControlPort");
            auto* inputClass = node ("http://lv2plug.in/ns/lv2core#InputPort");
            auto* logarithmic = node ("http://lv2plug.in/ns/ext/port-props#logarithmic");
            auto* enumeration = node ("http://lv2plug.in/ns/lv2core#enumeration");
            auto* toggled = node ("http://lv2plug.in/ns/lv2core#toggled");
            auto* integer = node ("http://lv2plug.in/ns/lv2core#integer");
            auto* unitKey = node ("http://lv2plug.in/ns/extensions/units#unit");

            for (uint32_t i = 0; i < lilv.numPorts (plugin); ++i)
            {
                const auto* port = lilv.portByIndex (plugin, i);
                if (! lilv.portIsA (plugin, port, controlClass))
                    continue;

                Lv2ControlPort p;
                p.index = i;
                // The symbol node belongs to the plug-in and is not freed. The name node is a new
                // node, so it is freed after it is copied.
                p.symbol = lilv.nodeAsString (lilv.portSymbol (plugin, port));
                if (auto* name = lilv.portName (plugin, port))
                {
                    p.name = lilv.nodeAsString (name);
                    lilv.nodeFree (name);
                }
                p.input = lilv.portIsA (plugin, port, inputClass);
                Lilv::Node *def = nullptr, *min = nullptr, *max = nullptr;
                // Only the values the data declares come back as new nodes; the others stay null.
                // For a port with only lv2:default, minimum and maximum keep their 0.
                lilv.portRange (plugin, port, &def, &min, &max);
                // Pairs each returned node with the field it fills, so that one loop converts and
                // frees all three.
                for (auto [n, target] : { std::pair { def, &p.defaultValue }, { min, &p.minimum }, { max, &p.maximum } })
                    if (n != nullptr)
                    {
                        *target = lilv.nodeAsFloat (n);
                        lilv.nodeFree (n);
                    }
                p.logarithmic = lilv.portHasProperty (plugin, port, logarithmic);
                p.enumeration = lilv.portHasProperty (plugin, port, enumeration);
                p.toggled = lilv.portHasProperty (plugin, port, toggled);
                p.integer = lilv.portHasProperty (plugin, port, integer);
                if (auto* unit = lilv.portGet (plugin, port, unitKey))
                {
                    // A unit written as a blank node instead of a URI has no URI to show, so it
                    // gets this placeholder text.
                    p.unit = lilv.nodeIsUri (unit) ? lilv.nodeAsUri (unit) : "(a unit of its own)";
                    lilv.nodeFree (unit);
                }
                if (auto* points = lilv.scalePoints (plugin, port))
                {
                    for (auto it = lilv.scalePointsBegin (points); ! lilv.scalePointsIsEnd (points, it); it = lilv.scalePointsNext (points, it))
                    {
                        const auto* sp = lilv.scalePointsGet (points, it);
                        // The value and label nodes belong to the collection and are not freed one
                        // by one. The collection is released as a whole after the loop.
                        p.scalePoints[lilv.nodeAsFloat (lilv.scalePointValue (sp))] = lilv.nodeAsString (lilv.scalePointLabel (sp));
                    }
                    lilv.scalePointsFree (points);
                }
                ports.push_back (p);
            }
            return ports;
        }

        // Every preset in the bundle, its port values as lilv hands them to a
        // host that applies a preset (Ardour, Audacity, jalv).
        std::vector<Lv2Preset> presets()
        {
            std::vector<Lv2Preset> result;
            forEachPreset ([&] (const Lilv::Node* presetNode)
            {
                // State is built from the world, which forEachPreset has just loaded the preset
                // into, using this view's URID map.
                auto* state = lilv.stateFromWorld (world, &uridMap.feature, presetNode);
                if (state == nullptr)
                    return;

                Lv2Preset preset;
                // A preset without a label gets an empty one; stateLabel is called twice to avoid
                // a null.
                preset.label = lilv.stateLabel (state) != nullptr ? lilv.stateLabel (state) : "";
                // A lambda that captures nothing converts to the plain function pointer lilv
                // expects, and the preset being filled travels through user. The type argument is
                // ignored, so any 4-byte value is read as a float and every other size is dropped.
                lilv.stateEmitPortValues (state, [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t)
                {
                    if (size == sizeof (float))
                        static_cast<Lv2Preset*> (user)->portValues[symbol] = *static_cast<const float*> (value);
                }, &preset);
                lilv.stateFree (state);
                result.push_back (preset);
            });
            return result;
        }

        // Calls back with every preset of the plug-in, its resource loaded.
        template <typename Callback>
        void forEachPreset (Callback&& callback)
        {
            // The preset resources lilv relates to the plug-in. A null list means there are none,
            // and the callback is never called.
            auto* list = lilv.related (plugin, node ("http://lv2plug.in/ns/ext/presets#Preset"));
            if (list == nullptr)
                return;

            for (auto it = lilv.nodesBegin (list); ! lilv.nodesIsEnd (list, it); it = lilv.nodesNext (list, it))
            {
                const auto* presetNode = lilv.nodesGet (list, it);
                // The preset's own data must be loaded before the callback reads it from the
                // world; the result code is ignored.
                lilv.loadResource (world, presetNode);
                callback (presetNode);
            }
            // The list is freed after the loop, so a node passed to the callback is valid only
            // during that call.
            lilv.nodesFree (list);
        }

        /*  Every number the bundle writes for the plug-in: each port's
            minimum, maximum and default, its scale points' values and the
            presets' port values.
        */
        std::vector<Lv2NumberText> numberTexts()
        {
            std::vector<Lv2NumberText> result;
            const auto add = [&] (const juce::String& where, const Lilv::Node* n)
            {
                // A property the data does not set yields null and adds no entry.
                if (n != nullptr)
                    result.push_back ({ where, lilv.nodeAsString (n), lilv.nodeAsFloat (n) });
            };

            // Each short prefixed name goes into where, so a minimum on ratioParam reads
            // "ratioParam lv2:minimum".
            const std::pair<const char*, const char*> keys[] { { "lv2:minimum", "http://lv2plug.in/ns/lv2core#minimum" },
                                                               { "lv2:maximum", "http://lv2plug.in/ns/lv2core#maximum" },
                                                               { "lv2:default", "http://lv2plug.in/ns/lv2core#default" } };
            for (uint32_t i = 0; i < lilv.numPorts (plugin); ++i)
            {
                const auto* port = lilv.portByIndex (plugin, i);
                const juce::String symbol = lilv.nodeAsString (lilv.portSymbol (plugin, port));
                for (const auto& [name, uri] : keys)
                    if (auto* n = lilv.portGet (plugin, port, node (uri)))
                    {
                        add (symbol + " " + name, n);
                        lilv.nodeFree (n);
                    }
                if (auto* points = lilv.scalePoints (plugin, port))
                {
                    for (auto it = lilv.scalePointsBegin (points); ! lilv.scalePointsIsEnd (points, it); it = lilv.scalePointsNext (points, it))
                    {
                        const auto* sp = lilv.scalePointsGet (points, it);
                        // Here where reads as the port symbol, then "scale point", then the
                        // point's label.
                        add (symbol + " scale point " + lilv.nodeAsString (lilv.scalePointLabel (sp)), lilv.scalePointValue (sp));
                    }
                    lilv.scalePointsFree (points);
                }
            }

            auto* portKey = node ("http://lv2plug.in/ns/lv2core#port");
            auto* symbolKey = node ("http://lv2plug.in/ns/lv2core#symbol");
            auto* valueKey = node ("http://lv2plug.in/ns/ext/presets#value");

            forEachPreset ([&] (const Lilv::Node* presetNode)
            {
                const juce::String preset = lilv.nodeAsUri (presetNode);
                // With a null object, this finds every lv2:port node the preset gives, whatever
                // their values.
                auto* portNodes = lilv.findNodes (world, presetNode, portKey, nullptr);
                if (portNodes == nullptr)
                    return;
                for (auto p = lilv.nodesBegin (portNodes); ! lilv.nodesIsEnd (portNodes, p); p = lilv.nodesNext (portNodes, p))
                {
                    const auto* portNode = lilv.nodesGet (portNodes, p);
                    auto* symbols = lilv.findNodes (world, portNode, symbolKey, nullptr);
                    auto* values = lilv.findNodes (world, portNode, valueKey, nullptr);
                    // Only the first symbol and the first value of each preset port are taken. A
                    // port node lacking either one adds nothing.
                    if (symbols != nullptr && values != nullptr && ! lilv.nodesIsEnd (symbols, lilv.nodesBegin (symbols))
                        && ! lilv.nodesIsEnd (values, lilv.nodesBegin (values)))
                        add (preset.fromLastOccurrenceOf (":", false, false) + " "
                                 + lilv.nodeAsString (lilv.nodesGet (symbols, lilv.nodesBegin (symbols))),
                             lilv.nodesGet (values, lilv.nodesBegin (values)));
                    // Either lookup can be null while the other is not, so each is checked before
                    // it is freed.
                    for (auto* nodes : { symbols, values })
                        if (nodes != nullptr)
                            lilv.nodesFree (nodes);
                }
                lilv.nodesFree (portNodes);
            });
            return result;
        }

    private:
        // Makes a URI node and keeps it, so callers must not free it. It stays valid until the
        // destructor clears nodes.
        Lilv::Node* node (const char* uri)
        {
            auto* n = lilv.newUri (world, uri);
            // The deleter frees through lilv, which the reference below keeps reachable; it runs
            // only while nodes is cleared in the destructor.
            nodes.push_back (std::unique_ptr<void, std::function<void (void*)>> (n, [this] (void* p) { lilv.nodeFree (p); }));
            return n;
        }

        // Refers to the Lilv passed in, which must outlive this view and have ok set.
        Lilv& lilv;
        Lilv::World* world = nullptr;
        const Lilv::Plugin* plugin = nullptr;
        SimpleUridMap uridMap;
        std::vector<std::unique_ptr<void, std::function<void (void*)>>> nodes;
    };
} // namespace vlk::test
