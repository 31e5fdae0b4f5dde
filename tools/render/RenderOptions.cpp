/*
 * Turns the command line into a RenderOptions or a single usage error, and builds the help and
 * version texts. Parsing takes two passes: splitAttachedValues() rewrites --name=value as two
 * arguments, then parseRenderOptions() walks the resulting list, fills the options and collects
 * the file names. Batch options and their checks are delegated to parseBatchOption() and
 * checkBatchOptions(). The first error ends the parse, so callers must look at the error before
 * they use the options.
 */
#include "RenderOptions.h"

#include "BatchOptions.h"
#include "Renderer.h"
#include "SibilanceEvents.h"
#include "SoundFile.h"

#include "plugins/Hushwell/Processor.h"

namespace tamo::tools
{
juce::String renderUsage()
{
    // The library's version string is cut after its first "-", so "name-1.2" shows as "1.2".
    // Parameters, formats and batch options are inserted from the code that defines them, so only
    // the fixed text here has to be kept in step by hand.
    return "usage: hushwell-render [options] [--] INPUT OUTPUT\n"
           "       hushwell-render [options] [--] INPUT... --output-dir DIR\n"
           "Every long option with a value also takes the form --option=VALUE.\n"
           "  --preset NAME        load a factory or user preset first (any upper or lower case;\n"
           "                       see --list-presets)\n"
           "  --set ID=VALUE       set a parameter in plain units, e.g. freq=7500 threshold=-30\n"
           "                       (repeatable, applied after --preset; ranges below)\n"
           "  --block N            host block size (1 ... 65536), default 512\n"
           "  --bits 16|24         integer output instead of the format's default\n"
           "  --report text|json   print a summary on stdout\n"
           "  --plot FILE.png      draw gain reduction, levels and spectra\n"
           "  --events FILE        list the de-essed stretches (rule and formats below)\n"
           "  --mark-events        the same stretches as cue points (WAV, RF64) or markers (AIFF) in OUTPUT\n"
           "  -q, --quiet          no progress, notes or per-file lines; errors only\n"
           "  --list-presets       print the preset names and exit\n"
           "  -h, --help           print this and exit\n"
           "  --version            print the version and exit\n"
           "  --                   what follows are file names, even if they start with -\n"
           + batchUsage() + eventsHelp() + "Parameters for --set:\n" + Renderer::parameterHelp()
           + "INPUT: mono or stereo, any format libsndfile "
           + SoundFileReader::libraryVersion().fromFirstOccurrenceOf ("-", false, false)
           + " reads: " + SoundFileReader::readableFormats()
           + ".\n"
             "OUTPUT: chosen by its extension, with the rate and channels of INPUT:\n"
           + Renderer::outputFormatHelp()
           + "An existing OUTPUT is replaced only when the whole render succeeded; a read-only one is not,\n"
             "nor one that is INPUT through any link.\n"
             "Exit status: 0 done, 1 a file could not be read or written, 2 a wrong command line (nothing\n"
             "  written), 128 + N after signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP, 141 SIGPIPE).\n";
}

juce::String renderVersion() { return "hushwell-render " + plugins::hushwell::Processor::makeInfo().version + "\n"; }

namespace
{
// The long options that take a value: each also as --name=value.
const juce::StringArray valueOptions{ "--preset", "--set",        "--block",  "--bits", "--report",
                                      "--plot",   "--output-dir", "--format", "--jobs", "--events" };
// Listed so that --quiet=yes is told that it takes no value instead of being called unknown. A new
// switch has to be added here as well as to the parser.
const juce::StringArray switchOptions{ "--help",      "--version",   "--list-presets", "--quiet",
                                       "--recursive", "--overwrite", "--mark-events" };

/** The arguments with every --name=value split in two; "" or the usage error. */
juce::String splitAttachedValues (const juce::StringArray& arguments, juce::StringArray& split)
{
    bool optionsEnded = false;
    for (const auto& argument : arguments)
    {
        // Only the first "=" separates: --set=freq=7500 becomes "--set" and "freq=7500".
        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        if (optionsEnded || ! argument.startsWith ("--") || ! argument.containsChar ('='))
            split.add (argument);
        else if (valueOptions.contains (name))
        {
            // Both parts are added even if the value is empty, so --preset= reaches the parser as
            // an empty name and does not swallow the argument after it.
            split.add (name);
            split.add (argument.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (switchOptions.contains (name))
            return name + " takes no value, got \"" + argument + "\"";
        else
            split.add (argument); // an unknown option, named as given
        // Set only after the argument was handled; from the next one on, a file called --bits=16
        // stays in one piece.
        optionsEnded = optionsEnded || argument == "--";
    }
    return {};
}
} // namespace

ParsedOptions parseRenderOptions (const juce::StringArray& givenArguments)
{
    ParsedOptions parsed;
    juce::StringArray arguments;
    if (parsed.error = splitAttachedValues (givenArguments, arguments); parsed.error.isNotEmpty())
        return parsed;
    auto& options = parsed.options;
    // A lone "-" ends up here too, because the unknown-option test below wants more than one
    // character.
    juce::StringArray positional;

    const auto fail = [&parsed] (const juce::String& message)
    {
        // The lambda returns a copy of parsed, so the options read before the error are still in
        // it.
        parsed.error = message;
        return parsed;
    };

    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // True when another argument follows, whatever it looks like: in "--plot --quiet" the
        // second word is taken as the value and then fails the .png test.
        const auto needsValue = [&] { return i + 1 < arguments.size(); };

        if (optionsEnded)
            positional.add (argument);
        else if (argument == "--")
            optionsEnded = true;
        else if (argument == "--help" || argument == "-h")
            options.showHelp = true;
        else if (argument == "--version")
            options.showVersion = true;
        else if (argument == "--list-presets")
            options.listPresets = true;
        else if (argument == "--quiet" || argument == "-q")
            options.quiet = true;
        else if (argument == "--mark-events")
            options.markEvents = true;
        else if (argument == "--preset" || argument == "--set" || argument == "--block" || argument == "--bits"
                 || argument == "--report" || argument == "--plot" || argument == "--events")
        {
            if (! needsValue())
                return fail (argument + " needs a value");
            // The increment consumes the value, so the loop does not read it again as an option or
            // file name.
            const auto value = arguments[++i];

            if (argument == "--preset")
            {
                if (value.isEmpty())
                    return fail ("--preset needs a name, got an empty one (see --list-presets)");
                options.preset = value;
            }
            else if (argument == "--set")
            {
                // Only the shape is checked here: "=5" is refused for its missing ID, while
                // "freq=" passes with an empty value text.
                if (! value.containsChar ('=') || value.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
                    return fail ("--set expects ID=VALUE, got \"" + value + "\"");
                // Pairs are appended, not merged, so an ID given twice stays in the list twice, in
                // command-line order.
                options.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                               value.fromFirstOccurrenceOf ("=", false, false).trim());
            }
            else if (argument == "--block")
            {
                // The length test comes before getIntValue(), so a long row of digits cannot
                // overflow the int. The test for an empty value is needed because containsOnly()
                // accepts an empty string.
                if (! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 6
                    || value.getIntValue() < 1 || value.getIntValue() > 65536)
                    return fail ("--block must be a whole number from 1 to 65536, got \"" + value + "\"");
                options.blockSize = value.getIntValue();
            }
            else if (argument == "--bits")
            {
                // Compared as text, so "016" is refused and the stored number is 16 or 24; 0 stays
                // reserved for the format's default.
                if (value != "16" && value != "24")
                    return fail ("--bits must be 16 or 24, got \"" + value + "\"");
                options.bits = value.getIntValue();
            }
            else if (argument == "--report")
            {
                if (value == "text")
                    options.report = RenderOptions::Report::text;
                else if (value == "json")
                    options.report = RenderOptions::Report::json;
                else
                    return fail ("--report must be text or json, got \"" + value + "\"");
            }
            else if (argument == "--events")
            {
                // The format follows from the file name, so a name without a known one is refused
                // here, before anything is rendered.
                if (eventsFormatOf (value).isEmpty())
                    return fail ("--events writes .csv, .jsonl, .json or .txt (Audacity labels), got \"" + value
                                 + "\"");
                options.eventsFile = value;
            }
            else
            {
                // This last branch takes whatever the outer condition lets in and no test above
                // has caught, at present --plot alone. An option added to that condition needs its
                // own branch before this one.
                if (! value.endsWithIgnoreCase (".png"))
                    return fail ("--plot writes a PNG file: the name must end in .png, got \"" + value + "\"");
                options.plotFile = value;
            }
        }
        else if (parseBatchOption (arguments, i, options, parsed.error))
        {
            // A batch option can be recognised and still have a bad value, so a true return alone
            // does not mean success.
            if (parsed.error.isNotEmpty())
                return parsed;
        }
        else if (argument.startsWith ("-") && argument.length() > 1)
            return fail ("unknown option " + argument + " (see --help)");
        else
            positional.add (argument);
    }

    // These requests need no file names, so they return before the names are counted. An error
    // anywhere in the list still wins, because the loop has to finish first.
    if (options.showHelp || options.showVersion || options.listPresets)
        return parsed;

    // Runs for single renders as well, since it comes before the isBatch() test.
    if (auto error = checkBatchOptions (positional, options); error.isNotEmpty())
        return fail (error);
    // The rule of exactly two names below holds for single renders only.
    if (options.isBatch())
        return parsed;
    if (positional.size() != 2)
        return fail (
            positional.size() < 2
                ? "expected INPUT and OUTPUT files (see --help)"
                : "too many file names: expected INPUT and OUTPUT (for many files: INPUT... --output-dir DIR)");
    // An empty argument, as from an unset shell variable in quotes, counts as a name above and has
    // to be caught here. If both are empty, INPUT is the one reported.
    if (positional[0].isEmpty() || positional[1].isEmpty())
        return fail (juce::String (positional[0].isEmpty() ? "INPUT" : "OUTPUT") + " is empty: give a file name");
    options.input = positional[0];
    options.output = positional[1];
    return parsed;
}
} // namespace tamo::tools
