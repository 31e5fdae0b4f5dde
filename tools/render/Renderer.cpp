#include "Renderer.h"

#include "Spectrum.h"

#include "plugins/Hushwell/Processor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>

namespace tamo::tools
{
namespace
{
juce::String unitOf (const juce::String& id) { return id == "freq" ? "Hz" : "dB"; }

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
    std::unique_ptr<juce::AudioFormat> format;
    int defaultBits = 24;
};

OutputFormat outputFormatFor (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return { std::make_unique<juce::WavAudioFormat>(), 32 };
    if (extension == ".aif" || extension == ".aiff")
        return { std::make_unique<juce::AiffAudioFormat>(), 24 };
    if (extension == ".flac")
        return { std::make_unique<juce::FlacAudioFormat>(), 24 };
    return {};
}
} // namespace

juce::File Renderer::resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::String Renderer::applySetting (plugins::hushwell::Processor& processor, const juce::String& id,
                                     const juce::String& valueText)
{
    auto* parameter = processor.stateManager.apvts.getParameter (id);
    if (parameter == nullptr)
    {
        juce::StringArray ids;
        for (auto* p : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                ids.add (withId->paramID);
        return "unknown parameter \"" + id + "\" (known: " + ids.joinIntoString (", ") + ")";
    }

    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        const auto text = valueText.toLowerCase();
        const bool on = text == "1" || text == "on" || text == "true";
        if (! on && text != "0" && text != "off" && text != "false")
            return id + "=" + valueText + " is out of range: use 0 or 1";
        parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
        return {};
    }

    const auto utf8 = valueText.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    if (utf8.empty() || end == nullptr || *end != '\0' || ! std::isfinite (value))
        return id + "=" + valueText + " is not a number";

    const auto& range = parameter->getNormalisableRange();
    if (value < (double) range.start || value > (double) range.end)
        return id + "=" + valueText + " is out of range: " + formatNumber (range.start) + " ... "
               + formatNumber (range.end) + " " + unitOf (id);

    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
    return {};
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

    result.inputFile = resolve (options.input);
    result.outputFile = resolve (options.output);
    result.blockSize = options.blockSize;

    if (! result.inputFile.existsAsFile())
        return fail ("cannot read " + options.input + ": no such file");
    if (isSameFile (result.inputFile, result.outputFile))
        return fail ("OUTPUT must not be the same file as INPUT (" + options.output + ")");
    if (result.outputFile.isDirectory())
        return fail ("cannot write " + options.output + ": it is a folder");

    auto outputFormat = outputFormatFor (result.outputFile);
    if (outputFormat.format == nullptr)
        return fail ("cannot write " + options.output + ": unsupported format \"" + result.outputFile.getFileExtension()
                     + "\" (use .wav, .aiff, .aif or .flac)");

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (result.inputFile));
    if (reader == nullptr)
        return fail ("cannot read " + options.input + ": not a readable WAV, AIFF or FLAC file");

    result.sampleRate = reader->sampleRate;
    result.channels = (int) reader->numChannels;
    result.samples = reader->lengthInSamples;
    if (result.channels > 2)
        return fail (options.input + " has " + juce::String (result.channels)
                     + " channels: only mono and stereo are supported");
    if (result.channels < 1 || ! (result.sampleRate > 0.0) || result.sampleRate > 1.0e6)
        return fail ("cannot read " + options.input + ": no channels or an invalid sample rate");

    plugins::hushwell::Processor processor;
    if (options.preset.isNotEmpty() && ! processor.presetManager.loadPreset (options.preset))
        return fail ("unknown preset \"" + options.preset + "\" (see --list-presets)");
    for (const auto& [id, value] : options.settings)
        if (auto error = applySetting (processor, id, value); error.isNotEmpty())
            return fail (error);

    const auto set = result.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return fail ("the processor refused a " + juce::String (result.channels) + "-channel layout");
    processor.prepareToPlay (result.sampleRate, options.blockSize);

    const auto& tree = processor.stateManager.apvts;
    result.splitHz = tree.getRawParameterValue ("freq")->load();
    result.thresholdDb = tree.getRawParameterValue ("threshold")->load();
    result.rangeDb = tree.getRawParameterValue ("range")->load();
    result.listen = tree.getRawParameterValue ("listen")->load() > 0.5f;
    result.bypass = tree.getRawParameterValue ("bypass")->load() >= 0.5f;
    result.presetName = processor.presetManager.currentPresetName;

    result.outputBits = options.bits != 0 ? options.bits : outputFormat.defaultBits;
    result.outputIsFloat = result.outputBits == 32;

    juce::TemporaryFile temporary (result.outputFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (stream->failedToOpen())
            return fail ("cannot write " + options.output + ": " + stream->getStatus().getErrorMessage());
        writer.reset (outputFormat.format->createWriterFor (stream.get(), result.sampleRate,
                                                            (unsigned int) result.channels, result.outputBits, {}, 0));
        if (writer == nullptr)
            return fail ("cannot write " + options.output + " as " + juce::String (result.outputBits) + "-bit "
                         + outputFormat.format->getFormatName() + " at " + juce::String (result.sampleRate) + " Hz");
        stream.release(); // the writer owns it now
    }

    const bool analyseSpectra = options.plotFile.isNotEmpty();
    Spectrum inputSpectrum, outputSpectrum;
    juce::AudioBuffer<float> block (result.channels, options.blockSize);
    juce::MidiBuffer midi;
    double gainSum = 0.0;
    const auto blocks = (size_t) ((result.samples + options.blockSize - 1) / options.blockSize);
    result.blockGainDb.reserve (blocks);
    result.blockInputDb.reserve (blocks);
    result.blockOutputDb.reserve (blocks);

    for (juce::int64 position = 0; position < result.samples; position += options.blockSize)
    {
        const int n = (int) juce::jmin ((juce::int64) options.blockSize, result.samples - position);
        block.setSize (result.channels, n, false, false, true);
        if (! reader->read (&block, 0, n, position, true, true))
            return fail ("cannot read " + options.input + ": reading failed at sample " + juce::String (position));

        result.blockInputDb.push_back (blockRmsDb (block, n));
        if (analyseSpectra)
            inputSpectrum.push (block.getArrayOfReadPointers(), result.channels, n);

        const auto before = juce::Time::getMillisecondCounterHiRes();
        processor.processBlock (block, midi);
        result.processingSeconds += (juce::Time::getMillisecondCounterHiRes() - before) * 0.001;

        const float gainDb = processor.gainReductionDb[0].exchange (0.0f);
        result.blockGainDb.push_back (gainDb);
        result.maxGainReductionDb = juce::jmin (result.maxGainReductionDb, gainDb);
        gainSum += (double) gainDb * n;
        result.blockOutputDb.push_back (blockRmsDb (block, n));
        if (analyseSpectra)
            outputSpectrum.push (block.getArrayOfReadPointers(), result.channels, n);

        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            return fail ("cannot write " + options.output + ": writing failed (disk full?)");
        if (progress)
            progress ((double) (position + n) / (double) result.samples);
    }

    writer.reset(); // flushes and closes the temporary file
    if (! temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot write " + options.output + ": moving the finished file into place failed");

    result.meanGainReductionDb = result.samples > 0 ? (float) (gainSum / (double) result.samples) : 0.0f;
    if (analyseSpectra)
    {
        result.inputSpectrumDb = inputSpectrum.averageDb();
        result.outputSpectrumDb = outputSpectrum.averageDb();
        result.spectrumFrameSize = inputSpectrum.getFrameSize();
    }
    result.totalSeconds = (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
    return result;
}
} // namespace tamo::tools
