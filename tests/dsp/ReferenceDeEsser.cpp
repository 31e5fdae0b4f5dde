/*
 * Computes a de-esser sample by sample: two filter pairs split the input into a low and a high
 * band, the level of the high band sets a gain, and only that band is turned down before the two
 * are added again. Call prepare first, since process relies on the ramp and coefficients set
 * there. Filters, detector, gain smoother and ramp keep their state from one block to the next, so
 * blocks must arrive in order.
 */
#include "ReferenceDeEsser.h"

#include <cmath>

namespace tamo::test
{
float referenceReductionDb (float levelDb, float thresholdDb, float ratio, float kneeDb)
{
    const float over = levelDb - thresholdDb;
    // For ratio 10 the slope is -0.9, so 10 dB over the threshold gives -9 dB.
    const float slope = 1.0f / ratio - 1.0f;
    if (kneeDb <= 0.0f)
        return over > 0.0f ? slope * over : 0.0f;
    if (2.0f * over <= -kneeDb)
        return 0.0f;
    if (2.0f * over >= kneeDb)
        return slope * over;
    // Joins both straight parts without a step: with a 2 dB knee, 1 dB over gives -0.9 * 2 * 2 / 4
    // = -0.9, the same as slope * over.
    return slope * (over + kneeDb / 2.0f) * (over + kneeDb / 2.0f) / (2.0f * kneeDb);
}

void ReferenceDeEsser::prepare (double newSampleRate, int maxSubBlock, const Settings& initial, bool rmsMode)
{
    sampleRate = newSampleRate;
    for (auto& filter : crossover)
        filter.prepare (sampleRate);
    setSplitFrequency (initial.freqHz);

    detector = {};
    detector.rmsMode = rmsMode ? 1 : 0;
    detector.sampleRate = sampleRate;
    detector.attackMs = 0.5f;
    detector.releaseMs = 60.0f;
    detector.updateCoefficients();

    gainSmoother = {};
    gainSmoother.sampleRate = sampleRate;
    gainSmoother.attackWhenFalling = 1;
    gainSmoother.attackMs = 0.5f;
    gainSmoother.releaseMs = 60.0f;
    gainSmoother.updateCoefficients();

    listenRamp.reset ((int) std::floor (0.03 * sampleRate));
    listenRamp.setCurrentAndTargetValue (initial.listen ? 1.0f : 0.0f);
    bypassFader.prepare (sampleRate, maxSubBlock);
    // Lets process append up to maxSubBlock values without reallocating.
    appliedGainDb.reserve ((size_t) maxSubBlock);
}

void ReferenceDeEsser::setSplitFrequency (float hz)
{
    const float corner = hz < 5.0f ? 5.0f : std::min ((float) (0.49 * sampleRate), hz);
    for (int i = 0; i < 4; ++i)
    {
        crossover[(size_t) i].setParameters (i < 2 ? 0 : 1, corner, 0.70710677f, 0.0f);
        crossover[(size_t) i].updateCoefficients();
    }
}

float ReferenceDeEsser::process (juce::AudioBuffer<float>& buffer, const Settings& settings)
{
    // The buffer is overwritten in place below, so the dry signal must be taken first.
    bypassFader.captureDry (buffer);
    setSplitFrequency (settings.freqHz);
    const float thresholdDb = settings.thresholdDb, ratio = 10.0f, kneeDb = 2.0f;
    listenRamp.setTargetValue (settings.listen ? 1.0f : 0.0f);

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : nullptr;
    float blockMin = 0.0f;
    appliedGainDb.clear();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float lowL = crossover[1].processSample (0, crossover[0].processSample (0, left[i]));
        const float highL = crossover[3].processSample (0, crossover[2].processSample (0, left[i]));
        // With mono input the right side copies the left, so the mean square and the maximum equal
        // those of the one channel.
        float lowR = lowL, highR = highL;
        if (right != nullptr)
        {
            lowR = crossover[1].processSample (1, crossover[0].processSample (1, right[i]));
            highR = crossover[3].processSample (1, crossover[2].processSample (1, right[i]));
        }

        const float level = detector.rmsMode != 0
                                ? std::sqrt (std::max (detector.process (0.5f * (highL * highL + highR * highR)), 0.0f))
                                : detector.process (std::max (std::abs (highL), std::abs (highR)));
        // Silence would give the logarithm of zero, hence the floor.
        const float levelDb = level > 0.0f ? std::max (20.0f * std::log10 (level), -120.0f) : -120.0f;
        // The range caps the reduction: -18 dB with a range of 12 becomes -12.
        const float target = std::max (-settings.rangeDb, referenceReductionDb (levelDb, thresholdDb, ratio, kneeDb));
        const float smoothed = gainSmoother.process (target);
        blockMin = std::min (blockMin, smoothed);
        appliedGainDb.push_back (smoothed);

        const float gain = smoothed > -100.0f ? std::pow (10.0f, 0.05f * smoothed) : 0.0f;
        // Advanced once per sample and shared by both channels; at 1 the low band is gone.
        const float w = listenRamp.getNextValue();
        left[i] = gain * highL + (1.0f - w) * lowL;
        if (right != nullptr)
            right[i] = gain * highR + (1.0f - w) * lowR;
    }

    bypassFader.mixIn (buffer, settings.bypass);
    return blockMin;
}
} // namespace tamo::test
