#pragma once

#include "dsp/Ballistics.h"
#include "dsp/BypassFader.h"
#include "dsp/StateVariableFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace tamo::test
{
/** The de-esser's signal path written plainly from its formulas (one filter call per tick,
    exact log10, pow and sqrt): the yardstick the processor's fast loop is held to. */
class ReferenceDeEsser
{
public:
    struct Settings
    {
        float freqHz = 6000.0f;
        float thresholdDb = -30.0f;
        float rangeDb = 12.0f;
        bool listen = false;
        bool bypass = false;
    };

    void prepare (double sampleRate, int maxSubBlock, const Settings& initial, bool rmsMode = true);

    /** Processes one sub-block in place; returns the deepest smoothed gain (dB) of the block. */
    float process (juce::AudioBuffer<float>& buffer, const Settings& settings);

    /** The smoothed gain (dB) applied to each sample of the last block. */
    std::vector<float> appliedGainDb;

private:
    void setSplitFrequency (float hz);

    double sampleRate = 44100.0;
    std::array<dsp::StateVariableFilter, 4> crossover;
    dsp::Ballistics detector;
    dsp::Ballistics gainSmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> listenRamp;
    dsp::BypassFader bypassFader;
};

/** The exact soft-knee gain computer, written out from its definition. */
float referenceReductionDb (float levelDb, float thresholdDb, float ratio, float kneeDb);
} // namespace tamo::test
