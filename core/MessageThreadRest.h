#pragma once

#include <memory>

namespace tamo::core
{
/** Keeps JUCE's own message thread in a plug-in from waking a thousand times a second while idle.

    On Linux a plug-in's message thread is the framework's own while no host run loop drives it
    (no editor open, or a host that offers none). It looks for events with a poll that does not
    wait and sleeps 1 ms when there are none. While this is held, a descriptor of ours that is
    always ready makes that poll find something, and its callback waits in poll, without a
    timeout, on the framework's descriptors (its message queue, which timers and posted messages
    write to, and the window system's connection) until one has something or the thread is told to
    stop. When a host's loop dispatches instead (the VST3 IRunLoop, the LV2 UI's idle calls), the
    descriptor stops being ready, so the host's loop never spins on it; once the framework's
    thread is back, a once-a-second timer of ours notices and arms it again.

    Elsewhere the framework's message loops already wait, and holding this does nothing. */
class MessageThreadRest
{
public:
    /** Shared by every holder in the module; the first one installs it, the last one removes it. */
    static std::shared_ptr<void> hold();
};
} // namespace tamo::core
