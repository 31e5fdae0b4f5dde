// What an open editor costs its host: loads the built plug-in as a DAW does, plays a sound file
// through it at the pace of real time (looping) on a thread of its own and, when asked, shows
// the editor in a window at the top-left corner of the screen. Runs until the stop file appears;
// the script beside it reads this process's and the X server's CPU time from outside.
// Usage: hushwell_editor_cpu_host <VST3|LV2> <plug-in bundle> <sound file> <open|closed> <stop file>

#include "support/FloatSoundFile.h"
#include "support/HushwellPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** Plays the interleaved signal through the plug-in at the pace of real time, as a host's audio
    callback would, block after block. */
class Player : public juce::Thread
{
public:
    Player (juce::AudioPluginInstance& pluginToUse, std::vector<float> framesToUse, int channelsToUse)
        : juce::Thread ("audio")
        , plugin (pluginToUse)
        , frames (std::move (framesToUse))
        , channels (channelsToUse)
    {
    }

    void run() override
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto length = frames.size() / (size_t) channels;
        size_t position = 0;
        long long played = 0;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            for (int i = 0; i < blockSize; ++i)
            {
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, frames[position * (size_t) channels + (size_t) (c % channels)]);
                position = (position + 1) % length;
            }
            plugin.processBlock (buffer, midi);
            played += blockSize;

            const auto aheadMs =
                start + (double) played * 1000.0 / sampleRate - juce::Time::getMillisecondCounterHiRes();
            if (aheadMs > 0)
                wait (juce::jmax (1, (int) aheadMs));
        }
    }

private:
    juce::AudioPluginInstance& plugin;
    std::vector<float> frames;
    int channels;
};

class EditorWindow : public juce::Component
{
public:
    explicit EditorWindow (juce::AudioProcessorEditor* editorToShow)
        : editor (editorToShow)
    {
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
        setTopLeftPosition (0, 0);
        addToDesktop (0);
        setVisible (true);
    }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** Looks for the stop file once a second: a slower poll than any the editor has. */
class StopWatcher : public juce::Timer
{
public:
    explicit StopWatcher (juce::File stopFile)
        : stop (std::move (stopFile))
    {
        startTimer (1000);
    }

    void timerCallback() override
    {
        if (stop.existsAsFile())
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }

private:
    juce::File stop;
};
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode (argc == 6 ? argv[4] : "");
    if (mode != "open" && mode != "closed")
    {
        std::cerr << "usage: hushwell_editor_cpu_host <VST3|LV2> <plug-in bundle> <sound file> <open|closed> "
                     "<stop file>\n";
        return 2;
    }

    SF_INFO info{};
    std::vector<float> frames;
    if (! tamo::test::readSound (argv[3], info, frames) || info.frames == 0)
    {
        std::cerr << "cannot read the sound file " << argv[3] << "\n";
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const auto format = tamo::test::makeHostFormat (juce::String (argv[1]));
    const auto lookup = tamo::test::findHushwell (*format, juce::String (argv[2]), HUSHWELL_LV2_URI);
    if (lookup.description == nullptr)
    {
        std::cerr << "plug-in not found: " << lookup.complaint << "\n";
        return 1;
    }

    juce::String error;
    auto plugin = format->createInstanceFromDescription (*lookup.description, sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "cannot load the plug-in: " << error << "\n";
        return 1;
    }
    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    {
        Player player (*plugin, std::move (frames), info.channels);
        player.startThread (juce::Thread::Priority::highest);
        std::unique_ptr<EditorWindow> window;
        if (mode == "open")
        {
            auto* editor = plugin->createEditorIfNeeded();
            if (editor == nullptr)
            {
                std::cerr << "the plug-in made no editor\n";
                return 1;
            }
            window = std::make_unique<EditorWindow> (editor);
        }
        StopWatcher watcher{ juce::File (argv[5]) };
        std::cout << "ready" << std::endl;
        juce::MessageManager::getInstance()->runDispatchLoop();
        window.reset();
        player.stopThread (2000);
    }

    plugin->releaseResources();
    plugin.reset();
    return 0;
}
