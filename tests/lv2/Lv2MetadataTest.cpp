#include <lilv/lilv.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr const char* lv2 = "http://lv2plug.in/ns/lv2core#";
constexpr const char* units = "http://lv2plug.in/ns/extensions/units#";
constexpr const char* atom = "http://lv2plug.in/ns/ext/atom#";

/** Only this build's bundle, loaded into a world of its own. */
class Lv2Metadata : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world = lilv_world_new();
        const std::string bundlePath = std::string (HUSHWELL_LV2_BUNDLE) + "/";
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, bundlePath.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        LilvNode* pluginUri = uri (HUSHWELL_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
        // The manifest only names the plug-in; its description lies in the files it points to.
        const int loaded = lilv_world_load_resource (world, pluginUri);
        lilv_node_free (pluginUri);
        ASSERT_NE (plugin, nullptr) << "no plug-in " << HUSHWELL_LV2_URI << " in " << bundlePath;
        ASSERT_GT (loaded, 0);
    }

    void TearDown() override { lilv_world_free (world); }

    LilvNode* uri (const std::string& text) const { return lilv_new_uri (world, text.c_str()); }

    /** The one object of (subject, predicate); null when there is none. Owned by the caller. */
    LilvNode* get (const LilvNode* subject, const std::string& predicate) const
    {
        LilvNode* p = uri (predicate);
        LilvNode* value = lilv_world_get (world, subject, p, nullptr);
        lilv_node_free (p);
        return value;
    }

    bool ask (const LilvNode* subject, const std::string& predicate, const std::string& object) const
    {
        LilvNode* p = uri (predicate);
        LilvNode* o = uri (object);
        const bool result = lilv_world_ask (world, subject, p, o);
        lilv_node_free (p);
        lilv_node_free (o);
        return result;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};
} // namespace

TEST_F (Lv2Metadata, PluginIsACompressorUnderTheGplWithTheMakersAddress)
{
    EXPECT_TRUE (lilv_plugin_verify (plugin));
    const LilvNode* subject = lilv_plugin_get_uri (plugin);
    EXPECT_TRUE (
        ask (subject, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type", std::string (lv2) + "CompressorPlugin"));

    LilvNode* license = get (subject, "http://usefulinc.com/ns/doap#license");
    ASSERT_NE (license, nullptr);
    EXPECT_STREQ (lilv_node_as_uri (license), "https://spdx.org/licenses/GPL-3.0-or-later");
    lilv_node_free (license);

    LilvNode* maintainer = get (subject, "http://usefulinc.com/ns/doap#maintainer");
    ASSERT_NE (maintainer, nullptr);
    LilvNode* mbox = get (maintainer, "http://xmlns.com/foaf/0.1/mbox");
    ASSERT_NE (mbox, nullptr);
    EXPECT_EQ (std::string (lilv_node_as_uri (mbox)), std::string ("mailto:") + HUSHWELL_SUPPORT_EMAIL);
    lilv_node_free (mbox);
    lilv_node_free (maintainer);
}

TEST_F (Lv2Metadata, ParametersHaveFloatRangesUnitsAndToggles)
{
    const struct
    {
        const char* id;
        float minimum, maximum, defaultValue;
        const char* unit; // nullptr: a toggle
    } parameters[] = {
        { "bypass", 0.0f, 1.0f, 0.0f, nullptr },     { "freq", 2000.0f, 12000.0f, 6000.0f, "hz" },
        { "threshold", -60.0f, 0.0f, -30.0f, "db" }, { "range", 0.0f, 24.0f, 12.0f, "db" },
        { "listen", 0.0f, 1.0f, 0.0f, nullptr },
    };

    for (const auto& p : parameters)
    {
        SCOPED_TRACE (p.id);
        LilvNode* parameter = uri (std::string (HUSHWELL_LV2_URI) + ":" + p.id);
        ASSERT_TRUE (
            ask (parameter, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type", std::string (lv2) + "Parameter"));
        // The wrapper reads and writes these values as floats; the declared type stays Float.
        EXPECT_TRUE (ask (parameter, "http://www.w3.org/2000/01/rdf-schema#range", std::string (atom) + "Float"));

        const std::pair<const char*, float> numbers[] = { { "minimum", p.minimum },
                                                          { "maximum", p.maximum },
                                                          { "default", p.defaultValue } };
        for (const auto& [name, expected] : numbers)
        {
            LilvNode* value = get (parameter, std::string (lv2) + name);
            ASSERT_NE (value, nullptr) << name;
            EXPECT_TRUE (lilv_node_is_float (value)) << name << " is " << lilv_node_as_string (value);
            EXPECT_FLOAT_EQ (lilv_node_as_float (value), expected) << name;
            lilv_node_free (value);
        }

        if (p.unit != nullptr)
            EXPECT_TRUE (ask (parameter, std::string (units) + "unit", std::string (units) + p.unit));
        else
            EXPECT_TRUE (ask (parameter, std::string (lv2) + "portProperty", std::string (lv2) + "toggled"));
        lilv_node_free (parameter);
    }
}
