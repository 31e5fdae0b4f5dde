#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace juce
{
class AudioProcessor;
}

namespace tamo::plugins::hushwell::lv2
{
/** Tells the host when the editor grabs and releases a parameter (a knob drag, a typed value), so
    that a host recording automation in touch mode records exactly the span of the gesture.
    Listens to the processor's parameters from the UI thread; values are not its concern. */
class GestureForwarder
{
public:
    using Grabbed = std::function<void (std::size_t parameterIndex, bool grabbed)>;

    GestureForwarder (juce::AudioProcessor& processor, Grabbed grabbed);
    ~GestureForwarder();

    GestureForwarder (const GestureForwarder&) = delete;
    GestureForwarder& operator= (const GestureForwarder&) = delete;

private:
    class Listener;
    std::unique_ptr<Listener> listener;
};
} // namespace tamo::plugins::hushwell::lv2
