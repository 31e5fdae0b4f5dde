#pragma once

#include "RenderOptions.h"

#include <functional>
#include <vector>

namespace tamo::plugins::hushwell
{
class Processor;
}

namespace tamo::tools
{
/** What a render measured, for the report and the plot. */
struct RenderResult
{
    juce::String error;      // empty on success
    bool usageError = false; // the error lies in the command line (exit code 2), not in a file (1)
    bool stopped = false;    // a signal or options.stop ended the render; nothing was written
    juce::File inputFile, outputFile;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 samples = 0;
    int outputBits = 0;
    bool outputIsFloat = false;
    float maxGainReductionDb = 0.0f;  // deepest, <= 0
    float meanGainReductionDb = 0.0f; // time average, <= 0
    double processingSeconds = 0.0;   // inside processBlock
    double totalSeconds = 0.0;        // including reading and writing

    // One value per host block; only filled when a plot was asked for.
    int blockSize = 512;
    std::vector<float> blockGainDb, blockInputDb, blockOutputDb;

    // Only filled when a plot was asked for.
    std::vector<float> inputSpectrumDb, outputSpectrumDb;
    int spectrumFrameSize = 0;

    float splitHz = 0.0f, thresholdDb = 0.0f, rangeDb = 0.0f;
    float splitHzUsed = 0.0f; // below splitHz when the sample rate is too low for it
    bool listen = false, bypass = false;
    juce::String presetName;

    juce::int64 nonFiniteInputSamples = 0; // NaN or infinite samples, processed as silence
    juce::int64 limitedInputSamples = 0;   // finite, but beyond the processor's input limit
    double largestInputMagnitude = 0.0;    // of the finite input samples
    juce::int64 clippedOutputSamples = 0;  // beyond full scale, in an integer output
    float outputPeak = 0.0f;
    int interruptedBySignal = 0; // the signal that stopped the render, or 0
    juce::StringArray notes;     // worth telling the user, one line each

    bool splitWasClamped() const { return splitHzUsed < splitHz; }

    double durationSeconds() const { return sampleRate > 0.0 ? (double) samples / sampleRate : 0.0; }
};

/** Runs the real processor, through processBlock as a host would, over an audio file read with
    libsndfile. The command line's presets and settings are checked first, then every file
    (input, audio and plot outputs); only then is the processor created, so a refused run leaves
    no trace. The audio is written to a temporary file beside OUTPUT, read back, and moved into
    place only when complete; a SIGINT or SIGTERM (see InterruptGuard) stops the render and
    removes the temporary file. */
class Renderer
{
public:
    using Progress = std::function<void (double fraction)>;

    RenderResult render (const RenderOptions& options, const Progress& progress = {});

    /** A --set value, checked: the parameter's id and the value in plain units. */
    struct Setting
    {
        juce::String id;
        float plainValue = 0.0f;
    };

    /** Checks one --set against the product's parameters (no processor needed); returns an
        error message or an empty string. */
    static juce::String checkSetting (const juce::String& id, const juce::String& valueText, Setting& checked);

    /** The names --list-presets prints and --preset accepts: factory presets, then user presets. */
    static juce::StringArray presetNames();

    /** The listed preset a --preset name means: the same name, else the one that differs only in
        case; empty, with the reason in `error`, when there is none or more than one. When a user
        preset file of that name exists but is refused (damaged, too large, too deep), the error
        names the file and why, and `fileRefused` is set. */
    static juce::String findPreset (const juce::String& name, juce::String& error, bool* fileRefused = nullptr);

    /** The command line's --preset and --set checked before any file is touched: empty when they
        are fine, else the message, with `exitCode` 2 for a wrong name or value and 1 for a preset
        file that exists but is refused. The listed name the --preset means goes to `presetName`. */
    static juce::String checkPresetAndSettings (const RenderOptions& options, int& exitCode,
                                                juce::String* presetName = nullptr);

    /** Reads a listed preset (see findPreset) into a LoadedPreset, through a processor of its own;
        null, with the reason in `error`, when its file changed or went away since it was listed. */
    static std::shared_ptr<const LoadedPreset> loadPreset (const juce::String& listedName, juce::String& error);

    /** For --help: each --set parameter with its range and unit, and each output format with
        its default bit depth. */
    static juce::String parameterHelp();
    static juce::String outputFormatHelp();

    static juce::File resolve (const juce::String& path);

    /** True when both lead to the same existing file: every link followed, hard links seen
        through (device and file number, not the path). */
    static bool sameFile (const juce::File& a, const juce::File& b);
};
} // namespace tamo::tools
