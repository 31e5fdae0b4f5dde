#pragma once

#include "core/ProcessExit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace tamo::core
{
/** Parameter changes that arrive on the audio thread (a host's ports or parameter queues), told to
    the parameters' listeners from the message thread.

    The audio thread stores the value into the parameter itself, an atomic store that tells no one,
    so the next block already runs with it; telling the listeners (the value tree, the editor, the
    wrappers) takes their locks and may allocate, which the audio thread must not. Only parameters
    whose value changed are marked, and each marked one is told once, with its value at that time.
    The message thread looks for marks while the plug-in is active (start/stop), and once more when
    it stops.

    Hosts may destroy a plug-in on a thread of their own while the message thread is telling the
    listeners (an LV2 host's cleanup, right after deactivate posted the last look). The destructor
    waits for a delivery under way, and none starts after it: the processor and the wrapper's
    listeners can go right after. */
class ParameterChangeRelay
{
public:
    explicit ParameterChangeRelay (juce::AudioProcessor& processor);
    ~ParameterChangeRelay();

    ParameterChangeRelay (const ParameterChangeRelay&) = delete;
    ParameterChangeRelay& operator= (const ParameterChangeRelay&) = delete;

    /** Audio thread: the parameter at this index (the processor's order) takes the normalised
        value; marked when that changed it. */
    void set (int index, float normalised) noexcept;

    /** Any thread but the audio thread: the marks are looked for while active. */
    void start();
    void stop();

    /** Message thread, or a host's thread about to save the state: tells the listeners of every
        marked parameter and clears the marks. True when any was marked. */
    bool deliver();

    /** Called around each delivery (the VST3 layer keeps the host's own controller from hearing
        its changes back). */
    std::function<void (const std::function<void()>& tell)> aroundDelivery;

    /** How often the message thread looks for marks while active: every 33 ms while changes come,
        backing off to every 250 ms while none do, so an active plug-in the host does not move
        costs little. */
    static constexpr int busyIntervalMs = 33, quietIntervalMs = 250;

private:
    /** The message thread's timer and posted look. Its callbacks may be under way on the message
        thread when the relay goes, so it is destroyed there, after them. */
    class Schedule;

    bool tellMarked();

    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    const int count;
    std::unique_ptr<std::atomic<bool>[]> marked;
    std::atomic<bool> anyMarked{ false };
    std::shared_ptr<Schedule> schedule;
};
} // namespace tamo::core
