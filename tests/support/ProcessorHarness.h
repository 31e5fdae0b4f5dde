#pragma once

#include "plugins/Hushwell/Processor.h"
#include "signals/TestSignals.h"
#include "support/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tamo::test
{
/** A real processor in a mono or stereo layout, configured (parameters set before the prepare)
    and prepared for a sample rate and block size. */
inline std::unique_ptr<plugins::hushwell::Processor>
makePreparedProcessor (double sampleRate, int blockSize, int channels = 2,
                       const std::function<void (plugins::hushwell::Processor&)>& configure = {})
{
    auto processor = std::make_unique<plugins::hushwell::Processor>();
    if (configure)
        configure (*processor);
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}
} // namespace tamo::test
