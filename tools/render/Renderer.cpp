/*
 * Renders one audio file through the Hushwell processor into a new file, and answers the command
 * line's questions about presets, parameters and formats. A render first checks options, paths and
 * the input header, then sets up the processor, then reads, measures, processes and writes block
 * by block into a temporary file. That file is closed, read back and moved into place at the end.
 * Everything learned on the way collects in one RenderResult, which also carries the error when a
 * step fails. The preset and setting checks can be called on their own before a render and follow
 * the same rules inside it.
 */
#include "Renderer.h"

#include "ContainerCheck.h"
#include "InterruptGuard.h"
#include "Metadata.h"
#include "SoundFile.h"
#include "Spectrum.h"
#include "TemporaryOutput.h"

#include "core/NumberText.h"
#include "core/Platform.h"
#include "core/XmlTextCheck.h"
#include "plugins/Hushwell/Parameters.h"
#include "plugins/Hushwell/Processor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace tamo::tools
{
namespace
{
namespace parameters = plugins::hushwell::parameters;

// An id without a spec in the parameter table gets an empty unit, so messages can append the
// result unconditionally.
juce::String unitOf (const juce::String& id)
{
    const auto* spec = parameters::find (id);
    return spec != nullptr ? spec->unit : "";
}

// Values within 0.0001 of a whole number drop their decimals, others show two: 6000 gives "6000",
// -2.5 gives "-2.50".
juce::String formatNumber (float value)
{
    return juce::String (value, std::abs (value - std::round (value)) < 1.0e-4f ? 0 : 2);
}

// One level for all channels together: the squares are pooled before the mean is taken. A constant
// 0.5 in both channels has a mean square of 0.25, which gives about -6.02 dB.
float blockRmsDb (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    double sum = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
            sum += (double) buffer.getSample (c, i) * (double) buffer.getSample (c, i);
    // The divisor is at least 1, so a block without samples ends at the floor below instead of
    // dividing by zero.
    const double meanSquare = sum / juce::jmax (1, numSamples * buffer.getNumChannels());
    // A mean square of 1e-14 is exactly -140 dB, so the floor joins the curve without a step and
    // silence never reaches log10 of zero.
    return meanSquare > 1.0e-14 ? (float) (10.0 * std::log10 (meanSquare)) : -140.0f;
}

// One row of the table that drives both the choice of container and the help text.
struct OutputFormat
{
    const char* name;
    // Split at the spaces when used, so one format can have several extensions. Each includes its
    // dot.
    const char* extensions; // lower case, space-separated
    SoundFileWriter::Container container;
    int defaultBits; // 32: float
};

// The rows appear in the help in this order. The message for an unsupported format in render()
// spells out its extensions separately, so a new row needs a change there too.
constexpr OutputFormat outputFormats[] = {
    { "WAV", ".wav", SoundFileWriter::Container::wav, 32 },
    { "RF64", ".rf64", SoundFileWriter::Container::rf64, 32 },
    { "AIFF", ".aiff .aif", SoundFileWriter::Container::aiff, 24 },
    { "FLAC", ".flac", SoundFileWriter::Container::flac, 24 },
};

// Both ends are accepted. They are applied to the rate libsndfile reports and, when it cannot open
// the file, to the rate the header declares.
constexpr double lowestSampleRate = 1000.0, highestSampleRate = 768000.0;

/** The extension of a path's file name (".wav"), taken from its bytes: a name need not be valid
    UTF-8, and a stray byte must not swallow the characters after it. */
std::string extensionOf (const juce::String& path)
{
    const std::string bytes = path.toRawUTF8();
    // Cutting off the folders first keeps a dot in a folder name from counting: "a.b/take" has no
    // extension.
    const auto nameStart = bytes.find_last_of ('/');
    const auto name = nameStart == std::string::npos ? bytes : bytes.substr (nameStart + 1);
    const auto dot = name.find_last_of ('.');
    // A dot at the very start marks a hidden file, not an extension: ".wav" gives "", while
    // "take.1.wav" gives ".wav". The dot stays in the result, as in the format table.
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr (dot);
}

/** The format a path's extension names (any case); null for one that is not written. */
const OutputFormat* outputFormatFor (const juce::String& path)
{
    // Only ASCII letters are lowered, byte by byte, so "TAKE.WAV" matches ".wav" and bytes of
    // other characters pass through unchanged.
    auto extension = extensionOf (path);
    for (auto& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
    for (const auto& format : outputFormats)
        if (! extension.empty()
            && juce::StringArray::fromTokens (format.extensions, false).contains (juce::String (extension.c_str())))
            return &format;
    return nullptr;
}

/** The parameters --set may name, in the host's order: what the processor will have. */
std::vector<std::unique_ptr<juce::RangedAudioParameter>> productParameters()
{
    // Built without creating a processor, so settings can be checked and help printed cheaply. The
    // caller owns the objects, and pointers into them end with the vector.
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.push_back (core::ProcessorBase::makeBypassParameter());
    for (auto& parameter : plugins::hushwell::Processor::makeParameters())
        parameters.push_back (std::move (parameter));
    return parameters;
}

// Decided by the parameter's class, not its range: switches accept words such as "on" where other
// parameters need a number.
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

    // The probe is declared before the stream, so the stream is destroyed first and its file is
    // closed by the time the probe cleans up.
    const TemporaryOutput probe (target);
    juce::FileOutputStream stream (probe.getFile());
    if (stream.failedToOpen())
        return "cannot write " + shownName + ": " + stream.getStatus().getErrorMessage();
    return {};
}

/** Non-finite samples become silence and are counted; so are finite ones beyond the processor's
    input limit, which the processor limits itself. */
void inspectInput (juce::AudioBuffer<float>& block, int numSamples, RenderResult& result)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        float* samples = block.getWritePointer (c);
        // The finite test comes first, so infinity counts as not finite rather than as limited.
        // Samples beyond the limit are counted here but left as they are.
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                ++result.nonFiniteInputSamples;
            }
            else if (std::abs (samples[i]) > plugins::hushwell::Processor::inputLimitAmplitude)
                ++result.limitedInputSamples;
    }
}

/** Integer output clips what lies beyond full scale: counted, with the peak. */
void inspectOutput (const juce::AudioBuffer<float>& block, int numSamples, RenderResult& result)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        const float* samples = block.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const float magnitude = std::abs (samples[i]);
            result.outputPeak = juce::jmax (result.outputPeak, magnitude);
            // Exactly 1.0 is not counted; the test is for magnitudes above it.
            if (magnitude > 1.0f)
                ++result.clippedOutputSamples;
        }
    }
}

/** Why a finished output would not do: it must read back with what was written. */
juce::String whyNotReadable (const juce::File& written, const RenderResult& result)
{
    // Opens the file afresh, so the writer must have been closed before this is called.
    SoundFileReader check (written);
    if (! check.isOpen())
        return "the finished file does not read back (" + check.getError() + ")";
    // An empty FLAC stream cannot say it is empty: its length reads as unknown.
    const bool lengthAsWritten = check.frames == result.samples || (check.frames < 0 && result.samples == 0);
    // The rate is compared after rounding to a whole number: a result at 44100.4 Hz must read back
    // as 44100 Hz.
    if (check.channels != result.channels || check.sampleRate != (double) juce::roundToInt (result.sampleRate)
        || ! lengthAsWritten)
        return "the finished file reads back as " + juce::String (check.channels) + " channels, "
               + juce::String (check.sampleRate) + " Hz, " + juce::String (check.frames) + " samples";
    return {};
}

/** Why a user preset file that exists is not offered: too large, not a file, or no sound XML. */
juce::String whyPresetFileIsRefused (const juce::File& file)
{
    // The tests run from cheap to costly, and the first that fails supplies the reason. An empty
    // result means nothing was found to object to, which findPreset() takes as an ordinary unknown
    // name.
    const auto path = file.getFullPathName().toStdString();
    if (! core::platform::isRegularFile (path))
        return "it is not a regular file";
    if (file.getSize() > (juce::int64) core::PresetManager::maxFileBytes)
        return "it is larger than " + juce::String ((int) (core::PresetManager::maxFileBytes / 1024)) + " KiB";

    std::string bytes;
    // The limit is passed again, so the read itself is bounded even if the file has grown since
    // its size was asked.
    if (! core::platform::readRegularFile (path, core::PresetManager::maxFileBytes, bytes))
        return "it cannot be read";
    // The bytes are converted to a String first and checked as its UTF-8 text, so the check sees
    // the same text the XML parser gets further down.
    const auto text = juce::String::createStringFromData (bytes.data(), (int) bytes.size());
    const auto* utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);
    if (! core::XmlTextCheck::isSound (utf8, length))
    {
        // Repeating the check without a practical depth limit separates two causes: text that now
        // passes was refused for its nesting alone, text that still fails has another problem.
        if (core::XmlTextCheck::isSound (utf8, length, INT_MAX))
            return "its elements nest deeper than " + juce::String (core::XmlTextCheck::defaultMaxDepth) + " levels";
        // The text is already refused at this point; the search merely picks the clearer
        // explanation.
        if (text.contains ("<!DOCTYPE") || text.contains ("<!ENTITY"))
            return "it declares a document type or entities";
        return "it is damaged: not well-formed XML";
    }
    // Well-formed XML is not enough: it must also convert to a valid ValueTree.
    const auto xml = juce::XmlDocument (text).getDocumentElement();
    if (xml == nullptr || ! juce::ValueTree::fromXml (*xml).isValid())
        return "it is damaged: no preset in it";
    return {};
}

/** The user preset file a --preset name means though the list leaves it out (same name, else the
    one name that differs only in case); none when there is no such file. */
juce::File unlistedPresetFile (const juce::String& name)
{
    // The folder is derived from the same brand and name as in presetNames(), so both look at the
    // same presets.
    const auto info = plugins::hushwell::Processor::makeInfo();
    const auto folder = core::PresetManager::presetFolderFor (info.brand, info.name);
    const juce::String extension = core::PresetManager::fileExtension;
    const auto files = core::platform::listFiles (folder.getFullPathName().toStdString(), extension.toStdString());

    juce::Array<juce::File> matches;
    for (const auto& fileName : files.names)
    {
        const auto listedName = juce::String::fromUTF8 (fileName.c_str()).dropLastCharacters (extension.length());
        // An exact name wins at once, even if names differing in case were collected before it.
        if (listedName == name)
            return folder.getChildFile (juce::String::fromUTF8 (fileName.c_str()));
        if (listedName.equalsIgnoreCase (name))
            matches.add (folder.getChildFile (juce::String::fromUTF8 (fileName.c_str())));
    }
    // With "Soft" and "SOFT" both on disk, asking for "soft" fits two files, so none is returned
    // rather than an arbitrary one.
    return matches.size() == 1 ? matches[0] : juce::File();
}
} // namespace

// Compares what the file system says the files are, not their paths. If either identity cannot be
// obtained, the answer is false.
bool Renderer::sameFile (const juce::File& a, const juce::File& b)
{
    core::platform::FileIdentity first, second;
    return core::platform::fileIdentity (a.getFullPathName().toStdString(), first)
           && core::platform::fileIdentity (b.getFullPathName().toStdString(), second) && first == second;
}

// Relative paths start at the current working directory; getChildFile() returns an absolute path
// as it is.
juce::File Renderer::resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Returns an error text, or "" on success. The checked setting is written on success alone and
// holds the value in the parameter's own unit, not scaled to 0 ... 1.
juce::String Renderer::checkSetting (const juce::String& id, const juce::String& valueText, Setting& checked)
{
    const auto parameters = productParameters();
    // Ids are compared exactly, including case; an unknown one is answered with the whole list.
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
        // Any case is accepted: "ON" gives 1.0. Text outside the six known words is refused rather
        // than read as off.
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

    // Both ends of the range are allowed. The comparison uses the double as parsed, before it is
    // narrowed to float.
    const auto& range = parameter.getNormalisableRange();
    if (*value < (double) range.start || *value > (double) range.end)
        return id + "=" + valueText + " is out of range: " + formatNumber (range.start) + " ... "
               + formatNumber (range.end) + " " + unitOf (id);

    checked = { id, (float) *value };
    return {};
}

// Factory presets come first, then the user's. The factory names are also handed to the user
// listing, so they are kept apart from the list being built.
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

// The checks render() makes on these options, without touching the audio files. The exit code is 0
// when all is well, 1 when a preset file exists but is refused, and 2 for a mistake on the command
// line. The preset name may be null; otherwise it receives the name as listed, even if a setting
// fails afterwards.
juce::String Renderer::checkPresetAndSettings (const RenderOptions& options, int& exitCode, juce::String* presetName)
{
    // Set up front so that the early returns for bad settings report a usage error without setting
    // it themselves.
    exitCode = 2;
    juce::String error;
    if (options.preset.isNotEmpty())
    {
        bool fileRefused = false;
        const auto listed = findPreset (options.preset, error, &fileRefused);
        if (listed.isEmpty())
        {
            exitCode = fileRefused ? 1 : 2;
            return error;
        }
        if (presetName != nullptr)
            *presetName = listed;
    }
    for (const auto& [id, value] : options.settings)
    {
        Setting checked;
        if (error = checkSetting (id, value, checked); error.isNotEmpty())
            return error;
    }
    exitCode = 0;
    return {};
}

// Tries an exact name, then a single match that ignores case, then a file the list leaves out.
// Returns the name as listed, or "" with the error filled in. The flag tells a refused file from a
// mistyped name; it may be null and is not cleared here, so callers start it at false.
juce::String Renderer::findPreset (const juce::String& name, juce::String& error, bool* fileRefused)
{
    const auto names = presetNames();
    if (names.contains (name))
        return name;

    // The editor shows preset names in lower case: any spelling of a listed name finds it.
    juce::StringArray matches;
    // Several matches stay unresolved: with "Soft" and "SOFT" listed, "soft" leads to the error
    // that names both.
    for (const auto& listed : names)
        if (listed.equalsIgnoreCase (name))
            matches.add (listed);
    if (matches.size() == 1)
        return matches[0];

    // Looks for a file when no listed name matches at all. A file with nothing wrong falls through
    // to the unknown-preset message.
    if (matches.isEmpty())
        if (const auto file = unlistedPresetFile (name); file != juce::File())
            if (const auto why = whyPresetFileIsRefused (file); why.isNotEmpty())
            {
                error = "cannot read the preset \"" + name + "\" (" + file.getFullPathName() + "): " + why;
                if (fileRefused != nullptr)
                    *fileRefused = true;
                return {};
            }

    error = matches.isEmpty() ? "unknown preset \"" + name + "\" (see --list-presets)"
                              : "preset \"" + name + "\" could be any of \"" + matches.joinIntoString ("\", \"")
                                    + "\": give the name exactly as --list-presets prints it";
    return {};
}

// Loads the preset once into a processor of its own and keeps the resulting parameter values. The
// copy is const and shared, so several renders can apply it without reading the file again. Null
// means failure, with the error filled in.
std::shared_ptr<const LoadedPreset> Renderer::loadPreset (const juce::String& listedName, juce::String& error)
{
    plugins::hushwell::Processor processor;
    if (! processor.presetManager.loadPreset (listedName))
    {
        error = "cannot read the preset \"" + listedName + "\": its file changed or went away";
        return nullptr;
    }
    auto loaded = std::make_shared<LoadedPreset>();
    loaded->name = processor.presetManager.currentPresetName;
    // These are the normalised values from 0 to 1, which render() passes back unconverted.
    // Parameters without an id are skipped, as they could not be found again.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            loaded->values.emplace_back (ranged->getParameterID(), ranged->getValue());
    return loaded;
}

juce::String Renderer::parameterHelp()
{
    juce::String help;
    for (const auto& parameter : productParameters())
    {
        const auto& range = parameter->getNormalisableRange();
        const auto id = parameter->getParameterID();
        // JUCE gives the default normalised to 0 ... 1; it is converted back so that it prints in
        // the same unit as the range beside it.
        const auto defaultValue = range.convertFrom0to1 (parameter->getDefaultValue());
        help << "  " << id.paddedRight (' ', 11)
             << (isSwitch (*parameter)
                     ? juce::String ("0 or 1 (off or on)")
                     : formatNumber (range.start) + " ... " + formatNumber (range.end) + " " + unitOf (id))
             << ", default " << formatNumber (defaultValue) << "\n";
    }
    return help;
}

// Built from the format table, so names, extensions and default depths match what render() uses.
juce::String Renderer::outputFormatHelp()
{
    juce::String help;
    for (const auto& format : outputFormats)
        help << "  " << juce::String (format.name).paddedRight (' ', 6)
             << juce::StringArray::fromTokens (format.extensions, false).joinIntoString (", ").paddedRight (' ', 13)
             << (format.defaultBits == 32 ? juce::String ("32-bit float") : juce::String (format.defaultBits) + "-bit")
             << " by default\n";
    help << "  A .wav is written as RF64 when INPUT is RF64, or when its audio would pass the 4 GiB a WAV\n"
            "  holds.\n";
    return help;
}

// Failures come back as a result with its error set, not as exceptions thrown here. The order
// matters: all refusals that need no audio come first, the preset is applied before single
// settings, and the output is moved into place after it has been verified.
RenderResult Renderer::render (const RenderOptions& options, const Progress& progress)
{
    RenderResult result;
    // Taken before the checks, so the total time covers them as well as reading, writing and
    // verifying.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Returns a copy of the result, so fields filled in before the failure still reach the caller.
    const auto fail = [&result] (const juce::String& message)
    {
        result.error = message;
        return result;
    };

    // The command line first: a run refused here touches no file and creates no processor.
    juce::String presetName;
    // A preset loaded beforehand skips the lookup; its values are applied further down.
    if (options.preset.isNotEmpty() && options.loadedPreset == nullptr)
    {
        juce::String error;
        bool fileRefused = false;
        presetName = findPreset (options.preset, error, &fileRefused);
        if (presetName.isEmpty())
        {
            // A preset file that exists but cannot be used is a problem with the file, so it does
            // not count as a usage error.
            result.usageError = ! fileRefused;
            return fail (error);
        }
    }
    // Checked now but applied after the preset, which would otherwise overwrite them.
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
    // Links, chains of links and hard links all lead to the same file: an output there would
    // replace the input, whatever --overwrite says.
    if (sameFile (result.inputFile, result.outputFile))
    {
        result.usageError = true;
        return fail ("OUTPUT " + options.output + " is the same file as INPUT " + options.input
                     + ": writing it would replace the input (choose another OUTPUT)");
    }
    if (plotting && (sameFile (plotFile, result.inputFile) || sameFile (plotFile, result.outputFile)))
    {
        result.usageError = true;
        return fail ("the --plot file " + options.plotFile + " is the same file as INPUT or OUTPUT");
    }
    // Events are searched for when they are to be listed, marked in the output, or both.
    const bool findingEvents = options.eventsFile.isNotEmpty() || options.markEvents;
    const auto eventsFile = options.eventsFile.isNotEmpty() ? resolve (options.eventsFile) : juce::File();
    if (options.eventsFile.isNotEmpty()
        && (sameFile (eventsFile, result.inputFile) || sameFile (eventsFile, result.outputFile)))
    {
        result.usageError = true;
        return fail ("the --events file " + options.eventsFile + " is the same file as INPUT or OUTPUT");
    }

    // A pipe's OUTPUT is a temporary file without an extension: its format is given.
    const auto* const outputFormat =
        options.format.isNotEmpty() ? outputFormatFor ("output." + options.format) : outputFormatFor (options.output);
    // Tested before the format: a folder name mostly has no extension and would otherwise be
    // reported as an unsupported format.
    if (result.outputFile.isDirectory())
    {
        result.usageError = true;
        return fail ("OUTPUT " + options.output + " is a folder: give a file name (or use --output-dir)");
    }
    if (outputFormat == nullptr)
    {
        const auto extension = extensionOf (options.output);
        result.usageError = true;
        return fail ("cannot write " + options.output + ": unsupported format \""
                     + juce::String::fromUTF8 (extension.data(), (int) extension.size())
                     + "\" (use .wav, .rf64, .aiff, .aif or .flac)");
    }
    // The format is known to be non-null from here on, thanks to the check above.
    if (options.markEvents && outputFormat->container == SoundFileWriter::Container::flac)
    {
        result.usageError = true;
        return fail (
            "--mark-events: FLAC holds no cue points; write WAV, RF64 or AIFF (or list the events with --events)");
    }
    if (auto error = whyNotWritable (result.outputFile, options.output); error.isNotEmpty())
        return fail (error);
    // Relies on the fixed beginning of the texts from whyNotWritable(). If that wording changes,
    // the replacement finds nothing and the message no longer says it is about the plot.
    if (plotting)
        if (auto error = whyNotWritable (plotFile, options.plotFile); error.isNotEmpty())
            return fail (error.replace ("cannot write ", "cannot write the plot "));
    if (options.eventsFile.isNotEmpty())
        if (auto error = whyNotWritable (eventsFile, options.eventsFile); error.isNotEmpty())
            return fail (error.replace ("cannot write ", "cannot write the events file "));

    // A header that leaves the length open or miscounts its cue points is read as repaired, the
    // same from a file as from a pipe; libsndfile shortens a WAV or AIFF whose data ends early
    // without a word: look first.
    HeaderRepair repair;
    {
        juce::FileInputStream header (result.inputFile);
        if (header.failedToOpen())
            return fail ("cannot read " + options.input + ": " + header.getStatus().getErrorMessage());
        // The patches serve twice: the truncation check sees the repaired header through them, and
        // so does the reader that decodes the audio.
        repair = findHeaderRepair (header);
        PatchedInputStream repaired (header, repair.patches);
        if (auto problem = findTruncation (repaired); problem.isNotEmpty())
            return fail ("cannot read " + options.input + ": " + problem);
    }

    // Shared by the two places that can meet such a rate. Whole rates print without decimals,
    // others with three.
    const auto implausibleRate = [&] (double rate)
    {
        return fail ("cannot read " + options.input + ": implausible sample rate "
                     + juce::String (rate, rate == std::round (rate) ? 0 : 3) + " Hz ("
                     + juce::String (lowestSampleRate, 0) + " ... " + juce::String (highestSampleRate, 0) + " Hz)");
    };
    SoundFileReader reader (result.inputFile, repair.patches);
    if (! reader.isOpen())
    {
        // libsndfile refuses a rate of 0 with words of its own: the header says what it holds.
        juce::FileInputStream header (result.inputFile);
        const auto declaredRate = header.failedToOpen() ? -1.0 : findDeclaredSampleRate (header);
        // A negative rate means there is nothing to report, so the general message below is used.
        // A declared rate of 0 passes the first test, fails the range and gets the clearer
        // message.
        if (declaredRate >= 0.0 && ! (declaredRate >= lowestSampleRate && declaredRate <= highestSampleRate))
            return implausibleRate (declaredRate);
        return fail ("cannot read " + options.input + ": not an audio file libsndfile reads (" + reader.getError()
                     + ")");
    }

    result.sampleRate = reader.sampleRate;
    result.channels = reader.channels;
    // An unknown length is negative in the reader and stands as 0 here until the loop has counted
    // the samples.
    result.samples = juce::jmax ((juce::int64) 0, reader.frames);
    if (result.channels > 2)
        return fail (options.input + " has " + juce::String (result.channels)
                     + " channels: only mono and stereo are supported");
    if (result.channels < 1)
        return fail ("cannot read " + options.input + ": no channels");
    // Some formats turn a rate of 0 into 1 Hz; no real recording is that slow, or that fast.
    if (! (result.sampleRate >= lowestSampleRate && result.sampleRate <= highestSampleRate))
        return implausibleRate (result.sampleRate);

    plugins::hushwell::Processor processor;
    // The stored values are already normalised and need no conversion. The name is set by hand,
    // because the preset manager took no part in loading them.
    if (options.loadedPreset != nullptr)
    {
        for (const auto& [id, value] : options.loadedPreset->values)
            if (auto* parameter = processor.stateManager.apvts.getParameter (id))
                parameter->setValueNotifyingHost (value);
        processor.presetManager.currentPresetName = options.loadedPreset->name;
    }
    else if (presetName.isNotEmpty() && ! processor.presetManager.loadPreset (presetName))
        return fail ("cannot read the preset \"" + presetName + "\": its file changed or went away");
    // Runs after the preset, so a single setting overrides the preset's value. The checked value
    // is in the parameter's own unit, hence the conversion.
    for (const auto& setting : settings)
        if (auto* parameter = processor.stateManager.apvts.getParameter (setting.id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (setting.plainValue));

    // The same channel set goes in and out. The layout has to be accepted before prepareToPlay(),
    // which sets the processor up for it.
    const auto set = result.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return fail ("the processor refused a " + juce::String (result.channels) + "-channel layout");
    // The block size given here is the largest the loop passes on; the last block may be shorter.
    processor.prepareToPlay (result.sampleRate, options.blockSize);

    // Read back from the processor rather than from the options, so the report shows the outcome
    // of defaults, preset and settings together.
    const auto& tree = processor.stateManager.apvts;
    result.splitHz = tree.getRawParameterValue (parameters::freq.id)->load();
    result.splitHzUsed = plugins::hushwell::Processor::splitCornerFor (result.splitHz, result.sampleRate);
    result.thresholdDb = tree.getRawParameterValue (parameters::threshold.id)->load();
    result.rangeDb = tree.getRawParameterValue (parameters::range.id)->load();
    result.listen = tree.getRawParameterValue (parameters::listen.id)->load() > 0.5f;
    result.bypass = tree.getRawParameterValue (parameters::bypass.id)->load() >= 0.5f;
    result.presetName = processor.presetManager.currentPresetName;
    if (result.splitWasClamped())
        result.notes.add ("freq " + juce::String (juce::roundToInt (result.splitHz))
                          + " Hz is above 0.49 x the sample rate of "
                          + juce::String (juce::roundToInt (result.sampleRate)) + " Hz: the split is at "
                          + juce::String (juce::roundToInt (result.splitHzUsed)) + " Hz");

    // Zero bits means no depth was asked for, so the format's own default applies. A depth of 32
    // is reported as float.
    result.outputBits = options.bits != 0 ? options.bits : outputFormat->defaultBits;
    result.outputIsFloat = result.outputBits == 32;
    // A .wav stays RF64 when its input is, and becomes RF64 when its audio would pass the 4 GiB
    // that a RIFF size can count (room left for the metadata carried over).
    auto container = outputFormat->container;
    const char* containerName = outputFormat->name;
    if (container == SoundFileWriter::Container::wav)
    {
        constexpr juce::int64 metadataRoom = 128 * 1024 * 1024;
        // Two hours of 96 kHz stereo at 32 bits are 691,200,000 frames x 2 channels x 4 bytes =
        // 5,529,600,000 bytes, past 4 GiB, so RF64 is chosen. One hour is half that and stays WAV.
        const auto audioBytes = reader.frames * result.channels * (result.outputBits / 8);
        // With an unknown length the product means nothing, so size cannot decide here; the
        // writer's own limit applies while the audio is written.
        const bool tooLarge = reader.frames >= 0 && audioBytes > SoundFileWriter::largestWavBytes - metadataRoom;
        if (tooLarge)
            result.notes.add ("its audio (" + juce::String ((double) audioBytes / (1024.0 * 1024.0 * 1024.0), 2)
                              + " GiB) comes within 128 MiB of the 4 GiB a WAV holds, or passes it: " + options.output
                              + " is written as RF64 (a WAV with 64-bit sizes, EBU Tech 3306)");
        if (tooLarge || reader.isRf64)
        {
            container = SoundFileWriter::Container::rf64;
            containerName = "RF64";
        }
    }

    // What killed runs left beside OUTPUT goes first (a batch does this once per folder itself).
    if (options.removeLeftovers)
        TemporaryOutput::removeLeftovers (result.outputFile.getParentDirectory());
    // Declared before the writer, so on any return the writer is destroyed first and has let go of
    // the file when this object cleans up.
    TemporaryOutput temporary (result.outputFile);
    // Removed by the signal handler if the run is interrupted; forgotten once in place or deleted.
    // The handler holds one path: renders that run side by side (options.stop set) clean up after
    // themselves between blocks instead.
    if (options.stop == nullptr)
        InterruptGuard::removeOnInterrupt (temporary.getFile().getFullPathName().toRawUTF8());
    // A destructor covers every return below, early failures included, so the handler does not
    // keep a path from a render that has ended.
    struct ForgetOnExit
    {
        ~ForgetOnExit() { InterruptGuard::removeOnInterrupt (nullptr); }
    } forgetTemporary;
    // A signal takes precedence over the stop flag in the message. When the flag alone ended the
    // run, the signal stored in the result is 0.
    const auto interrupted = [&]
    {
        result.interruptedBySignal = InterruptGuard::signalReceived();
        result.stopped = true;
        const juce::String cause = InterruptGuard::signalReceived() != 0
                                       ? "interrupted by " + juce::String (InterruptGuard::signalName())
                                       : juce::String ("stopped");
        return fail (cause + ": " + options.output + " was not written");
    };
    SoundFileWriter writer (temporary.getFile(), container, result.outputBits, result.sampleRate, result.channels);
    if (! writer.isOpen())
        return fail ("cannot write " + options.output + " as " + juce::String (result.outputBits) + "-bit "
                     + containerName + " at " + juce::String (result.sampleRate) + " Hz: " + writer.getError());
    result.notes.addArray (repair.notes);
    PendingCues pendingCues; // with --mark-events, written behind the audio with the events
    // Runs before the first audio is written. With event marking on, the input's cues are held
    // back, so they can be written together with events that are not known yet.
    result.notes.addArray (copyMetadata (reader, writer, result, options.markEvents ? &pendingCues : nullptr));

    const bool lengthKnown = reader.frames >= 0;
    Spectrum inputSpectrum, outputSpectrum;
    juce::AudioBuffer<float> block (result.channels, options.blockSize);
    juce::MidiBuffer midi;
    // Each block's gain is weighted by its length, so a short last block counts for less: 512
    // samples at -6 dB and 256 at -3 dB give (-3072 - 768) / 768 = -5 dB.
    double gainSum = 0.0;
    juce::int64 position = 0;
    SibilanceEventFinder eventFinder (result.sampleRate);

    // The per-block lists grow with what is really read, whatever the header claims.
    while (! lengthKnown || position < result.samples)
    {
        // Checked once per block, so a request to stop takes effect before the next read.
        if (InterruptGuard::signalReceived() != 0 || (options.stop != nullptr && options.stop->load()))
            return interrupted();
        // The last block takes what remains: 100000 samples in blocks of 512 are 195 full blocks
        // and one of 160.
        const int wanted = lengthKnown ? (int) juce::jmin ((juce::int64) options.blockSize, result.samples - position)
                                       : options.blockSize;
        // Back to full size for reading, since the previous round may have shortened the buffer.
        // The last argument reuses the memory already allocated.
        block.setSize (result.channels, options.blockSize, false, false, true);
        const int n = reader.read (block, wanted);
        // With a known length, a short read is truncation if the reader reports no error or has
        // reached the end of the file. Other errors fall to the next test, which reports where
        // reading failed.
        const bool endedEarly = lengthKnown && n < wanted && (! reader.failed() || reader.reachedEndOfFile());
        if (endedEarly) // a decoder that runs out of bytes mid-frame reports an error too
            return fail ("cannot read " + options.input + ": truncated file: the header promises "
                         + juce::String (result.samples) + " samples, the data ends after "
                         + juce::String (position + n));
        if (reader.failed())
            return fail ("cannot read " + options.input + ": reading failed at sample " + juce::String (position) + " ("
                         + reader.getError() + ")");
        // The normal end of an input whose length is unknown.
        if (n == 0)
            break;
        // Shortens the buffer to what was read and keeps the samples, so the processor does not
        // run over stale data behind a short block.
        block.setSize (result.channels, n, true, false, true);

        // Must come before the measurements and the processor: a single NaN would spoil the
        // block's level and spectrum.
        inspectInput (block, n, result);
        if (plotting) // the per-block lists grow with the file: kept only for the picture
        {
            result.blockInputDb.push_back (blockRmsDb (block, n));
            inputSpectrum.push (block.getArrayOfReadPointers(), result.channels, n);
        }

        // The clock runs around the processor alone, so file access and measurements do not count
        // towards the realtime factor.
        const auto before = juce::Time::getMillisecondCounterHiRes();
        processor.processBlock (block, midi);
        result.processingSeconds += (juce::Time::getMillisecondCounterHiRes() - before) * 0.001;

        // Takes the value and resets it to 0 in one step, so a block does not report the gain of
        // the one before. Reduction is negative, so the smallest value is the deepest.
        const float gainDb = processor.gainReductionDb[0].exchange (0.0f);
        result.maxGainReductionDb = juce::jmin (result.maxGainReductionDb, gainDb);
        gainSum += (double) gainDb * n;
        // The position still points at this block's first sample; it moves on after the write.
        if (findingEvents)
            eventFinder.addBlock (position, n, gainDb);
        if (plotting)
        {
            result.blockGainDb.push_back (gainDb);
            result.blockOutputDb.push_back (blockRmsDb (block, n));
            outputSpectrum.push (block.getArrayOfReadPointers(), result.channels, n);
        }

        // Float output can hold values beyond full scale, so peak and clipping are gathered for
        // integer formats alone.
        if (! result.outputIsFloat)
            inspectOutput (block, n, result);
        if (! writer.write (block, n))
            return fail (
                "cannot write " + options.output + ": "
                + (writer.passedSizeLimit() ? writer.getError() : juce::String ("writing failed (disk full?)")));
        position += n;
        // Without a known length there is no fraction to report. Otherwise the last block brings
        // it to 1.
        if (progress && lengthKnown)
            progress ((double) position / (double) result.samples);
    }
    // The count really processed replaces the header's figure, and the finished file is compared
    // against it.
    result.samples = position;
    result.events = eventFinder.finish();
    // Has to fall between the last audio and closing: the events are complete, and the writer is
    // still open.
    if (options.markEvents)
        result.notes.addArray (markEvents (writer, pendingCues, result.events, result.sampleRate));

    // Closing can fail even after every write succeeded, so its outcome is tested before the file
    // is read back.
    if (! writer.close())
        return fail (
            "cannot write " + options.output + ": "
            + (writer.passedSizeLimit() ? writer.getError() : juce::String ("finishing the file failed (disk full?)")));
    // A signal during the last block or while closing is not seen by the loop. Without this test,
    // a file removed by the handler would be reported as unreadable.
    if (InterruptGuard::signalReceived() != 0) // the handler may have removed the file already
        return interrupted();
    if (auto problem = whyNotReadable (temporary.getFile(), result); problem.isNotEmpty())
        return fail ("cannot write " + options.output + ": " + problem);
    // The last step that can fail. It follows the check of the finished file, so a file that does
    // not read back is not moved to OUTPUT.
    if (! temporary.moveIntoPlace())
        return fail ("cannot write " + options.output + ": moving the finished file into place failed");

    if (result.nonFiniteInputSamples > 0)
        result.notes.add (juce::String (result.nonFiniteInputSamples) + " input sample"
                          + (result.nonFiniteInputSamples == 1 ? " was" : "s were")
                          + " not finite (NaN or infinity) and processed as silence");
    // Taken after the loop, when the reader has seen the whole input.
    result.largestInputMagnitude = reader.largestFiniteMagnitude;
    if (result.limitedInputSamples > 0)
        result.notes.add (juce::String (result.limitedInputSamples) + " input sample"
                          + (result.limitedInputSamples == 1 ? " was" : "s were")
                          + " finite but beyond +/-1e10 (largest "
                          + juce::String (result.largestInputMagnitude, 3, true)
                          + "): limited to +/-1e10, and the filters started again after them");
    // Stays zero for float output, which is not inspected. The peak is given both as a factor and
    // in decibels: 1.41 is about +3.0 dBFS.
    if (result.clippedOutputSamples > 0)
        result.notes.add (juce::String (result.clippedOutputSamples) + " output sample"
                          + (result.clippedOutputSamples == 1 ? " was" : "s were")
                          + " beyond full scale and clipped in the " + juce::String (result.outputBits)
                          + "-bit file (peak " + juce::String (result.outputPeak, 2) + ", +"
                          + juce::String (juce::Decibels::gainToDecibels (result.outputPeak), 1)
                          + " dBFS): lower the level, or write 32-bit float WAV");
    // The sum was weighted by samples, so it is divided by samples. An empty file gives 0 instead
    // of a division by zero.
    result.meanGainReductionDb = result.samples > 0 ? (float) (gainSum / (double) result.samples) : 0.0f;
    // The averages exist once all blocks have been pushed. One frame size serves for both spectra,
    // which were fed the same block lengths.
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
