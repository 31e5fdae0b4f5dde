#include "plugins/Hushwell/Processor.h"
#include "support/Parameters.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using tamo::plugins::hushwell::Processor;

namespace
{
class CountingListener : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** A processor whose user presets live in a fresh temporary folder. */
class PresetFixture : public ::testing::Test
{
protected:
    PresetFixture() { presets.addChangeListener (&listener); }
    ~PresetFixture() override { presets.removeChangeListener (&listener); }

    float plain (const char* id) { return tamo::test::plainValue (processor, id); }
    void setPlain (const char* id, float value) { tamo::test::setPlain (processor, id, value); }

    int changeMessages()
    {
        tamo::test::pumpMessages (30);
        return std::exchange (listener.count, 0);
    }

    juce::File folder() const { return presets.getPresetFolder(); }

    tamo::test::TempFolder temp;
    tamo::test::ScopedAppData appData{ temp.get() };
    Processor processor;
    tamo::core::PresetManager& presets = processor.presetManager;
    CountingListener listener;
};
} // namespace

TEST_F (PresetFixture, FolderLiesUnderTheBrandAndProduct)
{
    EXPECT_EQ (folder(), temp.get().getChildFile ("Tamo Audio/Hushwell/Presets"));
}

TEST_F (PresetFixture, ListsTheSixteenFactoryPresetsFirst)
{
    const auto names = presets.getAllPresetNames();
    ASSERT_EQ (names.size(), 16);
    EXPECT_EQ (names[0], "Default");
    EXPECT_EQ (names[15], "Creative - Soft Focus");
    EXPECT_TRUE (presets.isFactoryPreset ("Drums - Hi-Hat Tamer"));
    EXPECT_FALSE (presets.isFactoryPreset ("default"));
}

TEST_F (PresetFixture, FactoryPresetsResetEverythingButBypass)
{
    setPlain ("bypass", 1.0f);
    setPlain ("listen", 1.0f);
    ASSERT_TRUE (presets.loadPreset ("Creative - Soft Focus"));
    EXPECT_FLOAT_EQ (plain ("freq"), 3500.0f);
    EXPECT_EQ (processor.stateManager.apvts.getParameter ("freq")->getCurrentValueAsText(), "3.5 kHz");
    EXPECT_FLOAT_EQ (plain ("threshold"), -38.0f);
    EXPECT_FLOAT_EQ (plain ("range"), 18.0f);
    EXPECT_FLOAT_EQ (plain ("listen"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("bypass"), 1.0f);

    ASSERT_TRUE (presets.loadPreset ("Default"));
    EXPECT_FLOAT_EQ (plain ("freq"), 6000.0f);
    EXPECT_FLOAT_EQ (plain ("threshold"), -30.0f);
    EXPECT_FLOAT_EQ (plain ("range"), 12.0f);
    EXPECT_EQ (presets.currentPresetName, "Default");
    EXPECT_EQ (changeMessages(), 1); // delivered asynchronously, coalesced
}

TEST_F (PresetFixture, SavesAndLoadsUserPresetsWithoutBypass)
{
    setPlain ("freq", 7000.0f);
    setPlain ("threshold", -22.5f);
    setPlain ("bypass", 1.0f);
    ASSERT_TRUE (presets.saveUserPreset ("My Vox"));
    EXPECT_EQ (changeMessages(), 1);

    const auto file = folder().getChildFile ("My Vox.tamopreset");
    ASSERT_TRUE (file.existsAsFile());
    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumChildElements(), 4);
    for (auto* child : xml->getChildIterator())
        EXPECT_NE (child->getStringAttribute ("id"), "bypass");
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    setPlain ("freq", 3000.0f);
    setPlain ("threshold", -50.0f);
    setPlain ("bypass", 0.0f);
    ASSERT_TRUE (presets.loadPreset ("My Vox"));
    EXPECT_FLOAT_EQ (plain ("freq"), 7000.0f);
    EXPECT_FLOAT_EQ (plain ("threshold"), -22.5f);
    EXPECT_FLOAT_EQ (plain ("bypass"), 0.0f);
    EXPECT_EQ (presets.currentPresetName, "My Vox");
}

TEST_F (PresetFixture, MissingEntriesTakeDefaultsAndUnknownIdsAreIgnored)
{
    folder().createDirectory();
    folder()
        .getChildFile ("Partial.tamopreset")
        .replaceWithText ("<PARAMS><PARAM id=\"range\" value=\"20\"/><PARAM id=\"nonsense\" value=\"3\"/>"
                          "<X id=\"threshold\" value=\"-10\"/><PARAM id=\"bypass\" value=\"1\"/>"
                          "<PARAM id=\"freq\"/></PARAMS>");
    setPlain ("listen", 1.0f);
    setPlain ("freq", 9000.0f);

    ASSERT_TRUE (presets.loadPreset ("Partial"));
    EXPECT_FLOAT_EQ (plain ("range"), 20.0f);
    EXPECT_FLOAT_EQ (plain ("threshold"), -10.0f); // element names play no part
    EXPECT_FLOAT_EQ (plain ("listen"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("freq"), 6000.0f);
    EXPECT_FLOAT_EQ (plain ("bypass"), 0.0f);
}

TEST_F (PresetFixture, BadFilesLoadNothingAndChangeNothing)
{
    folder().createDirectory();
    folder().getChildFile ("Empty.tamopreset").create();
    folder().getChildFile ("Text.tamopreset").replaceWithText ("not xml at all");
    folder().getChildFile ("Broken.tamopreset").replaceWithText ("<PARAMS><PARAM id=\"range\" value=\"3\">");
    folder().getChildFile ("Folder.tamopreset").createDirectory();
    ASSERT_TRUE (presets.loadPreset ("Vocals - Broadcast"));
    changeMessages();
    setPlain ("range", 2.0f);

    for (const char* name : { "Empty", "Text", "Broken", "Folder", "Nowhere" })
    {
        EXPECT_FALSE (presets.loadPreset (name)) << name;
        EXPECT_FLOAT_EQ (plain ("range"), 2.0f) << name;
        EXPECT_EQ (presets.currentPresetName, "Vocals - Broadcast") << name;
    }
    EXPECT_EQ (changeMessages(), 0);
}

TEST_F (PresetFixture, NamesBecomeLegalFileNames)
{
    ASSERT_TRUE (presets.saveUserPreset ("a/b"));
    EXPECT_TRUE (folder().getChildFile ("ab.tamopreset").existsAsFile());
    EXPECT_EQ (presets.getUserPresetNames(), juce::StringArray ({ "ab" }));
    EXPECT_EQ (presets.currentPresetName, "a/b");

    ASSERT_TRUE (presets.saveUserPreset ("../escape"));
    EXPECT_FALSE (temp.get().getChildFile ("Tamo Audio/Hushwell/escape.tamopreset").exists());
}

TEST_F (PresetFixture, UserNamesSortNaturally)
{
    for (const char* name : { "Vox 10", "Vox 2", "alpha", "Beta" })
        ASSERT_TRUE (presets.saveUserPreset (name));
    EXPECT_EQ (presets.getUserPresetNames(), juce::StringArray ({ "alpha", "Beta", "Vox 2", "Vox 10" }));
}

TEST_F (PresetFixture, SteppingWrapsAroundTheWholeList)
{
    presets.stepPreset (+1);
    EXPECT_EQ (presets.currentPresetName, "Default");
    presets.currentPresetName = {};
    presets.stepPreset (-1);
    EXPECT_EQ (presets.currentPresetName, "Default");

    presets.stepPreset (-1);
    EXPECT_EQ (presets.currentPresetName, "Creative - Soft Focus");

    ASSERT_TRUE (presets.saveUserPreset ("Zed"));
    presets.stepPreset (-1);
    EXPECT_EQ (presets.currentPresetName, "Creative - Soft Focus");
    presets.stepPreset (+1);
    EXPECT_EQ (presets.currentPresetName, "Zed");
    presets.stepPreset (+1);
    EXPECT_EQ (presets.currentPresetName, "Default");
}

TEST_F (PresetFixture, DeletingAffectsOnlyUserPresets)
{
    presets.deleteUserPreset ("Default");
    EXPECT_EQ (changeMessages(), 0);
    EXPECT_EQ (presets.getAllPresetNames().size(), 16);

    ASSERT_TRUE (presets.saveUserPreset ("Mine"));
    changeMessages();
    presets.deleteUserPreset ("Mine");
    EXPECT_EQ (changeMessages(), 1);
    EXPECT_TRUE (presets.currentPresetName.isEmpty());
    EXPECT_FALSE (folder().getChildFile ("Mine.tamopreset").exists());

    presets.deleteUserPreset ("Never saved"); // a missing file is no error
}

TEST_F (PresetFixture, SnapshotFollowsLoadsAndSaves)
{
    EXPECT_EQ (presets.snapshot.size(), 5u);
    ASSERT_TRUE (presets.loadPreset ("Master - Mix Polish"));
    auto* freq = processor.stateManager.apvts.getParameter ("freq");
    EXPECT_FLOAT_EQ (presets.snapshot.at ("freq"), freq->getValue());
    setPlain ("freq", 2500.0f);
    EXPECT_NE (presets.snapshot.at ("freq"), freq->getValue());
    ASSERT_TRUE (presets.saveUserPreset ("Polished"));
    EXPECT_FLOAT_EQ (presets.snapshot.at ("freq"), freq->getValue());
}

TEST_F (PresetFixture, FailedSaveReportsFalseAndKeepsTheCurrentName)
{
    ASSERT_TRUE (presets.loadPreset ("Default"));
    changeMessages();
    // The product folder's place is taken by a file, so the preset folder cannot be created.
    temp.get().getChildFile ("Tamo Audio").createDirectory();
    ASSERT_TRUE (temp.get().getChildFile ("Tamo Audio/Hushwell").replaceWithText ("in the way"));
    EXPECT_FALSE (presets.saveUserPreset ("Lost"));
    EXPECT_EQ (presets.currentPresetName, "Default");
    EXPECT_EQ (changeMessages(), 0);
}

TEST_F (PresetFixture, OverwritingKeepsOneFileWithTheNewValues)
{
    ASSERT_TRUE (presets.saveUserPreset ("Same"));
    setPlain ("range", 22.0f);
    ASSERT_TRUE (presets.saveUserPreset ("Same"));
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    setPlain ("range", 1.0f);
    ASSERT_TRUE (presets.loadPreset ("Same"));
    EXPECT_FLOAT_EQ (plain ("range"), 22.0f);
}
