#pragma once

#include <juce_events/juce_events.h>

namespace tamo::core
{
/** The end of the host process, as the plug-in's timers must see it.

    A host that quits with an editor still open leaves the framework's message thread running our
    timers while the process destroys its static objects, the framework's among them (its string
    pool, for one). Once armed, leaving the process first marks the exit and waits for timer
    callbacks under way to finish; callbacks that come after do nothing.
*/
class ProcessExit
{
public:
    /** Call from an editor's constructor: the guard that marks the exit is made after the
        framework's statics that editors use, so it is destroyed before them. */
    static void arm();

    static bool isUnderway() noexcept;

    /** Held for the length of a timer callback; `proceed` is false once the exit is under way. */
    class CallbackScope
    {
    public:
        CallbackScope() noexcept;
        ~CallbackScope();
        CallbackScope (const CallbackScope&) = delete;
        CallbackScope& operator= (const CallbackScope&) = delete;

        bool proceed = false;
    };
};

/** A timer whose callbacks do nothing once the process exit is under way: derived classes put
    their work in onTimer, and every editor timer derives from this one. */
class ExitSafeTimer : public juce::Timer
{
public:
    void timerCallback() final
    {
        const ProcessExit::CallbackScope scope;
        if (scope.proceed)
            onTimer();
    }

protected:
    virtual void onTimer() = 0;
};
} // namespace tamo::core
