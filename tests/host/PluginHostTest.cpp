#include "support/HushwellPlugin.h"
#include "support/PrivateHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace
{
/** Which built plug-in to load, and through which of JUCE's host formats. */
struct PluginUnderTest
{
    const char* formatName;
    friend void PrintTo (const PluginUnderTest& plugin, std::ostream* out) { *out << plugin.formatName; }
};

using tamo::test::makeHostFormat;

/** The bundle under test: this build's, or the one the environment names (the packaging tests
    load the copies a package installed). */
juce::File bundleUnderTest (const char* environmentVariable, const juce::File& built)
{
    if (const auto* path = std::getenv (environmentVariable); path != nullptr && *path != 0)
        return juce::File (path);
    return built;
}

juce::File vst3Bundle()
{
    return bundleUnderTest (
        "HUSHWELL_TEST_VST3_BUNDLE",
        juce::File (HUSHWELL_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory());
}

juce::File lv2Bundle() { return bundleUnderTest ("HUSHWELL_TEST_LV2_BUNDLE", juce::File (HUSHWELL_LV2_BUNDLE)); }

/** The plug-in binary under test for a format: the file the host must load. */
juce::File builtBinary (const juce::String& formatName)
{
    if (formatName == "VST3")
        return vst3Bundle().getChildFile ("Contents/x86_64-linux/Hushwell.so");
    return lv2Bundle().getChildFile ("libHushwell.so");
}

/** The files of the given name mapped into this process, with links resolved. */
std::set<std::string> mappedFilesNamed (const juce::String& fileName)
{
    std::set<std::string> paths;
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
    {
        const auto slash = line.find ('/');
        if (slash == std::string::npos)
            continue;
        const juce::File file (juce::String (line.substr (slash)));
        if (file.getFileName() == fileName)
            paths.insert (file.getLinkedTarget().getFullPathName().toStdString());
    }
    return paths;
}

/** Finds the built plug-in the way a host's scanner does and returns its lookup. */
tamo::test::PluginLookup scan (juce::AudioPluginFormat& format)
{
    // The VST3 binary lies in Hushwell.vst3/Contents/x86_64-linux/; hosts are given the bundle.
    const auto path = (format.getName() == "VST3" ? vst3Bundle() : lv2Bundle()).getFullPathName();
    return tamo::test::findHushwell (format, path, HUSHWELL_LV2_URI);
}

const char* const decoyUri = "http://example.org/decoy-synth";

/** An LV2 bundle of another vendor's synth: only its description, enough for a host's list. */
void writeDecoyLv2Bundle (const juce::File& lv2Folder)
{
    const auto bundle = lv2Folder.getChildFile ("decoy-synth.lv2");
    bundle.createDirectory();
    bundle.getChildFile ("manifest.ttl")
        .replaceWithText (juce::String ("@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<")
                          + decoyUri
                          + "> a lv2:Plugin, lv2:InstrumentPlugin ;\n"
                            "    doap:name \"Decoy Synth\" ;\n"
                            "    lv2:binary <decoy-synth.so> .\n");
}

class HostedPlugin : public ::testing::TestWithParam<PluginUnderTest>
{
protected:
    void SetUp() override
    {
        format = makeHostFormat (GetParam().formatName);
        auto lookup = scan (*format);
        description = std::move (lookup.description);
        ASSERT_NE (description, nullptr) << lookup.complaint;
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (*description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static juce::AudioProcessorParameter* find (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        return tamo::test::findParameter (instance, name);
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::PluginDescription> description;
};

using tamo::test::noise;
} // namespace

// With another plug-in listed first, Hushwell is still the one found; a plug-in that is not there
// is reported with what the host saw instead.
TEST (PluginLookup, PicksHushwellByItsUriAndNamesWhatItFoundOtherwise)
{
    juce::LV2PluginFormat format;
    const auto seen = format.searchPathsForPlugins (
        juce::FileSearchPath (juce::File (HUSHWELL_LV2_BUNDLE).getParentDirectory().getFullPathName()), false, false);
    ASSERT_TRUE (seen.contains (decoyUri)) << seen.joinIntoString (", ");
    ASSERT_NE (seen[0], HUSHWELL_LV2_URI) << "another plug-in should be listed before Hushwell";

    const auto found = tamo::test::findHushwell (format, HUSHWELL_LV2_BUNDLE, HUSHWELL_LV2_URI);
    ASSERT_NE (found.description, nullptr) << found.complaint;
    EXPECT_EQ (found.description->name, "Hushwell");

    const auto missing = tamo::test::findHushwell (format, HUSHWELL_LV2_BUNDLE, "urn:example:absent");
    EXPECT_EQ (missing.description, nullptr);
    EXPECT_TRUE (missing.complaint.contains ("urn:example:absent")) << missing.complaint;
    EXPECT_TRUE (missing.complaint.contains (decoyUri)) << missing.complaint;
    EXPECT_TRUE (missing.complaint.contains (HUSHWELL_LV2_URI)) << missing.complaint;
}

TEST_P (HostedPlugin, IdentifiesItself)
{
    EXPECT_EQ (description->name, "Hushwell");
    EXPECT_EQ (description->manufacturerName, "velmora");
    if (format->getName() == "VST3")
    {
        EXPECT_EQ (description->version, HUSHWELL_VERSION);
    }
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
    if (format->getName() == "VST3")
    {
        EXPECT_EQ (description->category, "Fx|Dynamics");
    }
}

TEST_P (HostedPlugin, ListsTheFiveParametersInOrderWithDefaultTexts)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);

    const auto names = tamo::test::expectedParameterNames();
    const auto texts = tamo::test::expectedDefaultTexts();

    juce::StringArray seenNames, seenTexts;
    for (auto* parameter : instance->getParameters())
    {
        seenNames.add (parameter->getName (64));
        seenTexts.add (parameter->getCurrentValueAsText());
    }
    if (format->getName() == "VST3")
    {
        EXPECT_EQ (seenNames, names);
    }
    else // LV2 hosts order control ports by symbol and add a port for their own bypass
    {
        for (const auto& name : names)
            EXPECT_TRUE (seenNames.contains (name)) << name.toStdString() << " in " << seenNames.joinIntoString ("|");
    }
    if (format->getName() == "VST3") // LV2 hosts show raw port values, not the plug-in's texts
    {
        EXPECT_EQ (seenTexts, texts);
    }
    EXPECT_EQ (instance->getLatencySamples(), 0);
}

TEST_P (HostedPlugin, ProcessesAudioAndPassesItUnchangedWhenBypassed)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    juce::MidiBuffer midi;
    auto buffer = noise (2, 512, 0.5f);
    instance->processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    EXPECT_GT (buffer.getRMSLevel (0, 0, 512), 0.01f);

    auto* bypass = find (*instance, "Bypass");
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);
    for (int block = 0; block < 10; ++block) // past the 30 ms crossfade
    {
        auto settle = noise (2, 512, 0.5f);
        instance->processBlock (settle, midi);
    }

    const auto input = noise (2, 512, 0.5f);
    auto output = input;
    instance->processBlock (output, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_FLOAT_EQ (output.getSample (c, i), input.getSample (c, i)) << "channel " << c << " sample " << i;

    instance->releaseResources();
}

TEST_P (HostedPlugin, RestoresItsStateThroughTheHost)
{
    auto source = instantiate();
    ASSERT_NE (source, nullptr);
    const std::pair<const char*, float> settings[] = {
        { "Frequency", 0.8f }, { "Threshold", 0.25f }, { "Range", 0.5f }, { "Listen", 1.0f }
    };
    for (const auto& [name, value] : settings)
        find (*source, name)->setValueNotifyingHost (value);

    // LV2 hands control-port values to the plug-in when it runs.
    source->prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    auto buffer = noise (2, 512, 0.1f);
    source->processBlock (buffer, midi);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto target = instantiate();
    ASSERT_NE (target, nullptr);
    target->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    target->prepareToPlay (48000.0, 512);
    target->processBlock (buffer, midi); // LV2 hosts read restored control ports back after a run
    for (const auto& [name, value] : settings)
        EXPECT_NEAR (find (*target, name)->getValue(), find (*source, name)->getValue(), 1e-4f) << name;

    // Garbage from the host leaves the plug-in as it was.
    const char garbage[] = "this is not a Hushwell state at all";
    target->setStateInformation (garbage, sizeof (garbage));
    for (const auto& [name, value] : settings)
        EXPECT_NEAR (find (*target, name)->getValue(), find (*source, name)->getValue(), 1e-4f) << name;
}

// Whatever is installed for the user (~/.lv2, ~/.vst3), the host loads the bundle of this build.
TEST_P (HostedPlugin, LoadsTheBinaryOfThisBuild)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    const auto expected = builtBinary (format->getName()).getLinkedTarget();
    ASSERT_TRUE (expected.existsAsFile()) << expected.getFullPathName();
    EXPECT_EQ (mappedFilesNamed (expected.getFileName()),
               std::set<std::string>{ expected.getFullPathName().toStdString() });
}

// A host may leave a bool parameter anywhere between 0 and 1; a restored state makes it exact.
TEST_P (HostedPlugin, BoolParametersAreExactAfterAStateRestore)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    auto buffer = noise (2, 512, 0.1f);
    instance->processBlock (buffer, midi);

    juce::MemoryBlock listenOff;
    instance->getStateInformation (listenOff);

    for (const char* name : { "Listen", "Bypass" })
    {
        auto* flag = find (*instance, name);
        ASSERT_NE (flag, nullptr) << name;
        flag->setValueNotifyingHost (0.21f);
        instance->processBlock (buffer, midi);

        instance->setStateInformation (listenOff.getData(), static_cast<int> (listenOff.getSize()));
        instance->processBlock (buffer, midi);
        EXPECT_EQ (flag->getValue(), 0.0f) << name;
    }
}

TEST_P (HostedPlugin, AcceptsOnlyEqualMonoOrStereoBuses)
{
    if (format->getName() != "VST3")
        GTEST_SKIP() << "LV2 declares fixed ports; there is no layout to negotiate";

    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    using Set = juce::AudioChannelSet;
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (Set::mono());
    mono.outputBuses.add (Set::mono());
    ASSERT_TRUE (instance->setBusesLayout (mono));
    instance->prepareToPlay (44100.0, 256);
    auto buffer = noise (1, 256, 0.3f);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    EXPECT_TRUE (std::isfinite (buffer.getSample (0, 255)));
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin,
                          ::testing::Values (PluginUnderTest{ "VST3" }, PluginUnderTest{ "LV2" }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.formatName); });

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Neither plug-ins installed for the user (LV2 hosts search ~/.lv2 first) nor the user's presets
    // and logs take part, and nothing is written there.
    return tamo::test::runTestsInPrivateHome (
        "/tmp/hushwell-host-XXXXXX", { "APPDATA", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "VST3_PATH" },
        [] (const juce::File& home)
        {
            // Another vendor's plug-in installed for the user, listed before Hushwell (its URI sorts first).
            writeDecoyLv2Bundle (home.getChildFile (".lv2"));
            ::setenv ("LV2_PATH", lv2Bundle().getParentDirectory().getFullPathName().toRawUTF8(), 1);
        });
}
