/*
 * Reads the built LV2 bundle's descriptions through lilv, without instantiating the plug-in, and
 * compares them with the expected parameter table, the product's factory presets and a fixed URI.
 * The fixture loads the bundle into a new world for each test and looks up the plug-in; the tests
 * query both through uri, get and ask, or call lilv directly. The preset test also turns presets
 * into lilv states, which need the fixture's URID map and hand their port values to a callback.
 * The queries depend on the world, so loading comes first and freeing the world last.
 */
#include "plugins/Hushwell/Processor.h"
#include "support/ExpectedParameters.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
// Ends in '#', so a term's full URI is this prefix with the name appended: lv2 + "enabled". One
// side of that sum has to be a std::string, as two char pointers cannot be added.
constexpr const char* lv2 = "http://lv2plug.in/ns/lv2core#";
constexpr const char* units = "http://lv2plug.in/ns/extensions/units#";

/** Only this build's bundle, loaded into a world of its own. */
class Lv2Metadata : public ::testing::Test
{
protected:
    // The ASSERTs stand last, after the local nodes are freed. If one fails, gtest skips the test
    // body, which is why the tests use plugin without checking it for null.
    void SetUp() override
    {
        world = lilv_world_new();
        // A bundle is a directory, and lilv wants its URI with the trailing slash, so that the
        // file names in the manifest resolve inside it.
        const std::string bundlePath = std::string (HUSHWELL_LV2_BUNDLE) + "/";
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, bundlePath.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        LilvNode* pluginUri = uri (HUSHWELL_LV2_URI);
        // The result points into the world's own plug-in list, so it is not freed; it is null when
        // the bundle does not name this URI.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
        // The manifest only names the plug-in; its description lies in the files it points to.
        const int loaded = lilv_world_load_resource (world, pluginUri);
        lilv_node_free (pluginUri);
        ASSERT_NE (plugin, nullptr) << "no plug-in " << HUSHWELL_LV2_URI << " in " << bundlePath;
        // The result counts the files loaded. At 0 the queries below would see no more than the
        // manifest's few lines.
        ASSERT_GT (loaded, 0);
    }

    // Runs after a failed SetUp too. It invalidates plugin, which the world owns, so nodes and
    // collections have to be freed before this point.
    void TearDown() override { lilv_world_free (world); }

    // Makes a new node that the caller frees. The text must be a whole URI; a prefixed name such
    // as lv2:enabled is not expanded.
    LilvNode* uri (const std::string& text) const { return lilv_new_uri (world, text.c_str()); }

    /** The one object of (subject, predicate); null when there is none. Owned by the caller. */
    LilvNode* get (const LilvNode* subject, const std::string& predicate) const
    {
        LilvNode* p = uri (predicate);
        // The null object is the wildcard. lilv returns a single match, so this does not prove
        // that there is no second one.
        LilvNode* value = lilv_world_get (world, subject, p, nullptr);
        lilv_node_free (p);
        return value;
    }

    // True if the loaded data holds exactly this triple. The object is built as a URI, so a
    // literal such as a group's name has to be fetched with get and compared as text.
    bool ask (const LilvNode* subject, const std::string& predicate, const std::string& object) const
    {
        LilvNode* p = uri (predicate);
        LilvNode* o = uri (object);
        const bool result = lilv_world_ask (world, subject, p, o);
        lilv_node_free (p);
        lilv_node_free (o);
        return result;
    }

    /** The port values a preset sets, by symbol, as a host applies them. */
    using PortValues = std::map<std::string, float>;

    // Called by lilv once for each port value in a state; values is the PortValues map passed to
    // lilv_state_emit_port_values. A value that is not the size of a float is stored as -1.0e30
    // instead of being dropped, so the later comparison shows the port with an impossible number.
    static void collectPortValue (const char* symbol, void* values, const void* value, uint32_t size, uint32_t)
    {
        float number = 0.0f;
        // Copied bytewise because value is an untyped pointer with no promise about alignment.
        if (size == sizeof (number))
            std::memcpy (&number, value, sizeof (number));
        (*static_cast<PortValues*> (values))[symbol] = size == sizeof (number) ? number : -1.0e30f;
    }

    // Numbers each URI by its place in the list, counting from 1, because LV2 reserves 0 for a
    // failed mapping. The first text gets 1, a second one 2, and the first asked again gets 1 once
    // more. Entries must not be removed or reordered, or numbers already given out would change
    // meaning.
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* text)
    {
        auto& uris = *static_cast<std::vector<std::string>*> (handle);
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == text)
                return static_cast<LV2_URID> (i + 1);
        uris.emplace_back (text);
        return static_cast<LV2_URID> (uris.size());
    }

    LilvWorld* world = nullptr;
    // Borrowed from world; null until SetUp has found it.
    const LilvPlugin* plugin = nullptr;
    // Entry i is the URI whose URID is i + 1.
    std::vector<std::string> mappedUris;
    // Its handle is the address of this fixture's list, so each test starts numbering afresh.
    LV2_URID_Map map{ &mappedUris, mapUri };
};
} // namespace

TEST_F (Lv2Metadata, PluginIsACompressorUnderTheGplWithTheMakersAddress)
{
    // A rough check for missing required fields; exact contents are compared below.
    EXPECT_TRUE (lilv_plugin_verify (plugin));
    // Belongs to the plug-in and is not freed here, unlike the nodes that get returns.
    const LilvNode* subject = lilv_plugin_get_uri (plugin);
    EXPECT_TRUE (
        ask (subject, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type", std::string (lv2) + "CompressorPlugin"));

    LilvNode* license = get (subject, "http://usefulinc.com/ns/doap#license");
    ASSERT_NE (license, nullptr);
    EXPECT_STREQ (lilv_node_as_uri (license), "https://spdx.org/licenses/GPL-3.0-or-later");
    lilv_node_free (license);

    LilvNode* maintainer = get (subject, "http://usefulinc.com/ns/doap#maintainer");
    ASSERT_NE (maintainer, nullptr);
    // The address is two steps away, from plug-in to maintainer to mbox, so the maintainer node
    // has to stay alive until this query is done.
    LilvNode* mbox = get (maintainer, "http://xmlns.com/foaf/0.1/mbox");
    ASSERT_NE (mbox, nullptr);
    EXPECT_EQ (std::string (lilv_node_as_uri (mbox)), std::string ("mailto:") + HUSHWELL_SUPPORT_EMAIL);
    lilv_node_free (mbox);
    lilv_node_free (maintainer);
}

TEST_F (Lv2Metadata, ParametersAreControlPortsAfterTheWrappersPortsWithRangesUnitsAndToggles)
{
    const auto& parameters = tamo::test::expectedParameters;

    // The entry point counts on this layout: four audio ports, then the wrapper's sequence in and
    // out, latency, free wheeling and enabled (index 8), then the parameters in the processor's order.
    LilvNode* enabled = uri (std::string (lv2) + "enabled");
    // The null port class means that a port of any class may carry the designation.
    const LilvPort* enabledPort = lilv_plugin_get_port_by_designation (plugin, nullptr, enabled);
    lilv_node_free (enabled);
    ASSERT_NE (enabledPort, nullptr);
    EXPECT_EQ (lilv_port_get_index (plugin, enabledPort), 8u);
    // Indices 0 to 8 make nine ports, then one for each parameter. The loop below looks up known
    // symbols, so a surplus port would show here and not there.
    EXPECT_EQ (lilv_plugin_get_num_ports (plugin), 9u + std::size (parameters));

    LilvNode* controlClass = uri (std::string (lv2) + "ControlPort");
    LilvNode* inputClass = uri (std::string (lv2) + "InputPort");
    uint32_t index = 9;
    for (const auto& p : parameters)
    {
        SCOPED_TRACE (p.id);
        LilvNode* symbol = lilv_new_string (world, p.id);
        const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        ASSERT_NE (port, nullptr);
        // The index advances whether or not the check passes, so one misplaced port does not spoil
        // the expectation for those after it.
        EXPECT_EQ (lilv_port_get_index (plugin, port), index++);
        EXPECT_TRUE (lilv_port_is_a (plugin, port, controlClass));
        EXPECT_TRUE (lilv_port_is_a (plugin, port, inputClass));

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        // Hands out new nodes, or null for a number that the description lacks; the loop below
        // checks and frees each.
        lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
        const std::pair<LilvNode*, float> numbers[] = { { minimum, p.minimum },
                                                        { maximum, p.maximum },
                                                        { defaultValue, p.defaultValue } };
        for (const auto& [value, expected] : numbers)
        {
            ASSERT_NE (value, nullptr);
            // lilv_node_as_float would convert an integer as well, so the literal's type is
            // checked on its own: in Turtle 12 is an integer, 12.0 is not.
            EXPECT_TRUE (lilv_node_is_float (value)) << lilv_node_as_string (value);
            EXPECT_FLOAT_EQ (lilv_node_as_float (value), expected);
            lilv_node_free (value);
        }

        LilvNode* unitPredicate = uri (std::string (units) + "unit");
        LilvNodes* unitsGiven = lilv_port_get_value (plugin, port, unitPredicate);
        // An empty unit marks a switch: such a port must be toggled, and any other must name
        // exactly one unit.
        if (*p.unit != 0)
        {
            // LV2's unit names are the units in lower case: units:hz, units:db.
            std::string unitName (p.unit);
            // The cast to unsigned char keeps tolower defined for characters that are negative as
            // plain char.
            for (auto& c : unitName)
                c = (char) std::tolower ((unsigned char) c);
            ASSERT_EQ (lilv_nodes_size (unitsGiven), 1u);
            EXPECT_EQ (std::string (lilv_node_as_uri (lilv_nodes_get_first (unitsGiven))),
                       std::string (units) + unitName);
        }
        else
        {
            LilvNode* toggled = uri (std::string (lv2) + "toggled");
            EXPECT_TRUE (lilv_port_has_property (plugin, port, toggled));
            lilv_node_free (toggled);
        }
        lilv_nodes_free (unitsGiven);
        lilv_node_free (unitPredicate);
    }
    lilv_node_free (controlClass);
    lilv_node_free (inputClass);

    // The values travel on the ports only: no properties that hosts would show a second time.
    EXPECT_FALSE (ask (lilv_plugin_get_uri (plugin), "http://lv2plug.in/ns/ext/patch#writable",
                       std::string (HUSHWELL_LV2_URI) + ":freq"));
}

TEST_F (Lv2Metadata, TheWrappersPortsMayStayUnconnectedAndAreNoSettingsForHosts)
{
    // Hosts that connect only audio and control ports (PipeWire's filter-chain, lv2apply) need the
    // sequence ports optional; the latency, free-wheeling and enabled ports are the host's own,
    // marked so that generic settings pages leave them out.
    const std::string props = "http://lv2plug.in/ns/ext/port-props#";
    struct Expected
    {
        const char* symbol;
        const char* designation; // lv2:designation, in the lv2 namespace
        bool hostsOwn;           // pprops:notOnGUI
    };
    // Looked up by symbol, because "in" and "out" share the designation "control" and could not be
    // told apart by it.
    const Expected ports[] = { { "in", "control", false },
                               { "out", "control", false },
                               { "latency", "latency", true },
                               { "freeWheeling", "freeWheeling", true },
                               { "enabled", "enabled", true } };
    LilvNode* optional = uri (std::string (lv2) + "connectionOptional");
    LilvNode* notOnGui = uri (props + "notOnGUI");
    LilvNode* designation = uri (std::string (lv2) + "designation");
    for (const auto& expected : ports)
    {
        SCOPED_TRACE (expected.symbol);
        LilvNode* symbol = lilv_new_string (world, expected.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (lilv_port_has_property (plugin, port, optional));
        // Compared both ways: the sequence ports must lack the mark just as the host's ports must
        // have it.
        EXPECT_EQ (lilv_port_has_property (plugin, port, notOnGui), expected.hostsOwn);
        LilvNode* given = lilv_port_get (plugin, port, designation);
        ASSERT_NE (given, nullptr);
        EXPECT_EQ (std::string (lilv_node_as_uri (given)), std::string (lv2) + expected.designation);
        lilv_node_free (given);
    }
    lilv_node_free (designation);
    lilv_node_free (notOnGui);
    lilv_node_free (optional);

    LilvNode* reportsLatency = uri (std::string (lv2) + "reportsLatency");
    // Four audio ports take 0 to 3 and the sequence ports 4 and 5, which puts latency at 6.
    EXPECT_EQ (lilv_plugin_get_latency_port_index (plugin), 6u);
    LilvNode* latencySymbol = lilv_new_string (world, "latency");
    EXPECT_TRUE (
        lilv_port_has_property (plugin, lilv_plugin_get_port_by_symbol (plugin, latencySymbol), reportsLatency));
    lilv_node_free (latencySymbol);
    lilv_node_free (reportsLatency);
}

TEST_F (Lv2Metadata, TheHostsControlPortsAreAGroupApartFromTheParameters)
{
    // Audacity 3.2's plain page shows every control port, boxed by port group: the parameters
    // alone in its "Effect Settings" box, the host's three in a box named for what they are.
    // Their indices stay where sessions and filter-chain configurations expect them.
    const std::string pg = "http://lv2plug.in/ns/ext/port-groups#";
    const std::map<std::string, uint32_t> hostPorts = { { "latency", 6 }, { "freeWheeling", 7 }, { "enabled", 8 } };
    LilvNode* groupPredicate = uri (pg + "group");
    LilvNode* controlClass = uri (std::string (lv2) + "ControlPort");
    LilvNode* hostGroup = nullptr; // the first host port's, which the others must share
    size_t grouped = 0;
    // Goes over the ports themselves and not over a table, so a control port that nobody listed is
    // held to the rule for parameters: no group.
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        if (! lilv_port_is_a (plugin, port, controlClass))
            continue;
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        SCOPED_TRACE (symbol);
        LilvNode* group = lilv_port_get (plugin, port, groupPredicate);
        const auto host = hostPorts.find (symbol);
        if (host == hostPorts.end())
        {
            // The message is built when the check has failed, so group is not null where it is
            // turned into text.
            EXPECT_EQ (group, nullptr) << "a parameter in a group: " << lilv_node_as_string (group);
        }
        else
        {
            EXPECT_EQ (i, host->second);
            ASSERT_NE (group, nullptr);
            // Kept as a copy, because group itself is freed at the end of each round.
            if (hostGroup == nullptr)
                hostGroup = lilv_node_duplicate (group);
            EXPECT_TRUE (lilv_node_equals (group, hostGroup));
            ++grouped;
        }
        // lilv accepts null here, which is what an ungrouped parameter gives.
        lilv_node_free (group);
    }
    // The loop cannot notice a host port that is absent; the count does.
    EXPECT_EQ (grouped, hostPorts.size());
    ASSERT_NE (hostGroup, nullptr);
    EXPECT_TRUE (ask (hostGroup, LILV_NS_RDF "type", pg + "Group"));
    for (const auto& [predicate, expected] : { std::pair{ std::string (lv2) + "name", "Used by the host" },
                                               { std::string (lv2) + "symbol", "host_ports" } })
    {
        LilvNode* value = get (hostGroup, predicate);
        ASSERT_NE (value, nullptr) << predicate;
        EXPECT_STREQ (lilv_node_as_string (value), expected);
        lilv_node_free (value);
    }
    lilv_node_free (hostGroup);
    lilv_node_free (controlClass);
    lilv_node_free (groupPredicate);
}

TEST_F (Lv2Metadata, TheFactoryPresetsAreListedWithTheProductsValuesOnTheirPorts)
{
    const auto table = tamo::plugins::hushwell::Processor::makeFactoryPresets();
    ASSERT_EQ (table.size(), 16u);

    // As a host finds and applies them: the plug-in's related presets, each read into a state.
    LilvNode* presetClass = uri (LV2_PRESETS__Preset);
    // Finds the presets that declare they apply to this plug-in. The collection is new and is
    // freed after the loop.
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
    lilv_node_free (presetClass);
    std::map<std::string, PortValues> found;
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* presetUri = lilv_nodes_get (presets, i);
        const std::string uriText = lilv_node_as_uri (presetUri);
        SCOPED_TRACE (uriText);
        // With a start position of 0, rfind tries the beginning alone: 0 means that the text
        // starts with the prefix, npos that it does not.
        EXPECT_EQ (uriText.rfind (std::string (HUSHWELL_LV2_URI) + ":preset:", 0), 0u);
        // Has to come before the state is made: it reads the files that the preset's entry points
        // to, where its port values may lie.
        lilv_world_load_resource (world, presetUri);
        LilvState* state = lilv_state_new_from_world (world, &map, presetUri);
        ASSERT_NE (state, nullptr);
        // Port values only: nothing that would need the plug-in's own state restore.
        EXPECT_EQ (lilv_state_get_num_properties (state), 0u);
        PortValues values;
        lilv_state_emit_port_values (state, collectPortValue, &values);
        // The label is the key that is matched with preset.name below. emplace keeps the first
        // entry and returns false in second for a repeated label.
        EXPECT_TRUE (found.emplace (lilv_state_get_label (state), values).second) << "a second preset of that name";
        lilv_state_free (state);
    }
    lilv_nodes_free (presets);
    // Equal counts here and a match for each table name below together rule out a surplus preset
    // in the bundle.
    EXPECT_EQ (found.size(), table.size());

    for (const auto& preset : table)
    {
        SCOPED_TRACE (preset.name.toStdString());
        const auto entry = found.find (preset.name.toStdString());
        ASSERT_NE (entry, found.end()) << "not in the bundle";
        PortValues expected;
        for (const auto& [id, value] : preset.values)
            expected[id.toStdString()] = value;
        // Compares whole maps, so a port too many fails like one too few. The floats must be equal
        // to the bit, hence the bundle's text needs enough digits to read back as the same number.
        EXPECT_EQ (entry->second, expected); // and no "bypass": a preset leaves the power switch alone
    }

    // "Default" sets every port it names to the port's own default.
    const auto& defaults = found["Default"];
    // Indexing found with a missing name would have inserted an empty map, so this check also
    // catches an absent "Default" before the loop passes over nothing.
    ASSERT_EQ (defaults.size(), 4u);
    for (const auto& [symbol, value] : defaults)
    {
        LilvNode* name = lilv_new_string (world, symbol.c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, name);
        lilv_node_free (name);
        ASSERT_NE (port, nullptr) << symbol;
        LilvNode* portDefault = nullptr;
        // The nulls tell lilv not to hand out minimum and maximum, which would otherwise need
        // freeing.
        lilv_port_get_range (plugin, port, &portDefault, nullptr, nullptr);
        ASSERT_NE (portDefault, nullptr) << symbol;
        EXPECT_EQ (value, lilv_node_as_float (portDefault)) << symbol;
        lilv_node_free (portDefault);
    }
}

// Hosts save the plug-in's URI in their sessions: it is the permanent one, and the editor and the
// presets hang below it.
TEST_F (Lv2Metadata, ThePluginItsEditorAndItsPresetsUseThePermanentUri)
{
    // Written out and not taken from HUSHWELL_LV2_URI: SetUp finds the plug-in by that macro, so
    // comparing with it would pass for whatever URI it held.
    constexpr const char* permanentUri = "urn:velmora:hushwell";
    // The colon matters: without it a URI such as urn:velmora:hushwell2 would count as lying
    // below.
    const std::string below = std::string (permanentUri) + ":";
    const auto isBelow = [&below] (const LilvNode* node)
    { return std::string (lilv_node_as_uri (node)).rfind (below, 0) == 0; };

    const LilvPlugins* plugins = lilv_world_get_all_plugins (world);
    ASSERT_EQ (lilv_plugins_size (plugins), 1u) << "the bundle describes one plug-in";
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_get_uri (plugin)), permanentUri);

    LilvUIs* uis = lilv_plugin_get_uis (plugin);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    EXPECT_TRUE (isBelow (lilv_ui_get_uri (lilv_uis_get (uis, lilv_uis_begin (uis)))));
    lilv_uis_free (uis);

    LilvNode* presetClass = uri (LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
    // Without this, an empty collection would let the loop below pass without checking anything.
    EXPECT_GT (lilv_nodes_size (presets), 0u);
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        EXPECT_TRUE (isBelow (preset)) << lilv_node_as_uri (preset);
    }
    lilv_nodes_free (presets);
    lilv_node_free (presetClass);
}
