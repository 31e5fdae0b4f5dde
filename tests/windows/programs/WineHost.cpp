// hushwell-wine-host: loads the Windows Hushwell.vst3 the way a DAW does and checks it.
//
//   hushwell-wine-host MODULE DATA_DIR      run the checks (MODULE: Hushwell.vst3/Contents/x86_64-win/Hushwell.vst3;
//                                           DATA_DIR holds the demo signal and the Linux build's renders)
//   hushwell-wine-host --mono IN.wav OUT.wav write the first channel of IN as a mono float WAV
//   hushwell-wine-host --editor MODULE SECONDS [SIGNAL.wav]
//                                           open the plug-in's editor in a borderless window for a
//                                           while, playing SIGNAL in a loop so the meters move; prints
//                                           the window's bounds on screen for a screenshot
//   hushwell-wine-host --drive MODULE STATUS STOP [SIGNAL.wav]
//                                           open the editor in a borderless window that follows the
//                                           editor's size, and write a status file ten times a second
//                                           (the window's and editor's bounds, the parameters and the
//                                           plug-in's map of its controls, gui/ControlMap.h) until
//                                           the file STOP appears; plays SIGNAL as --editor does
#include "Checks.h"

#include "support/HushwellPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <windows.h>

#include <cmath>
#include <memory>

namespace
{
using tamo::test::Checks;
using tamo::test::findParameter;
using tamo::test::noise;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512; // the renderer's default block size

// The two builds run the same source with the same SSE2 code; only the C runtimes' tan/exp/log
// used for filter coefficients may round differently in the last bit (about 1e-7 relative), and a
// recursive filter carries such a difference along without growing it. 1e-5 (-100 dBFS) leaves room
// for that and still catches any real difference in the signal path.
constexpr float renderBound = 1.0e-5f;

std::unique_ptr<juce::AudioBuffer<float>> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return nullptr;
    auto buffer = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (buffer.get(), 0, (int) reader->lengthInSamples, 0, true, true);
    return buffer;
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& buffer)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** Runs the signal through the plug-in in the renderer's blocks and returns the largest difference
    to the Linux build's render of it, or a negative value when something is missing. */
float processAndCompare (juce::AudioPluginInstance& instance, const juce::File& input, const juce::File& reference)
{
    auto signal = readWav (input);
    auto expected = readWav (reference);
    if (signal == nullptr || expected == nullptr || signal->getNumChannels() != expected->getNumChannels()
        || signal->getNumSamples() != expected->getNumSamples())
        return -1.0f;

    const auto set = signal->getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! instance.setBusesLayout (layout))
        return -2.0f;

    instance.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (signal->getNumChannels(), blockSize);
    float worst = 0.0f;
    for (int position = 0; position < signal->getNumSamples(); position += blockSize)
    {
        const int n = juce::jmin (blockSize, signal->getNumSamples() - position);
        block.setSize (signal->getNumChannels(), n, false, false, true);
        for (int c = 0; c < signal->getNumChannels(); ++c)
            block.copyFrom (c, 0, *signal, c, position, n);
        instance.processBlock (block, midi);
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
            {
                const auto difference = std::abs (block.getSample (c, i) - expected->getSample (c, position + i));
                worst = std::isfinite (difference) ? juce::jmax (worst, difference) : 1.0e9f;
            }
    }
    instance.releaseResources();
    return worst;
}

int writeMono (const juce::File& input, const juce::File& output)
{
    auto signal = readWav (input);
    if (signal == nullptr)
        return 1;
    juce::AudioBuffer<float> mono (1, signal->getNumSamples());
    mono.copyFrom (0, 0, *signal, 0, 0, signal->getNumSamples());
    return writeFloatWav (output, mono) ? 0 : 1;
}

int runChecks (const juce::File& module, const juce::File& dataDir)
{
    Checks checks;
    juce::VST3PluginFormat format;

    const auto lookup = tamo::test::findHushwell (format, module.getFullPathName(), {});
    if (! checks.expect (lookup.description != nullptr, "the host finds Hushwell: " + lookup.complaint.toStdString()))
        return checks.finish();

    const auto& description = *lookup.description;
    checks.expect (description.name == "Hushwell", "name Hushwell: " + description.name.toStdString());
    checks.expect (description.manufacturerName == "velmora",
                   "vendor velmora: " + description.manufacturerName.toStdString());
    checks.expect (description.version == HUSHWELL_VERSION,
                   std::string ("version ") + HUSHWELL_VERSION + ": " + description.version.toStdString());
    checks.expect (description.category == "Fx|Dynamics",
                   "category Fx|Dynamics: " + description.category.toStdString());
    checks.expect (! description.isInstrument && description.numInputChannels == 2
                       && description.numOutputChannels == 2,
                   "a stereo effect");

    const auto instantiate = [&]
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
        checks.expect (instance != nullptr, "instantiated " + error.toStdString());
        return instance;
    };

    auto instance = instantiate();
    if (instance == nullptr)
        return checks.finish();

    {
        const auto names = tamo::test::expectedParameterNames();
        const auto texts = tamo::test::expectedDefaultTexts();
        juce::StringArray seenNames, seenTexts;
        for (auto* parameter : instance->getParameters())
        {
            seenNames.add (parameter->getName (64));
            seenTexts.add (parameter->getCurrentValueAsText());
        }
        checks.expect (seenNames == names, "parameters in order: " + seenNames.joinIntoString ("|").toStdString());
        checks.expect (seenTexts == texts, "default texts: " + seenTexts.joinIntoString ("|").toStdString());
        checks.expect (instance->getLatencySamples() == 0, "no latency");
    }

    // The demo signal, stereo and mono, against the Linux build's render of the same input.
    for (const auto* channels : { "stereo", "mono" })
    {
        auto processor = instantiate();
        if (processor == nullptr)
            continue;
        const auto input = dataDir.getChildFile (juce::String ("demo-") + channels + ".wav");
        const auto reference = dataDir.getChildFile (juce::String ("linux-") + channels + ".wav");
        const auto worst = processAndCompare (*processor, input, reference);
        checks.expect (worst >= 0.0f && worst <= renderBound, std::string ("demo signal ") + channels
                                                                  + " matches the Linux render: worst difference "
                                                                  + juce::String (worst, 9).toStdString() + " (bound "
                                                                  + juce::String (renderBound, 6).toStdString() + ")");
    }

    // Bypass: after the fade the input comes out bit for bit.
    {
        instance->prepareToPlay (sampleRate, blockSize);
        juce::MidiBuffer midi;
        auto* bypass = findParameter (*instance, "Bypass");
        if (checks.expect (bypass != nullptr, "a Bypass parameter"))
        {
            bypass->setValueNotifyingHost (1.0f);
            for (int block = 0; block < 10; ++block) // past the 30 ms crossfade
            {
                auto settle = noise (2, blockSize, 0.5f);
                instance->processBlock (settle, midi);
            }
            const auto input = noise (2, blockSize, 0.5f);
            auto output = input;
            instance->processBlock (output, midi);
            bool identical = true;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    identical = identical && output.getSample (c, i) == input.getSample (c, i);
            checks.expect (identical, "bypassed: the input passes unchanged");
        }
        instance->releaseResources();
    }

    // State through the host: values come back; garbage is refused and changes nothing.
    {
        auto source = instantiate();
        auto target = instantiate();
        if (source != nullptr && target != nullptr)
        {
            const std::pair<const char*, float> settings[] = {
                { "Frequency", 0.8f }, { "Threshold", 0.25f }, { "Range", 0.5f }, { "Listen", 1.0f }
            };
            for (const auto& [name, value] : settings)
                findParameter (*source, name)->setValueNotifyingHost (value);

            juce::MemoryBlock state;
            source->getStateInformation (state);
            target->setStateInformation (state.getData(), (int) state.getSize());
            bool restored = state.getSize() > 0;
            for (const auto& [name, value] : settings)
                restored =
                    restored
                    && std::abs (findParameter (*target, name)->getValue() - findParameter (*source, name)->getValue())
                           < 1.0e-4f;
            checks.expect (restored, "state round trip (" + std::to_string (state.getSize()) + " bytes)");

            const char garbage[] = "this is not a Hushwell state at all";
            target->setStateInformation (garbage, (int) sizeof (garbage));
            bool unchanged = true;
            for (const auto& [name, value] : settings)
                unchanged =
                    unchanged
                    && std::abs (findParameter (*target, name)->getValue() - findParameter (*source, name)->getValue())
                           < 1.0e-4f;
            checks.expect (unchanged, "garbage state refused, values unchanged");
        }
    }

    // The plug-in inside this host process writes its log under %APPDATA%.
    {
        const auto appData = juce::SystemStats::getEnvironmentVariable ("APPDATA", {});
        const auto log = juce::File (appData).getChildFile ("Tamo Audio\\diag\\Hushwell-"
                                                            + juce::String ((int) GetCurrentProcessId()) + ".log");
        checks.expect (log.existsAsFile()
                           && log.loadFileAsString().contains ("processor CTOR Hushwell v" HUSHWELL_VERSION),
                       "the plug-in's log " + log.getFullPathName().toStdString());
    }

    instance.reset();
    return checks.finish();
}

/** Plays a signal through the plug-in in a loop at about real time, as a host's audio thread would. */
class LoopPlayer final : public juce::Thread
{
public:
    LoopPlayer (juce::AudioPluginInstance& instanceToFeed, juce::AudioBuffer<float> signalToPlay)
        : juce::Thread ("signal")
        , instance (instanceToFeed)
        , signal (std::move (signalToPlay))
    {
    }

    ~LoopPlayer() override { stopThread (2000); }

    void run() override
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int position = 0;
        auto next = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (c, i,
                                     signal.getSample (juce::jmin (c, signal.getNumChannels() - 1),
                                                       (position + i) % signal.getNumSamples()));
            position = (position + blockSize) % signal.getNumSamples();
            instance.processBlock (block, midi);
            next += 1000.0 * blockSize / sampleRate;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                Thread::wait ((int) wait);
        }
    }

private:
    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> signal;
};

/** The host's window: the editor alone, without a title bar, at a known place on the screen; it
    takes the editor's size whenever the editor changes it (the settings menu, the resize corner). */
class HostWindow final : public juce::Component, private juce::ComponentListener
{
public:
    explicit HostWindow (juce::Component& editorToShow)
        : editor (editorToShow)
    {
        setOpaque (true);
        setSize (editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
        editor.addComponentListener (this);
        setTopLeftPosition (40, 40);
        addToDesktop (0);
        setVisible (true);
        toFront (true);
    }

    ~HostWindow() override
    {
        editor.removeComponentListener (this);
        removeChildComponent (&editor);
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            setSize (editor.getWidth(), editor.getHeight());
    }

    juce::Component& editor;
};

/** The editor's instance, ready to play; null with the reason printed. */
std::unique_ptr<juce::AudioPluginInstance> loadForEditor (juce::VST3PluginFormat& format, const juce::File& module)
{
    const auto lookup = tamo::test::findHushwell (format, module.getFullPathName(), {});
    if (lookup.description == nullptr)
    {
        std::fprintf (stderr, "%s\n", lookup.complaint.toRawUTF8());
        return nullptr;
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription (*lookup.description, sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "cannot instantiate: %s\n", error.toRawUTF8());
        return nullptr;
    }
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

/** The instance's editor; null with the reason printed. */
std::unique_ptr<juce::AudioProcessorEditor> createEditorOf (juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
        std::fprintf (stderr, "the plug-in has no editor\n");
    return editor;
}

/** JUCE paces its repaints by the display's vertical blank through DXGI, which Wine in a virtual X
    display does not deliver: the editor would only paint when Windows asks. Asking every 40 ms
    stands in for it, so the meters and the history move. Runs until `done` says so. */
template <typename Done>
void runRepainting (juce::Component& window, Done done)
{
    while (! done())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        RedrawWindow ((HWND) window.getWindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

juce::String boundsText (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
           + juce::String (r.getHeight());
}

std::unique_ptr<LoopPlayer> startPlaying (juce::AudioPluginInstance& instance, const juce::File& signalFile,
                                          bool& failed)
{
    failed = false;
    if (signalFile == juce::File())
        return nullptr;
    auto signal = readWav (signalFile);
    if (signal == nullptr || signal->getNumSamples() == 0)
    {
        std::fprintf (stderr, "cannot read %s\n", signalFile.getFullPathName().toRawUTF8());
        failed = true;
        return nullptr;
    }
    auto player = std::make_unique<LoopPlayer> (instance, std::move (*signal));
    player->startThread();
    return player;
}

int driveEditor (const juce::File& module, const juce::File& status, const juce::File& stop,
                 const juce::File& signalFile)
{
    // Read by the plug-in's editor when it opens.
    const auto controls = status.getSiblingFile (status.getFileName() + ".controls");
    SetEnvironmentVariableA ("HUSHWELL_CONTROL_MAP", controls.getFullPathName().toRawUTF8());

    juce::VST3PluginFormat format;
    auto instance = loadForEditor (format, module);
    if (instance == nullptr)
        return 1;
    auto editor = createEditorOf (*instance);
    if (editor == nullptr)
        return 1;
    bool failed = false;
    auto player = startPlaying (*instance, signalFile, failed);
    if (failed)
        return 1;
    {
        HostWindow window (*editor);
        auto nextWrite = 0.0;
        runRepainting (window,
                       [&]
                       {
                           const auto now = juce::Time::getMillisecondCounterHiRes();
                           if (now < nextWrite)
                               return false;
                           nextWrite = now + 100.0;
                           juce::String text;
                           text << "window=" << boundsText (window.getScreenBounds()) << "\n";
                           text << "editor=" << editor->getWidth() << "x" << editor->getHeight() << "\n";
                           for (auto* parameter : instance->getParameters())
                               text << parameter->getName (64) << "=" << juce::String (parameter->getValue(), 4)
                                    << "\n";
                           text << controls.loadFileAsString();
                           const auto temporary = status.getSiblingFile (status.getFileName() + ".tmp");
                           if (temporary.replaceWithText (text, false, false, "\n"))
                               temporary.moveFileTo (status);
                           return stop.existsAsFile();
                       });
    }
    player.reset();
    editor.reset();
    instance->releaseResources();
    return 0;
}

int showEditor (const juce::File& module, double seconds, const juce::File& signalFile)
{
    juce::VST3PluginFormat format;
    auto instance = loadForEditor (format, module);
    if (instance == nullptr)
        return 1;

    auto editor = createEditorOf (*instance);
    if (editor == nullptr)
        return 1;

    auto window = std::make_unique<HostWindow> (*editor);

    bool failed = false;
    auto player = startPlaying (*instance, signalFile, failed);
    if (failed)
        return 1;

    const auto bounds = window->getScreenBounds();
    std::printf ("editor %dx%d at %d,%d\n", bounds.getWidth(), bounds.getHeight(), bounds.getX(), bounds.getY());
    std::fflush (stdout);

    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    runRepainting (*window, [end] { return juce::Time::getMillisecondCounterHiRes() >= end; });

    player.reset();
    window.reset();
    editor.reset();
    instance->releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc == 4 && juce::String (argv[1]) == "--mono")
        return writeMono (juce::File (argv[2]), juce::File (argv[3]));

    if ((argc == 4 || argc == 5) && juce::String (argv[1]) == "--editor")
        return showEditor (juce::File (argv[2]), juce::String (argv[3]).getDoubleValue(),
                           argc == 5 ? juce::File (argv[4]) : juce::File());

    if ((argc == 5 || argc == 6) && juce::String (argv[1]) == "--drive")
        return driveEditor (juce::File (argv[2]), juce::File (argv[3]), juce::File (argv[4]),
                            argc == 6 ? juce::File (argv[5]) : juce::File());

    if (argc != 3)
    {
        std::fprintf (stderr, "usage: hushwell-wine-host MODULE DATA_DIR | --mono IN.wav OUT.wav\n"
                              "       hushwell-wine-host --editor MODULE SECONDS [SIGNAL.wav]\n"
                              "       hushwell-wine-host --drive MODULE STATUS STOP [SIGNAL.wav]\n");
        return 2;
    }
    return runChecks (juce::File (argv[1]), juce::File (argv[2]));
}
