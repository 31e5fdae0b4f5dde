// A bare LV2 host on lilv, for what a DAW does around the plug-in rather than with it:
//   lv2_cycle_host cycles BUNDLE URI ROUNDS          create, run, restart and free instances again and again
//   lv2_cycle_host exit-alive BUNDLE URI             leave the process with instances still running
//   lv2_cycle_host audacity BUNDLE URI IN.wav OUT.wav [SYMBOL=VALUE...]
//                                                    instantiate with exactly the features and options
//                                                    Audacity 3.2 offers, set control ports by symbol
//                                                    (the rest stay at their defaults) and process IN
//                                                    in its blocks
//   lv2_cycle_host restored BUNDLE URI IN.wav OUT.wav SYMBOL=VALUE...
//                                                    as audacity, but the settings reach the instance
//                                                    only in a state saved from another one; its own
//                                                    ports stay at their defaults
//   lv2_cycle_host preset BUNDLE URI IN.wav OUT.wav LABEL [SYMBOL=VALUE...]
//                                                    as a DAW applies a preset from the bundle: the
//                                                    one labelled LABEL, restored through lilv's
//                                                    state API onto an instance whose ports stand at
//                                                    the given settings, then process IN
//   lv2_cycle_host ui BUNDLE URI                     (on a display, with xdotool) the plug-in's UI in a
//                                                    window: a state restored into the plug-in is
//                                                    reported to the host's ports once, a port the host
//                                                    moves is not, a knob drag arrives as touch and values
//   lv2_cycle_host compare A.wav B.wav [FROM]        same length, channels and samples, bit for bit
//                                                    (from frame FROM on, when given)
//   lv2_cycle_host near EXPECTED.wav GOT.wav TOLERANCE [FROM]
//                                                    same length, every sample within TOLERANCE (from
//                                                    frame FROM on); prints the largest difference
//   lv2_cycle_host live EXPECTED.wav GOT.wav TOLERANCE CUT
//                                                    as near, GOT recorded from a live stream: each
//                                                    file is taken from its first frame that is not
//                                                    silent, and compared up to CUT frames before
//                                                    EXPECTED's end (a player may cut its last
//                                                    quanta); what GOT has past that is not looked at
//   lv2_cycle_host onsets FILE.wav                   prints each channel's first frame that is not
//                                                    silent (-1 for a silent one), on one line
// Exit code 0 on success; every failure says what on stderr.
#include "../support/FloatSoundFile.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
/** The URID map every host keeps: one number per URI, from 1. */
struct UridTable
{
    std::vector<std::string> uris;

    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID> (i + 1);
        uris.emplace_back (uri);
        return static_cast<LV2_URID> (uris.size());
    }

    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridTable*> (handle)->map (uri);
    }

    static const char* unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto& table = *static_cast<UridTable*> (handle);
        return urid >= 1 && urid <= table.uris.size() ? table.uris[urid - 1].c_str() : nullptr;
    }
};

int printLog (LV2_Log_Handle, LV2_URID, const char* format, ...)
{
    va_list args;
    va_start (args, format);
    const int n = std::vfprintf (stderr, format, args);
    va_end (args);
    return n;
}

int vprintLog (LV2_Log_Handle, LV2_URID, const char* format, va_list args)
{
    return std::vfprintf (stderr, format, args);
}

/** What the host offers at instantiation. "ordinary" is what jalv and Ardour give; "audacity"
    copies Audacity 3.2's LV2 host, whose block-length options are size_t values typed as atom:Int. */
struct HostFeatures
{
    explicit HostFeatures (bool likeAudacity)
    {
        map = { &urids, UridTable::mapCallback };
        unmap = { &urids, UridTable::unmapCallback };
        log = { nullptr, printLog, vprintLog };

        const auto atomInt = urids.map (LV2_ATOM__Int);
        const auto atomFloat = urids.map (LV2_ATOM__Float);
        auto add = [this] (LV2_URID key, uint32_t size, LV2_URID type, const void* value) {
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, size, type, value });
        };
        if (likeAudacity)
        {
            add (urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (sequenceSize), atomInt, &sequenceSize);
            add (urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (minBlock), atomInt, &minBlock);
            add (urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (maxBlock), atomInt, &maxBlock);
            add (urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (nominalBlock), atomInt, &nominalBlock);
            add (urids.map (LV2_PARAMETERS__sampleRate), sizeof (sampleRate), atomFloat, &sampleRate);
        }
        else
        {
            add (urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (maxBlock32), atomInt, &maxBlock32);
            add (urids.map (LV2_PARAMETERS__sampleRate), sizeof (sampleRate), atomFloat, &sampleRate);
        }
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        auto feature = [this] (const char* uri, void* data) { features.push_back ({ uri, data }); };
        if (likeAudacity)
        {
            feature (LV2_UI__noUserResize, nullptr);
            feature (LV2_UI__fixedSize, nullptr);
            feature (LV2_UI__idleInterface, nullptr);
            feature (LV2_UI_PREFIX "makeResident", nullptr);
            feature (LV2_BUF_SIZE__boundedBlockLength, nullptr);
            feature (LV2_BUF_SIZE__fixedBlockLength, nullptr);
            feature (LV2_OPTIONS__options, options.data());
            feature (LV2_URID__map, &map);
            feature (LV2_URID__unmap, &unmap);
            feature (LV2_LOG__log, &log);
        }
        else
        {
            feature (LV2_URID__map, &map);
            feature (LV2_URID__unmap, &unmap);
            feature (LV2_OPTIONS__options, options.data());
            feature (LV2_BUF_SIZE__boundedBlockLength, nullptr);
        }
        for (auto& f : features)
            pointers.push_back (&f);
        pointers.push_back (nullptr);
    }

    UridTable urids;
    LV2_URID_Map map{};
    LV2_URID_Unmap unmap{};
    LV2_Log_Log log{};
    int sequenceSize = 8192;
    size_t minBlock = 1, maxBlock = 512, nominalBlock = 512;
    int32_t maxBlock32 = 512;
    float sampleRate = 48000.0f;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> pointers;
};

using PortSettings = std::vector<std::pair<std::string, float>>;

/** One running instance with every port connected to buffers of its own; control inputs start at
    their defaults or at the given settings. */
class Instance
{
public:
    Instance (LilvWorld* world, const LilvPlugin* plugin, HostFeatures& host, int blockToUse,
              const PortSettings& settings = {})
        : block (blockToUse)
    {
        instance = lilv_plugin_instantiate (plugin, host.sampleRate, host.pointers.data());
        if (instance == nullptr)
            return;

        LilvNode* audioPort = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* controlPort = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* inputPort = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);
        const auto ports = lilv_plugin_get_num_ports (plugin);
        controls.resize (ports, 0.0f);
        atoms.resize (ports);
        audio.resize (ports);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, inputPort);
            if (lilv_port_is_a (plugin, port, audioPort))
            {
                audio[i].assign ((size_t) block, 0.0f);
                lilv_instance_connect_port (instance, i, audio[i].data());
                (isInput ? inputs : outputs).push_back (&audio[i]);
            }
            else if (lilv_port_is_a (plugin, port, controlPort))
            {
                LilvNode* value = nullptr;
                lilv_port_get_range (plugin, port, &value, nullptr, nullptr);
                controls[i] = value != nullptr ? lilv_node_as_float (value) : 0.0f;
                lilv_node_free (value);
                const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
                if (isInput)
                    symbols[symbol] = i;
                for (const auto& [name, setting] : settings)
                    if (isInput && name == symbol)
                    {
                        controls[i] = setting;
                        ++settingsApplied;
                    }
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atomPort))
            {
                atoms[i].assign (8192, 0);
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms[i].data());
                sequence->atom.type = host.urids.map (LV2_ATOM__Sequence);
                sequence->atom.size = isInput ? sizeof (LV2_Atom_Sequence_Body) : 8192 - sizeof (LV2_Atom);
                atomCapacity.push_back ({ i, isInput });
                lilv_instance_connect_port (instance, i, sequence);
            }
        }
        chunkType = host.urids.map (LV2_ATOM__Chunk);
        floatType = host.urids.map (LV2_ATOM__Float);
        for (auto* node : { audioPort, controlPort, inputPort, atomPort })
            lilv_node_free (node);
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance == nullptr)
            return;
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    /** Deactivated and activated again, as a host does when its user switches the plug-in off and on. */
    void restart()
    {
        lilv_instance_deactivate (instance);
        lilv_instance_activate (instance);
    }

    bool ok() const { return instance != nullptr && ! inputs.empty() && inputs.size() == outputs.size(); }
    size_t settingsFound() const { return settingsApplied; }
    int channels() const { return static_cast<int> (inputs.size()); }

    /** Processes frames interleaved with the given channel count (1 or 2); mono feeds every input. */
    void process (const float* in, float* out, int frames, int fileChannels)
    {
        for (int done = 0; done < frames;)
        {
            const int n = std::min (block, frames - done);
            for (size_t c = 0; c < inputs.size(); ++c)
                for (int i = 0; i < n; ++i)
                    (*inputs[c])[(size_t) i] =
                        in[(size_t) ((done + i) * fileChannels) + std::min<size_t> (c, (size_t) fileChannels - 1)];
            for (auto [index, isInput] : atomCapacity)
                if (! isInput)
                {
                    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms[index].data());
                    sequence->atom.type = chunkType;
                    sequence->atom.size = 8192 - sizeof (LV2_Atom);
                }
            lilv_instance_run (instance, (uint32_t) n);
            for (int c = 0; c < fileChannels; ++c)
                for (int i = 0; i < n; ++i)
                    out[(size_t) ((done + i) * fileChannels + c)] = (*outputs[(size_t) c])[(size_t) i];
            done += n;
        }
    }

    LV2_Handle handle() const { return lilv_instance_get_handle (instance); }
    float& control (uint32_t port) { return controls[port]; }

    /** The plug-in's own state (not the port values), as a host saves it with a session. */
    LilvState* saveState (const LilvPlugin* plugin, HostFeatures& host) const
    {
        return lilv_state_new_from_instance (plugin, instance, &host.map, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    }

    /** Restores a preset as hosts do: the plug-in's state, if it holds any, and its port values,
        written into this host's port buffers. */
    void applyPreset (const LilvState* preset, HostFeatures& host)
    {
        const LV2_Feature mapFeature{ LV2_URID__map, &host.map };
        const LV2_Feature* features[] = { &mapFeature, nullptr };
        lilv_state_restore (preset, instance, setPortValue, this, 0, features);
    }

    /** The number of port values the last applyPreset wrote. */
    size_t presetValuesWritten() const { return presetValues; }

    /** Restores the plug-in's state and leaves the ports alone. */
    void restoreState (const LilvState* state) const
    {
        lilv_state_restore (state, instance, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    }

private:
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& instance = *static_cast<Instance*> (self);
        const auto index = instance.symbols.find (symbol);
        if (index == instance.symbols.end() || size != sizeof (float) || type != instance.floatType)
        {
            std::fprintf (stderr, "lv2_cycle_host: a preset value for '%s' the host cannot set\n", symbol);
            return;
        }
        std::memcpy (&instance.controls[index->second], value, sizeof (float));
        ++instance.presetValues;
    }

    LilvInstance* instance = nullptr;
    int block;
    size_t settingsApplied = 0;
    size_t presetValues = 0;
    LV2_URID floatType = 0;
    std::map<std::string, uint32_t> symbols; // control input ports
    LV2_URID chunkType = 0;
    std::vector<float> controls;
    std::vector<std::vector<uint8_t>> atoms;
    std::vector<std::vector<float>> audio;
    std::vector<std::vector<float>*> inputs, outputs;
    std::vector<std::pair<uint32_t, bool>> atomCapacity;
};

/** Noise with bursts, the same on every run. */
std::vector<float> testSignal (int frames)
{
    std::vector<float> signal ((size_t) frames * 2);
    uint32_t seed = 12345;
    for (int i = 0; i < frames; ++i)
    {
        const float burst = (i / 4800) % 2 == 0 ? 0.8f : 0.1f;
        for (int c = 0; c < 2; ++c)
        {
            seed = seed * 1664525u + 1013904223u;
            signal[(size_t) (i * 2 + c)] = burst * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
        }
    }
    return signal;
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "lv2_cycle_host: %s\n", message.c_str());
    return 1;
}
} // namespace

int compareSounds (const char* first, const char* second, long long fromFrame)
{
    SF_INFO a{}, b{};
    std::vector<float> x, y;
    if (! tamo::test::readSound (first, a, x) || ! tamo::test::readSound (second, b, y))
        return fail (std::string ("cannot read ") + first + " or " + second);
    if (a.frames != b.frames || a.channels != b.channels || a.samplerate != b.samplerate)
        return fail ("the files differ in length, channels or rate");
    if (fromFrame < 0 || fromFrame >= a.frames)
        return fail ("no frame " + std::to_string (fromFrame) + " to compare from");
    size_t differing = 0;
    for (size_t i = (size_t) (fromFrame * a.channels); i < x.size(); ++i)
        if (std::memcmp (&x[i], &y[i], sizeof (float)) != 0)
            ++differing;
    if (differing != 0)
        return fail (std::to_string (differing) + " of " + std::to_string (x.size()) + " samples differ");
    std::printf ("ok: %s equals %s bit for bit (%lld frames from frame %lld)\n", first, second, (long long) a.frames,
                 fromFrame);
    return 0;
}

int nearSounds (const char* expectedPath, const char* gotPath, double tolerance, long long fromFrame, long long cut)
{
    SF_INFO a{}, b{};
    std::vector<float> x, y;
    if (! tamo::test::readSound (expectedPath, a, x) || ! tamo::test::readSound (gotPath, b, y))
        return fail (std::string ("cannot read ") + expectedPath + " or " + gotPath);
    if (a.channels != b.channels || a.samplerate != b.samplerate)
        return fail ("the files differ in channels or rate");
    const auto channels = static_cast<size_t> (a.channels);
    const auto firstSound = [channels] (const std::vector<float>& samples)
    {
        size_t i = 0;
        while (i < samples.size() && samples[i] == 0.0f)
            ++i;
        return i / channels;
    };
    size_t fromX = 0, fromY = 0, frames = x.size() / channels;
    if (cut >= 0)
    {
        fromX = firstSound (x);
        fromY = firstSound (y);
        const auto have = y.size() / channels - fromY;
        const auto sounding = frames - fromX;
        if (sounding <= static_cast<size_t> (cut))
            return fail (std::string (expectedPath) + " is silent or shorter than " + std::to_string (cut) + " frames");
        frames = sounding - static_cast<size_t> (cut);
        if (have < frames)
            return fail (std::string (gotPath) + " has " + std::to_string (have) + " frames from its first sound, "
                         + std::to_string (frames) + " expected");
    }
    else if (a.frames != b.frames)
        return fail ("the files differ in length");
    else if (fromFrame < 0 || fromFrame >= a.frames)
        return fail ("no frame " + std::to_string (fromFrame) + " to compare from");
    double largest = 0.0;
    size_t at = 0, firstAbove = frames;
    for (size_t i = static_cast<size_t> (fromFrame) * channels; i < frames * channels; ++i)
    {
        const auto difference =
            std::abs (static_cast<double> (x[fromX * channels + i]) - static_cast<double> (y[fromY * channels + i]));
        if (difference > largest)
        {
            largest = difference;
            at = i / channels;
        }
        if (difference > tolerance && firstAbove == frames)
            firstAbove = i / channels;
    }
    std::printf ("largest difference %.3g at frame %zu of %zu compared (%s from frame %zu, %s from frame %zu)\n",
                 largest, at, frames, expectedPath, fromX, gotPath, fromY);
    if (largest > tolerance)
        return fail ("the difference is above " + std::to_string (tolerance) + " from frame "
                     + std::to_string (firstAbove) + " on");
    return 0;
}

int printOnsets (const char* path)
{
    SF_INFO info{};
    std::vector<float> samples;
    if (! tamo::test::readSound (path, info, samples))
        return fail (std::string ("cannot read ") + path);
    const auto channels = static_cast<size_t> (info.channels);
    for (size_t channel = 0; channel < channels; ++channel)
    {
        long long onset = -1;
        for (size_t i = channel; i < samples.size(); i += channels)
            if (samples[i] != 0.0f)
            {
                onset = static_cast<long long> (i / channels);
                break;
            }
        std::printf (channel == 0 ? "%lld" : " %lld", onset);
    }
    std::printf ("\n");
    return 0;
}

/** What the UI wrote to control ports, in order; the host sets the ports to it as a DAW does.
    Grabs and releases (ui:touch) are written down among the values, as NaN (grabbed) and infinity
    (released), so that their order shows. */
struct PortWrites
{
    Instance* instance = nullptr;
    std::vector<std::pair<uint32_t, float>> written;

    static void touch (LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
    {
        static_cast<PortWrites*> (handle)->written.emplace_back (
            port, grabbed ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity());
    }

    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        auto& self = *static_cast<PortWrites*> (controller);
        if (format != 0 || size != sizeof (float))
            return;
        float value;
        std::memcpy (&value, buffer, sizeof (value));
        self.written.emplace_back (port, value);
        self.instance->control (port) = value;
    }
};

int portIndex (const LilvPlugin* plugin, LilvWorld* world, const char* symbol)
{
    LilvNode* name = lilv_new_string (world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, name);
    lilv_node_free (name);
    return port != nullptr ? (int) lilv_port_get_index (plugin, port) : -1;
}

/** The bundle's preset with this label, as a host finds it: among the plug-in's related
    pset:Presets, its description loaded on demand. Null when there is none. */
LilvState* findPreset (LilvWorld* world, const LilvPlugin* plugin, HostFeatures& host, const std::string& label)
{
    LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
    LilvNode* labelPredicate = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
    LilvState* found = nullptr;
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* presetUri = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world, presetUri);
        LilvNode* name = lilv_world_get (world, presetUri, labelPredicate, nullptr);
        if (found == nullptr && name != nullptr && label == lilv_node_as_string (name))
            found = lilv_state_new_from_world (world, &host.map, presetUri);
        lilv_node_free (name);
    }
    lilv_nodes_free (presets);
    lilv_node_free (labelPredicate);
    lilv_node_free (presetClass);
    return found;
}

int showUi (LilvWorld* world, const LilvPlugin* plugin, const std::vector<float>& signal)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return fail ("no display");
    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 600, 520, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);

    // The plug-in's X11 UI, from the binary its Turtle names.
    LilvUIs* uis = lilv_plugin_get_uis (plugin);
    const LilvUI* ui = lilv_uis_size (uis) > 0 ? lilv_uis_get (uis, lilv_uis_begin (uis)) : nullptr;
    if (ui == nullptr)
        return fail ("the plug-in names no UI");
    char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    void* library = dlopen (binary, RTLD_NOW);
    lilv_free (binary);
    auto* entry = library != nullptr ? (LV2UI_DescriptorFunction) dlsym (library, "lv2ui_descriptor") : nullptr;
    const LV2UI_Descriptor* descriptor = entry != nullptr ? entry (0) : nullptr;
    if (descriptor == nullptr || std::string (descriptor->URI) != lilv_node_as_uri (lilv_ui_get_uri (ui)))
        return fail ("the UI binary has no descriptor for its UI");

    HostFeatures host (false);
    Instance instance (world, plugin, host, 512);
    Instance saved (world, plugin, host, 512, { { "freq", 8250.0f }, { "threshold", -41.5f } });
    if (! instance.ok() || ! saved.ok())
        return fail ("instantiation failed");
    std::vector<float> scratch (512 * 2);
    instance.process (signal.data(), scratch.data(), 256, 2);
    saved.process (signal.data(), scratch.data(), 256, 2);

    PortWrites writes{ &instance, {} };
    LV2_Feature instanceAccess{ LV2_INSTANCE_ACCESS_URI, instance.handle() };
    LV2_Feature parent{ LV2_UI__parent, (void*) (uintptr_t) window };
    LV2_Feature idleFeature{ LV2_UI__idleInterface, nullptr };
    LV2_Feature mapFeature{ LV2_URID__map, &host.map };
    LV2UI_Touch touch{ &writes, PortWrites::touch };
    LV2_Feature touchFeature{ LV2_UI__touch, &touch };
    const LV2_Feature* features[] = { &instanceAccess, &parent, &idleFeature, &mapFeature, &touchFeature, nullptr };
    LV2UI_Widget widget = nullptr;
    char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
    LV2UI_Handle handle = descriptor->instantiate (descriptor, lilv_node_as_uri (lilv_plugin_get_uri (plugin)), bundle,
                                                   PortWrites::write, &writes, &widget, features);
    lilv_free (bundle);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    if (handle == nullptr || idle == nullptr)
        return fail ("the UI did not open");

    // Half a second of what a host does: idle calls to the UI and blocks for the plug-in.
    auto runFor = [&] (int rounds)
    {
        for (int i = 0; i < rounds; ++i)
        {
            idle->idle (handle);
            instance.process (signal.data(), scratch.data(), 256, 2);
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
            }
            usleep (20000);
        }
    };
    runFor (10);
    if (! writes.written.empty())
        return fail ("the UI reported values the ports already show");

    // A preset or a session restored into the plug-in: its new values reach the host's ports, once.
    LilvState* state = saved.saveState (plugin, host);
    instance.restoreState (state);
    lilv_state_free (state);
    runFor (25);
    const int freq = portIndex (plugin, world, "freq"), threshold = portIndex (plugin, world, "threshold");
    const std::vector<std::pair<uint32_t, float>> expected = { { (uint32_t) freq, 8250.0f },
                                                               { (uint32_t) threshold, -41.5f } };
    if (writes.written != expected)
    {
        for (auto [port, value] : writes.written)
            std::fprintf (stderr, "written: port %u = %g\n", port, (double) value);
        return fail ("the restored values did not reach the ports once each");
    }

    // The host moves a port: the plug-in follows and nothing is written back.
    writes.written.clear();
    instance.control ((uint32_t) portIndex (plugin, world, "range")) = 18.0f;
    runFor (25);
    if (! writes.written.empty())
        return fail ("a port the host moved was written back");

    // A drag on the frequency knob (the window sits at the display's corner, the knob's centre at
    // 176, 333 in the editor at 100 %): grabbed, values that rise, released after the last value.
    writes.written.clear();
    if (std::system ("(sleep 0.3; xdotool mousemove 176 333 mousedown 1 sleep 0.2 mousemove 176 318 sleep 0.2 "
                     "mousemove 176 303 sleep 0.2 mouseup 1) &")
        != 0)
        return fail ("xdotool could not be started");
    runFor (150);
    const auto& drag = writes.written;
    const bool grabbedFirst =
        ! drag.empty() && drag.front().first == (uint32_t) freq && std::isnan (drag.front().second);
    const bool releasedLast =
        drag.size() >= 3 && drag.back().first == (uint32_t) freq && std::isinf (drag.back().second);
    bool risingValues = drag.size() >= 3;
    for (size_t i = 1; risingValues && i + 1 < drag.size(); ++i)
        risingValues = drag[i].first == (uint32_t) freq && drag[i].second > (i == 1 ? 8250.0f : drag[i - 1].second);
    if (! grabbedFirst || ! releasedLast || ! risingValues)
    {
        for (auto [port, value] : drag)
            std::fprintf (stderr, "during the drag: port %u = %g\n", port, (double) value);
        return fail ("the drag did not reach the host as a grab, rising values and a release");
    }

    descriptor->cleanup (handle);
    XDestroyWindow (display, window);
    XCloseDisplay (display);
    std::printf ("ok: the UI reported a restored state to the ports once, wrote nothing back, and reported a "
                 "drag as a grab, %zu rising values and a release\n",
                 drag.size() - 2);
    return 0;
}

int main (int argc, char** argv)
{
    if ((argc == 4 || argc == 5) && std::string (argv[1]) == "compare")
        return compareSounds (argv[2], argv[3], argc == 5 ? std::atoll (argv[4]) : 0);

    if ((argc == 5 || argc == 6) && std::string (argv[1]) == "near")
        return nearSounds (argv[2], argv[3], std::atof (argv[4]), argc == 6 ? std::atoll (argv[5]) : 0, -1);
    if (argc == 3 && std::string (argv[1]) == "onsets")
        return printOnsets (argv[2]);
    if (argc == 6 && std::string (argv[1]) == "live")
        return nearSounds (argv[2], argv[3], std::atof (argv[4]), 0, std::max (0LL, std::atoll (argv[5])));

    if (argc < 4)
        return fail (
            "usage: lv2_cycle_host cycles|exit-alive|audacity|restored|preset|ui BUNDLE URI [ROUNDS | IN.wav OUT.wav]");
    const std::string mode = argv[1];

    LilvWorld* world = lilv_world_new();
    LilvNode* bundle = lilv_new_file_uri (world, nullptr, (std::string (argv[2]) + "/").c_str());
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);
    LilvNode* uri = lilv_new_uri (world, argv[3]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);
    if (plugin == nullptr)
        return fail (std::string ("no plug-in ") + argv[3] + " in " + argv[2]);

    const auto signal = testSignal (48000);
    std::vector<float> output (signal.size());

    if (mode == "cycles")
    {
        HostFeatures host (false);
        const int rounds = argc > 4 ? std::atoi (argv[4]) : 10;
        for (int round = 0; round < rounds; ++round)
        {
            // Two instances overlap; they go in the other order every second round.
            auto first = std::make_unique<Instance> (world, plugin, host, 512);
            auto second = std::make_unique<Instance> (world, plugin, host, 256);
            if (! first->ok() || ! second->ok())
                return fail ("instantiation failed in round " + std::to_string (round));
            first->process (signal.data(), output.data(), 9600, 2);
            second->process (signal.data(), output.data(), 9600, 2);
            first->restart();
            first->process (signal.data(), output.data(), 9600, 2);
            if (round % 2 == 0)
                first.reset();
            second.reset();
            first.reset();
        }
        lilv_world_free (world);
        std::printf ("ok: %d rounds of two instances\n", rounds);
        return 0;
    }

    if (mode == "exit-alive")
    {
        // What a host does that ends without freeing its plug-ins: the library stays loaded,
        // instances keep their threads, and the process exits from main.
        static HostFeatures host (false);
        auto* first = new Instance (world, plugin, host, 512);
        auto* second = new Instance (world, plugin, host, 512);
        if (! first->ok() || ! second->ok())
            return fail ("instantiation failed");
        first->process (signal.data(), output.data(), 4800, 2);
        second->process (signal.data(), output.data(), 4800, 2);
        std::printf ("ok: leaving with two instances alive\n");
        return 0;
    }

    if ((mode == "audacity" || mode == "restored" || mode == "preset") && argc >= 6)
    {
        const bool preset = mode == "preset";
        if (preset && argc < 7)
            return fail ("the preset mode needs a preset's label");
        PortSettings settings;
        for (int i = preset ? 7 : 6; i < argc; ++i)
        {
            const std::string setting = argv[i];
            const auto equals = setting.find ('=');
            if (equals == std::string::npos)
                return fail ("a setting is SYMBOL=VALUE, not " + setting);
            settings.emplace_back (setting.substr (0, equals), std::strtof (setting.c_str() + equals + 1, nullptr));
        }
        HostFeatures host (! preset); // presets: as jalv and Ardour offer
        SF_INFO info{};
        std::vector<float> input;
        if (! tamo::test::readSound (argv[4], info, input) || info.channels < 1 || info.channels > 2)
            return fail (std::string ("cannot read ") + argv[4]);
        host.sampleRate = (float) info.samplerate;

        std::vector<float> processed (input.size());
        {
            Instance instance (world, plugin, host, 512, mode == "restored" ? PortSettings{} : settings);
            if (! instance.ok())
                return fail ("the plug-in did not instantiate with the host's features and options");
            if (preset)
            {
                if (instance.settingsFound() != settings.size())
                    return fail ("a setting names no control input port");
                LilvState* state = findPreset (world, plugin, host, argv[6]);
                if (state == nullptr)
                    return fail (std::string ("no preset labelled '") + argv[6] + "'");
                instance.applyPreset (state, host);
                lilv_state_free (state);
                if (instance.presetValuesWritten() == 0)
                    return fail ("the preset set no port");
            }
            else if (mode == "restored")
            {
                Instance saved (world, plugin, host, 512, settings);
                if (! saved.ok() || saved.settingsFound() != settings.size())
                    return fail ("a setting names no control input port");
                std::vector<float> scratch (512 * 2);
                saved.process (input.data(), scratch.data(), 256, info.channels); // the ports take effect
                LilvState* state = saved.saveState (plugin, host);
                if (state == nullptr)
                    return fail ("the plug-in saved no state");
                instance.restoreState (state);
                lilv_state_free (state);
            }
            else if (instance.settingsFound() != settings.size())
                return fail ("a setting names no control input port");
            instance.process (input.data(), processed.data(), (int) info.frames, info.channels);
        }

        if (! tamo::test::writeFloatWav (argv[5], info.samplerate, info.channels, processed.data(), info.frames))
            return fail (std::string ("cannot write ") + argv[5]);
        lilv_world_free (world);
        std::printf ("ok: processed %lld frames as %s would\n", (long long) info.frames,
                     preset ? "a host with a preset applied" : "Audacity");
        return 0;
    }

    if (mode == "ui")
        return showUi (world, plugin, signal);

    return fail ("unknown mode " + mode);
}
