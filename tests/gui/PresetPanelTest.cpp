/*
 * Works the preset panel inside a real editor as a user would: rows and buttons get synthetic
 * clicks, names go in through the text field, and the outcome is read from the panel, the preset
 * manager and the files on disk. The fixture opens the panel before a test starts. A click on a
 * row closes it again, so tests that go on reopen it through the header. Factory presets come
 * first in the list, which makes factoryRows() the index of the first user preset.
 */
#include "ChromeFixture.h"
#include "gui/GuiTestSupport.h"
#include "support/Parameters.h"

#include <chrono>
#include <iostream>

using namespace tamo;

namespace
{
class PresetPanelTest : public test::ChromeFixture
{
protected:
    PresetPanelTest()
    {
        editor = openEditor();
        // A new editor starts with its panel closed, so one call is enough to open it.
        editor->headerBar.onPresetBoxClicked(); // open
    }

    gui::PresetPanel& panel() { return editor->presetPanel; }

    /** The rows of the factory presets, which come first. */
    int factoryRows() const { return processor->presetManager.getFactoryPresetNames().size(); }

    void clickRow (const juce::String& name)
    {
        const int row = panel().names.indexOf (name);
        // indexOf gives -1 for an unknown name. An ASSERT in a helper ends just the helper; the
        // calling test runs on and fails at its next check.
        ASSERT_GE (row, 0) << name;
        auto& list = panel().list;
        // A ListBox keeps components just for the rows around its visible part, so a row far down
        // has nothing to click until it is scrolled into view.
        list.scrollToEnsureRowIsOnscreen (row);
        // The position is relative to the list, hence the conversion to the row's own coordinates
        // before the click.
        const auto centre = list.getRowPosition (row, true).getCentre();
        auto* rowComponent = list.getComponentAt (centre);
        ASSERT_NE (rowComponent, nullptr);
        // getComponentAt answers with the list itself when no child lies at the point, and a click
        // there would miss the row.
        ASSERT_NE (rowComponent, &list);
        test::click (*rowComponent, rowComponent->getLocalPoint (&list, centre).toFloat());
    }

    void typeAndSave (const juce::String& name)
    {
        // Passing false sets the text without a change message to listeners.
        panel().nameEditor.setText (name, false);
        test::click (panel().saveButton, panel().saveButton.getLocalBounds().getCentre().toFloat());
    }

    void reopen()
    {
        // JUCE's setVisible ignores a call that changes nothing, so the panel has to be hidden
        // first for the second call to count as an opening. Tests use this after saving through
        // the preset manager, behind the panel's back.
        panel().setVisible (false);
        panel().setVisible (true);
    }

    /** Every file below the per-user folder, relative to it. */
    juce::StringArray filesBelowAppData() const
    {
        juce::StringArray paths;
        for (const auto& entry :
             juce::RangedDirectoryIterator (folder.get(), true, "*", juce::File::findFilesAndDirectories))
            paths.add (entry.getFile().getRelativePathFrom (folder.get()));
        // A directory scan has no guaranteed order; sorted lists can be compared with ==.
        paths.sort (false);
        return paths;
    }

    // As a member of the derived class it is destroyed before the fixture's own members, so the
    // editor goes before the processor it shows.
    std::unique_ptr<test::TestEditor> editor;
};
} // namespace

TEST_F (PresetPanelTest, ListsFactoryPresetsFirstThenTheUsersAndLaysOutItsParts)
{
    ASSERT_TRUE (processor->presetManager.saveUserPreset ("zebra"));
    ASSERT_TRUE (processor->presetManager.saveUserPreset ("Apple 10"));
    reopen();

    auto expected = processor->presetManager.getFactoryPresetNames();
    expected.addArray (processor->presetManager.getUserPresetNames());
    EXPECT_EQ (panel().names, expected);
    EXPECT_EQ (panel().getNumRows(), factoryRows() + 2);
    // Saved second but listed first: user rows are ordered by name, not by time of saving.
    EXPECT_EQ (panel().names[factoryRows()], "Apple 10");
    EXPECT_EQ (panel().names[factoryRows() + 1], "zebra");

    EXPECT_EQ (panel().list.getBounds(), juce::Rectangle<int> (10, 10, 270, 204));
    // The field and the two buttons span the width of the list with gaps of 6: 10 + 138 + 6 = 154,
    // 154 + 60 + 6 = 220, and 220 + 60 = 280 = 10 + 270.
    EXPECT_EQ (panel().nameEditor.getBounds(), juce::Rectangle<int> (10, 220, 138, 30));
    EXPECT_EQ (panel().saveButton.getBounds(), juce::Rectangle<int> (154, 220, 60, 30));
    EXPECT_EQ (panel().deleteButton.getBounds(), juce::Rectangle<int> (220, 220, 60, 30));
    EXPECT_EQ (panel().list.getRowHeight(), 24);
    EXPECT_EQ (panel().nameEditor.getTextToShowWhenEmpty(), "Preset-Name...");
}

TEST_F (PresetPanelTest, AClickOnARowLoadsThePresetAndClosesThePanel)
{
    clickRow ("Bright");
    EXPECT_EQ (processor->presetManager.currentPresetName, "Bright");
    // Shows that the parameters were really loaded and not just the name taken over.
    EXPECT_NEAR (test::plainValue (*processor, "threshold"), -40.0f, 0.01f);
    EXPECT_FALSE (panel().isVisible());

    editor->headerBar.onPresetBoxClicked();
    EXPECT_EQ (panel().list.getSelectedRow(), panel().names.indexOf ("Bright")) << "still selected";
}

TEST_F (PresetPanelTest, SavesUnderTheTrimmedTypedNameAndStaysOpen)
{
    // Trimming applies to the stored name alone; the field keeps the text as it was typed.
    typeAndSave ("   Night Mix  ");
    EXPECT_TRUE (presetFolder().getChildFile ("Night Mix.tamopreset").existsAsFile());
    EXPECT_EQ (panel().names.indexOf ("Night Mix"), factoryRows()) << "listed after the factory rows at once";
    EXPECT_EQ (panel().nameEditor.getText(), "   Night Mix  ");
    EXPECT_TRUE (panel().isVisible());
    EXPECT_TRUE (panel().getStatusText().isEmpty());

    // A blank name counts as nothing to save rather than as an error, so the status stays empty
    // too.
    typeAndSave ("   ");
    EXPECT_EQ (panel().getNumRows(), factoryRows() + 1) << "white space only saves nothing";
    EXPECT_TRUE (panel().getStatusText().isEmpty());
}

TEST_F (PresetPanelTest, ANameThatWouldLeaveThePresetFolderIsRefusedAndSaysWhy)
{
    // With one preset on disk the folder exists and the file list is not empty, so a refused name
    // that removed something would show as well.
    ASSERT_TRUE (processor->presetManager.saveUserPreset ("keep"));
    reopen();
    const auto filesBefore = filesBelowAppData();
    const int rowsBefore = panel().getNumRows();

    // Covers both kinds of path separator, absolute paths, leading dots, control characters,
    // characters Windows reserves and excess length. The 0x7f is joined on as its own string
    // because in a literal "\x7fdel" the hex escape would swallow the d and the e.
    const juce::String names[] = { "../escape",
                                   "..",
                                   "a/b",
                                   "/tmp/absolute",
                                   "sub\\dir",
                                   ".hidden",
                                   "...",
                                   "tab\tname",
                                   "line\nbreak",
                                   juce::String::charToString (0x7f) + "del",
                                   "colon:name",
                                   "what?",
                                   juce::String::repeatedString ("x", 300) };
    for (const auto& name : names)
    {
        typeAndSave (name);
        EXPECT_TRUE (panel().getStatusText().startsWith ("Not saved")) << name.quoted();
        EXPECT_EQ (panel().getNumRows(), rowsBefore) << name.quoted();
        EXPECT_EQ (filesBelowAppData(), filesBefore) << name.quoted();
    }
    // Where "../escape" would land, one level above the preset folder; the next line looks one
    // level higher still.
    EXPECT_FALSE (presetFolder().getSiblingFile ("escape.tamopreset").exists());
    EXPECT_FALSE (presetFolder().getParentDirectory().getSiblingFile ("escape.tamopreset").exists());

    // The status takes the list's bottom, and a good save clears it.
    EXPECT_EQ (panel().list.getHeight(), 204 - 16);
    // 128 characters are accepted while the 300 above are refused, so the limit lies somewhere
    // between.
    typeAndSave (juce::String::repeatedString ("y", 128));
    EXPECT_TRUE (panel().getStatusText().isEmpty());
    EXPECT_EQ (panel().list.getHeight(), 204);
    EXPECT_EQ (panel().getNumRows(), rowsBefore + 1);
}

TEST_F (PresetPanelTest, AnUnwritablePresetFolderSavesNothingAndSaysSo)
{
    const auto blocker = folder.get().getChildFile ("blocker");
    writeFile (blocker, "x");
    test::ScopedAppData blocked (blocker);
    // The list is now read from the blocked place, which leaves the factory rows alone.
    reopen();

    typeAndSave ("Fine Name");
    EXPECT_TRUE (panel().getStatusText().startsWith ("Not saved"));
    EXPECT_TRUE (blocker.existsAsFile());
    EXPECT_EQ (panel().getNumRows(), factoryRows());
}

TEST_F (PresetPanelTest, DeleteRemovesTheSelectedUserPresetOnly)
{
    ASSERT_TRUE (processor->presetManager.saveUserPreset ("Old Take"));
    reopen();

    clickRow ("Old Take"); // loads it and closes
    // The selection survives closing and reopening, so Delete acts on the row that was just
    // loaded.
    editor->headerBar.onPresetBoxClicked();
    test::click (panel().deleteButton, { 5.0f, 5.0f });
    EXPECT_EQ (panel().names.indexOf ("Old Take"), -1);
    EXPECT_FALSE (presetFolder().getChildFile ("Old Take.tamopreset").exists());

    clickRow ("Default");
    editor->headerBar.onPresetBoxClicked();
    test::click (panel().deleteButton, { 5.0f, 5.0f });
    EXPECT_EQ (panel().getNumRows(), factoryRows()) << "factory presets stay";

    // With no row selected Delete has no target and must leave the list as it is.
    panel().list.deselectAllRows();
    test::click (panel().deleteButton, { 5.0f, 5.0f });
    EXPECT_EQ (panel().getNumRows(), factoryRows());
}

TEST_F (PresetPanelTest, FactoryRowsCarryTheTagAndUserRowsDoNot)
{
    ASSERT_TRUE (processor->presetManager.saveUserPreset ("Mine"));
    reopen();
    const auto theme = editor->theme;

    // Paints one row, unselected, straight onto a transparent image of the list's width and row
    // height, so whatever is not transparent came from the row.
    auto rowImage = [&] (int row)
    {
        juce::Image image (juce::Image::ARGB, 270, 24, true);
        juce::Graphics g (image);
        panel().paintListBoxItem (row, g, 270, 24, false);
        return image;
    };

    auto inked = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    };

    // The tag sits at the right end; a user row leaves that end empty.
    const juce::Rectangle<int> tagArea (200, 0, 60, 24);
    EXPECT_TRUE (inked (rowImage (0), tagArea));
    EXPECT_FALSE (inked (rowImage (factoryRows()), tagArea));
    // Proves that the user row was painted at all; a blank row would have passed the check before.
    EXPECT_TRUE (inked (rowImage (factoryRows()), { 10, 0, 40, 24 }));
    EXPECT_TRUE (test::containsColour (rowImage (factoryRows()), { 10, 0, 40, 24 }, theme.text, 60));

    juce::Image beyond (juce::Image::ARGB, 270, 24, true);
    {
        juce::Graphics g (beyond);
        // JUCE may ask a list model to paint a row past its end. Row 99 does not exist, so even as
        // a selected row it must leave the image untouched.
        panel().paintListBoxItem (99, g, 270, 24, true);
    }
    EXPECT_TRUE (test::imagesEqual (beyond, juce::Image (juce::Image::ARGB, 270, 24, true)));
}

TEST_F (PresetPanelTest, FiveThousandUserPresetsOpenWithoutAStall)
{
    panel().setVisible (false);
    const auto presets = presetFolder();
    ASSERT_TRUE (presets.createDirectory());
    // Written straight to disk, so the presets can become known only by reading the folder when
    // the panel opens.
    for (int i = 0; i < 5000; ++i)
        presets.getChildFile ("Take " + juce::String (i) + ".tamopreset")
            .replaceWithText ("<PARAMS><PARAM id=\"freq\" value=\"5000\"/></PARAMS>");

    const auto start = std::chrono::steady_clock::now();
    editor->headerBar.onPresetBoxClicked();
    // The snapshot forces the paint, so the time covers drawing as well as listing.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ (panel().getNumRows(), factoryRows() + 5000);
    EXPECT_EQ (panel().names[factoryRows()], "Take 0");
    // Plain text order would put "Take 10" before "Take 2" and end with "Take 999".
    EXPECT_EQ (panel().names[factoryRows() + 4999], "Take 4999") << "natural order";
    // The time is printed for information; no check depends on it.
    std::cout << "[ figure ] opening the panel over 5000 user presets (list + paint): " << ms << " ms\n";

    panel().list.scrollToEnsureRowIsOnscreen (factoryRows() + 4999);
    clickRow ("Take 4999");
    EXPECT_EQ (processor->presetManager.currentPresetName, "Take 4999");
}

TEST_F (PresetPanelTest, ClosingTheEditorWithThePanelOpenLeavesNothingBehind)
{
    panel().nameEditor.setText ("half typed", false);
    panel().list.selectRow (1);
    ASSERT_TRUE (panel().isVisible());
    // Destroys the editor with its panel open, a row selected and text in the field.
    editor.reset();

    // The processor goes on, and a new editor starts with the panel closed.
    EXPECT_TRUE (processor->presetManager.loadPreset ("Default"));
    auto next = openEditor();
    EXPECT_FALSE (next->presetPanel.isVisible());
}
