/*
 * Exercises the preset manager of a real Hushwell processor against a temporary folder: listing,
 * loading, saving, stepping, deleting, and its handling of damaged or odd files. The fixture
 * redirects the application data folder before the processor is built, so user presets land in the
 * temporary tree. Tests move parameters away from the values a load should produce, call the
 * manager, then read back plain parameter values, the current preset name and the number of change
 * messages. Messages arrive asynchronously, so a test that counts them first drains those left by
 * its own setup.
 */
#include "plugins/Hushwell/Processor.h"
#include "support/Parameters.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

#include <sys/stat.h>

using tamo::plugins::hushwell::Processor;

namespace
{
// Counts deliveries, not sends: several sends before the message loop runs arrive as a single
// callback.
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
    // The constructor body runs after the members are built, so both the manager and the listener
    // exist here.
    PresetFixture() { presets.addChangeListener (&listener); }
    // The listener is declared last and so destroyed first; it must be detached here, while it is
    // still alive, or the manager would keep a dangling pointer.
    ~PresetFixture() override { presets.removeChangeListener (&listener); }

    float plain (const char* id) { return tamo::test::plainValue (processor, id); }
    void setPlain (const char* id, float value) { tamo::test::setPlain (processor, id, value); }

    int changeMessages()
    {
        // Callbacks are delivered only while the message loop runs, so it has to be pumped before
        // the count is read.
        tamo::test::pumpMessages (30);
        // Reading also resets the count, so a result covers just the messages since the previous
        // call. Tests use a bare call to discard earlier ones.
        return std::exchange (listener.count, 0);
    }

    juce::File folder() const { return presets.getPresetFolder(); }

    // The declaration order of these members matters. The temporary folder must exist before the
    // application data is redirected to it, the redirection must be in place before the processor
    // is built, and the reference needs a living processor to bind to. Destruction runs in
    // reverse, so the folder goes last.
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
    // The lookup is case-sensitive, so a user preset named "default" would not be taken for the
    // factory one.
    EXPECT_FALSE (presets.isFactoryPreset ("default"));
}

TEST_F (PresetFixture, FactoryPresetsResetEverythingButBypass)
{
    // Both switches start on so that the load can be seen to treat them differently: listen goes
    // back to 0 while bypass stays at 1.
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
    // Two loads have succeeded since the start, yet one message is expected, because nothing
    // pumped the loop between them.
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
    // Four of the five parameters are stored; bypass is left out, which the loop below confirms by
    // id.
    EXPECT_EQ (xml->getNumChildElements(), 4);
    for (auto* child : xml->getChildIterator())
        EXPECT_NE (child->getStringAttribute ("id"), "bypass");
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    setPlain ("freq", 3000.0f);
    setPlain ("threshold", -50.0f);
    // Bypass was on when the preset was saved. Switching it off here shows whether the load brings
    // the old state back: it must stay 0.
    setPlain ("bypass", 0.0f);
    ASSERT_TRUE (presets.loadPreset ("My Vox"));
    EXPECT_FLOAT_EQ (plain ("freq"), 7000.0f);
    EXPECT_FLOAT_EQ (plain ("threshold"), -22.5f);
    EXPECT_FLOAT_EQ (plain ("bypass"), 0.0f);
    EXPECT_EQ (presets.currentPresetName, "My Vox");
}

// One file covers several gaps: no entry for listen, a freq entry without a value, an id that no
// parameter has, and a bypass entry that must have no effect. The first two fall back to the
// defaults, 0 and 6000 Hz, not to the 1 and 9000 Hz set beforehand.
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
    // A directory may carry the preset extension too; it must not be taken for a file.
    folder().getChildFile ("Folder.tamopreset").createDirectory();
    ASSERT_TRUE (presets.loadPreset ("Vocals - Broadcast"));
    changeMessages();
    // Neither the default of 12 nor the 3 in the broken file, so a load that reset or half applied
    // the parameters before failing would show.
    setPlain ("range", 2.0f);

    for (const char* name : { "Empty", "Text", "Broken", "Folder", "Nowhere" })
    {
        EXPECT_FALSE (presets.loadPreset (name)) << name;
        EXPECT_FLOAT_EQ (plain ("range"), 2.0f) << name;
        EXPECT_EQ (presets.currentPresetName, "Vocals - Broadcast") << name;
    }
    EXPECT_EQ (changeMessages(), 0);
}

// The path separator is dropped from the file name, while the current name keeps what the user
// typed. The list is built from the files, so after this save it holds "ab" and the current name
// is "a/b".
TEST_F (PresetFixture, NamesBecomeLegalFileNames)
{
    ASSERT_TRUE (presets.saveUserPreset ("a/b"));
    EXPECT_TRUE (folder().getChildFile ("ab.tamopreset").existsAsFile());
    EXPECT_EQ (presets.getUserPresetNames(), juce::StringArray ({ "ab" }));
    EXPECT_EQ (presets.currentPresetName, "a/b");

    ASSERT_TRUE (presets.saveUserPreset ("../escape"));
    // With the slash kept, "../escape" would resolve to this path, one level above the preset
    // folder.
    EXPECT_FALSE (temp.get().getChildFile ("Tamo Audio/Hushwell/escape.tamopreset").exists());
}

// Natural order ignores case and compares digit runs as numbers: "alpha" comes before "Beta", and
// 2 before 10.
TEST_F (PresetFixture, UserNamesSortNaturally)
{
    for (const char* name : { "Vox 10", "Vox 2", "alpha", "Beta" })
        ASSERT_TRUE (presets.saveUserPreset (name));
    EXPECT_EQ (presets.getUserPresetNames(), juce::StringArray ({ "alpha", "Beta", "Vox 2", "Vox 10" }));
}

// With no current preset, a step in either direction lands on the first entry. Otherwise the list
// is a ring of factory presets followed by user presets: with "Zed" saved as the 17th entry,
// stepping back reaches the last factory preset, and stepping forward from "Zed" returns to
// "Default".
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
    // The deleted preset was the current one, since saving makes it current, so the name has to be
    // cleared.
    EXPECT_TRUE (presets.currentPresetName.isEmpty());
    EXPECT_FALSE (folder().getChildFile ("Mine.tamopreset").exists());

    presets.deleteUserPreset ("Never saved"); // a missing file is no error
}

// The snapshot holds normalised values keyed by parameter id, bypass included, hence five entries
// against four in a saved file. It is refreshed by a load or a save and not by parameter moves, so
// a difference between the two means the preset was edited.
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
    // Counting directories as well as files also catches a temporary file left behind by the save.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    setPlain ("range", 1.0f);
    ASSERT_TRUE (presets.loadPreset ("Same"));
    EXPECT_FLOAT_EQ (plain ("range"), 22.0f);
}

namespace
{
/** A preset document setting "range" to the given value. */
juce::String presetText (float range)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMS><PARAM id=\"range\" value=\"" + juce::String (range)
           + "\"/></PARAMS>\n";
}

/** Writes a file whose name is given as raw bytes (it may be no valid UTF-8). */
void writeRawName (const juce::File& folder, const std::string& fileName, const juce::String& text)
{
    // A plain stream takes the path as bytes. Going through juce::String could alter a name that
    // is not valid UTF-8, and such names are what this helper is for.
    std::ofstream out (folder.getFullPathName().toStdString() + "/" + fileName, std::ios::binary);
    out << text.toStdString();
}
} // namespace

// The list must leave out what a load would refuse, so the listing has to judge contents and file
// type as well as the extension. The refused files cover document type declarations, entities,
// extreme nesting, excess size and special files.
TEST_F (PresetFixture, UntrustedFilesAreSkippedInTheListAndRefusedQuickly)
{
    folder().createDirectory();
    // A failed assertion here returns from the lambda alone; the failure is recorded and the test
    // goes on.
    const auto write = [this] (const char* name, const juce::String& text)
    { ASSERT_TRUE (folder().getChildFile (juce::String (name) + ".tamopreset").replaceWithText (text)); };

    write ("Good", presetText (5.0f));
    write ("Doctype", "<?xml version=\"1.0\"?>\n<!DOCTYPE PARAMS SYSTEM \"/dev/zero\">\n<PARAMS><PARAM id=\"range\" "
                      "value=\"&zero;\"/></PARAMS>");
    write ("Entity", "<!DOCTYPE PARAMS [<!ENTITY a \"1\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n<PARAMS><PARAM id=\"range\" "
                     "value=\"&b;\"/></PARAMS>");
    write ("Undeclared", "<PARAMS><PARAM id=\"range\" value=\"&nothing;\"/></PARAMS>");
    write ("Deep", juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000));
    // Sound XML, but past the size cap.
    write ("Huge",
           "<PARAMS>" + juce::String::repeatedString (" ", 1024 * 1024) + "<PARAM id=\"range\" value=\"3\"/></PARAMS>");

    // Opening a FIFO for reading normally blocks until a writer appears, so a manager that opened
    // it before checking its type would hang this test instead of failing it.
    ASSERT_EQ (::mkfifo (folder().getChildFile ("Fifo.tamopreset").getFullPathName().toRawUTF8(), 0600), 0);
    // A read to the end of this device would not finish, and the link hides that the target is no
    // regular file. The type has to be checked on the target, as a link to a regular file is
    // accepted below.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder().getChildFile ("Zero.tamopreset"), true));
    ASSERT_TRUE (juce::File ("/dev/null").createSymbolicLink (folder().getChildFile ("Null.tamopreset"), true));
    // A link to a sound preset elsewhere is an ordinary preset.
    const auto elsewhere = temp.get().getChildFile ("elsewhere.xml");
    ASSERT_TRUE (elsewhere.replaceWithText (presetText (7.0f)));
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder().getChildFile ("Linked.tamopreset"), true));

    EXPECT_EQ (presets.getUserPresetNames(), juce::StringArray ({ "Good", "Linked" }));

    setPlain ("range", 2.0f);
    for (const char* name : { "Doctype", "Entity", "Undeclared", "Deep", "Huge", "Fifo", "Zero", "Null" })
    {
        EXPECT_FALSE (presets.loadPreset (name)) << name;
        EXPECT_FLOAT_EQ (plain ("range"), 2.0f) << name;
    }
    ASSERT_TRUE (presets.loadPreset ("Linked"));
    EXPECT_FLOAT_EQ (plain ("range"), 7.0f);

    // Just under the cap is still read.
    write ("Large",
           "<PARAMS>" + juce::String::repeatedString (" ", 1000 * 1000) + "<PARAM id=\"range\" value=\"4\"/></PARAMS>");
    // This file has 1,000,046 bytes and "Huge" has 1,048,622, so the two pin the cap to somewhere
    // between them.
    ASSERT_TRUE (presets.loadPreset ("Large"));
    EXPECT_FLOAT_EQ (plain ("range"), 4.0f);
}

// The names hold characters that JUCE's legal file name conversion would strip, or are longer than
// it allows. A listed name must still lead back to its exact file, so the manager cannot simply
// convert the name when it loads, saves or deletes.
TEST_F (PresetFixture, EveryListedNameLoadsAndDeletesItsOwnFile)
{
    folder().createDirectory();
    // The table below keeps a pointer into this string, so it must outlive the table and stay
    // unchanged.
    const std::string longName (140, 'n');
    const struct
    {
        std::string fileName; // raw bytes
        const char* listedAs; // nullptr: not listed
    } cases[] = {
        { "comma,.tamopreset", "comma," },
        { "hash#.tamopreset", "hash#" },
        { "at@.tamopreset", "at@" },
        { "semi;.tamopreset", "semi;" },
        { "colon:.tamopreset", "colon:" },
        { "less<.tamopreset", "less<" },
        { "star*.tamopreset", "star*" },
        { "caret^.tamopreset", "caret^" },
        { "bar|.tamopreset", "bar|" },
        { "what?.tamopreset", "what?" },
        { "quote\".tamopreset", "quote\"" },
        { "back\\slash.tamopreset", "back\\slash" },
        { "two.dots.tamopreset", "two.dots" },
        { longName + ".tamopreset", longName.c_str() },
        { "new\nline.tamopreset", "new\nline" },
        { "UPPER.TAMOPRESET", nullptr },       // another extension on a case-sensitive system
        { ".tamopreset", nullptr },            // no name to show
        { "bad\xff\xfe.tamopreset", nullptr }, // no UTF-8: its name does not lead back to it
        { "Default.tamopreset", nullptr },     // the factory preset of that name loads first
    };

    std::map<juce::String, float> valueOf;
    // Files get rising values, 0.5 for the first and 9.5 for the nineteenth, so loading the wrong
    // file shows up as a wrong range. All are exact in binary and survive the trip through text.
    float value = 0.5f;
    for (const auto& c : cases)
    {
        writeRawName (folder(), c.fileName, presetText (value));
        if (c.listedAs != nullptr)
            valueOf[juce::String::fromUTF8 (c.listedAs)] = value;
        value += 0.5f;
    }

    const auto listed = presets.getUserPresetNames();
    // The count together with the contains checks below proves that the list holds exactly the
    // expected names; their order is not tested here.
    EXPECT_EQ (listed.size(), (int) valueOf.size()) << listed.joinIntoString ("|");
    for (const auto& [name, expected] : valueOf)
    {
        EXPECT_TRUE (listed.contains (name)) << name;
        setPlain ("range", 0.0f);
        EXPECT_TRUE (presets.loadPreset (name)) << name;
        EXPECT_FLOAT_EQ (plain ("range"), expected) << name;
    }

    ASSERT_TRUE (presets.loadPreset ("Default"));
    // The factory value is 12; the user file of the same name holds 9.5, so this tells which of
    // them was loaded.
    EXPECT_FLOAT_EQ (plain ("range"), 12.0f);

    // Saving under a listed name overwrites that file; deleting removes it.
    setPlain ("range", 23.0f);
    ASSERT_TRUE (presets.saveUserPreset ("hash#"));
    setPlain ("range", 0.0f);
    ASSERT_TRUE (presets.loadPreset ("hash#"));
    EXPECT_FLOAT_EQ (plain ("range"), 23.0f);
    // A save that converted the name would have written this file beside the existing
    // "hash#.tamopreset".
    EXPECT_FALSE (folder().getChildFile ("hash.tamopreset").exists());

    EXPECT_FALSE (presets.saveUserPreset ({})); // a nameless preset could never be listed

    for (const auto& name : listed)
        presets.deleteUserPreset (name);
    EXPECT_TRUE (presets.getUserPresetNames().isEmpty());
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles), 4); // the four unlisted ones stay
}

// Mutated preset files (bytes flipped, cut short, markup repeated) are refused or read: never a
// crash, never a value outside the parameter's range, and the list and the loads agree.
TEST_F (PresetFixture, SurvivesMutatedFiles)
{
    ASSERT_TRUE (presets.saveUserPreset ("Seed"));
    const auto seed = folder().getChildFile ("Seed.tamopreset").loadFileAsString().toStdString();
    // A fixed seed gives the same mutations on each run, so a failure can be reproduced.
    std::mt19937 random (1234);
    // The last two bytes make invalid UTF-8. Where this array is indexed, one is subtracted from
    // its size to leave out the terminating zero.
    const char alphabet[] = "<>/!?&;#x\"'=-[]DOCTYPEENTITY \n\xff\x80";

    int loaded = 0;
    for (int round = 0; round < 300; ++round)
    {
        auto text = seed;
        const int edits = 1 + (int) (random() % 8);
        // A cut at position 0 empties the text; the loop must then stop, because the next position
        // is taken modulo the size.
        for (int e = 0; e < edits && ! text.empty(); ++e)
        {
            const auto at = random() % text.size();
            switch (random() % 4)
            {
                case 0: text[at] = alphabet[random() % (sizeof (alphabet) - 1)]; break;
                case 1: text.resize (at); break;
                // Repeats 1 to 40 bytes in place; substr shortens the piece by itself near the end
                // of the text.
                case 2: text.insert (at, text.substr (at, 1 + random() % 40)); break;
                default: text.insert (at, 1, alphabet[random() % (sizeof (alphabet) - 1)]); break;
            }
        }
        const auto file = folder().getChildFile ("Mutant.tamopreset");
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        const bool listed = presets.getUserPresetNames().contains ("Mutant");
        const bool ok = presets.loadPreset ("Mutant");
        // A mutant that is listed but will not load, or loads without being listed, would break
        // the promise that the list shows loadable presets.
        EXPECT_EQ (listed, ok) << text;
        loaded += ok ? 1 : 0;
        for (const char* id : { "freq", "threshold", "range", "listen" })
        {
            auto* parameter = processor.stateManager.apvts.getParameter (id);
            // Written as two comparisons joined by "and" so that NaN fails as well: it compares
            // false with both limits.
            EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << id << " " << text;
        }
    }
    // Both outcomes must occur, or the mutations were too harsh or too mild to test anything.
    EXPECT_GT (loaded, 0);
    EXPECT_LT (loaded, 300);
}
