/*
 * Adapts the JUCE processor to CLAP's C interface: static functions find their instance and act on
 * it. Host events pass through applyEvent, which uses the relay while active and notifies the
 * listeners directly otherwise. Changes made on the message thread arrive in the listener
 * callbacks, wait in editorFifo and leave as CLAP events after a process or flush. isHostChange
 * tells the two directions apart, so that a host's value is not echoed back to it. The host must
 * call init first, and the choice of mono or stereo has to come before activate.
 */
#include "plugins/Hushwell/clap/ClapInstance.h"
#include "plugins/Hushwell/Parameters.h"
#include "plugins/Hushwell/Processor.h"
#include "plugins/Hushwell/clap/EditorHost.h"
#include "plugins/Hushwell/clap/ParameterIds.h"

#include "core/ParameterChangeRelay.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/state.h>

#include <algorithm>
#include <cstring>

#if JUCE_LINUX
namespace juce
{
// JUCE's own step of its Linux event loop (juce_linux_Messaging.cpp): dispatches what is pending.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace tamo::plugins::hushwell::clap
{
namespace
{
/** Everything JUCE's message thread has waiting on Linux: posted messages, timers, X11 events. */
void runJuceEventLoop()
{
#if JUCE_LINUX
    // With true each step returns at once when nothing is pending, so the loop drains the queue
    // and hands the thread back to the host instead of waiting for a message.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
#endif
}

// Evaluated at compile time by the assertion below. parameterFor returns the first match, so of
// two parameters sharing an id the second could not be reached. CLAP_INVALID_ID is refused too,
// because CLAP reserves it to mean no id.
constexpr bool idsAreDistinct()
{
    for (const auto& a : parameters::all)
    {
        if (parameterIdFor (a.id) == CLAP_INVALID_ID)
            return false;
        // The address test keeps a row from being compared with itself.
        for (const auto& b : parameters::all)
            if (&a != &b && parameterIdFor (a.id) == parameterIdFor (b.id))
                return false;
    }
    return true;
}
static_assert (idsAreDistinct(), "two parameters share a CLAP id: give one of them another id string");

void copyText (char* target, std::size_t size, const juce::String& text)
{
    if (size == 0)
        return;
    text.copyToUTF8 (target, size); // cut at a character boundary, always terminated
}

/** A state larger than this is no state of ours: the stream is not read further. */
constexpr std::size_t largestState = 16 * 1024 * 1024;
} // namespace

/** The extension tables handed to the host; each function finds its instance and calls it. */
struct Extensions
{
    static uint32_t portCount (const clap_plugin_t*, bool) { return 1; }

    static bool portInfo (const clap_plugin_t* plugin, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        if (index != 0 || info == nullptr)
            return false;
        const auto& instance = Instance::of (plugin);
        info->id = isInput ? 0 : 1;
        copyText (info->name, sizeof (info->name), isInput ? "Input" : "Output");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = instance.mono ? 1 : 2;
        info->port_type = instance.mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
        // The pair ids point across: input 0 names output 1 and output 1 names input 0. This tells
        // the host that it may pass one buffer for both, in which case processAudio skips its
        // copy.
        info->in_place_pair = isInput ? 1 : 0;
        return true;
    }

    static uint32_t configCount (const clap_plugin_t*) { return 2; }

    static bool config (const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* config)
    {
        if (index > 1 || config == nullptr)
            return false;
        const bool mono = index == 1;
        // The id equals the index, 0 for stereo and 1 for mono; selectConfig depends on this.
        config->id = index;
        copyText (config->name, sizeof (config->name), mono ? "Mono" : "Stereo");
        config->input_port_count = 1;
        config->output_port_count = 1;
        config->has_main_input = true;
        config->main_input_channel_count = mono ? 1 : 2;
        config->main_input_port_type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
        config->has_main_output = true;
        config->main_output_channel_count = mono ? 1 : 2;
        config->main_output_port_type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
        return true;
    }

    static bool selectConfig (const clap_plugin_t* plugin, clap_id id)
    {
        auto& instance = Instance::of (plugin);
        // The width may not change while active, because activate has already set the processor's
        // bus layout from it and processAudio reads it for each block.
        if (id > 1 || instance.active || ! instance.onMainThread())
            return false;
        instance.mono = id == 1;
        return true;
    }

    static uint32_t parameterCount (const clap_plugin_t* plugin)
    {
        return static_cast<uint32_t> (Instance::of (plugin).parameters.size());
    }

    static bool parameterInfo (const clap_plugin_t* plugin, uint32_t index, clap_param_info_t* info)
    {
        auto& instance = Instance::of (plugin);
        if (info == nullptr || index >= static_cast<uint32_t> (instance.parameters.size()))
            return false;
        auto* parameter = instance.parameters[static_cast<int> (index)];
        // CLAP exchanges plain values while JUCE keeps normalised ones from 0 to 1. The default is
        // therefore converted: for a range of 2000 to 12000 the host is told 6000, not a fraction.
        const auto& range = parameter->getNormalisableRange();
        // Fields not set below stay zero, which leaves the module path an empty string.
        std::memset (info, 0, sizeof (*info));
        info->id = instance.ids[index];
        info->flags = CLAP_PARAM_IS_AUTOMATABLE;
        if (parameter->isDiscrete() || parameter->isBoolean())
            info->flags |= CLAP_PARAM_IS_STEPPED;
        if (parameter == instance.processor->getBypassParameter())
            info->flags |= CLAP_PARAM_IS_BYPASS;
        // A host may hand this pointer back with its events; applyEvent finds the parameter by id
        // and does not depend on it.
        info->cookie = parameter;
        copyText (info->name, sizeof (info->name), parameter->getName (CLAP_NAME_SIZE - 1));
        info->min_value = range.start;
        info->max_value = range.end;
        info->default_value = range.convertFrom0to1 (parameter->getDefaultValue());
        return true;
    }

    static bool parameterValue (const clap_plugin_t* plugin, clap_id id, double* value)
    {
        auto* parameter = Instance::of (plugin).parameterFor (id);
        if (parameter == nullptr || value == nullptr)
            return false;
        *value = parameter->convertFrom0to1 (parameter->getValue());
        return true;
    }

    static bool valueToText (const clap_plugin_t* plugin, clap_id id, double value, char* text, uint32_t size)
    {
        auto* parameter = Instance::of (plugin).parameterFor (id);
        if (parameter == nullptr || text == nullptr || size == 0 || ! std::isfinite (value))
            return false;
        // JUCE formats from the normalised value, so the plain one is converted first. 1024 is
        // only the length limit given to getText; copyText then cuts the result to the host's
        // buffer.
        copyText (text, size, parameter->getText (parameter->convertTo0to1 (static_cast<float> (value)), 1024));
        return true;
    }

    static bool textToValue (const clap_plugin_t* plugin, clap_id id, const char* text, double* value)
    {
        auto* parameter = Instance::of (plugin).parameterFor (id);
        if (parameter == nullptr || text == nullptr || value == nullptr)
            return false;
        // What is not finite is refused. The rest is clamped to 0 to 1 before it turns into plain
        // units, so text beyond an end of the range gives that end.
        const auto normalised = parameter->getValueForText (juce::String::fromUTF8 (text));
        if (! std::isfinite (normalised))
            return false;
        *value = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
        return true;
    }

    static void flush (const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out)
    {
        auto& instance = Instance::of (plugin);
        if (instance.active) // on the audio thread
        {
            // Marks this thread as the host's while its events are applied, as processAudio does,
            // so that isHostChange holds for a listener called from here.
            instance.processingThread.store (juce::Thread::getCurrentThreadId());
            instance.applyEvents (in);
            instance.processingThread.store (nullptr);
        }
        else
        {
            // On the main thread, where JUCE's listeners would take the host's values for the editor's.
            const juce::ScopedValueSetter<bool> hostChanges (instance.applyingHostChanges, true);
            instance.applyEvents (in);
        }
        // Editor changes leave here as well, so they reach the host even while it processes no
        // audio.
        instance.writeEditorChanges (out);
    }

    static bool saveState (const clap_plugin_t* plugin, const clap_ostream_t* stream)
    {
        auto& instance = Instance::of (plugin);
        if (stream == nullptr || ! instance.onMainThread())
            return false;
        // The values the host's events set since the message thread last looked are in the
        // parameters but not yet in the tree the state is written from.
        instance.relay->deliver();
        juce::MemoryBlock blob;
        instance.processor->getStateInformation (blob);
        const auto* bytes = static_cast<const char*> (blob.getData());
        std::size_t written = 0;
        // A stream may accept less than it is offered: if 600 of 1000 bytes are taken, the next
        // call offers 400 from offset 600. A result of zero counts as failure, since the loop
        // could otherwise go on forever.
        while (written < blob.getSize())
        {
            const auto n = stream->write (stream, bytes + written, blob.getSize() - written);
            if (n <= 0)
                return false;
            written += static_cast<std::size_t> (n);
        }
        return true;
    }

    static bool loadState (const clap_plugin_t* plugin, const clap_istream_t* stream)
    {
        auto& instance = Instance::of (plugin);
        if (stream == nullptr || ! instance.onMainThread())
            return false;
        // The whole stream is collected before the processor is touched, so a read error or an
        // oversized state leaves the current settings as they were.
        juce::MemoryBlock blob;
        char chunk[4096];
        for (;;)
        {
            const auto n = stream->read (stream, chunk, sizeof (chunk));
            if (n < 0)
                return false;
            // Zero marks the end of the stream; a short read does not, so reading goes on until
            // zero comes.
            if (n == 0)
                break;
            // Tested before appending, so the blob holds at most 16777216 bytes and its size fits
            // the int that setStateInformation takes.
            if (blob.getSize() + static_cast<std::size_t> (n) > largestState)
                return false;
            blob.append (chunk, static_cast<std::size_t> (n));
        }
        {
            // The restored values reach the listeners on this thread; without the flag they would
            // be queued as editor changes.
            const juce::ScopedValueSetter<bool> hostChanges (instance.applyingHostChanges, true);
            instance.processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        }
        // Since nothing was queued for the host above, it is asked here to read the values again.
        if (instance.hostParams != nullptr && instance.hostParams->rescan != nullptr)
            instance.hostParams->rescan (instance.host, CLAP_PARAM_RESCAN_VALUES);
        return true;
    }

    static uint32_t latency (const clap_plugin_t* plugin)
    {
        // Clamped before the cast, because -1 would turn into 4294967295 samples.
        return static_cast<uint32_t> (juce::jmax (0, Instance::of (plugin).processor->getLatencySamples()));
    }

    static void onTimer (const clap_plugin_t* plugin, clap_id timer)
    {
        auto& instance = Instance::of (plugin);
        // The second test matters when no timer was registered: loopTimer is then the invalid id
        // and must not match a host's invalid id.
        if (timer == instance.loopTimer && timer != CLAP_INVALID_ID)
            runJuceEventLoop();
    }

    // The entries are positional and must follow the field order of the CLAP structs. The tables
    // are static because the host keeps their addresses.
    static constexpr clap_plugin_audio_ports_t audioPorts{ portCount, portInfo };
    static constexpr clap_plugin_audio_ports_config_t audioPortsConfig{ configCount, config, selectConfig };
    static constexpr clap_plugin_params_t params{ parameterCount, parameterInfo, parameterValue,
                                                  valueToText,    textToValue,   flush };
    static constexpr clap_plugin_state_t state{ saveState, loadState };
    static constexpr clap_plugin_latency_t latencyExtension{ latency };
    static constexpr clap_plugin_timer_support_t timerSupport{ onTimer };
};

//==============================================================================
Instance::Instance (const clap_host_t* hostToUse, const clap_plugin_descriptor_t* descriptor)
    : host (hostToUse)
{
    // The host sees only this C struct, and plugin_data leads from it back to the object. No host
    // function is called yet: CLAP forbids that until init, so initialise asks for the extensions.
    plugin.desc = descriptor;
    plugin.plugin_data = this;
    plugin.init = init;
    plugin.destroy = destroy;
    plugin.activate = activate;
    plugin.deactivate = deactivate;
    plugin.start_processing = startProcessing;
    plugin.stop_processing = stopProcessing;
    plugin.reset = reset;
    plugin.process = process;
    plugin.get_extension = getExtension;
    plugin.on_main_thread = onMainThreadCallback;
}

// Tears down in reverse order of dependence. The editor and the relay work on the processor, and
// the listeners sit on parameters that the processor owns, so they go before it. JUCE itself is
// released last, since the others may still need its message manager. After a failed init only the
// parameters registered so far are in the list.
Instance::~Instance()
{
    editor.reset();
    relay.reset();
    if (loopTimer != CLAP_INVALID_ID && timers != nullptr && timers->unregister_timer != nullptr)
        timers->unregister_timer (host, loopTimer);
    for (auto* parameter : parameters)
        parameter->removeListener (this);
    processor.reset();
    juceLibrary.reset();
}

// A host without the thread-check extension cannot be asked, so the call is taken to be on the
// main thread.
bool Instance::onMainThread() const noexcept
{
    return threadCheck == nullptr || threadCheck->is_main_thread == nullptr || threadCheck->is_main_thread (host);
}

// On Linux JUCE's messages are dispatched only from the host timer, so without one the answer is
// no. Elsewhere they pass through the system's event loop, which the host runs.
bool Instance::eventLoopRuns() const noexcept
{
#if JUCE_LINUX
    return loopTimer != CLAP_INVALID_ID;
#else
    return true;
#endif
}

bool Instance::init (const clap_plugin_t* plugin)
{
    // An exception must not cross the C interface into the host, so it becomes a plain failure.
    try
    {
        return of (plugin).initialise();
    }
    catch (...)
    {
        return false; // out of memory: the host reports the plug-in as failed to load
    }
}

// Gives null when the host lacks the extension or the query function itself, so callers test the
// pointer before use.
template <typename Extension>
static const Extension* hostExtension (const clap_host_t* host, const char* id)
{
    return host->get_extension != nullptr ? static_cast<const Extension*> (host->get_extension (host, id)) : nullptr;
}

bool Instance::initialise()
{
    threadCheck = hostExtension<clap_host_thread_check_t> (host, CLAP_EXT_THREAD_CHECK);
    hostParams = hostExtension<clap_host_params_t> (host, CLAP_EXT_PARAMS);
    timers = hostExtension<clap_host_timer_support_t> (host, CLAP_EXT_TIMER_SUPPORT);
    // Checked before JUCE is started, as the lines below tie JUCE's message thread to the calling
    // thread.
    if (! onMainThread())
        return false;

    // JUCE has to be running before the processor is built and must outlive it.
    juceLibrary = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    // The host's main thread is JUCE's message thread, even where another one was before.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    processor = std::make_unique<Processor>();
    processor->formatName = "CLAP";
    relay = std::make_unique<core::ParameterChangeRelay> (*processor);
    // What the relay tells the listeners is the host's own: it goes back to the host as none of the editor's.
    relay->aroundDelivery = [this] (const std::function<void()>& tell)
    {
        // The setter restores the former value when tell returns or throws, so the mark covers
        // just this delivery.
        const juce::ScopedValueSetter<bool> hostChanges (applyingHostChanges, true);
        tell();
    };
#if JUCE_LINUX
    // JUCE's event loop, driven from the host's main thread (no timer-support: no editor).
    if (timers != nullptr && timers->register_timer != nullptr
        && ! timers->register_timer (host, eventLoopPeriodMs, &loopTimer))
        loopTimer = CLAP_INVALID_ID;
#endif

    // Keeps three orders equal: JUCE's parameter index, the position in parameters and the
    // position in ids. The listener callbacks and parameterInfo index by it, so a parameter that
    // cannot be added fails the init instead of being skipped, which would shift those after it.
    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || parameters.size() >= static_cast<int> (ids.size()))
            return false;
        ids[static_cast<std::size_t> (parameters.size())] = parameterIdFor (ranged->getParameterID().toRawUTF8());
        parameters.add (ranged);
        ranged->addListener (this);
    }
    return true;
}

// The instance was allocated with new and the host holds it through the C struct, so this call
// ends its life.
void Instance::destroy (const clap_plugin_t* plugin) { delete &of (plugin); }

bool Instance::activate (const clap_plugin_t* plugin, double sampleRate, uint32_t, uint32_t maxFrames)
{
    auto& instance = of (plugin);
    // Written as a negated comparison so that a NaN rate is refused too. The upper limit exists
    // because JUCE counts samples in int.
    if (! (sampleRate > 0.0) || maxFrames == 0 || maxFrames > static_cast<uint32_t> (std::numeric_limits<int>::max()))
        return false;
    // Input and output get the same width, as announced by portInfo and the port configurations.
    const auto set = instance.mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! instance.processor->setBusesLayout (layout))
        return false;
    instance.processor->setRateAndBufferSizeDetails (sampleRate, static_cast<int> (maxFrames));
    instance.processor->prepareToPlay (sampleRate, static_cast<int> (maxFrames));
    instance.relay->start();
    // Set only once the processor is prepared. From here on processAudio accepts blocks,
    // applyEvent goes through the relay and selectConfig refuses a change.
    instance.active = true;
    return true;
}

void Instance::deactivate (const clap_plugin_t* plugin)
{
    auto& instance = of (plugin);
    // Keeps a deactivate without a matching activate from releasing anything.
    if (! instance.active)
        return;
    instance.processor->releaseResources();
    instance.active = false;
    instance.relay->stop();
}

bool Instance::startProcessing (const clap_plugin_t*) { return true; }
void Instance::stopProcessing (const clap_plugin_t*) {}
void Instance::reset (const clap_plugin_t*) {}

clap_process_status Instance::process (const clap_plugin_t* plugin, const clap_process_t* process)
{
    return process != nullptr ? of (plugin).processAudio (*process) : CLAP_PROCESS_ERROR;
}

clap_process_status Instance::processAudio (const clap_process_t& process) noexcept
{
    if (! active || process.audio_inputs_count < 1 || process.audio_outputs_count < 1)
        return CLAP_PROCESS_ERROR;
    const auto& input = process.audio_inputs[0];
    const auto& output = process.audio_outputs[0];
    const auto frames = process.frames_count;
    // The narrowest of input, output and configuration wins: a stereo instance given one input
    // channel processes one channel.
    const auto channels = std::min ({ input.channel_count, output.channel_count, mono ? 1u : 2u });
    if (input.data32 == nullptr || output.data32 == nullptr || channels == 0)
        return CLAP_PROCESS_ERROR;

    // The processor works in place on the output buffers, so the input is copied there first
    // unless the host passed the same buffer.
    for (uint32_t c = 0; c < channels; ++c)
        if (output.data32[c] != input.data32[c])
            std::memcpy (output.data32[c], input.data32[c], sizeof (float) * frames);
    // Output channels without a processed counterpart are silenced, as they may hold old data.
    for (uint32_t c = channels; c < output.channel_count; ++c)
        std::memset (output.data32[c], 0, sizeof (float) * frames);

    // Lets isHostChange recognise the host's values even if the host processes on its message
    // thread.
    processingThread.store (juce::Thread::getCurrentThreadId());
    // The block in pieces at the events' times: each piece runs with the values its events set.
    const auto* events = process.in_events;
    const uint32_t eventCount = events != nullptr ? events->size (events) : 0;
    uint32_t next = 0;
    uint32_t start = 0;
    // Each round applies the events due at start, then renders up to the next one. With 512 frames
    // and events at 0 and 128, the pieces are 0 to 128 and 128 to 512. The index next is kept
    // across rounds, so an event is applied once. Blocks of zero frames skip the loop, and their
    // events are applied below.
    while (start < frames)
    {
        uint32_t end = frames;
        for (; next < eventCount; ++next)
        {
            const auto* header = events->get (events, next);
            if (header == nullptr)
                continue;
            // An event at or before start is due now, including one that comes late in the list. A
            // later one ends the piece, so end is greater than start and the loop moves forward.
            if (header->time > start)
            {
                end = std::min (header->time, frames);
                break;
            }
            applyEvent (*header);
        }
        // Refers to the host's memory from offset start without copying, so the result lands
        // directly in the output.
        juce::AudioBuffer<float> piece (output.data32, static_cast<int> (channels), static_cast<int> (start),
                                        static_cast<int> (end - start));
        processor->processBlock (piece, noMidi);
        start = end;
    }
    for (; next < eventCount; ++next) // times past the block: at its end
        if (const auto* header = events->get (events, next))
            applyEvent (*header);
    processingThread.store (nullptr);

    // Sent after the host's own events are applied, for both changed values and gestures.
    writeEditorChanges (process.out_events);
    return CLAP_PROCESS_CONTINUE;
}

// The id is compared by content, as the host passes its own string. Null tells the host that an
// extension is not supported.
const void* Instance::getExtension (const clap_plugin_t*, const char* id)
{
    if (id == nullptr)
        return nullptr;
    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };
    if (is (CLAP_EXT_AUDIO_PORTS))
        return &Extensions::audioPorts;
    if (is (hushwellClapExtAudioPortsConfig))
        return &Extensions::audioPortsConfig;
    if (is (CLAP_EXT_PARAMS))
        return &Extensions::params;
    if (is (CLAP_EXT_STATE))
        return &Extensions::state;
    if (is (CLAP_EXT_LATENCY))
        return &Extensions::latencyExtension;
    // Offered even where the editor cannot open (no timer-support on Linux: create says so), as
    // hosts decide whether a plug-in has an editor before they give it their extensions.
    if (is (CLAP_EXT_GUI))
        return &EditorHost::extension;
    if (is (CLAP_EXT_TIMER_SUPPORT))
        return &Extensions::timerSupport;
    return nullptr;
}

void Instance::onMainThreadCallback (const clap_plugin_t*) {}

//==============================================================================
juce::RangedAudioParameter* Instance::parameterFor (clap_id id) const noexcept
{
    // Searches only the registered entries, so an unused slot of ids cannot match.
    for (int i = 0; i < parameters.size(); ++i)
        if (ids[static_cast<std::size_t> (i)] == id)
            return parameters[i];
    return nullptr;
}

void Instance::applyEvent (const clap_event_header_t& header) noexcept
{
    // Other event types are ignored. The size is tested before the cast below, so that fields the
    // host did not supply are not read.
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID || header.type != CLAP_EVENT_PARAM_VALUE
        || header.size < sizeof (clap_event_param_value_t))
        return;
    // Works because the header is the first member of the event struct.
    const auto& event = reinterpret_cast<const clap_event_param_value_t&> (header);
    auto* parameter = parameterFor (event.param_id);
    // NaN has to be caught here, since clamping would not remove it.
    if (parameter == nullptr || ! std::isfinite (event.value))
        return;
    const auto& range = parameter->getNormalisableRange();
    // Out-of-range values go to the nearest end: with a range of -60 to 0 an event of 5 becomes 0.
    const auto plain = static_cast<float> (juce::jlimit<double> (range.start, range.end, event.value));
    // The renderer's conversion, so that a value sounds the same here and there.
    const auto normalised = parameter->convertTo0to1 (plain);
    // A repeated value is dropped, which spares the listeners a notice that changes nothing.
    if (normalised == parameter->getValue())
        return;
    if (active) // the audio thread: a store, told to the listeners from the message thread
        relay->set (parameter->getParameterIndex(), normalised);
    else // flush on the main thread, where the listeners are told at once
        parameter->setValueNotifyingHost (normalised);
}

void Instance::applyEvents (const clap_input_events_t* events) noexcept
{
    if (events == nullptr)
        return;
    const auto count = events->size (events);
    for (uint32_t i = 0; i < count; ++i)
        if (const auto* header = events->get (events, i))
            applyEvent (*header);
}

// The reading end of editorFifo, called from process and flush. CLAP does not let those two run at
// once, which keeps a single reader as the FIFO requires.
void Instance::writeEditorChanges (const clap_output_events_t* events) noexcept
{
    if (events == nullptr)
        return;
    int start1, size1, start2, size2;
    // The entries may wrap round the end of the ring, hence two ranges: the first up to the end,
    // the second from the start.
    editorFifo.prepareToRead (editorFifo.getNumReady(), start1, size1, start2, size2);
    int written = 0;
    // Sends one range in order and stops at the first event the host refuses, counting those it
    // took.
    const auto push = [&] (int from, int count)
    {
        for (int i = from; i < from + count; ++i)
        {
            const auto& change = editorChanges[static_cast<std::size_t> (i)];
            bool pushed;
            if (change.type == CLAP_EVENT_PARAM_VALUE)
            {
                clap_event_param_value_t event{};
                // Time 0 places the change at the start of the block. The -1 in the note fields
                // below is CLAP's wildcard, so the value applies to the parameter as a whole.
                event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                event.param_id = change.id;
                event.note_id = -1;
                event.port_index = -1;
                event.channel = -1;
                event.key = -1;
                event.value = change.value;
                pushed = events->try_push (events, &event.header);
            }
            else
            {
                clap_event_param_gesture_t event{};
                event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, change.type, 0 };
                event.param_id = change.id;
                pushed = events->try_push (events, &event.header);
            }
            if (! pushed)
                return false; // the rest waits for the next block
            ++written;
        }
        return true;
    };
    // The second range is tried only if the first went out whole; otherwise later changes would
    // overtake earlier ones, such as the end of a gesture its values.
    if (push (start1, size1))
        push (start2, size2);
    // Frees only what was sent. If the host takes 2 of 5 changes, the other 3 stay queued in
    // order.
    editorFifo.finishedRead (written);
}

// The writing end of editorFifo. Its callers have passed isHostChange, so they are on the message
// thread and the FIFO has one writer.
void Instance::noteEditorChange (int index, std::uint16_t type, double plainValue)
{
    if (index < 0 || index >= parameters.size())
        return;
    int start1, size1, start2, size2;
    editorFifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 + size2 == 0)
        return; // the host has not taken the changes for a long while: it asks for the values anyway
    // The one free slot lies in either range, depending on where the ring wraps. It is filled
    // before finishedWrite makes it visible to the reader.
    editorChanges[static_cast<std::size_t> (size1 > 0 ? start1 : start2)] = { type,
                                                                              ids[static_cast<std::size_t> (index)],
                                                                              plainValue };
    editorFifo.finishedWrite (1);
    // An idle host would not call process, so it is asked to call flush and collect the change.
    if (hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

// Only the message thread's changes outside process are the editor's (or a preset's, an undo's)
// and go to the host; the listeners hear the host's own automation too.
bool Instance::isHostChange() const noexcept
{
    // Three signs of a host's value: a thread other than JUCE's message thread, a marked stretch
    // such as a state load or relay delivery, or a process or flush running on this very thread.
    return ! juce::MessageManager::existsAndIsCurrentThread() || applyingHostChanges
           || processingThread.load() == juce::Thread::getCurrentThreadId();
}

void Instance::parameterValueChanged (int index, float newValue)
{
    if (isHostChange())
        return;
    // Listeners receive the normalised value, while the host expects plain units.
    if (index >= 0 && index < parameters.size())
        noteEditorChange (index, CLAP_EVENT_PARAM_VALUE, parameters[index]->convertFrom0to1 (newValue));
}

void Instance::parameterGestureChanged (int index, bool starting)
{
    if (isHostChange())
        return;
    // A gesture carries no value; the 0.0 is not sent.
    noteEditorChange (index, starting ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END, 0.0);
}
} // namespace tamo::plugins::hushwell::clap
