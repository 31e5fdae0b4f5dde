// The plug-in's editor as a host shows it, clicked with the real pointer of a virtual X display.
#include "support/HushwellPlugin.h"
#include "support/PrivateHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
// Where the editor's controls sit at 100 % (window coordinates, on the pictured panel): the
// header's preset box, the first row of the preset panel below it, and the slot and undo buttons.
const juce::Point<int> presetBox{ 235, 24 };
const juce::Point<int> firstPresetRow{ 245, 84 };
constexpr int presetRowHeight = 24;
const juce::Point<int> slotA{ 360, 25 };
const juce::Point<int> slotB{ 383, 25 };
const juce::Point<int> undoButton{ 420, 25 };
const juce::Point<int> settingsButton{ 524, 25 };

void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

/** Runs a command to its end and returns its exit code. */
int run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    const auto output = process.readAllProcessOutput();
    if (process.getExitCode() != 0)
        std::cerr << command.joinIntoString (" ") << ": " << output << "\n";
    return static_cast<int> (process.getExitCode());
}

class EditorPointerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The editor keeps settings files per user: a fresh folder, so it opens at 100 %.
        settings = juce::File::createTempFile ("hushwell-pointer");
        settings.createDirectory();
        ::setenv ("APPDATA", settings.getFullPathName().toRawUTF8(), 1);

        const juce::File binary (HUSHWELL_VST3_BINARY);
        const auto lookup = tamo::test::findHushwell (
            format, binary.getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName(), {});
        ASSERT_NE (lookup.description, nullptr) << lookup.complaint;

        juce::String error;
        plugin = format.createInstanceFromDescription (*lookup.description, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (48000.0, 512);

        editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (origin);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (1500);
        ASSERT_EQ (editor->getWidth(), 560) << "the editor opens at its base size";
        ASSERT_EQ (editor->getHeight(), 480) << "the editor opens at its base size";
    }

    void TearDown() override
    {
        editor.reset();
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
        settings.deleteRecursively();
    }

    /** Moves the real pointer to a point of the editor window, clicks, and lets both sides react. */
    void clickAt (juce::Point<int> inWindow)
    {
        const auto onScreen = editor->getScreenPosition() + inWindow;
        ASSERT_EQ (run ({ "xdotool", "mousemove", "--sync", juce::String (onScreen.x), juce::String (onScreen.y) }), 0);
        pump (150);
        ASSERT_EQ (run ({ "xdotool", "click", "1" }), 0);
        pump (600); // the parameter tree takes values over on its timer
    }

    juce::String text (const juce::String& name)
    {
        if (auto* parameter = tamo::test::findParameter (*plugin, name))
            return parameter->getCurrentValueAsText();
        return "no parameter " + name;
    }

    void expectValues (const char* freq, const char* threshold, const char* range, const char* when)
    {
        EXPECT_EQ (text ("Frequency"), freq) << when;
        EXPECT_EQ (text ("Threshold"), threshold) << when;
        EXPECT_EQ (text ("Range"), range) << when;
    }

    void screenshot (const juce::String& name)
    {
        const auto file = juce::File (SCREENSHOT_FOLDER).getChildFile (name);
        EXPECT_EQ (run ({ "import", "-window", "root", "-crop", "960x640+0+0", file.getFullPathName() }), 0);
    }

    const juce::Point<int> origin{ 100, 100 };
    juce::File settings;
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorPointerTest, PicksAFactoryPresetSwitchesToBAndUndoes)
{
    expectValues ("6.0 kHz", "-30.0 dB", "12.0 dB", "at the start");

    clickAt (presetBox);
    screenshot ("pointer-preset-panel.png");

    // "Vocals - Broadcast" is the sixth factory row.
    clickAt (firstPresetRow + juce::Point<int> (0, 5 * presetRowHeight));
    expectValues ("6.0 kHz", "-32.0 dB", "10.0 dB", "after picking Vocals - Broadcast");

    clickAt (slotB); // B starts as a copy of A
    expectValues ("6.0 kHz", "-32.0 dB", "10.0 dB", "after switching to B");

    clickAt (undoButton); // takes the preset back, in B
    expectValues ("6.0 kHz", "-30.0 dB", "12.0 dB", "after undo");
    screenshot ("pointer-after-undo.png");

    clickAt (slotA); // A kept the preset
    expectValues ("6.0 kHz", "-32.0 dB", "10.0 dB", "back in A");

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);

    // The real settings menu, for people to look at; Escape closes it.
    clickAt (settingsButton);
    screenshot ("pointer-settings-menu.png");
    EXPECT_EQ (run ({ "xdotool", "key", "Escape" }), 0);
    pump (200);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // The host's windows ask the desktop's settings (gsettings, which writes into the home where no
    // runtime folder is set), and nothing of this test may land in the user's home.
    return tamo::test::runTestsInPrivateHome (
        "/tmp/hushwell-pointer-home-XXXXXX", { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME" },
        [] (const juce::File&) {});
}
