/*
 * Loads a CLAP module, drives one plug-in instance from it and records what the instance sends
 * back. Module::load supplies the factory that Host::create needs; after that come activate, any
 * number of processInterleaved calls, then destroy, which has to run before Module::unload because
 * it still calls into the plug-in. CLAP's callbacks are plain C function pointers, so each object
 * stores its own address in the C struct it hands out, and the lambdas find their way back through
 * it. One flag in Host, inProcess, decides which thread role the plug-in is told it is on.
 */
#pragma once
// The host side of hushwell-clap-host: the module, one plug-in instance with the host extensions
// Hushwell asks for (thread-check, params, state, latency, gui, timer-support), event lists.
#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/string-sizes.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#    include <windows.h>
#else
#    include <dlfcn.h>
#endif

namespace tamo::test::clap
{
/** audio-ports-config as the CLAP specification has it (the installed 1.1.1 headers lack it). */
struct HostAudioPortsConfig
{
    // The plug-in's table is read through these three pointers, so their order and signatures are
    // a binary contract. The void* in get carries no size or type check: the caller must pass a
    // structure with the layout the plug-in writes.
    uint32_t (*count) (const clap_plugin_t*);
    bool (*get) (const clap_plugin_t*, uint32_t, void*);
    bool (*select) (const clap_plugin_t*, clap_id);
};

class Module
{
public:
    // Returns true only when entry and factory are both set; otherwise error holds the reason. The
    // order is fixed by CLAP: the entry's version is checked first, then init runs, and only then
    // may a factory be asked for.
    bool load (const char* path)
    {
#ifdef _WIN32
        auto* library = LoadLibraryA (path);
        handle = library;
        const auto* found = library != nullptr ? reinterpret_cast<const clap_plugin_entry_t*> (
                                reinterpret_cast<void*> (GetProcAddress (library, "clap_entry")))
                                               : nullptr;
#else
        // RTLD_NOW resolves every symbol here, so a missing one fails the load instead of a later
        // call. RTLD_LOCAL keeps the module's symbols out of the lookups of other libraries.
        handle = dlopen (path, RTLD_NOW | RTLD_LOCAL);
        const auto* found =
            handle != nullptr ? static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry")) : nullptr;
        // Asked only after a failed dlopen: without a pending error dlerror returns null, which a
        // std::string must not be assigned from.
        if (handle == nullptr)
            error = dlerror();
#endif
        if (found == nullptr)
        {
            // Appended rather than assigned, so the loader's own message stays in front of it.
            error += " (no clap_entry)";
            return false;
        }
        entry = found;
        if (! clap_version_is_compatible (entry->clap_version) || ! entry->init (path))
        {
            error = "the entry refuses to start";
            return false;
        }
        factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        if (factory == nullptr)
            error = "no plug-in factory";
        return factory != nullptr;
    }

    void unload()
    {
        if (entry != nullptr)
            entry->deinit();
        // Clearing the pointer makes a second unload do nothing, so deinit is not called twice for
        // one init.
        entry = nullptr;
        // The module stays loaded, as most hosts keep it: JUCE's statics end with the process.
    }

    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    std::string error;

private:
    void* handle = nullptr;
};

struct TimedEvent
{
    long sample;
    clap_id id;
    double value;
};

/** Input events: parameter values at sample offsets. */
class EventList
{
public:
    // Events are handed over in the order they were added. CLAP expects them sorted by time, and
    // nothing here sorts, so add them with rising offsets, each below the block's frame count.
    void add (uint32_t time, clap_id id, double value)
    {
        clap_event_param_value_t event{};
        event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = id;
        // In CLAP -1 is the wildcard for note, port, channel and key, so the value applies to the
        // parameter as a whole and not to one voice.
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = value;
        events.push_back (event);
    }

    // ctx is set on each call and not in a constructor, because a copied list would otherwise
    // still point at the list it was copied from. The result is valid while this object lives and
    // stays where it is.
    const clap_input_events_t* get()
    {
        list.ctx = this;
        list.size = [] (const clap_input_events_t* l)
        { return static_cast<uint32_t> (static_cast<EventList*> (l->ctx)->events.size()); };
        list.get = [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
        {
            auto& all = static_cast<EventList*> (l->ctx)->events;
            // The header is the first member of the event, so the plug-in can cast this pointer
            // back to the full type. A later add may move the vector's storage and leave the
            // pointer dangling.
            return i < all.size() ? &all[i].header : nullptr;
        };
        return &list;
    }

private:
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list{};
};

/** Output events as the host keeps them. */
struct Output
{
    struct Event
    {
        uint16_t type;
        clap_id id;
        double value;
    };
    // Grows from block to block; nothing here empties it, so a caller who wants the events of one
    // block clears it first.
    std::vector<Event> events;
    clap_output_events_t list{};

    const clap_output_events_t* get()
    {
        list.ctx = this;
        // The header belongs to the plug-in and is good only during the call, so the needed fields
        // are copied out. The time offset is not kept.
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* header)
        {
            auto& self = *static_cast<Output*> (l->ctx);
            // Events that are not recorded still answer true, since false would tell the plug-in
            // that the queue had no room.
            if (header->space_id != CLAP_CORE_EVENT_SPACE_ID)
                return true;
            if (header->type == CLAP_EVENT_PARAM_VALUE)
            {
                const auto* e = reinterpret_cast<const clap_event_param_value_t*> (header);
                self.events.push_back ({ header->type, e->param_id, e->value });
            }
            else if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
            {
                const auto* e = reinterpret_cast<const clap_event_param_gesture_t*> (header);
                // A gesture carries no value; 0.0 only fills the field, so look at type before
                // reading value.
                self.events.push_back ({ header->type, e->param_id, 0.0 });
            }
            return true;
        };
        return &list;
    }
};

/** One plug-in instance and the host around it. Single-threaded: process runs on the main
    thread, which thread-check then calls the audio thread. */
class Host
{
public:
    // The tables filled here hold this object's address and the plug-in receives a pointer to
    // host, so a Host must not be copied or moved once create has run.
    Host()
    {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "hushwell-clap-host";
        host.vendor = "velmora tests";
        host.url = "";
        host.version = "1";
        host.get_extension = [] (const clap_host_t* h, const char* id) { return self (h).extension (id); };
        // Requests to restart, process or call back are accepted and leave no record.
        host.request_restart = [] (const clap_host_t*) {};
        host.request_process = [] (const clap_host_t*) {};
        host.request_callback = [] (const clap_host_t*) {};

        threadCheck.is_main_thread = [] (const clap_host_t* h)
        { return std::this_thread::get_id() == self (h).mainThread && ! self (h).inProcess; };
        // Answers from the flag alone, whatever thread asks. Together with the test above, the one
        // thread is either main or audio at a given moment, never both.
        threadCheck.is_audio_thread = [] (const clap_host_t* h) { return self (h).inProcess; };
        hostParams.rescan = [] (const clap_host_t* h, clap_param_rescan_flags) { ++self (h).rescans; };
        hostParams.clear = [] (const clap_host_t*, clap_id, clap_param_clear_flags) {};
        hostParams.request_flush = [] (const clap_host_t* h) { self (h).flushRequested = true; };
        state.mark_dirty = [] (const clap_host_t*) {};
        timers.register_timer = [] (const clap_host_t* h, uint32_t period, clap_id* id)
        {
            auto& me = self (h);
            *id = me.nextTimer++;
            // Due at once: the first runTimers after registration calls it, and the period counts
            // from then on.
            me.timerList.push_back ({ *id, period, std::chrono::steady_clock::now() });
            return true;
        };
        timers.unregister_timer = [] (const clap_host_t* h, clap_id id)
        {
            auto& list = self (h).timerList;
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->id == id)
                {
                    list.erase (it);
                    return true;
                }
            return false;
        };
        gui.resize_hints_changed = [] (const clap_host_t*) {};
        gui.request_resize = [] (const clap_host_t* h, uint32_t width, uint32_t height)
        {
            self (h).requestedWidth = width;
            self (h).requestedHeight = height;
            return true;
        };
        gui.request_show = [] (const clap_host_t*) { return false; };
        gui.request_hide = [] (const clap_host_t*) { return false; };
        gui.closed = [] (const clap_host_t*, bool) {};
    }

    ~Host() { destroy(); }

    // Needs a module whose load succeeded, and takes the first plug-in of its factory. It
    // overwrites plugin, so call destroy before creating again. A plug-in whose init fails is
    // destroyed here, which leaves plugin null.
    bool create (const Module& module)
    {
        const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);
        plugin =
            descriptor != nullptr ? module.factory->create_plugin (module.factory, &host, descriptor->id) : nullptr;
        if (plugin == nullptr)
            return false;
        if (! plugin->init (plugin))
        {
            plugin->destroy (plugin);
            plugin = nullptr;
            return false;
        }
        return true;
    }

    // Deactivates first, as CLAP forbids destroying an active plug-in. Does nothing without an
    // instance, so an explicit call followed by the destructor is fine.
    void destroy()
    {
        if (plugin == nullptr)
            return;
        deactivate();
        plugin->destroy (plugin);
        plugin = nullptr;
    }

    // Asks the plug-in for an extension, so create must have succeeded; null means it has none by
    // that id. The explicit template argument separates this from the private overload, which
    // answers the plug-in's own queries.
    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    const clap_plugin_params_t* params() const { return extension<clap_plugin_params_t> (CLAP_EXT_PARAMS); }

    bool activate (double sampleRate, uint32_t maxFrames)
    {
        // An active plug-in keeps its sample rate and block size; call deactivate first to change
        // them.
        if (active)
            return true;
        active = plugin->activate (plugin, sampleRate, 1, maxFrames);
        // CLAP wants start_processing on the audio thread but activate on the main thread, so the
        // role switches between the two calls.
        inProcess = true;
        processing = active && plugin->start_processing (plugin);
        inProcess = false;
        return active && processing;
    }

    void deactivate()
    {
        if (! active)
            return;
        inProcess = true;
        // processing can be false while active is true, when start_processing was refused;
        // stop_processing is then left out.
        if (processing)
            plugin->stop_processing (plugin);
        inProcess = false;
        processing = false;
        plugin->deactivate (plugin);
        active = false;
    }

    /** Runs count frames of interleaved audio through the plug-in, in place; output events go to
        `output`. The plug-in gets separate input and output buffers. */
    bool processInterleaved (float* frames, uint32_t count, EventList events, uint32_t channels = 2)
    {
        // Both sets start as zeros, so a plug-in that writes nothing yields silence and not its
        // input. The count should not exceed the maxFrames given to activate.
        std::vector<std::vector<float>> in (channels, std::vector<float> (count)), out = in;
        std::vector<float*> inPointers, outPointers;
        for (uint32_t c = 0; c < channels; ++c)
        {
            for (uint32_t i = 0; i < count; ++i)
                in[c][i] = frames[i * channels + c];
            inPointers.push_back (in[c].data());
            outPointers.push_back (out[c].data());
        }
        clap_audio_buffer_t input{ inPointers.data(), nullptr, channels, 0, 0 };
        clap_audio_buffer_t outputBuffer{ outPointers.data(), nullptr, channels, 0, 0 };
        clap_process_t process{};
        process.steady_time = static_cast<int64_t> (steadyTime);
        process.frames_count = count;
        process.audio_inputs = &input;
        process.audio_outputs = &outputBuffer;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        // events was passed by value, so this points into the local copy, which lives until the
        // call returns.
        process.in_events = events.get();
        process.out_events = output.get();
        inProcess = true;
        // The audio buffers are allocated before this mark, and the samples are copied back after
        // the second, so that work falls outside what a test counts.
        if (aroundProcess[0] != nullptr)
            aroundProcess[0]();
        const auto status = plugin->process (plugin, &process);
        if (aroundProcess[1] != nullptr)
            aroundProcess[1]();
        inProcess = false;
        // Time moves on and frames is overwritten even when process reports an error.
        steadyTime += count;
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < count; ++i)
                frames[i * channels + c] = out[c][i];
        return status != CLAP_PROCESS_ERROR;
    }

    // Appends to blob without clearing it. If the save fails, the pieces already written remain
    // there.
    bool saveState (std::vector<std::uint8_t>& blob)
    {
        const auto* ext = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
        clap_ostream_t stream{ &blob,
                               [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
                               {
                                   auto& target = *static_cast<std::vector<std::uint8_t>*> (s->ctx);
                                   // Taken in pieces of at most 1000 bytes, as a host may.
                                   const auto n = std::min<uint64_t> (size, 1000);
                                   const auto* bytes = static_cast<const std::uint8_t*> (data);
                                   target.insert (target.end(), bytes, bytes + n);
                                   return static_cast<int64_t> (n);
                               } };
        return ext != nullptr && ext->save (plugin, &stream);
    }

    bool loadState (const std::vector<std::uint8_t>& blob)
    {
        const auto* ext = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
        struct Reader
        {
            const std::vector<std::uint8_t>& data;
            std::size_t at = 0;
        } reader{ blob };
        clap_istream_t stream{ &reader,
                               [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
                               {
                                   auto& r = *static_cast<Reader*> (s->ctx);
                                   // Short reads are forced too: a 1500-byte blob read with large
                                   // requests comes as 700, 700 and 100 bytes, then 0, which is
                                   // CLAP's end of stream.
                                   const auto n = std::min<uint64_t> (
                                       { size, uint64_t{ 700 }, static_cast<uint64_t> (r.data.size() - r.at) });
                                   std::copy (r.data.begin() + static_cast<long> (r.at),
                                              r.data.begin() + static_cast<long> (r.at + n),
                                              static_cast<std::uint8_t*> (buffer));
                                   r.at += n;
                                   return static_cast<int64_t> (n);
                               } };
        return ext != nullptr && ext->load (plugin, &stream);
    }

    /** Calls the plug-in's timers that are due. */
    void runTimers()
    {
        const auto* ext = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
        const auto now = std::chrono::steady_clock::now();
        // Indexed, with the size read anew each round, because on_timer may register or unregister
        // timers and so invalidate iterators.
        for (std::size_t i = 0; i < timerList.size(); ++i)
            if (now >= timerList[i].due)
            {
                // Set before the callback, which may remove this very entry. Counting from now
                // prevents a burst after a delay: with a period of 30 ms, due at 100 and called at
                // 145, the next is due at 175, not 130.
                timerList[i].due = now + std::chrono::milliseconds (timerList[i].period);
                if (ext != nullptr)
                    ext->on_timer (plugin, timerList[i].id);
            }
    }

    clap_host_t host{};
    const clap_plugin_t* plugin = nullptr;
    /** Called right before and after each call of process (a test's counting marks). */
    void (*aroundProcess[2])() = { nullptr, nullptr };
    Output output;
    int rescans = 0;
    // Stays true until the caller resets it.
    bool flushRequested = false;
    uint32_t requestedWidth = 0, requestedHeight = 0;
    std::size_t timerCount() const { return timerList.size(); }

private:
    static Host& self (const clap_host_t* h) { return *static_cast<Host*> (h->host_data); }

    const void* extension (const char* id) const
    {
        // Turned into a string so that == compares the text; two const char* would compare
        // addresses.
        const std::string name = id;
        if (name == CLAP_EXT_THREAD_CHECK)
            return &threadCheck;
        if (name == CLAP_EXT_PARAMS)
            return &hostParams;
        if (name == CLAP_EXT_STATE)
            return &state;
        if (name == CLAP_EXT_TIMER_SUPPORT)
            return &timers;
        if (name == CLAP_EXT_GUI)
            return &gui;
        // Null is CLAP's answer for an extension the host does not offer. The other returns point
        // at members, so they stay valid as long as this Host.
        return nullptr;
    }

    struct Timer
    {
        clap_id id;
        uint32_t period;
        std::chrono::steady_clock::time_point due;
    };

    // Taken when the Host is constructed, so build it on the thread that will make the main-thread
    // calls.
    std::thread::id mainThread = std::this_thread::get_id();
    // inProcess is true only around start_processing, stop_processing and process, including the
    // two marks; active and processing follow what the plug-in accepted.
    bool inProcess = false, active = false, processing = false;
    double steadyTime = 0.0;
    clap_host_thread_check_t threadCheck{};
    clap_host_params_t hostParams{};
    clap_host_state_t state{};
    clap_host_timer_support_t timers{};
    clap_host_gui_t gui{};
    std::vector<Timer> timerList;
    clap_id nextTimer = 1;
};

/** The editor in a window of the host's own until the file `stop` appears (EditorWindow.cpp); the
    editor's events come through flush, or with processing through process. */
int runEditor (const Module& module, const char* statusPath, const char* stopPath, bool processing);
} // namespace tamo::test::clap
