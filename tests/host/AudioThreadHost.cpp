// A small host that drives the built bundles from an audio thread of its own, the way a DAW does,
// and counts what the plug-in calls on that thread (run it with AudioThreadCalls' library in
// LD_PRELOAD):
//   audio_thread_host lv2 BUNDLE URI        the LV2 through lilv
//   audio_thread_host vst3 MODULE.so        the VST3 through the SDK's interfaces, no framework
//   audio_thread_host lv2-idle ... SECONDS, vst3-idle ... SECONDS
//                                           loaded and active, left idle (bench/idle_cpu.sh)
// After a warm-up it runs 1000 blocks of 256 frames at 48 kHz, every parameter moving every block and
// the bypass and listen switches toggling, and counts only inside the plug-in's run or process call.
// It fails when the plug-in allocates, frees, makes a system call, or takes more than one lock per
// block (the framework's own callback lock around processBlock). Prints the counts either way.
#include "AudioThreadCalls.h"

#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <unistd.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// 256 frames at 48 kHz last 5.33 ms, so the 1000 counted blocks stand for about 5.3 s of sound.
constexpr int blockFrames = 256;
// Work that the plug-in does once, in its first blocks, falls into the warm-up and is not counted.
constexpr int warmUpBlocks = 300;
constexpr int countedBlocks = 1000;
constexpr double sampleRate = 48000.0;

using Counter = void (*)();
using Reader = unsigned long (*) (AudioThreadCallKind);

// The counter library's functions, looked up at run time and not linked, so that the program also
// starts without the library: idle runs do not need it, and other runs can say that it is missing.
struct Marks
{
    Counter begin = nullptr, end = nullptr, reset = nullptr;
    Reader read = nullptr;

    // RTLD_DEFAULT searches the global scope, which includes preloaded libraries. If one of the
    // four names is missing this returns false, and the pointers must not be called.
    bool load()
    {
        begin = reinterpret_cast<Counter> (dlsym (RTLD_DEFAULT, "audio_thread_calls_begin"));
        end = reinterpret_cast<Counter> (dlsym (RTLD_DEFAULT, "audio_thread_calls_end"));
        reset = reinterpret_cast<Counter> (dlsym (RTLD_DEFAULT, "audio_thread_calls_reset"));
        read = reinterpret_cast<Reader> (dlsym (RTLD_DEFAULT, "audio_thread_calls_count"));
        return begin != nullptr && end != nullptr && reset != nullptr && read != nullptr;
    }
};

Marks marks;
int idleSeconds = 0; // when set, the plug-in is loaded and left idle instead of run

/** A test signal with sibilance-like bursts, so the de-esser works while it is counted. */
void fillInput (std::vector<float>& left, std::vector<float>& right, long block)
{
    for (int i = 0; i < blockFrames; ++i)
    {
        // Time comes from the running frame number, so the waves continue across block borders:
        // frame 0 of block 1 is at 256 / 48000 s.
        const double t = static_cast<double> (block * blockFrames + i) / sampleRate;
        // The level is 0.5 for the first 80 ms of each quarter second and 0.05 for the rest, a
        // step of 20 dB.
        const double burst = std::fmod (t, 0.25) < 0.08 ? 0.5 : 0.05;
        left[(size_t) i] =
            static_cast<float> (burst * std::sin (2.0 * M_PI * 7000.0 * t) + 0.2 * std::sin (2.0 * M_PI * 220.0 * t));
        // The quieter right channel makes the two differ, so swapped channels would not pass as an
        // unchanged sound.
        right[(size_t) i] = left[(size_t) i] * 0.8f;
    }
}

/** What the host expects of a block's sound: with the bypass on for a while, the input as it came;
    with it off, the input de-essed. Shows that the values the host moved reached the plug-in. */
struct Expectation
{
    std::function<bool()> bypassed;          // as the host last set it
    std::function<bool()> outputEqualsInput; // of the block just run
};

/** Runs the blocks on a thread of its own; move (block) sets the host's values before each block,
    process (block) calls into the plug-in and is the only part counted after the warm-up. */
int runAudioThread (const char* format, const std::function<void (long)>& move,
                    const std::function<void (long)>& process, const Expectation& expect)
{
    // Returns before a thread is made, so neither the callbacks nor the marks, which stay unset in
    // idle mode, are touched.
    if (idleSeconds > 0)
    {
        // Loaded and active, nothing to process: what the process costs while the host waits.
        std::printf ("%s: loaded, idle for %d s\n", format, idleSeconds);
        // The line must get out before the long sleep, also when the output goes to a pipe and is
        // buffered.
        std::fflush (stdout);
        std::this_thread::sleep_for (std::chrono::seconds (idleSeconds));
        return 0;
    }

    // Written on the audio thread and read here after the join, which orders the accesses, so
    // plain ints will do.
    int settledBypassed = 0, bypassedChanged = 0, activeUnchanged = 0, activeBlocks = 0;
    std::thread audio (
        [&]
        {
            int bypassedFor = 0;
            for (long block = 0; block < warmUpBlocks + countedBlocks; ++block)
            {
                // Counting covers blocks 300 to 1299 and starts from zero.
                if (block == warmUpBlocks)
                    marks.reset();
                // Stays outside the marks: building the input and the parameter values is the
                // host's work, not the plug-in's.
                move (block);
                if (block >= warmUpBlocks)
                    marks.begin();
                process (block);
                // The mark must come off before the sleep below, which would otherwise be counted
                // as a system call.
                if (block >= warmUpBlocks)
                    marks.end();
                // Length of the current bypass in blocks, this one included; it falls back to 0 as
                // soon as the bypass is off.
                bypassedFor = expect.bypassed() ? bypassedFor + 1 : 0;
                const bool same = expect.outputEqualsInput();
                // From the 21st block on, after about 107 ms of bypass. Blocks 1 to 20 of a bypass
                // belong to neither group, as the sound may still be fading.
                if (bypassedFor > 20) // past the fade
                {
                    ++settledBypassed;
                    bypassedChanged += same ? 0 : 1;
                }
                else if (bypassedFor == 0)
                {
                    // An active block may leave the sound as it was, for instance when there is
                    // nothing to reduce, so these are collected and judged together after the run.
                    ++activeBlocks;
                    activeUnchanged += same ? 1 : 0;
                }
                // The plug-in's message thread gets its turn, as it does between a host's callbacks.
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });
    audio.join();

    // Checked before the counts, which would mean little if the values had not arrived. It fails
    // if a settled bypassed block changed the sound, if no active block did, or if one of the two
    // kinds never occurred.
    if (settledBypassed == 0 || bypassedChanged != 0 || activeBlocks == 0 || activeUnchanged == activeBlocks)
    {
        std::fprintf (stderr,
                      "%s: the host's values did not reach the plug-in: %d of %d bypassed blocks changed the sound, "
                      "%d of %d active blocks left it as it was\n",
                      format, bypassedChanged, settledBypassed, activeUnchanged, activeBlocks);
        return 1;
    }

    const auto allocations = marks.read (audio_thread_alloc);
    const auto frees = marks.read (audio_thread_free);
    const auto locks = marks.read (audio_thread_lock);
    const auto syscalls = marks.read (audio_thread_syscall);
    std::printf ("%s: %d blocks of %d: malloc %lu, free %lu, locks %lu, system calls %lu\n", format, countedBlocks,
                 blockFrames, allocations, frees, locks, syscalls);
    // The lock limit applies to the sum over the counted blocks, 1000 in total.
    const bool clean = allocations == 0 && frees == 0 && syscalls == 0 && locks <= (unsigned long) countedBlocks;
    if (! clean)
        std::fprintf (stderr,
                      "%s: the audio thread is not clean (allowed: no allocation, free or system call, "
                      "at most one lock per block)\n",
                      format);
    return clean ? 0 : 1;
}

/** Parameter values for block b: the continuous ones sweep, the switches toggle at their own pace. */
float sweep (long block, int which)
{
    // Moves between 0.05 and 0.95 and so never touches the ends of a range. One cycle takes about
    // 126 blocks, and which shifts the phase so that the parameters do not move in step.
    return static_cast<float> (0.5 + 0.45 * std::sin (0.05 * (double) block + which));
}
// Starts off and changes after each period: with 40, blocks 0 to 39 are off, 40 to 79 on, 80 to
// 119 off again.
bool toggled (long block, int period) { return (block / period) % 2 == 1; }

//==============================================================================
struct UridTable
{
    // A URI's id is its index plus one, because LV2 keeps 0 for "no id". Entries must therefore
    // never be removed or reordered while the plug-in lives.
    std::vector<std::string> uris;

    // Static, since LV2 wants a plain C function; the table comes in through the handle. The same
    // URI gives the same id each time, as the protocol demands.
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& table = *static_cast<UridTable*> (handle);
        for (size_t i = 0; i < table.uris.size(); ++i)
            if (table.uris[i] == uri)
                return static_cast<LV2_URID> (i + 1);
        table.uris.emplace_back (uri);
        // The size after the insertion is the new index plus one: the third URI gets id 3.
        return static_cast<LV2_URID> (table.uris.size());
    }
};

int runLv2 (const char* bundle, const char* uri)
{
    LilvWorld* world = lilv_world_new();
    // The bundle URI must name a directory, so it has to end with a slash.
    LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, (std::string (bundle) + "/").c_str());
    // Loads this bundle alone, so an installed copy of the plug-in cannot be picked up by mistake.
    lilv_world_load_bundle (world, bundleUri);
    LilvNode* pluginUri = lilv_new_uri (world, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "lv2: %s not found in %s\n", uri, bundle);
        return 1;
    }

    // The table, the map, the options and the features live on this stack frame. The plug-in may
    // keep pointers to them, so they have to outlast the instance, which is freed before this
    // function returns.
    UridTable urids;
    LV2_URID_Map map{ &urids, UridTable::map };
    int32_t maxBlock = blockFrames;
    float rate = static_cast<float> (sampleRate);
    // An array without a length: the entry of zeros at the end tells the plug-in where to stop.
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, UridTable::map (&urids, LV2_BUF_SIZE__maxBlockLength), sizeof (maxBlock),
          UridTable::map (&urids, LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, UridTable::map (&urids, LV2_PARAMETERS__sampleRate), sizeof (rate),
          UridTable::map (&urids, LV2_ATOM__Float), &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature{ LV2_URID__map, &map };
    const LV2_Feature optionsFeature{ LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    // Carries no data; its presence promises that run never gets more frames than the maximum
    // block length in the options.
    const LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvInstance* instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "lv2: instantiation failed\n");
        return 1;
    }

    const auto ports = lilv_plugin_get_num_ports (plugin);
    // The plug-in is given addresses inside these vectors, which are sized to the port count and
    // indexed by port. They must not be resized once ports are connected, or it would read and
    // write freed memory.
    std::vector<float> controls (ports, 0.0f);
    std::vector<std::vector<float>> audio (ports);
    // 1024 words of 64 bits give each atom port 8192 bytes with the 8-byte alignment that atoms
    // need.
    std::vector<std::array<std::uint64_t, 1024>> atoms (ports);
    std::vector<std::vector<float>*> inputs, outputs;
    std::vector<uint32_t> outputSequences;
    std::map<std::string, uint32_t> symbols;
    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    const auto sequenceType = UridTable::map (&urids, LV2_ATOM__Sequence);
    const auto chunkType = UridTable::map (&urids, LV2_ATOM__Chunk);
    for (uint32_t i = 0; i < ports; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            // Sized before its address is handed over, since assign may move the storage.
            audio[i].assign (blockFrames, 0.0f);
            lilv_instance_connect_port (instance, i, audio[i].data());
            (isInput ? inputs : outputs).push_back (&audio[i]);
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            LilvNode* value = nullptr;
            // Asks for the default value alone. A port that states none leaves value null and
            // starts at 0.
            lilv_port_get_range (plugin, port, &value, nullptr, nullptr);
            controls[i] = value != nullptr ? lilv_node_as_float (value) : 0.0f;
            lilv_node_free (value);
            symbols[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = i;
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms[i].data());
            sequence->atom.type = sequenceType;
            // An empty sequence: the size covers the 8-byte body header and no events. Input ports
            // keep this content for the whole run.
            sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
            if (! isInput)
                outputSequences.push_back (i);
            lilv_instance_connect_port (instance, i, sequence);
        }
    }
    for (auto* node : { audioClass, controlClass, inputClass, atomClass })
        lilv_node_free (node);
    // Must come before the look-ups below, since operator[] on a missing symbol would add it with
    // index 0 and quietly steer port 0. The stereo check rides along in the same condition.
    for (const char* needed : { "freq", "threshold", "range", "listen", "bypass", "enabled" })
        if (symbols.count (needed) == 0 || inputs.size() != 2 || outputs.size() != 2)
        {
            std::fprintf (stderr, "lv2: the plug-in lacks the stereo ports or the control port '%s'\n", needed);
            return 1;
        }

    lilv_instance_activate (instance);
    // References to the floats that the plug-in reads through its ports, so assigning to one is
    // what moves the control.
    auto& freq = controls[symbols["freq"]];
    auto& threshold = controls[symbols["threshold"]];
    auto& range = controls[symbols["range"]];
    auto& listen = controls[symbols["listen"]];
    auto& bypass = controls[symbols["bypass"]];
    auto& enabled = controls[symbols["enabled"]];
    bool bypassed = false; // the switch the host moved last wins
    const int result = runAudioThread (
        "LV2",
        [&] (long block)
        {
            // With the sweep between 0.05 and 0.95 this gives 2500 to 11500 for freq; threshold
            // runs from -3 to -57 and range from 1.2 to 22.8.
            freq = 2000.0f + 10000.0f * sweep (block, 0);
            threshold = -60.0f * sweep (block, 1);
            range = 24.0f * sweep (block, 2);
            listen = toggled (block, 40) ? 1.0f : 0.0f;
            const float bypassNow = toggled (block, 70) ? 1.0f : 0.0f;
            const float enabledNow = toggled (block, 110) ? 0.0f : 1.0f;
            // Either switch can set or clear the bypass, and the one that moved decides. At block
            // 110 enabled drops to 0 while bypass is already 1; at block 140 bypass returns to 0
            // and ends the bypass, although enabled stays 0 until block 220.
            if (bypassNow != bypass)
                bypassed = bypassNow > 0.5f;
            if (enabledNow != enabled)
                bypassed = enabledNow < 0.5f;
            // Stored after the comparisons, because until then the ports still hold the previous
            // block's values.
            bypass = bypassNow;
            enabled = enabledNow;
            fillInput (*inputs[0], *inputs[1], block);
            for (auto index : outputSequences)
            {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms[index].data());
                // An output atom port tells the plug-in its capacity through this header, and the
                // plug-in overwrites it with what it wrote. So it has to be set again before each
                // run: 8192 bytes less the 8-byte header leaves 8184.
                sequence->atom.type = chunkType;
                sequence->atom.size = sizeof (atoms[index]) - sizeof (LV2_Atom);
            }
        },
        [&] (long) { lilv_instance_run (instance, blockFrames); },
        { [&] { return bypassed; }, [&] { return *inputs[0] == *outputs[0] && *inputs[1] == *outputs[1]; } });

    // Takes things down in the reverse order: the instance goes before the world that holds the
    // plug-in's data.
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    lilv_node_free (pluginUri);
    lilv_node_free (bundleUri);
    lilv_world_free (world);
    return result;
}

//==============================================================================
using namespace Steinberg;
} // namespace

// The interface ids this host asks for.
namespace Steinberg
{
// The interface classes only declare their static iid. These lines define it; without them the
// uses of iid below would not link.
DEF_CLASS_IID (FUnknown)
DEF_CLASS_IID (IPluginBase)
DEF_CLASS_IID (IPluginFactory)
namespace Vst
{
DEF_CLASS_IID (IComponent)
DEF_CLASS_IID (IAudioProcessor)
DEF_CLASS_IID (IEditController)
DEF_CLASS_IID (IConnectionPoint)
DEF_CLASS_IID (IHostApplication)
DEF_CLASS_IID (IComponentHandler)
} // namespace Vst
} // namespace Steinberg

namespace
{
using namespace Steinberg;

/** The parameter changes of one block: one point per parameter, fixed storage, nothing allocated
    while the plug-in reads them (its reads are counted). Also serves as the output list. */
class ParameterChanges final : public Vst::IParameterChanges
{
public:
    class Queue final : public Vst::IParamValueQueue
    {
    public:
        Vst::ParamID id = 0;
        // Points are kept in the order in which they are added and are not sorted by offset. The
        // host adds one per block, and the remaining room is for what the plug-in writes to the
        // output list.
        std::array<std::pair<int32, Vst::ParamValue>, 16> points{};
        int32 count = 0;

        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return count; }
        tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
        {
            if (index < 0 || index >= count)
                return kResultFalse;
            offset = points[(size_t) index].first;
            value = points[(size_t) index].second;
            return kResultTrue;
        }
        tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
        {
            // A full queue refuses the point and keeps what it has, since growing would allocate
            // on the audio thread.
            if (count >= (int32) points.size())
                return kResultFalse;
            points[(size_t) count] = { offset, value };
            index = count++;
            return kResultTrue;
        }
        tresult PLUGIN_API queryInterface (const TUID, void**) override { return kNoInterface; }
        // The count is fixed at 1 because the host owns the object: queues are array elements, and
        // a release by the plug-in must not delete them.
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
    };

    // Forgets the queues without wiping them; addParameterData resets a queue when it hands it out
    // again.
    void clear() { used = 0; }
    void set (Vst::ParamID id, double value)
    {
        int32 index = 0;
        // Puts the value at the block's first frame. With no queue left the change is dropped; a
        // second set of the same id adds a further point to its queue.
        if (auto* queue = addParameterData (id, index))
            queue->addPoint (0, value, index);
    }

    int32 PLUGIN_API getParameterCount() override { return used; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < used ? &queues[(size_t) index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // One queue per parameter: an id already in the list gets its existing queue back, and
        // index is set within the return expression.
        for (int32 i = 0; i < used; ++i)
            if (queues[(size_t) i].id == id)
                return &queues[(size_t) (index = i)];
        if (used >= (int32) queues.size())
            return nullptr;
        auto& queue = queues[(size_t) used];
        queue.id = id;
        // The slot may still hold points from an earlier block, so its count starts again at 0.
        queue.count = 0;
        index = used++;
        return &queue;
    }
    tresult PLUGIN_API queryInterface (const TUID, void**) override { return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    // Room for 32 different parameters in a block; a further one gets a null queue.
    std::array<Queue, 32> queues;
    int32 used = 0;
};

// The host context given to the component and the controller at initialize. It lives on runVst3's
// stack, so its reference count is fixed as well.
class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "audio_thread_host";
        // Runs up to and including the terminating zero, 18 characters in a field of 128. The cast
        // widens them to UTF-16, which is right for plain ASCII.
        for (size_t i = 0; i <= std::strlen (text); ++i)
            name[i] = static_cast<Vst::TChar> (text[i]);
        return kResultOk;
    }
    // Creates nothing, so a plug-in that asks the host for message objects gets null and has to
    // manage without them.
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kResultFalse;
    }
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        // The same pointer serves for both ids, since IHostApplication derives from FUnknown by
        // single inheritance.
        if (FUnknownPrivate::iidEqual (interfaceId, Vst::IHostApplication::iid)
            || FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** The host's side of the edit controller: counts the edits the plug-in reports. The host's own
    changes must not come back as edits (a host recording automation would record them again). */
class ComponentHandler final : public Vst::IComponentHandler
{
public:
    // Atomic, since edits may be reported from one of the plug-in's threads while the main thread
    // reads the total.
    std::atomic<int> edits{ 0 };

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override
    {
        ++edits;
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        if (FUnknownPrivate::iidEqual (interfaceId, Vst::IComponentHandler::iid)
            || FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Returns null for a null object or an interface that is not supported. On success queryInterface
// has added a reference, which the caller has to release.
template <typename Interface>
Interface* queryOf (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

int runVst3 (const char* modulePath)
{
    // RTLD_NOW resolves the module's symbols here, so that a missing one fails at once and no lazy
    // binding falls into the counted blocks. RTLD_LOCAL keeps its symbols out of the global scope.
    void* module = dlopen (modulePath, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        std::fprintf (stderr, "vst3: %s\n", dlerror());
        return 1;
    }
    using Entry = bool (*) (void*);
    using FactoryGetter = IPluginFactory* (*) ();
    auto moduleEntry = reinterpret_cast<Entry> (dlsym (module, "ModuleEntry"));
    auto getFactory = reinterpret_cast<FactoryGetter> (dlsym (module, "GetPluginFactory"));
    // On Linux ModuleEntry gets the dlopen handle, and it has to succeed before the factory is
    // asked for.
    if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (module))
    {
        std::fprintf (stderr, "vst3: the module's entry points failed\n");
        return 1;
    }
    IPluginFactory* factory = getFactory();
    TUID componentClass{};
    bool found = false;
    // A null factory skips the loop and ends in the error below. If several audio effect classes
    // are listed, the last one is taken.
    for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
    {
        PClassInfo info{};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy (componentClass, info.cid, sizeof (TUID));
            found = true;
        }
    }
    if (! found)
    {
        std::fprintf (stderr, "vst3: no audio effect class in the factory\n");
        return 1;
    }

    HostApplication host;
    Vst::IComponent* component = nullptr;
    factory->createInstance (componentClass, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
    // A component must be initialised before its other methods are used.
    if (component == nullptr || component->initialize (&host) != kResultOk)
    {
        std::fprintf (stderr, "vst3: the component did not start\n");
        return 1;
    }
    TUID controllerClass{};
    Vst::IEditController* controller = nullptr;
    // The controller is expected as a class of its own. If the component names none, controller
    // stays null and the run ends with the error below.
    if (component->getControllerClassId (controllerClass) == kResultOk)
        factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller));
    if (controller == nullptr || controller->initialize (&host) != kResultOk)
    {
        std::fprintf (stderr, "vst3: the edit controller did not start\n");
        return 1;
    }
    ComponentHandler handler;
    // Set before a value moves, so that an edit reported at any point of the run is counted.
    controller->setComponentHandler (&handler);
    auto* componentPoint = queryOf<Vst::IConnectionPoint> (component);
    auto* controllerPoint = queryOf<Vst::IConnectionPoint> (controller);
    // The two halves talk to each other through these points, so they are connected both ways, or
    // not at all if one half has no such point.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }

    // The parameters by title, and the one the plug-in marks as its bypass.
    std::map<std::string, Vst::ParamID> ids;
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};
        controller->getParameterInfo (i, info);
        std::string title;
        // Titles are UTF-16 and are narrowed one unit at a time. This holds for ASCII, which the
        // titles asked for below are.
        for (auto* c = info.title; *c != 0; ++c)
            title += static_cast<char> (*c);
        // The bypass is found by its flag and stored under a fixed key, whatever its title is.
        ids[(info.flags & Vst::ParameterInfo::kIsBypass) != 0 ? "bypass" : title] = info.id;
    }
    // The move callback uses operator[] on this map, which would add a missing title with id 0 and
    // so drive the wrong parameter.
    for (const char* needed : { "Frequency", "Threshold", "Range", "Listen", "bypass" })
        if (ids.count (needed) == 0)
        {
            std::fprintf (stderr, "vst3: no parameter '%s'\n", needed);
            return 1;
        }

    auto* processor = queryOf<Vst::IAudioProcessor> (component);
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    // VST3 fixes this order: bus arrangement and processing setup while the component is inactive,
    // then setActive, then setProcessing.
    processor->setBusArrangements (&stereo, 1, &stereo, 1);
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    Vst::ProcessSetup setup{ Vst::kRealtime, Vst::kSample32, blockFrames, sampleRate };
    processor->setupProcessing (setup);
    component->setActive (true);
    processor->setProcessing (true);

    std::vector<float> inLeft (blockFrames), inRight (blockFrames), outLeft (blockFrames), outRight (blockFrames);
    // The bus structures point to these arrays and the arrays to the vectors, so neither may move
    // while blocks are run.
    float* inChannels[] = { inLeft.data(), inRight.data() };
    float* outChannels[] = { outLeft.data(), outRight.data() };
    Vst::AudioBusBuffers input{}, output{};
    input.numChannels = output.numChannels = 2;
    input.channelBuffers32 = inChannels;
    output.channelBuffers32 = outChannels;
    ParameterChanges changes, outputChanges;
    Vst::ProcessContext context{};
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
    context.sampleRate = sampleRate;
    context.tempo = 120.0;
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockFrames;
    // One bus each way, with the two channels set above.
    data.numInputs = data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = &changes;
    data.outputParameterChanges = &outputChanges;
    data.processContext = &context;

    bool bypassOn = false;
    const int result = runAudioThread (
        "VST3",
        [&] (long block)
        {
            // Both lists are emptied for the new block. Without that, points would pile up in
            // their queues until these were full, and later values would be refused.
            changes.clear();
            outputChanges.clear();
            // VST3 values are normalised to 0 to 1, so the sweep goes in as it is, whereas the LV2
            // run above scales it to the port's range.
            changes.set (ids["Frequency"], sweep (block, 0));
            changes.set (ids["Threshold"], sweep (block, 1));
            changes.set (ids["Range"], sweep (block, 2));
            changes.set (ids["Listen"], toggled (block, 40) ? 1.0 : 0.0);
            // Remembered for the expectation below. The blocks after a change still fade, which
            // runAudioThread allows for.
            bypassOn = toggled (block, 70);
            changes.set (ids["bypass"], bypassOn ? 1.0 : 0.0);
            // Counts on from block to block, so the plug-in sees a transport that plays without
            // jumps.
            context.projectTimeSamples = block * blockFrames;
            fillInput (inLeft, inRight, block);
        },
        [&] (long) { processor->process (data); },
        { [&] { return bypassOn; }, [&] { return inLeft == outLeft && inRight == outRight; } });

    processor->setProcessing (false);
    component->setActive (false);
    // What the plug-in's message thread tells the controller after the last blocks.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    // A failed run keeps its own result; a good one still fails if at least one edit came back.
    const int outcome = result != 0 ? result : handler.edits == 0 ? 0 : 1;
    if (handler.edits != 0)
        std::fprintf (stderr, "vst3: the host's own parameter changes came back to it as %d edits\n",
                      handler.edits.load());
    // The points are disconnected first, while both halves are alive. The references that queryOf
    // took on them are then given back.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
    }
    processor->release();
    // Each half is terminated before its last reference goes, the controller ahead of the
    // component.
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
    factory->release();
    // ModuleExit is called if the module has it, after the objects from its factory are released.
    if (auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
        moduleExit();
    return outcome;
}
} // namespace

/** A home of the program's own, removed at exit: the plug-in's log lands there, not in the user's. */
struct PrivateHome
{
    // mkdtemp replaces the six X in place, which is why the path is a writable string.
    std::string path = (std::filesystem::temp_directory_path() / "audio_thread_host.XXXXXX").string();

    PrivateHome()
    {
        // If the directory cannot be made, the environment stays as it was and the program goes
        // on.
        if (::mkdtemp (path.data()) == nullptr)
            return;
        ::setenv ("HOME", path.c_str(), 1);
        // These would take precedence over HOME for programs that follow them, so they are removed
        // and such look-ups fall back to the new home.
        for (const char* variable : { "APPDATA", "XDG_STATE_HOME", "XDG_CONFIG_HOME" })
            ::unsetenv (variable);
    }

    ~PrivateHome()
    {
        std::error_code ignored;
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor.
        std::filesystem::remove_all (path, ignored);
    }
};

int main (int argc, char** argv)
{
    // Must come first, so that the plug-in finds the changed environment when it is loaded. The
    // directory is removed when main returns.
    const PrivateHome home;
    std::string format = argc > 1 ? argv[1] : "";
    // The size check demands a name in front of the suffix. An idle run needs no counter library,
    // so marks.load is tried in the other branch only.
    if (format.size() > 5 && format.compare (format.size() - 5, 5, "-idle") == 0 && argc > 2)
    {
        // atoi gives 0 for text that is not a number, and the lower limit turns that into one
        // second. It also keeps the value above 0, which is what selects the idle mode.
        idleSeconds = std::max (1, std::atoi (argv[argc - 1]));
        format.resize (format.size() - 5);
        // Drops the seconds, so the argument counts below fit both modes: "lv2-idle BUNDLE URI 10"
        // arrives with argc 5 and goes on as "lv2" with 4.
        --argc;
    }
    else if (! marks.load())
    {
        // Exit code 2 stands for a wrong call of the program, 1 for a run that failed.
        std::fprintf (stderr, "audio_thread_host: run with the call counter in LD_PRELOAD\n");
        return 2;
    }
    if (format == "lv2" && argc == 4)
        return runLv2 (argv[2], argv[3]);
    if (format == "vst3" && argc == 3)
        return runVst3 (argv[2]);
    std::fprintf (stderr, "usage: audio_thread_host lv2 BUNDLE URI | vst3 MODULE.so\n"
                          "       audio_thread_host lv2-idle BUNDLE URI SECONDS | vst3-idle MODULE.so SECONDS\n");
    return 2;
}
