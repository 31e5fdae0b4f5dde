// Runs under a virtual display: the editor's real repaints with its timers running.
#include "plugins/Hushwell/Editor.h"
#include "plugins/Hushwell/Processor.h"
#include "signals/LiveFeed.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tamo;

namespace
{
/** Passes the plate's painting through and notes the area of every paint. */
struct RecordingFace : gui::EditorShell::Face
{
    explicit RecordingFace (gui::EditorShell::Face& plateToUse)
        : plate (plateToUse)
    {
    }

    void paintFace (juce::Graphics& g, juce::Rectangle<int> bounds) override
    {
        areas.push_back (g.getClipBounds());
        plate.paintFace (g, bounds);
    }

    gui::EditorShell::Face& plate;
    std::vector<juce::Rectangle<int>> areas;
};

/** Plays the demo signal through the processor from the message thread, 33 ms at a time. */
struct AudioTimer : juce::Timer
{
    explicit AudioTimer (plugins::hushwell::Processor& processor)
        : feed (processor)
    {
    }
    void timerCallback() override { feed.play (nullptr, 0.033); }
    test::signals::LiveFeed feed;
};

class FaceWindowTest : public ::testing::Test
{
protected:
    std::unique_ptr<plugins::hushwell::Editor> openOnScreen()
    {
        auto editor = std::make_unique<plugins::hushwell::Editor> (*processor);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        return editor;
    }

    /** Delivers messages until the face has painted at least once (at most 3 s). */
    static bool pumpUntilPainted (const RecordingFace& face)
    {
        for (int waited = 0; waited < 3000 && face.areas.empty(); waited += 20)
            test::pumpMessages (20);
        return ! face.areas.empty();
    }

    test::TempFolder folder;
    test::ScopedAppData appData{ folder.get() };
    std::unique_ptr<plugins::hushwell::Processor> processor = std::make_unique<plugins::hushwell::Processor>();
};
} // namespace

TEST_F (FaceWindowTest, WithAudioFlowingOnlyTheTwoWindowsRepaint)
{
    AudioTimer audio (*processor);
    auto editor = openOnScreen();
    RecordingFace face (editor->front.getPlate());
    editor->setFace (&face);
    ASSERT_TRUE (pumpUntilPainted (face)) << "the window never painted";
    audio.startTimer (33);
    test::pumpMessages (300);
    face.areas.clear();

    test::pumpMessages (1000);
    audio.stopTimer();

    juce::RectangleList<int> windows;
    for (auto& window : editor->front.getWindows())
        windows.add (editor->getLocalArea (window.get(), window->getLocalBounds()));
    ASSERT_GT (face.areas.size(), 10u) << "the windows should move with the audio";
    // The window system may merge the two windows' areas into one rectangle around both.
    for (const auto& area : face.areas)
        EXPECT_TRUE (windows.getBounds().contains (area)) << area.toString();
    editor->setFace (&editor->front.getPlate());
}

TEST_F (FaceWindowTest, SilentEditorPaintsNothingOnceTheHistoryHasDrained)
{
    auto editor = openOnScreen();
    test::signals::LiveFeed feed (*processor);
    feed.play (editor.get(), 1.0);
    // Silence for as long as the history needs to scroll flat, on the simulated clock.
    for (int i = 0; i < 300; ++i)
        feed.play (editor.get(), 0.033, 0.0f);

    RecordingFace face (editor->front.getPlate());
    editor->setFace (&face);
    editor->repaint();
    ASSERT_TRUE (pumpUntilPainted (face)) << "the window never painted";
    test::pumpMessages (100); // what the first paint set off
    face.areas.clear();

    test::pumpMessages (1500); // the real timers keep running: views, state poll, header refresh
    EXPECT_EQ (face.areas.size(), 0u);

    // Pressing B repaints the two slot boxes. Under Xvfb the window sometimes follows a box
    // update with one pass over the whole window that no component asks for; it is let through.
    editor->headerBar.slotBButton.onClick();
    test::pumpMessages (300);
    auto& plate = editor->front.getPlate();
    const auto boxes = plate.stateBoxArea ("a", editor->getLocalBounds())
                           .getUnion (plate.stateBoxArea ("b", editor->getLocalBounds()));
    int boxPaints = 0;
    for (const auto& area : face.areas)
    {
        if (area == editor->getLocalBounds())
            continue;
        EXPECT_TRUE (boxes.contains (area)) << area.toString() << " outside " << boxes.toString();
        ++boxPaints;
    }
    EXPECT_GT (boxPaints, 0);
    editor->setFace (&editor->front.getPlate());
}
