#include "plugins/Hushwell/Processor.h"
#include "support/Parameters.h"
#include "support/TempFolder.h"

#include "core/Platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>

#include <sys/stat.h>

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
    std::ofstream out (folder.getFullPathName().toStdString() + "/" + fileName, std::ios::binary);
    out << text.toStdString();
}
} // namespace

TEST_F (PresetFixture, UntrustedFilesAreSkippedInTheListAndRefusedQuickly)
{
    folder().createDirectory();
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

    ASSERT_EQ (::mkfifo (folder().getChildFile ("Fifo.tamopreset").getFullPathName().toRawUTF8(), 0600), 0);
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
    ASSERT_TRUE (presets.loadPreset ("Large"));
    EXPECT_FLOAT_EQ (plain ("range"), 4.0f);
}

TEST_F (PresetFixture, EveryListedNameLoadsAndDeletesItsOwnFile)
{
    folder().createDirectory();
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
        { "new\nline.tamopreset", nullptr },   // a control character: a list shows one name per line
        { "UPPER.TAMOPRESET", nullptr },       // another extension on a case-sensitive system
        { ".tamopreset", nullptr },            // no name to show
        { "bad\xff\xfe.tamopreset", nullptr }, // no UTF-8: its name does not lead back to it
        { "Default.tamopreset", nullptr },     // the factory preset of that name loads first
    };

    std::map<juce::String, float> valueOf;
    float value = 0.5f;
    for (const auto& c : cases)
    {
        writeRawName (folder(), c.fileName, presetText (value));
        if (c.listedAs != nullptr)
            valueOf[juce::String::fromUTF8 (c.listedAs)] = value;
        value += 0.5f;
    }

    const auto listed = presets.getUserPresetNames();
    EXPECT_EQ (listed.size(), (int) valueOf.size()) << listed.joinIntoString ("|");
    for (const auto& [name, expected] : valueOf)
    {
        EXPECT_TRUE (listed.contains (name)) << name;
        setPlain ("range", 0.0f);
        EXPECT_TRUE (presets.loadPreset (name)) << name;
        EXPECT_FLOAT_EQ (plain ("range"), expected) << name;
    }

    ASSERT_TRUE (presets.loadPreset ("Default"));
    EXPECT_FLOAT_EQ (plain ("range"), 12.0f);

    // Saving under a listed name overwrites that file; deleting removes it.
    setPlain ("range", 23.0f);
    ASSERT_TRUE (presets.saveUserPreset ("hash#"));
    setPlain ("range", 0.0f);
    ASSERT_TRUE (presets.loadPreset ("hash#"));
    EXPECT_FLOAT_EQ (plain ("range"), 23.0f);
    EXPECT_FALSE (folder().getChildFile ("hash.tamopreset").exists());

    EXPECT_FALSE (presets.saveUserPreset ({})); // a nameless preset could never be listed

    for (const auto& name : listed)
        presets.deleteUserPreset (name);
    EXPECT_TRUE (presets.getUserPresetNames().isEmpty());
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles), 5); // the five unlisted ones stay
}

// Mutated preset files (bytes flipped, cut short, markup repeated) are refused or read: never a
// crash, never a value outside the parameter's range, and the list and the loads agree.
TEST_F (PresetFixture, SurvivesMutatedFiles)
{
    ASSERT_TRUE (presets.saveUserPreset ("Seed"));
    const auto seed = folder().getChildFile ("Seed.tamopreset").loadFileAsString().toStdString();
    std::mt19937 random (1234);
    const char alphabet[] = "<>/!?&;#x\"'=-[]DOCTYPEENTITY \n\xff\x80";

    int loaded = 0;
    for (int round = 0; round < 300; ++round)
    {
        auto text = seed;
        const int edits = 1 + (int) (random() % 8);
        for (int e = 0; e < edits && ! text.empty(); ++e)
        {
            const auto at = random() % text.size();
            switch (random() % 4)
            {
                case 0: text[at] = alphabet[random() % (sizeof (alphabet) - 1)]; break;
                case 1: text.resize (at); break;
                case 2: text.insert (at, text.substr (at, 1 + random() % 40)); break;
                default: text.insert (at, 1, alphabet[random() % (sizeof (alphabet) - 1)]); break;
            }
        }
        const auto file = folder().getChildFile ("Mutant.tamopreset");
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        const bool listed = presets.getUserPresetNames().contains ("Mutant");
        const bool ok = presets.loadPreset ("Mutant");
        EXPECT_EQ (listed, ok) << text;
        loaded += ok ? 1 : 0;
        for (const auto& expected : tamo::test::expectedParameters)
        {
            auto* parameter = processor.stateManager.apvts.getParameter (expected.id);
            EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << expected.id << " " << text;
        }
    }
    EXPECT_GT (loaded, 0);
    EXPECT_LT (loaded, 300);
}

// A name that is no valid UTF-8 never reaches the framework's string conversion (which wrote past
// its buffer for a lone continuation byte); such files are skipped, valid names of any script are
// listed and load. Run under valgrind or AddressSanitizer, the listing touches no memory it should not.
TEST_F (PresetFixture, NamesThatAreNoValidUtf8AreSkippedAndValidOnesOfAnyScriptLoad)
{
    folder().createDirectory();
    const char* const invalid[] = {
        "lone cont \x80",         // a continuation byte without a lead
        "truncated \xe2\x82",     // a three-byte sequence cut after two
        "overlong \xc0\xaf",      // '/' spelt in two bytes
        "bom \xff\xfe",           // bytes that never occur in UTF-8
        "surrogate \xed\xa0\x80", // U+D800, which UTF-8 may not encode
    };
    for (const char* name : invalid)
        writeRawName (folder(), std::string (name) + ".tamopreset", presetText (3.0f));
    // Many ordinary files beside them, as in a real collection.
    for (int i = 0; i < 200; ++i)
        writeRawName (folder(), "Vox " + std::to_string (i) + ".tamopreset", presetText (1.0f));

    const struct
    {
        const char* utf8;
        float range;
    } valid[] = { { "Stimme \xc3\xbc", 4.0f },                      // u with diaeresis
                  { "\xe5\xa3\xb0", 5.0f },                         // a CJK ideograph
                  { "emoji \xf0\x9f\x8e\xa4", 6.0f },               // four bytes: U+1F3A4
                  { "edge \xef\xbf\xbd \xf4\x8f\xbf\xbf", 7.0f } }; // U+FFFD and U+10FFFF
    for (const auto& v : valid)
        writeRawName (folder(), std::string (v.utf8) + ".tamopreset", presetText (v.range));

    const auto listed = presets.getUserPresetNames();
    EXPECT_EQ (listed.size(), 200 + 4) << listed.joinIntoString ("|");
    for (const auto& v : valid)
    {
        const auto name = juce::String::fromUTF8 (v.utf8);
        EXPECT_TRUE (listed.contains (name)) << v.utf8;
        setPlain ("range", 0.0f);
        EXPECT_TRUE (presets.loadPreset (name)) << v.utf8;
        EXPECT_FLOAT_EQ (plain ("range"), v.range) << v.utf8;
    }
    for (const auto& name : listed)
        EXPECT_TRUE (tamo::core::platform::isValidUtf8 (name.toRawUTF8(), std::strlen (name.toRawUTF8())));
}

TEST (Utf8Check, AcceptsOnlyWellFormedUtf8)
{
    const struct
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        { "", true },
        { "plain ASCII", true },
        { "\xc3\xbc", true },         // U+00FC
        { "\xe2\x82\xac", true },     // U+20AC
        { "\xf0\x9f\x8e\xa4", true }, // U+1F3A4
        { "\xf4\x8f\xbf\xbf", true }, // U+10FFFF, the last code point
        { "\xed\x9f\xbf", true },     // U+D7FF, just below the surrogates
        { "\x80", false },            // lone continuation byte
        { "a\xbf", false },           // lone continuation byte after ASCII
        { "\xe2\x82", false },        // truncated three-byte sequence
        { "\xf0\x9f\x8e", false },    // truncated four-byte sequence
        { "\xc3", false },            // truncated at the very end
        { "\xc3"
          "A",
          false },                                 // lead byte followed by ASCII
        { "\xc0\xaf", false },                     // overlong '/'
        { "\xc1\xbf", false },                     // overlong, two bytes
        { "\xe0\x80\xaf", false },                 // overlong, three bytes
        { "\xf0\x80\x80\xaf", false },             // overlong, four bytes
        { "\xff\xfe", false },                     // never in UTF-8
        { "\xed\xa0\x80", false },                 // U+D800, a surrogate
        { "\xed\xbf\xbf", false },                 // U+DFFF, a surrogate
        { "\xf4\x90\x80\x80", false },             // U+110000, beyond Unicode
        { "\xf5\x80\x80\x80", false },             // lead byte beyond Unicode
        { std::string ("nul\0inside", 10), true }, // a NUL is a valid character; names never hold one
    };
    for (const auto& c : cases)
        EXPECT_EQ (tamo::core::platform::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid)
            << tamo::core::platform::escapedForLog (c.bytes);
}

// A value that is no finite number is ignored: that parameter keeps the value it had before the
// load, and the rest of the preset loads.
TEST_F (PresetFixture, ValuesThatAreNoFiniteNumbersLeaveTheirParameterAlone)
{
    folder().createDirectory();
    const char* const bad[] = { "",      " ",      "true",  "0x1F40", "\xe2\x88\x9e", "nan", "NaN", "inf", "-inf",
                                "1e309", "-1e309", "12 dB", "7,5",    "1e",           ".",   "+-3", "--3", "3..5" };
    for (const char* value : bad)
    {
        SCOPED_TRACE (std::string ("value \"") + value + "\"");
        const auto text = juce::String ("<PARAMS><PARAM id=\"freq\" value=\"") + juce::String::fromUTF8 (value)
                          + "\"/><PARAM id=\"threshold\" value=\"-12\"/><PARAM id=\"range\" value=\"5\"/></PARAMS>";
        ASSERT_TRUE (folder().getChildFile ("Odd.tamopreset").replaceWithText (text));
        setPlain ("freq", 9000.0f);
        setPlain ("threshold", -50.0f);
        setPlain ("range", 20.0f);

        ASSERT_TRUE (presets.loadPreset ("Odd"));
        EXPECT_FLOAT_EQ (plain ("freq"), 9000.0f);
        EXPECT_FLOAT_EQ (plain ("threshold"), -12.0f);
        EXPECT_FLOAT_EQ (plain ("range"), 5.0f);
    }

    // Plain numbers in any spelling a writer may choose load; out-of-range ones are clamped.
    const struct
    {
        const char* text;
        float expected;
    } good[] = { { "7000", 7000.0f },   { " 7000.5 ", 7000.5f }, { "+7e3", 7000.0f },  { "7E+3", 7000.0f },
                 { "1e300", 12000.0f }, { "-5", 2000.0f },       { "8000.", 8000.0f }, { ".8e4", 8000.0f } };
    for (const auto& g : good)
    {
        SCOPED_TRACE (g.text);
        ASSERT_TRUE (
            folder()
                .getChildFile ("Odd.tamopreset")
                .replaceWithText (juce::String ("<PARAMS><PARAM id=\"freq\" value=\"") + g.text + "\"/></PARAMS>"));
        setPlain ("freq", 9000.0f);
        ASSERT_TRUE (presets.loadPreset ("Odd"));
        EXPECT_NEAR (plain ("freq"), g.expected, 0.06f);
    }
}

// Control characters in a typed name are dropped from its file name (as path separators are), so
// that the saved preset is listed, on one line, and loads under the listed name.
TEST_F (PresetFixture, ControlCharactersInATypedNameAreLeftOutOfTheFileName)
{
    setPlain ("range", 17.0f);
    ASSERT_TRUE (presets.saveUserPreset ("two\nlines\tand tab"));
    EXPECT_TRUE (folder().getChildFile ("twolinesand tab.tamopreset").existsAsFile());
    EXPECT_EQ (presets.getUserPresetNames(), juce::StringArray ({ "twolinesand tab" }));
    setPlain ("range", 0.0f);
    ASSERT_TRUE (presets.loadPreset ("twolinesand tab"));
    EXPECT_FLOAT_EQ (plain ("range"), 17.0f);
}
