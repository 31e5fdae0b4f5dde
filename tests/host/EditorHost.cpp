// A small host for driving the plug-in's editor through a real X server: loads the built
// plug-in, plays a WAV file through it in real time on its own thread, shows the editor in a
// window at the screen's top-left corner and writes the parameters, the editor's size and the
// plug-in's map of its controls (on-screen rectangles by id, gui/ControlMap.h) to a status file ten
// times a second. Moves parameters as a host's automation does when lines
// "name=value" (normalised) appear in "<status file>.set", which it then deletes. Stops when the
// stop file appears.
// Usage: hushwell_editor_host <VST3|LV2> <plug-in bundle> <signal.wav> <status file> <stop file>

#include "support/HushwellPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace
{
/** Little-endian integer of n bytes. */
juce::uint32 readLe (const juce::uint8* p, int n)
{
    juce::uint32 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

/** Reads a PCM WAV file of 16 or 24 bits; an empty buffer when it is not one. */
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() < 12)
        return {};
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();
    if (std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return {};

    int channels = 0, bits = 0;
    for (size_t pos = 12; pos + 8 <= size;)
    {
        const auto chunkSize = (size_t) readLe (bytes + pos + 4, 4);
        const auto* body = bytes + pos + 8;
        if (pos + 8 + chunkSize > size)
            return {};
        if (std::memcmp (bytes + pos, "fmt ", 4) == 0 && chunkSize >= 16)
        {
            channels = (int) readLe (body + 2, 2);
            bits = (int) readLe (body + 14, 2);
        }
        else if (std::memcmp (bytes + pos, "data", 4) == 0 && channels > 0 && (bits == 16 || bits == 24))
        {
            const int frameBytes = channels * bits / 8;
            const int frames = (int) (chunkSize / (size_t) frameBytes);
            juce::AudioBuffer<float> buffer (channels, frames);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    const auto* s = body + (size_t) (i * frameBytes + c * bits / 8);
                    auto v = (juce::int32) (readLe (s, bits / 8) << (32 - bits));
                    buffer.setSample (c, i, (float) v / 2147483648.0f);
                }
            return buffer;
        }
        pos += 8 + chunkSize + (chunkSize & 1);
    }
    return {};
}

/** Plays the signal through the plug-in at the pace of real time, looping: louder than full
    scale for its first second (so the meters' clip lamps light), at its own level after that. */
class Player : public juce::Thread
{
public:
    Player (juce::AudioPluginInstance& pluginToUse, juce::AudioBuffer<float> signalToUse)
        : juce::Thread ("player")
        , plugin (pluginToUse)
        , signal (std::move (signalToUse))
    {
    }

    void run() override
    {
        constexpr int block = 480;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        int position = 0;
        long long played = 0;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            const float gain = played < 48000 ? 2.0f : 1.0f;
            for (int i = 0; i < block; ++i)
            {
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, gain * signal.getSample (c % signal.getNumChannels(), position));
                position = (position + 1) % signal.getNumSamples();
            }
            plugin.processBlock (buffer, midi);
            played += block;

            const auto due = start + (double) played / 48.0;
            const auto aheadMs = due - juce::Time::getMillisecondCounterHiRes();
            if (aheadMs > 0)
                wait (juce::jmax (1, (int) aheadMs));
        }
    }

private:
    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<float> signal;
};

/** The host's window: the editor at the top-left corner of the screen, without decoration. */
class HostWindow : public juce::Component, private juce::ComponentListener
{
public:
    explicit HostWindow (juce::AudioProcessorEditor* editorToShow)
        : editor (editorToShow)
    {
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        setSize (editor->getWidth(), editor->getHeight());
        setTopLeftPosition (0, 0);
        addToDesktop (0);
        setVisible (true);
    }

    ~HostWindow() override { editor->removeComponentListener (this); }

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override
    {
        setSize (editor->getWidth(), editor->getHeight());
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** Where the plug-in's editor keeps its map of controls, beside the status file. */
juce::File controlMapFile (const juce::File& status)
{
    return status.getSiblingFile (status.getFileName() + ".controls");
}

/** Writes the parameters ("name=value" lines, normalised), applies the ones asked for and stops
    the loop when asked. */
class StatusWriter : public juce::Timer
{
public:
    StatusWriter (juce::AudioPluginInstance& pluginToUse, juce::Component& editorToWatch, juce::File statusFile,
                  juce::File stopFile)
        : plugin (pluginToUse)
        , editor (editorToWatch)
        , status (std::move (statusFile))
        , stop (std::move (stopFile))
        , moves (status.getSiblingFile (status.getFileName() + ".set"))
        , controls (controlMapFile (status))
    {
        startTimer (100);
    }

    void timerCallback() override
    {
        applyMoves();
        juce::String text;
        for (auto* parameter : plugin.getParameters())
            text << parameter->getName (64) << "=" << juce::String (parameter->getValue(), 4) << "\n";
        text << "editor=" << editor.getWidth() << "x" << editor.getHeight() << "\n";
        text << controls.loadFileAsString();
        const auto temporary = status.getSiblingFile (status.getFileName() + ".tmp");
        if (temporary.replaceWithText (text))
            temporary.moveFileTo (status);

        if (stop.existsAsFile())
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }

private:
    void applyMoves()
    {
        if (! moves.existsAsFile())
            return;
        juce::StringArray lines;
        moves.readLines (lines);
        moves.deleteFile();
        for (const auto& line : lines)
            for (auto* parameter : plugin.getParameters())
                if (line.upToFirstOccurrenceOf ("=", false, false).trim() == parameter->getName (64))
                    parameter->setValueNotifyingHost (line.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
    }

    juce::AudioPluginInstance& plugin;
    juce::Component& editor;
    juce::File status, stop, moves, controls;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 6)
    {
        std::cerr << "usage: hushwell_editor_host <VST3|LV2> <plug-in bundle> <signal.wav> <status file> <stop file>\n";
        return 2;
    }

    // Before the plug-in is loaded: its editor reads this when it opens.
    setenv ("HUSHWELL_CONTROL_MAP", controlMapFile (juce::File (argv[4])).getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI gui;
    const juce::String formatName (argv[1]);
    const auto format = tamo::test::makeHostFormat (formatName);

    // Hushwell by its LV2 URI or VST3 class: other plug-ins installed on the machine are seen too.
    const auto lookup = tamo::test::findHushwell (*format, juce::String (argv[2]), HUSHWELL_LV2_URI);
    if (lookup.description == nullptr)
    {
        std::cerr << "plug-in not found: " << lookup.complaint << "\n";
        return 1;
    }

    juce::String error;
    auto plugin = format->createInstanceFromDescription (*lookup.description, 48000.0, 480, error);
    const auto signal = readWav (juce::File (argv[3]));
    if (plugin == nullptr || signal.getNumSamples() == 0)
    {
        std::cerr << "cannot start: " << (plugin == nullptr ? error : juce::String ("unreadable signal")) << "\n";
        return 1;
    }

    plugin->setPlayConfigDetails (2, 2, 48000.0, 480);
    plugin->prepareToPlay (48000.0, 480);

    auto* editor = plugin->createEditorIfNeeded();
    if (editor == nullptr)
    {
        std::cerr << "the plug-in made no editor\n";
        return 1;
    }

    {
        Player player (*plugin, signal);
        player.startThread();
        auto window = std::make_unique<HostWindow> (editor);
        StatusWriter writer (*plugin, *editor, juce::File (argv[4]), juce::File (argv[5]));
        juce::MessageManager::getInstance()->runDispatchLoop();
        player.stopThread (2000);
        window.reset();
    }

    plugin->releaseResources();
    plugin.reset();
    return 0;
}
