#pragma once

#include "plugins/Hushwell/clap/AudioPortsConfig.h"

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace tamo::core
{
class ParameterChangeRelay;
}

namespace tamo::plugins::hushwell
{
class Processor;
}

namespace tamo::plugins::hushwell::clap
{
class EditorHost;

/** One plug-in instance as a CLAP host sees it: the Processor, as the VST3 and LV2 wrappers host
    it, behind CLAP's plug-in, audio-ports(-config), params, state, latency, gui and timer-support
    interfaces.

    Threads: the host's main thread is JUCE's message thread (set at init), so the editor, its
    parameter attachments and the state calls all run where CLAP calls them. On Linux nothing else
    runs JUCE's event loop: it is driven from the host's timer-support (onTimer). Parameter events
    are applied on the audio thread at their sample offsets, the block cut at each event's time, as
    atomic stores that the relay tells the parameters' listeners from the message thread. The
    editor's changes travel to the audio thread (or to flush) through a lock-free queue. */
class Instance final : private juce::AudioProcessorParameter::Listener
{
public:
    Instance (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);
    ~Instance() override;

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    const clap_plugin_t* clapPlugin() const noexcept { return &plugin; }
    static Instance& of (const clap_plugin_t* plugin) noexcept { return *static_cast<Instance*> (plugin->plugin_data); }

    /** True on the host's main thread, or when the host cannot tell (no thread-check). */
    bool onMainThread() const noexcept;

    Processor& audioProcessor() noexcept { return *processor; }
    const clap_host_t* clapHost() const noexcept { return host; }
    /** True when JUCE's event loop runs (Linux: from the host's timer-support; Windows: the host's own). */
    bool eventLoopRuns() const noexcept;

private:
    // clap_plugin
    static bool init (const clap_plugin_t*);
    static void destroy (const clap_plugin_t*);
    static bool activate (const clap_plugin_t*, double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    static void deactivate (const clap_plugin_t*);
    static bool startProcessing (const clap_plugin_t*);
    static void stopProcessing (const clap_plugin_t*);
    static void reset (const clap_plugin_t*);
    static clap_process_status process (const clap_plugin_t*, const clap_process_t*);
    static const void* getExtension (const clap_plugin_t*, const char* id);
    static void onMainThreadCallback (const clap_plugin_t*);

    bool initialise();
    clap_process_status processAudio (const clap_process_t& process) noexcept;

    // parameters
    juce::RangedAudioParameter* parameterFor (clap_id id) const noexcept;
    void applyEvent (const clap_event_header_t& header) noexcept;
    void applyEvents (const clap_input_events_t* events) noexcept;
    void writeEditorChanges (const clap_output_events_t* events) noexcept;
    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int index, bool starting) override;
    void noteEditorChange (int index, std::uint16_t type, double plainValue);

    friend struct Extensions;

    const clap_host_t* const host;
    clap_plugin_t plugin;

    const clap_host_thread_check_t* threadCheck = nullptr;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_timer_support_t* timers = nullptr;
    static constexpr uint32_t eventLoopPeriodMs = 10;
    clap_id loopTimer = CLAP_INVALID_ID;

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceLibrary;
    std::unique_ptr<Processor> processor;
    std::unique_ptr<core::ParameterChangeRelay> relay;
    juce::Array<juce::RangedAudioParameter*> parameters; // in the host's order
    std::array<clap_id, 8> ids{};
    juce::MidiBuffer noMidi;
    bool mono = false;
    bool active = false;
    /** Set on the main thread while it applies host values or a state, whose changes are the
        host's own and go back to it as none of the editor's. */
    bool applyingHostChanges = false;
    /** The thread inside process (or flush while active), whose value changes are the host's. A
        host may process on its main thread, JUCE's message thread. */
    std::atomic<juce::Thread::ThreadID> processingThread{ nullptr };
    bool isHostChange() const noexcept;

    /** One change made in the editor, on its way to the host. */
    struct EditorChange
    {
        std::uint16_t type; // CLAP_EVENT_PARAM_GESTURE_BEGIN, _END or CLAP_EVENT_PARAM_VALUE
        clap_id id;
        double value;
    };
    static constexpr int queueSize = 512;
    juce::AbstractFifo editorFifo{ queueSize };
    std::array<EditorChange, queueSize> editorChanges{};

    std::unique_ptr<EditorHost> editor;
    friend class EditorHost;
    friend struct GuiCalls;
};
} // namespace tamo::plugins::hushwell::clap
