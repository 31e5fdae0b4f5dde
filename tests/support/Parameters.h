#pragma once

#include "support/ExpectedParameters.h"

#include "core/ProcessorBase.h"

namespace tamo::test
{
/** Sets a parameter of a processor in plain units, as a host automation point would. */
inline void setPlain (juce::AudioProcessor& processor, const juce::String& id, float value)
{
    auto& base = dynamic_cast<core::ProcessorBase&> (processor);
    auto* parameter = base.stateManager.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A parameter's current value in plain units, as the audio thread reads it. */
inline float plainValue (core::ProcessorBase& processor, const juce::String& id)
{
    return processor.stateManager.apvts.getRawParameterValue (id)->load();
}
} // namespace tamo::test
