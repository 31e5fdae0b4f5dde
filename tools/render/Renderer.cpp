#include "Renderer.h"

#include "ContainerCheck.h"
#include "SoundFile.h"
#include "Spectrum.h"

#include "core/NumberText.h"
#include "core/Platform.h"
#include "plugins/Hushwell/Parameters.h"
#include "plugins/Hushwell/Processor.h"

#include <algorithm>
#include <cmath>

namespace tamo::tools
{
namespace
{
namespace parameters = plugins::hushwell::parameters;

juce::String unitOf (const juce::String& id)
{
    const auto* spec = parameters::find (id);
    return spec != nullptr ? spec->unit : "";
}

juce::String formatNumber (float value)
{
    return juce::String (value, std::abs (value - std::round (value)) < 1.0e-4f ? 0 : 2);
}

float blockRmsDb (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    double sum = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
            sum += (double) buffer.getSample (c, i) * (double) buffer.getSample (c, i);
    const double meanSquare = sum / juce::jmax (1, numSamples * buffer.getNumChannels());
    return meanSquare > 1.0e-14 ? (float) (10.0 * std::log10 (meanSquare)) : -140.0f;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    const auto target = [] (const juce::File& f) { return f.isSymbolicLink() ? f.getLinkedTarget() : f; };
    return target (a) == target (b);
}

struct OutputFormat
{
    const char* name;
    const char* extensions; // lower case, space-separated
    SoundFileWriter::Container container;
    int defaultBits; // 32: float
};

constexpr OutputFormat outputFormats[] = {
    { "WAV", ".wav", SoundFileWriter::Container::wav, 32 },
    { "AIFF", ".aiff .aif", SoundFileWriter::Container::aiff, 24 },
    { "FLAC", ".flac", SoundFileWriter::Container::flac, 24 },
};

/** The format OUTPUT's extension names; null for one that is not written. */
const OutputFormat* outputFormatFor (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    for (const auto& format : outputFormats)
        if (extension.isNotEmpty() && juce::StringArray::fromTokens (format.extensions, false).contains (extension))
            return &format;
    return nullptr;
}

/** The parameters --set may name, in the host's order: what the processor will have. */
std::vector<std::unique_ptr<juce::RangedAudioParameter>> productParameters()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.push_back (core::ProcessorBase::makeBypassParameter());
    for (auto& parameter : plugins::hushwell::Processor::makeParameters())
        parameters.push_back (std::move (parameter));
    return parameters;
}

bool isSwitch (const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}

/** Why a file cannot be written there, or "": a folder, a read-only file, or a folder we cannot
    create a file in (tried with a temporary file that is removed again). */
juce::String whyNotWritable (const juce::File& target, const juce::String& shownName)
{
    if (target.isDirectory())
        return "cannot write " + shownName + ": it is a folder";
    if (target.exists() && core::platform::isReadOnlyFile (target.getFullPathName().toStdString()))
        return "cannot write " + shownName + ": the file is read-only";

    juce::TemporaryFile probe (target);
    juce::FileOutputStream stream (probe.getFile());
    if (stream.failedToOpen())
        return "cannot write " + shownName + ": " + stream.getStatus().getErrorMessage();
    return {};
}

/** Non-finite samples become silence; returns how many there were. */
int silenceNonFinite (juce::AudioBuffer<float>& block, int numSamples)
{
    int count = 0;
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        float* samples = block.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                ++count;
            }
    }
    return count;
}
} // namespace

juce::File Renderer::resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::String Renderer::checkSetting (const juce::String& id, const juce::String& valueText, Setting& checked)
{
    const auto parameters = productParameters();
    const auto found = std::find_if (parameters.begin(), parameters.end(),
                                     [&id] (const auto& p) { return p->getParameterID() == id; });
    if (found == parameters.end())
    {
        juce::StringArray ids;
        for (const auto& parameter : parameters)
            ids.add (parameter->getParameterID());
        return "unknown parameter \"" + id + "\" (known: " + ids.joinIntoString (", ") + ")";
    }
    const auto& parameter = **found;

    if (isSwitch (parameter))
    {
        const auto text = valueText.toLowerCase();
        const bool on = text == "1" || text == "on" || text == "true";
        if (! on && text != "0" && text != "off" && text != "false")
            return id + "=" + valueText + " is out of range: use 0 or 1";
        checked = { id, on ? 1.0f : 0.0f };
        return {};
    }

    const auto value = core::parseFiniteNumber (valueText);
    if (! value)
        return id + "=" + valueText + " is not a number";

    const auto& range = parameter.getNormalisableRange();
    if (*value < (double) range.start || *value > (double) range.end)
        return id + "=" + valueText + " is out of range: " + formatNumber (range.start) + " ... "
               + formatNumber (range.end) + " " + unitOf (id);

    checked = { id, (float) *value };
    return {};
}

juce::StringArray Renderer::presetNames()
{
    const auto info = plugins::hushwell::Processor::makeInfo();
    juce::StringArray factoryNames;
    for (const auto& preset : plugins::hushwell::Processor::makeFactoryPresets())
        factoryNames.add (preset.name);

    auto names = factoryNames;
    names.addArray (core::PresetManager::listUserPresets (core::PresetManager::presetFolderFor (info.brand, info.name),
                                                          factoryNames));
    return names;
}

juce::String Renderer::findPreset (const juce::String& name, juce::String& error)
{
    const auto names = presetNames();
    if (names.contains (name))
        return name;

    // The editor shows preset names in lower case: any spelling of a listed name finds it.
    juce::StringArray matches;
    for (const auto& listed : names)
        if (listed.equalsIgnoreCase (name))
            matches.add (listed);
    if (matches.size() == 1)
        return matches[0];

    error = matches.isEmpty() ? "unknown preset \"" + name + "\" (see --list-presets)"
                              : "preset \"" + name + "\" could be any of \"" + matches.joinIntoString ("\", \"")
                                    + "\": give the name exactly as --list-presets prints it";
    return {};
}

juce::String Renderer::parameterHelp()
{
    juce::String help;
    for (const auto& parameter : productParameters())
    {
        const auto& range = parameter->getNormalisableRange();
        const auto id = parameter->getParameterID();
        const auto defaultValue = range.convertFrom0to1 (parameter->getDefaultValue());
        help << "  " << id.paddedRight (' ', 11)
             << (isSwitch (*parameter)
                     ? juce::String ("0 or 1 (off or on)")
                     : formatNumber (range.start) + " ... " + formatNumber (range.end) + " " + unitOf (id))
             << ", default " << formatNumber (defaultValue) << "\n";
    }
    return help;
}

juce::String Renderer::outputFormatHelp()
{
    juce::String help;
    for (const auto& format : outputFormats)
        help << "  " << juce::String (format.name).paddedRight (' ', 6)
             << juce::StringArray::fromTokens (format.extensions, false).joinIntoString (", ").paddedRight (' ', 13)
             << (format.defaultBits == 32 ? juce::String ("32-bit float") : juce::String (format.defaultBits) + "-bit")
             << " by default\n";
    return help;
}

RenderResult Renderer::render (const RenderOptions& options, const Progress& progress)
{
    RenderResult result;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto fail = [&result] (const juce::String& message)
    {
        result.error = message;
        return result;
    };

    // The command line first: a run refused here touches no file and creates no processor.
    juce::String presetName;
    if (options.preset.isNotEmpty())
    {
        juce::String error;
        presetName = findPreset (options.preset, error);
        if (presetName.isEmpty())
        {
            result.usageError = true;
            return fail (error);
        }
    }
    std::vector<Setting> settings;
    for (const auto& [id, value] : options.settings)
    {
        Setting checked;
        if (auto error = checkSetting (id, value, checked); error.isNotEmpty())
        {
            result.usageError = true;
            return fail (error);
        }
        settings.push_back (checked);
    }

    result.inputFile = resolve (options.input);
    result.outputFile = resolve (options.output);
    result.blockSize = options.blockSize;
    const bool plotting = options.plotFile.isNotEmpty();
    const auto plotFile = plotting ? resolve (options.plotFile) : juce::File();

    // Every output is checked before anything is processed.
    if (! result.inputFile.exists())
        return fail ("cannot read " + options.input + ": no such file");
    if (! core::platform::isRegularFile (result.inputFile.getFullPathName().toStdString()))
        return fail ("cannot read " + options.input + ": not a regular file");
    if (isSameFile (result.inputFile, result.outputFile))
        return fail ("OUTPUT must not be the same file as INPUT (" + options.output + ")");
    if (plotting && (isSameFile (plotFile, result.inputFile) || isSameFile (plotFile, result.outputFile)))
        return fail ("the --plot file must not be INPUT or OUTPUT (" + options.plotFile + ")");

    const auto* const outputFormat = outputFormatFor (result.outputFile);
    if (! result.outputFile.isDirectory() && outputFormat == nullptr)
        return fail ("cannot write " + options.output + ": unsupported format \"" + result.outputFile.getFileExtension()
                     + "\" (use .wav, .aiff, .aif or .flac)");
    if (auto error = whyNotWritable (result.outputFile, options.output); error.isNotEmpty())
        return fail (error);
    if (plotting)
        if (auto error = whyNotWritable (plotFile, options.plotFile); error.isNotEmpty())
            return fail (error.replace ("cannot write ", "cannot write the plot "));

    // libsndfile shortens a WAV or AIFF whose data ends early without a word: look first.
    {
        juce::FileInputStream header (result.inputFile);
        if (header.failedToOpen())
            return fail ("cannot read " + options.input + ": " + header.getStatus().getErrorMessage());
        if (auto problem = findTruncation (header); problem.isNotEmpty())
            return fail ("cannot read " + options.input + ": " + problem);
    }

    SoundFileReader reader (result.inputFile);
    if (! reader.isOpen())
        return fail ("cannot read " + options.input + ": not an audio file libsndfile reads (" + reader.getError()
                     + ")");

    result.sampleRate = reader.sampleRate;
    result.channels = reader.channels;
    result.samples = juce::jmax ((juce::int64) 0, reader.frames);
    if (result.channels > 2)
        return fail (options.input + " has " + juce::String (result.channels)
                     + " channels: only mono and stereo are supported");
    if (result.channels < 1)
        return fail ("cannot read " + options.input + ": no channels");
    // libsndfile turns a rate of 0 into 1 Hz; no real recording is that slow.
    if (! (result.sampleRate >= 1000.0 && result.sampleRate <= 1.0e6))
        return fail ("cannot read " + options.input + ": implausible sample rate " + juce::String (result.sampleRate)
                     + " Hz (1000 ... 1000000 Hz)");

    plugins::hushwell::Processor processor;
    if (presetName.isNotEmpty() && ! processor.presetManager.loadPreset (presetName))
        return fail ("cannot read the preset \"" + presetName + "\": its file changed or went away");
    for (const auto& setting : settings)
        if (auto* parameter = processor.stateManager.apvts.getParameter (setting.id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (setting.plainValue));

    const auto set = result.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return fail ("the processor refused a " + juce::String (result.channels) + "-channel layout");
    processor.prepareToPlay (result.sampleRate, options.blockSize);

    const auto& tree = processor.stateManager.apvts;
    result.splitHz = tree.getRawParameterValue (parameters::freq.id)->load();
    result.splitHzUsed = plugins::hushwell::Processor::splitCornerFor (result.splitHz, result.sampleRate);
    result.thresholdDb = tree.getRawParameterValue (parameters::threshold.id)->load();
    result.rangeDb = tree.getRawParameterValue (parameters::range.id)->load();
    result.listen = tree.getRawParameterValue (parameters::listen.id)->load() > 0.5f;
    result.bypass = tree.getRawParameterValue (parameters::bypass.id)->load() >= 0.5f;
    result.presetName = processor.presetManager.currentPresetName;
    if (result.splitWasClamped())
        result.notes.add ("freq " + juce::String (result.splitHz, 0) + " Hz is above 0.49 x the sample rate of "
                          + juce::String (result.sampleRate, 0) + " Hz: the split is at "
                          + juce::String (result.splitHzUsed, 0) + " Hz");

    result.outputBits = options.bits != 0 ? options.bits : outputFormat->defaultBits;
    result.outputIsFloat = result.outputBits == 32;

    juce::TemporaryFile temporary (result.outputFile);
    SoundFileWriter writer (temporary.getFile(), outputFormat->container, result.outputBits, result.sampleRate,
                            result.channels);
    if (! writer.isOpen())
        return fail ("cannot write " + options.output + " as " + juce::String (result.outputBits) + "-bit "
                     + outputFormat->name + " at " + juce::String (result.sampleRate) + " Hz: " + writer.getError());

    const bool lengthKnown = reader.frames >= 0;
    Spectrum inputSpectrum, outputSpectrum;
    juce::AudioBuffer<float> block (result.channels, options.blockSize);
    juce::MidiBuffer midi;
    double gainSum = 0.0;
    juce::int64 position = 0;

    // The per-block lists grow with what is really read, whatever the header claims.
    while (! lengthKnown || position < result.samples)
    {
        const int wanted = lengthKnown ? (int) juce::jmin ((juce::int64) options.blockSize, result.samples - position)
                                       : options.blockSize;
        block.setSize (result.channels, options.blockSize, false, false, true);
        const int n = reader.read (block, wanted);
        const bool endedEarly = lengthKnown && n < wanted && (! reader.failed() || reader.reachedEndOfFile());
        if (endedEarly) // a decoder that runs out of bytes mid-frame reports an error too
            return fail ("cannot read " + options.input + ": truncated file: the header promises "
                         + juce::String (result.samples) + " samples, the data ends after "
                         + juce::String (position + n));
        if (reader.failed())
            return fail ("cannot read " + options.input + ": reading failed at sample " + juce::String (position) + " ("
                         + reader.getError() + ")");
        if (n == 0)
            break;
        block.setSize (result.channels, n, true, false, true);

        result.nonFiniteInputSamples += silenceNonFinite (block, n);
        result.blockInputDb.push_back (blockRmsDb (block, n));
        if (plotting)
            inputSpectrum.push (block.getArrayOfReadPointers(), result.channels, n);

        const auto before = juce::Time::getMillisecondCounterHiRes();
        processor.processBlock (block, midi);
        result.processingSeconds += (juce::Time::getMillisecondCounterHiRes() - before) * 0.001;

        const float gainDb = processor.gainReductionDb[0].exchange (0.0f);
        result.blockGainDb.push_back (gainDb);
        result.maxGainReductionDb = juce::jmin (result.maxGainReductionDb, gainDb);
        gainSum += (double) gainDb * n;
        result.blockOutputDb.push_back (blockRmsDb (block, n));
        if (plotting)
            outputSpectrum.push (block.getArrayOfReadPointers(), result.channels, n);

        if (! writer.write (block, n))
            return fail ("cannot write " + options.output + ": writing failed (disk full?)");
        position += n;
        if (progress && lengthKnown)
            progress ((double) position / (double) result.samples);
    }
    result.samples = position;

    if (! writer.close())
        return fail ("cannot write " + options.output + ": finishing the file failed (disk full?)");
    if (! temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot write " + options.output + ": moving the finished file into place failed");

    if (result.nonFiniteInputSamples > 0)
        result.notes.add (juce::String (result.nonFiniteInputSamples) + " input sample"
                          + (result.nonFiniteInputSamples == 1 ? " was" : "s were")
                          + " not finite (NaN or infinity) and processed as silence");
    result.meanGainReductionDb = result.samples > 0 ? (float) (gainSum / (double) result.samples) : 0.0f;
    if (plotting)
    {
        result.inputSpectrumDb = inputSpectrum.averageDb();
        result.outputSpectrumDb = outputSpectrum.averageDb();
        result.spectrumFrameSize = inputSpectrum.getFrameSize();
    }
    result.totalSeconds = (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
    return result;
}
} // namespace tamo::tools
