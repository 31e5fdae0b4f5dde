/*
 * Turns the start and end of each parameter gesture into a call of one callback, through a single
 * listener added to all the processor's parameters for as long as this object lives.
 */
#include "plugins/Hushwell/lv2/GestureForwarder.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamo::plugins::hushwell::lv2
{
class GestureForwarder::Listener final : public juce::AudioProcessorParameter::Listener
{
public:
    Listener (juce::AudioProcessor& processorToWatch, Grabbed grabbedToCall)
        : processor (processorToWatch)
        , grabbed (std::move (grabbedToCall))
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    // The parameters hold plain pointers to this listener, so the processor must still exist here.
    ~Listener() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    // Also called on the audio thread, for every value: nothing to do there.
    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override
    {
        // A parameter that belongs to no processor has index -1, which as a size_t would become a
        // huge index.
        if (parameterIndex >= 0)
            grabbed (static_cast<std::size_t> (parameterIndex), gestureIsStarting);
    }

private:
    juce::AudioProcessor& processor;
    Grabbed grabbed;
};

GestureForwarder::GestureForwarder (juce::AudioProcessor& processor, Grabbed grabbed)
    : listener (std::make_unique<Listener> (processor, std::move (grabbed)))
{
}

// Defined here because unique_ptr needs the complete Listener to delete it.
GestureForwarder::~GestureForwarder() = default;
} // namespace tamo::plugins::hushwell::lv2
