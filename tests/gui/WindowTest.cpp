// Runs under a virtual display: what needs a real window peer (repaints, pop-up menus).
#include "support/Parameters.h"
#include "support/TempFolder.h"
#include "support/TestEditor.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace tamo;

namespace
{
/** Paints a flat colour and counts how often the window asks for it. */
struct CountingFace : gui::EditorShell::Face
{
    void paintFace (juce::Graphics& g, juce::Rectangle<int> bounds) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkslategrey);
        juce::ignoreUnused (bounds);
    }
    int paints = 0;
};

class WindowTest : public ::testing::Test
{
protected:
    std::unique_ptr<test::TestEditor> openOnScreen()
    {
        auto editor = std::make_unique<test::TestEditor> (*processor);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        return editor;
    }

    static bool pumpUntil (const std::function<bool()>& done, int maxMs = 3000)
    {
        for (int waited = 0; waited < maxMs && ! done(); waited += 20)
            test::pumpMessages (20);
        return done();
    }

    test::TempFolder folder;
    test::ScopedAppData appData{ folder.get() };
    std::unique_ptr<test::TestProcessor> processor = std::make_unique<test::TestProcessor>();
};
} // namespace

TEST_F (WindowTest, NothingRepaintsWhileNothingChanges)
{
    auto editor = openOnScreen();
    CountingFace face;
    editor->setFace (&face);
    ASSERT_TRUE (pumpUntil ([&] { return face.paints > 0; })) << "the window never painted";
    test::pumpMessages (300);

    // Several of the header's polls with nothing changed.
    face.paints = 0;
    for (int poll = 0; poll < 5; ++poll)
    {
        editor->headerBar.refresh();
        test::pumpMessages (120);
    }
    std::cout << "[ figure ] paints across 5 header polls with nothing changed: " << face.paints << "\n";
    EXPECT_EQ (face.paints, 0);

    // A change is painted, so the count above means something.
    test::setPlain (*processor, "threshold", -3.0f);
    editor->headerBar.refresh();
    EXPECT_TRUE (pumpUntil ([&] { return face.paints > 0; }));

    editor->setFace (nullptr);
}

TEST_F (WindowTest, ClosingTheEditorTakesItsOpenSettingsMenuAlong)
{
    auto& desktop = juce::Desktop::getInstance();
    const int windowsBefore = desktop.getNumComponents();
    auto editor = openOnScreen();

    editor->headerBar.settingsButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return desktop.getNumComponents() > windowsBefore + 1; })) << "no menu window";
    EXPECT_TRUE (editor->headerBar.isSettingsMenuOpen());

    editor->headerBar.onPresetBoxClicked();
    EXPECT_TRUE (editor->presetPanel.isVisible());

    editor.reset();
    EXPECT_TRUE (pumpUntil ([&] { return desktop.getNumComponents() == windowsBefore; })) << "a window was left";

    // The processor and a new editor are unaffected.
    auto next = openOnScreen();
    next->headerBar.settingsButton.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return next->headerBar.isSettingsMenuOpen(); }));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpUntil ([&] { return ! next->headerBar.isSettingsMenuOpen(); }));
}

TEST_F (WindowTest, TwoEditorsOnScreenWorkSideBySide)
{
    auto otherProcessor = std::make_unique<test::TestProcessor>();
    auto first = openOnScreen();
    auto second = std::make_unique<test::TestEditor> (*otherProcessor);
    second->setTopLeftPosition (700, 40);
    second->addToDesktop (0);
    second->setVisible (true);
    test::pumpMessages (200);

    first->headerBar.onScaleChosen (1.5f);
    first->headerBar.onPresetBoxClicked();
    test::pumpMessages (100);
    EXPECT_EQ (second->getWidth(), 560);
    EXPECT_FALSE (second->presetPanel.isVisible());

    // Closing the other editor and its processor leaves the first one working.
    second.reset();
    otherProcessor.reset();
    test::pumpMessages (100);
    EXPECT_TRUE (first->presetPanel.isVisible());
    first->headerBar.onPresetBoxClicked();
    EXPECT_FALSE (first->presetPanel.isVisible());
    EXPECT_EQ (first->getWidth(), 840);
    first.reset();
}

// The map of the controls that the scripts click by: it takes in the editor's whole window (the
// Standalone puts a notice with a button of ours above the editor) and gives the editor's own
// rectangle; a "{format}" in the file's name keeps two formats in one host apart.
TEST_F (WindowTest, TheControlMapTakesInTheEditorsWindowAndIsNamedByFormat)
{
    const auto pattern = folder.get().getChildFile ("controls-{format}").getFullPathName();
    ::setenv ("HUSHWELL_CONTROL_MAP", pattern.toRawUTF8(), 1);
    processor->formatName = "LV2";

    juce::Component window;
    juce::TextButton noticeButton ("Settings...");
    noticeButton.setComponentID ("notice.settings");
    window.addAndMakeVisible (noticeButton);
    noticeButton.setBounds (480, 5, 70, 20);
    auto editor = std::make_unique<test::TestEditor> (*processor);
    ::unsetenv ("HUSHWELL_CONTROL_MAP");
    window.addAndMakeVisible (*editor);
    editor->setTopLeftPosition (0, 30);
    window.setBounds (60, 50, editor->getWidth(), editor->getHeight() + 30);
    window.addToDesktop (0);
    window.setVisible (true);

    const auto file = folder.get().getChildFile ("controls-LV2");
    const auto has = [&] (const juce::String& line) { return file.loadFileAsString().contains (line); };
    const auto screen = [] (juce::Component& c)
    {
        const auto r = c.getScreenBounds();
        return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
               + juce::String (r.getHeight());
    };
    ASSERT_TRUE (pumpUntil ([&] { return has ("rect.settings="); })) << "no map in " << file.getFullPathName();
    EXPECT_TRUE (has ("rect.editor=" + screen (*editor) + "\n")) << file.loadFileAsString();
    EXPECT_TRUE (has ("rect.notice.settings=" + screen (noticeButton) + "\n")) << file.loadFileAsString();
    EXPECT_FALSE (folder.get().getChildFile ("controls-{format}").exists());

    editor.reset();
}
