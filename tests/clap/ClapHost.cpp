// hushwell-clap-host: a small CLAP host of our own, without JUCE, against the same CLAP headers as
// the plug-in. It loads Hushwell.clap as a DAW does (dlopen or LoadLibrary, clap_entry, the
// factory) and checks what the format promises. Built for Linux and, with mingw, for Windows.
//
//   hushwell-clap-host checks PLUGIN.clap               descriptor, lifecycle, ports, params, state
//   hushwell-clap-host render PLUGIN.clap IN REF [--tolerance=X] ID=VALUE...
//                                                       events at random offsets against REF, the
//                                                       renderer's output at those settings
//   hushwell-clap-host editor PLUGIN.clap STATUS STOP [process]
//                                                       the editor in a window of its own, until
//                                                       the file STOP appears; sizes go to STATUS;
//                                                       with process, processing all along
//   hushwell-clap-host mono-of IN OUT                   the left channel of IN, as a float WAV file
//   hushwell-clap-host audio-thread PLUGIN.clap         (Linux, with tests/host's AudioThreadCalls
//                                                       preloaded) process calls with every parameter
//                                                       moving: no allocation, lock or system call
#include "tests/clap/ClapTestHost.h"
#include "tests/clap/WavFile.h"
#include "tests/support/ExpectedParameters.h"
#include "tests/windows/programs/Checks.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/state.h>
#include <clap/plugin-features.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using tamo::test::Checks;
using namespace tamo::test::clap;

namespace
{
// The ids hosts have stored since the first CLAP release: FNV-1a of the parameter's id string.
constexpr clap_id expectedIds[] = { 0x5dcb1cadu, 0x8db3dbf7u, 0x4939f3f8u, 0xfadc0cd2u, 0x3b3b76a6u };

// Six decimals, as std::to_string gives them: 7500.0 reads "7500.000000", and a difference below
// half a millionth reads as zero.
std::string text (double value) { return std::to_string (value); }

void checkDescriptor (Checks& checks, const Module& module)
{
    checks.expect (module.factory->get_plugin_count (module.factory) == 1, "the factory offers one plug-in");
    const auto* d = module.factory->get_plugin_descriptor (module.factory, 0);
    // Everything below reads through the descriptor, so the check ends here without one.
    if (! checks.expect (d != nullptr, "it has a descriptor"))
        return;
    checks.expect (clap_version_is_compatible (d->clap_version), "the descriptor's CLAP version is compatible");
    checks.expect (std::strcmp (d->id, "com.velmora.hushwell") == 0,
                   std::string ("its id is com.velmora.hushwell: ") + d->id);
    checks.expect (std::strcmp (d->name, "Hushwell") == 0, std::string ("its name is Hushwell: ") + d->name);
    checks.expect (std::strcmp (d->vendor, "velmora") == 0, std::string ("its vendor is velmora: ") + d->vendor);
    checks.expect (std::strcmp (d->version, HUSHWELL_VERSION) == 0,
                   std::string ("its version is the project's, " HUSHWELL_VERSION ": ") + d->version);
    checks.expect (d->url != nullptr && std::strncmp (d->url, "https://", 8) == 0, "its url is a web address");
    checks.expect (d->description != nullptr && std::strlen (d->description) > 10, "it has a description");
    std::vector<std::string> features;
    // The feature list has no count: it ends at a null pointer. Collecting it first lets the loop
    // below look for each wanted feature in any order, and further features do no harm.
    for (auto** f = d->features; f != nullptr && *f != nullptr; ++f)
        features.push_back (*f);
    for (const char* wanted : { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO,
                                CLAP_PLUGIN_FEATURE_DEESSER })
        checks.expect (std::find (features.begin(), features.end(), wanted) != features.end(),
                       std::string ("its features name ") + wanted);
    // The host pointer is required by the format, so the factory has to refuse null by returning
    // null.
    checks.expect (module.factory->create_plugin (module.factory, nullptr, d->id) == nullptr,
                   "no plug-in without a host");
}

// Goes through the whole life of a plug-in 20 times in one process, so that anything an instance
// leaves behind meets the next one. The even rounds destroy a plug-in that was never activated,
// the odd ones activate, process and deactivate it first.
void checkLifecycle (Checks& checks, const Module& module)
{
    bool allCreated = true, allProcessed = true;
    for (int round = 0; round < 20; ++round)
    {
        Host host;
        if (! host.create (module))
        {
            allCreated = false;
            continue;
        }
        if (round % 2 == 1) // every other round also runs audio
        {
            std::vector<float> frames (2 * 256, 0.25f);
            // The earlier result stands last in the condition on purpose: put first, a single
            // failure would short-circuit the expression and the remaining rounds would no longer
            // run any audio.
            allProcessed =
                host.activate (48000.0, 256) && host.processInterleaved (frames.data(), 256, {}) && allProcessed;
            host.deactivate();
        }
        host.destroy();
    }
    checks.expect (allCreated, "created, initialised and destroyed 20 times");
    checks.expect (allProcessed, "activated, processed and deactivated in every other round");
}

void checkPorts (Checks& checks, const Module& module)
{
    Host host;
    if (! checks.expect (host.create (module), "a plug-in for the ports"))
        return;
    const auto* ports = host.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    if (! checks.expect (ports != nullptr, "it has audio ports"))
        return;
    // Sums up the only port of a direction as text, such as "2 stereo main", so that one
    // comparison covers channel count, type and flag, and a failure can print what was found. Any
    // port count other than 1 gives "none".
    const auto describe = [&] (bool input)
    {
        clap_audio_port_info_t info{};
        if (ports->count (host.plugin, input) != 1 || ! ports->get (host.plugin, 0, input, &info))
            return std::string ("none");
        return std::to_string (info.channel_count) + " " + info.port_type
               + ((info.flags & CLAP_AUDIO_PORT_IS_MAIN) ? " main" : "");
    };
    checks.expect (describe (true) == "2 stereo main" && describe (false) == "2 stereo main",
                   "one main stereo input and output: " + describe (true) + " / " + describe (false));
    const auto* configs = host.extension<HostAudioPortsConfig> ("clap.audio-ports-config");
    if (checks.expect (configs != nullptr && configs->count (host.plugin) == 2, "two port configurations"))
    {
        // Configuration 1 is mono and 0 is stereo. CLAP allows a selection only while the plug-in
        // is inactive, so it comes before activate here, and deactivate comes before the return to
        // stereo below.
        checks.expect (configs->select (host.plugin, 1), "the mono configuration is selected");
        checks.expect (describe (true) == "1 mono main" && describe (false) == "1 mono main",
                       "then one main mono input and output: " + describe (true) + " / " + describe (false));
        std::vector<float> frames (512);
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = 0.5f * std::sin (0.7f * static_cast<float> (i));
        checks.expect (host.activate (44100.0, 512) && host.processInterleaved (frames.data(), 512, {}, 1),
                       "a mono block processes");
        host.deactivate();
        checks.expect (configs->select (host.plugin, 0) && describe (true) == "2 stereo main", "and stereo again");
    }
    const auto* latency = host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    // Activated first because CLAP lets a host ask for the latency only while the plug-in is
    // active or being activated.
    checks.expect (host.activate (48000.0, 512), "activated at 48 kHz");
    checks.expect (latency != nullptr && latency->get (host.plugin) == 0, "the latency is 0");
    host.deactivate();
    host.destroy();
}

void checkParameters (Checks& checks, const Module& module)
{
    Host host;
    if (! checks.expect (host.create (module), "a plug-in for the parameters"))
        return;
    const auto* params = host.params();
    // The loop below indexes the plug-in's parameters and the expected tables alike, so a
    // different count ends the check here.
    if (! checks.expect (params != nullptr && params->count (host.plugin) == tamo::test::expectedParameterCount,
                         "five parameters"))
        return;
    for (uint32_t i = 0; i < tamo::test::expectedParameterCount; ++i)
    {
        const auto& expected = tamo::test::expectedParameters[i];
        clap_param_info_t info{};
        if (! checks.expect (params->get_info (host.plugin, i, &info), std::string ("the info of ") + expected.id))
            continue;
        const std::string what = std::string (expected.id) + ": ";
        // Both the id and its place in the order are checked: entry i of expectedIds belongs to
        // entry i of expectedParameters.
        checks.expect (info.id == expectedIds[i], what + "id " + std::to_string (info.id));
        checks.expect (std::strcmp (info.name, expected.name) == 0, what + "name " + info.name);
        // The expected values are widened from float to double before an exact comparison. A value
        // such as 0.1f is not the double 0.1, so the plug-in has to report the widened float and
        // not a rounded decimal.
        checks.expect (info.min_value == static_cast<double> (expected.minimum)
                           && info.max_value == static_cast<double> (expected.maximum)
                           && info.default_value == static_cast<double> (expected.defaultValue),
                       what + "range " + text (info.min_value) + " ... " + text (info.max_value) + ", default "
                           + text (info.default_value));
        // A parameter without a unit counts as a switch here, and switches are the ones that must
        // be stepped.
        const bool toggle = *expected.unit == 0;
        const bool bypass = std::strcmp (expected.id, "bypass") == 0;
        checks.expect (((info.flags & CLAP_PARAM_IS_STEPPED) != 0) == toggle, what + "stepped only if a switch");
        checks.expect (((info.flags & CLAP_PARAM_IS_BYPASS) != 0) == bypass, what + "the bypass flag only on bypass");
        checks.expect ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, what + "automatable");
        double value = -1.0;
        // Fetched in a statement of its own because the message below prints the value: C++ does
        // not fix the order in which arguments are evaluated, so inside the call the text could be
        // built before the value arrived. The checks further down do the same.
        const bool hasValue = params->get_value (host.plugin, info.id, &value);
        checks.expect (hasValue && value == static_cast<double> (expected.defaultValue),
                       what + "starts at its default, " + text (value));
        char display[256] = {};
        const bool shown = params->value_to_text (host.plugin, info.id, info.default_value, display, sizeof (display));
        checks.expect (shown && std::strcmp (display, expected.defaultText) == 0,
                       what + "its default reads \"" + display + "\"");
    }

    // Text to value and back, and value to text and back, as the VST3 converts them.
    struct RoundTrip
    {
        clap_id id;
        // What a user would type into the host's value field.
        const char* typed;
        // The plain value the typed text must give, in the parameter's own unit: Hz for "7.5 kHz",
        // hence 7500.
        double value;
        // How that value must read when turned back into text, which may differ from what was
        // typed.
        const char* shown;
    };
    const RoundTrip trips[] = {
        { expectedIds[1], "7.5 kHz", 7500.0, "7.5 kHz" },
        { expectedIds[1], "9000", 9000.0, "9.0 kHz" },
        { expectedIds[1], "2 k", 2000.0, "2.0 kHz" },
        { expectedIds[2], "-42.5", -42.5, "-42.5 dB" },
        { expectedIds[2], "-12 dB", -12.0, "-12.0 dB" },
        { expectedIds[3], "6", 6.0, "6.0 dB" },
        { expectedIds[4], "On", 1.0, "On" },
        { expectedIds[0], "Off", 0.0, "Off" },
    };
    // Each text goes round in full: "2 k" is parsed to 2000, shown as "2.0 kHz", and that text is
    // parsed to 2000 again. Both numbers start at -999, which no row expects, so a conversion that
    // writes nothing cannot pass. The tolerance of 0.001 leaves room for rounding within the
    // conversions.
    for (const auto& trip : trips)
    {
        double value = -999.0;
        char display[256] = {};
        const bool parsed = params->text_to_value (host.plugin, trip.id, trip.typed, &value);
        const bool shown = params->value_to_text (host.plugin, trip.id, value, display, sizeof (display));
        double again = -999.0;
        const bool reparsed = params->text_to_value (host.plugin, trip.id, display, &again);
        checks.expect (parsed && std::abs (value - trip.value) < 1e-3 && shown && std::strcmp (display, trip.shown) == 0
                           && reparsed && std::abs (again - value) < 1e-3,
                       std::string ("\"") + trip.typed + "\" is " + text (value) + ", shown as \"" + display
                           + "\", read back as " + text (again));
    }
    // "7.5 kHz" needs eight bytes with its terminator and only four are offered, so at most three
    // characters can be kept. The bytes start as non-zero, so a terminator found among them was
    // written by the call.
    char tiny[4] = { 'x', 'x', 'x', 'x' };
    const bool shortText = params->value_to_text (host.plugin, expectedIds[1], 7500.0, tiny, sizeof (tiny));
    checks.expect (shortText && std::strlen (tiny) < sizeof (tiny), "a short text buffer is filled and terminated");
    double none = 0.0;
    checks.expect (! params->get_value (host.plugin, 12345u, &none), "an unknown id has no value");

    // A value set through flush while inactive (on the main thread) is the parameter's, and is
    // not sent back as the editor's.
    EventList in;
    in.add (0, expectedIds[2], -45.0);
    Output out;
    params->flush (host.plugin, in.get(), out.get());
    double threshold = 0.0;
    const bool hasThreshold = params->get_value (host.plugin, expectedIds[2], &threshold);
    checks.expect (hasThreshold && threshold == -45.0, "flush sets the threshold to -45: " + text (threshold));
    // An event in the output would look to the host like an edit made by the user, and it could
    // record it as automation.
    checks.expect (out.events.empty(), "and sends nothing back");
    host.destroy();
}

// Saves the state of one plug-in, loads it into a second, and compares values and sound. A third
// then gets bytes that are no state at all and must keep its frequency.
void checkState (Checks& checks, const Module& module)
{
    std::vector<float> input (2 * 24000);
    std::mt19937 noise (7);
    std::normal_distribution<float> gauss (0.0f, 0.2f);
    // The noise swells between silence and full level about every 12,566 interleaved samples,
    // roughly 131 ms of stereo at 48 kHz, so the processor sees both quiet and loud passages. The
    // fixed seed repeats the same noise on each run.
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = gauss (noise) * (0.5f + 0.5f * std::sin (static_cast<float> (i) * 0.0005f));

    Host first;
    if (! checks.expect (first.create (module), "a plug-in whose state is saved"))
        return;
    EventList settings;
    const double values[] = { 0.0, 4200.0, -41.0, 17.5, 0.0 };
    // Sets only the three continuous parameters, at indices 1 to 3. The first and the last entry
    // of values are the zeros those two switches are expected to have without being set.
    for (std::size_t i = 1; i < 4; ++i)
        settings.add (0, expectedIds[i], values[i]);
    Output ignored;
    first.params()->flush (first.plugin, settings.get(), ignored.get());
    std::vector<std::uint8_t> blob;
    const bool saved = first.saveState (blob);
    checks.expect (saved && ! blob.empty(), "its state is saved: " + std::to_string (blob.size()) + " bytes");
    auto firstOut = input;
    checks.expect (first.activate (48000.0, 1024) && first.processInterleaved (firstOut.data(), 24000, {}),
                   "it renders");
    // Destroyed before the second plug-in exists, so the values can reach that one only through
    // the saved bytes.
    first.destroy();

    Host second;
    if (! checks.expect (second.create (module), "a fresh plug-in"))
        return;
    checks.expect (second.loadState (blob), "restores the state");
    bool same = true;
    for (std::size_t i = 0; i < 5; ++i)
    {
        double value = -1.0;
        // As in the lifecycle check, the running result comes last, so each value is still read
        // after a mismatch.
        same = second.params()->get_value (second.plugin, expectedIds[i], &value) && value == values[i] && same;
    }
    checks.expect (same, "with the same values");
    // The values changed without the host's doing; unless it is asked to rescan, it would go on
    // showing the old ones.
    checks.expect (second.rescans > 0, "and tells the host to read the values again");
    auto secondOut = input;
    checks.expect (second.activate (48000.0, 1024) && second.processInterleaved (secondOut.data(), 24000, {}),
                   "it renders");
    // Exact equality is fair here: both plug-ins start fresh and get the same input, sample rate,
    // largest block and call length.
    checks.expect (secondOut == firstOut, "the same sound, sample for sample");
    second.destroy();

    Host third;
    if (third.create (module))
    {
        const std::vector<std::uint8_t> junk = { 'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'a', 't', 'e' };
        // The result of the call is not looked at; what counts is the value read afterwards.
        third.loadState (junk);
        double value = 0.0;
        const bool hasValue = third.params()->get_value (third.plugin, expectedIds[1], &value);
        checks.expect (hasValue && value == 6000.0, "a damaged state changes nothing: freq " + text (value));
        third.destroy();
    }
}

/** The maximum difference of two renders; the first sample where they differ, or -1. */
double difference (const std::vector<float>& a, const std::vector<float>& b, long& firstDifferent)
{
    // Renders of different length can never count as equal: the difference then starts at 1e9, far
    // above any tolerance, whatever the common part holds.
    double worst = a.size() == b.size() ? 0.0 : 1e9;
    firstDifferent = -1;
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
    {
        const double d = std::abs (static_cast<double> (a[i]) - static_cast<double> (b[i]));
        // Any difference at all marks the place, however small. The index counts interleaved
        // samples, so in stereo 2001 means the right channel of frame 1000; callers divide by the
        // channel count.
        if (d > 0.0 && firstDifferent < 0)
            firstDifferent = static_cast<long> (i);
        worst = std::max (worst, d);
    }
    return worst;
}

// Renders the input several times through fresh plug-ins and compares the results. The first
// render is held against the reference file within the tolerance; the other two add a change in
// mid-file and are held against the first render and against each other, where exact equality is
// asked for.
int render (const Module& module, const char* inputPath, const char* referencePath, int settingsCount,
            char** settingsText)
{
    Checks checks;
    Sound input, reference;
    if (! checks.expect (readWav (inputPath, input), std::string ("reads ") + inputPath)
        || ! checks.expect (readWav (referencePath, reference), std::string ("reads ") + referencePath))
        return checks.finish();
    const uint32_t channels = static_cast<uint32_t> (input.channels);

    // The settings as ID=VALUE in plain units, the renderer's --set; --tolerance=X first, for a
    // reference rendered on another system.
    double tolerance = 1e-6;
    // The 12 is the length of "--tolerance=", so the number starts right behind it. The option is
    // recognised only in first place; it is then stepped over, so that the loop below sees
    // settings alone.
    if (settingsCount > 0 && std::strncmp (settingsText[0], "--tolerance=", 12) == 0)
    {
        tolerance = std::stod (settingsText[0] + 12);
        --settingsCount;
        ++settingsText;
    }
    std::vector<std::pair<clap_id, double>> settings;
    for (int i = 0; i < settingsCount; ++i)
    {
        const std::string setting = settingsText[i];
        // A setting without an equals sign or with an unknown id adds nothing to the list, which
        // the comparison of the two counts below then reports.
        const auto equals = setting.find ('=');
        for (std::size_t p = 0; p < tamo::test::expectedParameterCount && equals != std::string::npos; ++p)
            if (setting.substr (0, equals) == tamo::test::expectedParameters[p].id)
                settings.emplace_back (expectedIds[p], std::stod (setting.substr (equals + 1)));
    }
    checks.expect (static_cast<int> (settings.size()) == settingsCount, "the settings name parameters");

    const long frames = static_cast<long> (input.samples.size() / channels);
    const uint32_t maxBlock = 1024;

    // Renders the input in random blocks; events come from `schedule` (sample -> events there).
    // Output events (the host's own values sent back as the editor's) are counted in `echoes`.
    std::size_t echoes = 0;
    // One complete render: a new plug-in, the settings, the audio in blocks of random length with
    // the events due in each, then the message thread's turn and a last silent block. It returns
    // false as soon as a step fails. The schedule must be sorted by sample, since it is walked
    // once from front to back.
    const auto run = [&] (unsigned seed, const std::vector<TimedEvent>& schedule, const std::vector<long>& cuts,
                          std::vector<float>& out)
    {
        // A plug-in of its own for each run, so no filter or envelope state carries over from the
        // render before.
        Host host;
        if (! host.create (module))
            return false;
        const auto* configs = host.extension<HostAudioPortsConfig> ("clap.audio-ports-config");
        // The plug-in starts out in stereo, so only a mono input needs a selection, and it must
        // come before activation.
        if (channels == 1 && (configs == nullptr || ! configs->select (host.plugin, 1)))
            return false;
        // As the renderer does, the settings before the processor is prepared (a host restoring a
        // session does the same): "listen" and "bypass" then start where they are, without a ramp.
        EventList before;
        for (const auto& [id, value] : settings)
            before.add (0, id, value);
        Output ignored;
        host.params()->flush (host.plugin, before.get(), ignored.get());
        if (! host.activate (input.sampleRate, maxBlock))
            return false;
        out = input.samples;
        // The seed fixes the block lengths, so a run can be repeated. The three runs use different
        // seeds and so divide the same audio differently.
        std::mt19937 random (seed);
        std::uniform_int_distribution<int> sizes (1, static_cast<int> (maxBlock));
        long position = 0;
        std::size_t nextEvent = 0;
        while (position < frames)
        {
            // Between 1 and 1024 frames, and never past the end of the input.
            long length = std::min<long> (sizes (random), frames - position);
            // Shortens the block so that it ends at the cut: from position 1000 with length 800, a
            // cut at 1333 leaves 333 frames. Each cut is tested against the length already
            // shortened, so the nearest one wins. A cut at the position itself is passed over, as
            // it would leave a block of no frames.
            for (const long cut : cuts) // a block boundary wanted there
                if (cut > position && cut < position + length)
                    length = cut - position;
            EventList events;
            // Takes the events that fall inside this block and makes their samples relative to its
            // start: sample 1333 in a block starting at 1000 becomes offset 333. One that falls
            // exactly on the block's end waits for the next block and gets offset 0 there.
            for (; nextEvent < schedule.size() && schedule[nextEvent].sample < position + length; ++nextEvent)
                events.add (static_cast<uint32_t> (schedule[nextEvent].sample - position), schedule[nextEvent].id,
                            schedule[nextEvent].value);
            if (! host.processInterleaved (out.data() + position * channels, static_cast<uint32_t> (length), events,
                                           channels))
                return false;
            position += length;
            // The quotient changes only when the block crosses a multiple of 48000 frames, for
            // example from 47900 to 48100, whatever the file's sample rate.
            if (position / 48000 != (position - length) / 48000) // about once a second of audio
                host.runTimers(); // the message thread's turn, where the parameters' listeners hear the values
        }
        // Leaves time for what is still pending for the message thread before its last turn. If a
        // listener then queued a value for the host, the silent block below gives it a process
        // call to come out with.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        host.runTimers();
        std::vector<float> tail (static_cast<std::size_t> (channels) * 64);
        host.processInterleaved (tail.data(), 64, {}, channels);
        // Counted after the silent block, so that events it sends out are included. The sum runs
        // over all the renders.
        echoes += host.output.events.size();
        host.deactivate();
        host.destroy();
        return true;
    };

    // 1. The settings before activation, at sample 0 and again at random places, mostly inside
    //    blocks, with the same values: the renderer's sound within 1e-6.
    std::vector<TimedEvent> schedule;
    // The same values once more at sample 0: setting a parameter to what it already is must leave
    // the sound alone.
    for (const auto& [id, value] : settings)
        schedule.push_back ({ 0, id, value });
    std::mt19937 places (99);
    std::uniform_int_distribution<long> anywhere (1, frames - 1);
    // Goes through the settings in turn; with three of them, the first is repeated 14 times and
    // the other two 13 times each.
    for (int i = 0; i < 40; ++i)
    {
        const auto& [id, value] = settings[static_cast<std::size_t> (i) % settings.size()];
        schedule.push_back ({ anywhere (places), id, value });
    }
    // Puts the events in the order in which run walks through them; being stable, the sort leaves
    // events at the same sample in the order they were added.
    std::stable_sort (schedule.begin(), schedule.end(),
                      [] (const TimedEvent& a, const TimedEvent& b) { return a.sample < b.sample; });
    std::vector<float> withEvents;
    long first = -1;
    if (checks.expect (run (1, schedule, {}, withEvents), "renders in random blocks with 40 events inside them"))
    {
        const double d = difference (withEvents, reference.samples, first);
        std::printf ("difference from the renderer: %.3g (first differing sample %ld of %ld)\n", d, first,
                     static_cast<long> (reference.samples.size()));
        char limit[32];
        std::snprintf (limit, sizeof (limit), "%g", tolerance);
        checks.expect (d <= tolerance,
                       std::string ("equals the renderer's output within ") + limit + ": " + std::to_string (d));
    }

    // 2. A change in the middle of a block: until it, the sound is the one without it; from it on,
    //    another; and it is the same as with a block boundary at that sample.
    const long changeAt = frames / 2 + 333;
    // Works on a copy, as the first render's schedule stays the basis for comparison. Repeats of
    // the old frequency or threshold may follow after the change and set them back, but they do so
    // in both renders alike.
    auto changed = schedule;
    // Added at the end, so that after the stable sort these two come behind any older event at the
    // same sample and their values win.
    changed.push_back ({ changeAt, expectedIds[1], 3100.0 });
    changed.push_back ({ changeAt, expectedIds[2], -50.0 });
    std::stable_sort (changed.begin(), changed.end(),
                      [] (const TimedEvent& a, const TimedEvent& b) { return a.sample < b.sample; });
    std::vector<float> midBlock, atBoundary;
    // Both renders get the same events. In the second, the cut forces a new block at the change,
    // so its events arrive at offset 0.
    if (checks.expect (run (2, changed, {}, midBlock) && run (3, changed, { changeAt }, atBoundary),
                       "renders a change at sample " + std::to_string (changeAt)
                           + ", inside a block and at a block's start"))
    {
        long firstDiff = -1;
        const double before = difference (midBlock, withEvents, firstDiff);
        // The two renders were divided into different blocks, so agreement up to the change also
        // shows that block lengths leave no trace. The division turns the interleaved index into a
        // frame; the test for a difference above 0 comes first because the index is -1 if there is
        // none.
        checks.expect (before > 0.0 && firstDiff / static_cast<long> (channels) == changeAt,
                       "the sound changes exactly at the event's sample: first difference at frame "
                           + std::to_string (firstDiff / static_cast<long> (channels)));
        long unused = -1;
        // No tolerance here: an event inside a block must act on exactly the samples it would act
        // on at a block's start.
        checks.expect (difference (midBlock, atBoundary, unused) == 0.0, "identical to the render cut at that sample");
    }
    checks.expect (echoes == 0, "the host's own values never come back to it: " + std::to_string (echoes) + " events");
    return checks.finish();
}

#ifndef _WIN32
/** 1000 blocks of 256 frames after 300 of warm-up, every parameter moving in each block at an offset
    inside it (bypass and listen at their own pace); the calls the process makes are counted by the
    preloaded library of tests/host (AudioThreadCalls.c), which the host marks around each call. */
int audioThread (const Module& module)
{
    Checks checks;
    using Mark = void (*)();
    using Count = unsigned long (*) (int);
    // Looked up at run time, so this program links without the library. If it is not preloaded,
    // the lookups give null and the check below ends the mode.
    const auto begin = reinterpret_cast<Mark> (dlsym (RTLD_DEFAULT, "audio_thread_calls_begin"));
    const auto end = reinterpret_cast<Mark> (dlsym (RTLD_DEFAULT, "audio_thread_calls_end"));
    const auto count = reinterpret_cast<Count> (dlsym (RTLD_DEFAULT, "audio_thread_calls_count"));
    if (! checks.expect (begin != nullptr && end != nullptr && count != nullptr,
                         "the counting library is preloaded (LD_PRELOAD=libaudio_thread_calls.so)"))
        return checks.finish();
    Host host;
    if (! checks.expect (host.create (module) && host.activate (48000.0, 256), "a plug-in, active"))
        return checks.finish();
    constexpr int warmUp = 300, counted = 1000, frames = 256;
    std::vector<float> audio (2 * frames);
    bool changed = false;
    for (int block = 0; block < warmUp + counted; ++block)
    {
        // The phase runs on from block to block, so the tone has no jumps at the boundaries; both
        // channels carry the same signal.
        for (int i = 0; i < frames; ++i)
            audio[static_cast<std::size_t> (2 * i)] = audio[static_cast<std::size_t> (2 * i + 1)] =
                0.3f * std::sin (0.9f * static_cast<float> (block * frames + i));
        // Moves between 0.05 and 0.95, which takes the frequency from 2500 to 11500, the threshold
        // from -3 to -57 and the third value from 1.2 to 22.8.
        const double sweep = 0.5 + 0.45 * std::sin (0.05 * block);
        EventList events;
        events.add (17, expectedIds[1], 2000.0 + 10000.0 * sweep);
        events.add (64, expectedIds[2], -60.0 * sweep);
        events.add (128, expectedIds[3], 24.0 * sweep);
        // Integer division makes this switch flip every 40 blocks: 0 up to block 39, 1 from block
        // 40 to 79, then 0 again. The other flips every 70, so the two meet in all combinations.
        events.add (200, expectedIds[4], (block / 40) % 2);
        events.add (230, expectedIds[0], (block / 70) % 2);
        const auto before = audio;
        // The marks are set only once the warm-up is over, so what the first 300 blocks allocate
        // is not counted. They enclose the process call alone, which leaves out the allocations
        // this loop makes for its events and its copy of the audio.
        if (block == warmUp)
        {
            host.aroundProcess[0] = begin;
            host.aroundProcess[1] = end;
        }
        host.processInterleaved (audio.data(), frames, events);
        // Guards against an empty success: a plug-in that did nothing would make no calls either.
        // One altered block is enough.
        changed = changed || audio != before;
    }
    // The argument selects the counter, in the order malloc, free, locks, system calls.
    const unsigned long allocations = count (0), frees = count (1), locks = count (2), syscalls = count (3);
    std::printf ("clap: %d blocks of %d: malloc %lu, free %lu, locks %lu, system calls %lu\n", counted, frames,
                 allocations, frees, locks, syscalls);
    checks.expect (changed, "the host's values reach the sound");
    checks.expect (allocations == 0 && frees == 0, "no allocation in process");
    checks.expect (locks == 0, "no lock in process");
    checks.expect (syscalls == 0, "no system call in process");
    host.destroy();
    return checks.finish();
}
#endif

// Each check creates its own plug-ins, so none depends on what another left behind, and a failure
// in one does not keep the rest from running.
int checksMode (const Module& module)
{
    Checks checks;
    checkDescriptor (checks, module);
    checkLifecycle (checks, module);
    checkPorts (checks, module);
    checkParameters (checks, module);
    checkState (checks, module);
    return checks.finish();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: hushwell-clap-host checks|render|editor PLUGIN.clap ...\n");
        return 2;
    }
    const std::string mode = argv[1];
    // Dealt with before any module is loaded, because argv[2] is a sound file in this mode and not
    // a plug-in.
    if (mode == "mono-of") // IN OUT: the left channel of IN as a float WAV file
    {
        Sound sound;
        if (! readWav (argv[2], sound) || argc < 4)
            return 1;
        Sound left{ 1, sound.sampleRate, {} };
        // Steps over whole frames and takes the first sample of each; a file that is mono already
        // comes through unchanged.
        for (std::size_t i = 0; i < sound.samples.size(); i += static_cast<std::size_t> (sound.channels))
            left.samples.push_back (sound.samples[i]);
        return writeFloatWav (argv[3], left) ? 0 : 1;
    }
    Module module;
    if (! module.load (argv[2]))
    {
        std::printf ("FAIL cannot load %s: %s\n", argv[2], module.error.c_str());
        return 1;
    }
    // Stays 2, the same as for wrong usage, unless a mode below runs and puts its own result here.
    // On Windows, audio-thread is not compiled in and counts as an unknown mode.
    int status = 2;
    if (mode == "checks")
        status = checksMode (module);
    else if (mode == "render" && argc >= 5)
        status = render (module, argv[3], argv[4], argc - 5, argv + 5);
#ifndef _WIN32
    else if (mode == "audio-thread")
        status = audioThread (module);
#endif
    else if (mode == "editor" && argc >= 5)
        status = runEditor (module, argv[3], argv[4], argc >= 6 && std::string (argv[5]) == "process");
    else
        std::fprintf (stderr, "hushwell-clap-host: unknown mode or missing arguments\n");
    // Comes after the mode has returned, since the plug-ins' code lives in the module and their
    // hosts must be gone before it is unloaded.
    module.unload();
    return status;
}
