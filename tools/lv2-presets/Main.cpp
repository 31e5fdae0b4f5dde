// hushwell-lv2-presets: writes the product's factory presets into a built LV2 bundle as port
// presets, so that any LV2 host lists and applies them without asking the plug-in.
//   presets.ttl   one pset:Preset per factory preset: its name and the values of its ports
//   manifest.ttl  the presets JUCE's wrapper wrote (its one "Default", which selects a program the
//                 processor does not have, so applying it changed nothing) give way to ours
// and, when a third argument names it, the same presets as a table for the PipeWire microphone's
// script (packaging/pipewire/hushwell-microphone): a line per preset, its name, then id=value
// fields, all parted by tabs.
#include "plugins/Hushwell/Processor.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <set>

namespace
{
using tamo::plugins::hushwell::Processor;

/** "Vocals - Male Strong" -> "vocals-male-strong": the stable part of a preset's URI. */
juce::String slugOf (const juce::String& name)
{
    juce::String slug;
    bool gap = false;
    for (const auto c : name.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
        {
            if (gap && slug.isNotEmpty())
                slug << "-";
            slug << juce::String::charToString (c);
            gap = false;
        }
        else
            gap = true;
    }
    return slug;
}

/** A Turtle string literal. */
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

/** A Turtle number that lilv reads as a float: "5200.0", "-34.0". */
juce::String decimal (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", (double) value);
    juce::String number (text);
    return number.containsAnyOf (".eE") ? number : number + ".0";
}

int fail (const juce::String& message)
{
    std::cerr << "hushwell-lv2-presets: " << message << "\n";
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::cerr << "usage: hushwell-lv2-presets BUNDLE PLUGIN_URI [PRESET_TABLE]\n";
        return 2;
    }
    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const juce::String pluginUri = juce::String::fromUTF8 (argv[2]);
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    if (! manifestFile.existsAsFile())
        return fail ("no manifest.ttl in " + bundle.getFullPathName());

    // The control ports carry the parameters' ids as symbols; a preset value outside its port's
    // range would be clamped differently by every host, so it stops the build instead.
    std::map<juce::String, juce::NormalisableRange<float>> ranges;
    for (const auto& parameter : Processor::makeParameters())
        ranges[parameter->getParameterID()] = parameter->getNormalisableRange();

    const juce::String header = "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";
    juce::String descriptions = header;
    juce::String listing, table;
    std::set<juce::String> slugs;
    for (const auto& preset : Processor::makeFactoryPresets())
    {
        const auto slug = slugOf (preset.name);
        if (slug.isEmpty() || ! slugs.insert (slug).second)
            return fail ("the preset name \"" + preset.name + "\" gives no URI of its own");
        const auto presetUri = "<" + pluginUri + ":preset:" + slug + ">";

        if (preset.name.containsAnyOf ("\t\r\n"))
            return fail ("the preset name \"" + preset.name + "\" cannot be a field of the table");
        juce::StringArray ports;
        table << preset.name;
        for (const auto& [id, value] : preset.values)
        {
            const auto range = ranges.find (id);
            if (range == ranges.end())
                return fail ("preset \"" + preset.name + "\" names no parameter \"" + id + "\"");
            if (! (value >= range->second.start && value <= range->second.end))
                return fail ("preset \"" + preset.name + "\" sets \"" + id + "\" outside its range");
            ports.add ("[\n\t\tlv2:symbol " + quoted (id) + " ;\n\t\tpset:value " + decimal (value) + "\n\t]");
            table << "\t" << id << "=" << decimal (value);
        }
        table << "\n";

        descriptions << presetUri << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n\trdfs:label "
                     << quoted (preset.name) << " ;\n\tlv2:port " << ports.joinIntoString (" , ") << " .\n\n";
        listing << presetUri << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri
                << "> ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
    }

    // JUCE's manifest: blocks parted by blank lines; those that are presets go.
    juce::StringArray kept;
    for (const auto& block :
         juce::StringArray::fromTokens (manifestFile.loadFileAsString().replace ("\n\n", "\x01"), "\x01", ""))
        if (block.trim().isNotEmpty() && ! block.contains ("a pset:Preset"))
            kept.add (block.trimEnd());
    if (! kept.joinIntoString ("\n").contains ("<" + pluginUri + ">"))
        return fail ("manifest.ttl names no plug-in " + pluginUri);

    if (! bundle.getChildFile ("presets.ttl").replaceWithText (descriptions.trimEnd() + "\n", false, false, "\n")
        || ! manifestFile.replaceWithText (kept.joinIntoString ("\n\n") + "\n\n" + header + listing.trimEnd() + "\n",
                                           false, false, "\n"))
        return fail ("cannot write into " + bundle.getFullPathName());
    if (argc == 4)
    {
        const auto tableFile = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[3]));
        if (! tableFile.getParentDirectory().createDirectory()
            || ! tableFile.replaceWithText (table, false, false, "\n"))
            return fail ("cannot write " + tableFile.getFullPathName());
    }
    return 0;
}
