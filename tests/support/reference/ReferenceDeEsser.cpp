/*
 * Splits each sample into a low and a high band, measures the high band over both channels, turns
 * that level into a smoothed gain and applies it to the high band alone. The low band is added
 * back as far as listen allows, and the bypass mix runs last over the whole block. prepare must
 * come before process, as it sets the rate and sizes the dry copies. Filter, follower and ramp
 * states carry over from one block to the next.
 */
#include "reference/ReferenceDeEsser.h"

#include <algorithm>
#include <cmath>

namespace tamo::test
{
// Gives zero or a negative gain in dB. With ratio 10 the slope is -0.9, so a level 10 dB over the
// threshold yields -9 dB.
double referenceReductionDb (double levelDb, double thresholdDb, double ratio, double kneeDb)
{
    const double over = levelDb - thresholdDb;
    const double slope = 1.0 / ratio - 1.0;
    if (kneeDb <= 0.0)
        return over > 0.0 ? slope * over : 0.0;
    if (2.0 * over <= -kneeDb)
        return 0.0;
    if (2.0 * over >= kneeDb)
        return slope * over;
    // The parabola meets both straight parts: with a 2 dB knee and slope -0.9 it gives 0 at 1 dB
    // below the threshold, -0.225 on it and -0.9 at 1 dB above.
    return slope * (over + kneeDb / 2.0) * (over + kneeDb / 2.0) / (2.0 * kneeDb);
}

// Leaves the integrators alone, so the corner can move between blocks without a break in the
// signal.
void ReferenceDeEsser::StateVariableSection::setUp (double cornerHz, double rate, bool highPass)
{
    g = std::tan (juce::MathConstants<double>::pi * cornerHz / rate);
    k = std::sqrt (2.0); // 1 / Q for Q = 1 / sqrt (2): two sections make a Linkwitz-Riley slope
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    isHighPass = highPass;
}

double ReferenceDeEsser::StateVariableSection::tick (int channel, double x)
{
    auto& s1 = ic1[(size_t) channel];
    auto& s2 = ic2[(size_t) channel];
    const double v3 = x - s2;
    // Both outputs need the old integrator values, so they are worked out before s1 and s2 are
    // advanced.
    const double band = a1 * s1 + a2 * v3;
    const double low = s2 + a2 * s1 + a3 * v3;
    s1 = 2.0 * band - s1;
    s2 = 2.0 * low - s2;
    return isHighPass ? x - k * band - low : low;
}

void ReferenceDeEsser::Follower::setUp (double attackMs, double releaseMs, double rate, bool attackWhenFalling)
{
    // The share of the old state kept per sample: 0.5 ms at 48 kHz is 24 samples, exp (-1 / 24) or
    // about 0.959. A time of zero gives 0, and the follower jumps straight to its input.
    const auto coefficient = [rate] (double ms)
    { return ms > 0.0 && rate > 0.0 ? std::exp (-1.0 / (ms * 0.001 * rate)) : 0.0; };
    attack = coefficient (attackMs);
    release = coefficient (releaseMs);
    attackOnFall = attackWhenFalling;
    state = 0.0;
}

double ReferenceDeEsser::Follower::follow (double x)
{
    const bool attacking = attackOnFall ? state > x : x > state;
    state = x + (state - x) * (attacking ? attack : release);
    return state;
}

void ReferenceDeEsser::LinearRamp::setUp (int steps, double value)
{
    length = steps;
    remaining = 0;
    current = target = value;
}

void ReferenceDeEsser::LinearRamp::moveTo (double value)
{
    // process calls this for every block, so an unchanged target must not restart a running ramp.
    if (value == target)
        return;
    target = value;
    if (length <= 0)
    {
        current = value;
        remaining = 0;
        return;
    }
    // A new target in mid-ramp starts from the current value and takes the full length again.
    remaining = length;
    step = (target - current) / length;
}

double ReferenceDeEsser::LinearRamp::next()
{
    if (remaining <= 0)
        return target;
    --remaining;
    // The last step lands on the target itself, so rounding in the steps leaves no remainder.
    current = remaining > 0 ? current + step : target;
    return current;
}

void ReferenceDeEsser::prepare (double newSampleRate, int maxSubBlock, const Settings& initial, bool rmsMode)
{
    sampleRate = newSampleRate;
    rmsDetector = rmsMode;
    // Clears the coefficients along with the integrators, so the split frequency has to be set
    // afterwards.
    for (auto& section : crossover)
        section = {};
    setSplitFrequency (initial.freqHz);

    detector.setUp (0.5, 60.0, sampleRate, false);
    gainSmoother.setUp (0.5, 60.0, sampleRate, true);

    const int rampSteps = (int) std::floor (0.03 * sampleRate);
    listenRamp.setUp (rampSteps, initial.listen ? 1.0 : 0.0);
    // A plug-in prepared while bypassed starts dry.
    bypassMix.setUp (rampSteps, initial.bypass ? 0.0 : 1.0);
    for (auto& channel : dry)
        channel.assign ((size_t) maxSubBlock, 0.0f);
}

void ReferenceDeEsser::setSplitFrequency (double hz)
{
    // Held below half the sample rate, where the tangent in setUp would blow up: at 44.1 kHz the
    // highest corner is 21609 Hz.
    const double corner = hz < 5.0 ? 5.0 : std::min (0.49 * sampleRate, hz);
    for (size_t i = 0; i < crossover.size(); ++i)
        crossover[i].setUp (corner, sampleRate, i >= 2);
}

// The block may be no longer than the maxSubBlock given to prepare, as the dry copies are not
// resized here. The buffer needs at least one channel; those past the second stay untouched.
float ReferenceDeEsser::process (juce::AudioBuffer<float>& buffer, const Settings& settings)
{
    const int numSamples = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);
    for (int c = 0; c < channels; ++c)
        std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + numSamples, dry[(size_t) c].begin());

    setSplitFrequency (settings.freqHz);
    const double ratio = 10.0, kneeDb = 2.0;
    listenRamp.moveTo (settings.listen ? 1.0 : 0.0);

    float* left = buffer.getWritePointer (0);
    float* right = channels >= 2 ? buffer.getWritePointer (1) : nullptr;
    double blockMin = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double lowL = crossover[1].tick (0, crossover[0].tick (0, left[i]));
        const double highL = crossover[3].tick (0, crossover[2].tick (0, left[i]));
        // Mono stands in for both sides, so the mean and the maximum below equal the single
        // channel's own value.
        double lowR = lowL, highR = highL;
        if (right != nullptr)
        {
            lowR = crossover[1].tick (1, crossover[0].tick (1, right[i]));
            highR = crossover[3].tick (1, crossover[2].tick (1, right[i]));
        }

        const double level = rmsDetector
                                 ? std::sqrt (std::max (detector.follow (0.5 * (highL * highL + highR * highR)), 0.0))
                                 : detector.follow (std::max (std::abs (highL), std::abs (highR)));
        const double levelDb = level > 0.0 ? std::max (20.0 * std::log10 (level), -120.0) : -120.0;
        // Both values are zero or below, so the larger is the milder cut: 20 dB over the threshold
        // asks for -18 dB, but a range of 12 stops it at -12.
        const double target =
            std::max ((double) -settings.rangeDb, referenceReductionDb (levelDb, settings.thresholdDb, ratio, kneeDb));
        const double smoothed = gainSmoother.follow (target);
        blockMin = std::min (blockMin, smoothed);

        const double gain = smoothed > -100.0 ? std::pow (10.0, 0.05 * smoothed) : 0.0;
        // Advanced once per sample and shared by both channels; at full listen the weight is 0 and
        // only the high band is heard.
        const double lowWeight = 1.0 - listenRamp.next();
        left[i] = (float) (gain * highL + lowWeight * lowL);
        if (right != nullptr)
            right[i] = (float) (gain * highR + lowWeight * lowR);
    }

    // The bypass crossfade: dry and processed mixed along the ramp; nothing to do when it rests
    // on the processed signal.
    bypassMix.moveTo (settings.bypass ? 0.0 : 1.0);
    // A ramp resting at 0 no longer moves, yet the dry signal must still replace the processed
    // one.
    if (bypassMix.isMoving() || bypassMix.target < 1.0)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double m = bypassMix.next();
            for (int c = 0; c < channels; ++c)
            {
                float* out = buffer.getWritePointer (c);
                out[i] = (float) ((1.0 - m) * (double) dry[(size_t) c][(size_t) i] + m * (double) out[i]);
            }
        }
    }
    return (float) blockMin;
}
} // namespace tamo::test
