#include "plugins/Hushwell/Processor.h"
#include "plugins/Hushwell/Editor.h"

#include "core/ParameterFactory.h"
#include "dsp/AtomicExtremes.h"
#include "dsp/FastMath.h"
#include "dsp/Float4.h"
#include "dsp/GainComputer.h"

#include <cmath>

namespace tamo::plugins::hushwell
{
core::PluginInfo Processor::makeInfo()
{
    core::PluginInfo info;
    info.name = "Hushwell";
    info.version = JucePlugin_VersionString; // the project version, set in CMakeLists.txt
    info.stateVersion = 2;
    info.stereoOnly = false;
    info.hasSidechain = false;
    info.wantsMidi = false;
    info.brand = "Tamo Audio";
    return info;
}

std::vector<std::unique_ptr<juce::RangedAudioParameter>> Processor::makeParameters()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.push_back (core::ParameterFactory::makeHz ("freq", "Frequency", 2000.0f, 12000.0f, 6000.0f));
    parameters.push_back (core::ParameterFactory::makeDb ("threshold", "Threshold", -60.0f, 0.0f, -30.0f));
    parameters.push_back (core::ParameterFactory::makeDb ("range", "Range", 0.0f, 24.0f, 12.0f));
    parameters.push_back (
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ "listen", 1 }, "Listen", false));
    return parameters;
}

std::vector<core::FactoryPreset> Processor::makeFactoryPresets()
{
    struct Row
    {
        const char* name;
        float freq, threshold, range;
    };

    static constexpr Row rows[] = {
        { "Default", 6000.0f, -30.0f, 12.0f },
        { "Vocals - Female Soft", 7800.0f, -26.0f, 6.0f },
        { "Vocals - Female Strong", 7500.0f, -34.0f, 14.0f },
        { "Vocals - Male Soft", 5500.0f, -26.0f, 6.0f },
        { "Vocals - Male Strong", 5200.0f, -34.0f, 14.0f },
        { "Vocals - Broadcast", 6000.0f, -32.0f, 10.0f },
        { "Vocals - Airy Pop", 8500.0f, -30.0f, 8.0f },
        { "Vocals - Whisper Control", 7000.0f, -40.0f, 10.0f },
        { "Drums - Hi-Hat Tamer", 9000.0f, -28.0f, 16.0f },
        { "Drums - Cymbal Ess", 10500.0f, -30.0f, 12.0f },
        { "Drums - Overhead Polish", 8000.0f, -26.0f, 8.0f },
        { "Bus - Vocal Stack", 6800.0f, -28.0f, 8.0f },
        { "Bus - Backing Vocals", 7200.0f, -32.0f, 12.0f },
        { "Master - Mix Polish", 7500.0f, -22.0f, 3.0f },
        { "Creative - Dark Vocal", 4500.0f, -45.0f, 24.0f },
        { "Creative - Soft Focus", 3500.0f, -38.0f, 18.0f },
    };

    std::vector<core::FactoryPreset> presets;
    for (const auto& row : rows)
        presets.push_back (
            { row.name,
              { { "freq", row.freq }, { "threshold", row.threshold }, { "range", row.range }, { "listen", 0.0f } } });
    return presets;
}

Processor::Processor()
    : core::ProcessorBase (makeInfo(), makeParameters(), makeFactoryPresets())
{
    freqValue = rawValue ("freq");
    thresholdValue = rawValue ("threshold");
    rangeValue = rawValue ("range");
    listenValue = rawValue ("listen");
}

Processor::~Processor() = default;

std::atomic<float>* Processor::rawValue (const char* id)
{
    // A missing id reads a constant 0 rather than failing.
    static std::atomic<float> missing{ 0.0f };
    auto* value = stateManager.apvts.getRawParameterValue (id);
    return value != nullptr ? value : &missing;
}

void Processor::prepareCrossover (double sampleRate)
{
    for (auto& filter : crossover)
        filter.prepare (sampleRate);
    appliedSplitHz = -1.0f;
    setSplitFrequency (1000.0f);
}

float Processor::splitCornerFor (float hz, double sampleRate) noexcept
{
    return hz < 5.0f ? 5.0f : juce::jmin ((float) (0.49 * sampleRate), hz);
}

void Processor::setSplitFrequency (float hz)
{
    const float corner = splitCornerFor (hz, crossover[0].sampleRate);
    if (corner == appliedSplitHz)
        return;

    for (size_t i = 0; i < crossover.size(); ++i)
    {
        const int type = i < 2 ? dsp::StateVariableFilter::lowPass : dsp::StateVariableFilter::highPass;
        crossover[i].setParameters (type, corner, splitQ, 0.0f);
        crossover[i].updateCoefficients();
    }
    appliedSplitHz = corner;
}

void Processor::prepareDsp (double sampleRate, int subBlockLimit)
{
    prepareCrossover (sampleRate);
    for (auto& filter : crossover)
        filter.reset();
    setSplitFrequency (freqValue->load());

    detector.rmsMode = 1;
    detector.sampleRate = sampleRate;
    detector.attackWhenFalling = 0;
    detector.state = 0.0f;
    detector.attackMs = detectorAttackMs;
    detector.releaseMs = detectorReleaseMs;
    detector.updateCoefficients();

    gainSmoother.sampleRate = sampleRate;
    gainSmoother.attackWhenFalling = 1;
    gainSmoother.attackMs = smootherAttackMs;
    gainSmoother.releaseMs = smootherReleaseMs;
    gainSmoother.updateCoefficients();
    gainSmoother.state = 0.0f;

    listenRamp.reset ((int) std::floor (rampSeconds * sampleRate));
    listenRamp.setCurrentAndTargetValue (listenValue->load() > 0.5f ? 1.0f : 0.0f);

    bypassFader.prepare (sampleRate, subBlockLimit);
    // A project reopened with the plug-in bypassed starts dry, without fading out of the processed sound.
    if (bypassParameter != nullptr && bypassParameter->get())
        bypassFader.mix.setCurrentAndTargetValue (0.0f);

    if (getLatencySamples() != 0)
        setLatencySamples (0);
}

void Processor::processDsp (juce::AudioBuffer<float>& buffer)
{
    inputMeter.update (buffer);
    bypassFader.captureDry (buffer);

    setSplitFrequency (freqValue->load (std::memory_order_relaxed));
    thresholdDb = thresholdValue->load (std::memory_order_relaxed);
    ratio = fixedRatio;
    kneeDb = fixedKneeDb;
    const float rangeDb = rangeValue->load (std::memory_order_relaxed);
    listenRamp.setTargetValue (listenValue->load (std::memory_order_relaxed) > 0.5f ? 1.0f : 0.0f);

    const int numSamples = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    const float blockMin = buffer.getNumChannels() >= 2
                               ? runSignalPath<true> (left, buffer.getWritePointer (1), numSamples, rangeDb)
                               : runSignalPath<false> (left, left, numSamples, rangeDb);

    if (std::isfinite (blockMin))
        for (auto& element : gainReductionDb)
            dsp::lowerToMinimum (element, blockMin);

    outputMeter.update (buffer);

    const bool bypassed = bypassParameter != nullptr && bypassParameter->get();
    bypassFader.mixIn (buffer, bypassed);
}

/*  The signal path runs in chunks of up to 64 samples, in passes, so that no long chain of
    dependent operations runs from one input sample to its output:
    1. per sample: the eight filter ticks (low-pass and high-pass cascades of both channels) as two
       four-lane steps with lanes (low L, low R, high L, high R), and the detector, which follows
       the power of the high band (levels stay in the power domain: no square root is needed; in
       peak mode the followed magnitude is squared);
    2. four samples at once: level in dB from a polynomial log2, gain computer, range;
    3. per sample: the gain smoother;
    4. four samples at once: gain from a polynomial 2^x;
    5. per sample: listen weight and the sum of the weighted bands.
    Quiet stretches skip the log, and unreduced stretches skip the 2^x. After each chunk, states
    that a NaN or infinite input made non-finite start again from 0. A mono block runs its one
    channel in both lanes, so the detector sees the high band twice. State lives in locals for the
    block (the sample pointers could alias members). */
template <bool stereo>
float Processor::runSignalPath (float* left, float* right, int numSamples, float rangeDb) noexcept
{
    using dsp::Float4;

    struct Stage
    {
        Float4 a1, a2, a3, m0, m1, m2, ic1, ic2;

        Stage (const dsp::StateVariableFilter& lowPass, const dsp::StateVariableFilter& highPass) noexcept
        {
            a1 = Float4::pairs (lowPass.a1, highPass.a1);
            a2 = Float4::pairs (lowPass.a2, highPass.a2);
            a3 = Float4::pairs (lowPass.a3, highPass.a3);
            m0 = Float4::pairs (lowPass.m0, highPass.m0);
            m1 = Float4::pairs (lowPass.m1, highPass.m1);
            m2 = Float4::pairs (lowPass.m2, highPass.m2);
            ic1 = Float4::make (lowPass.state[0].ic1eq, lowPass.state[1].ic1eq, highPass.state[0].ic1eq,
                                highPass.state[1].ic1eq);
            ic2 = Float4::make (lowPass.state[0].ic2eq, lowPass.state[1].ic2eq, highPass.state[0].ic2eq,
                                highPass.state[1].ic2eq);
        }

        // Same operations in the same order as StateVariableFilter::processSample.
        Float4 tick (Float4 x) noexcept
        {
            const Float4 u = x - ic2;
            const Float4 band = a1 * ic1 + a2 * u;
            const Float4 low = ic2 + a2 * ic1 + a3 * u;
            ic1 = band + band - ic1;
            ic2 = low + low - ic2;
            return m0 * x + m1 * band + m2 * low;
        }

        /** A NaN or infinite input would stay in the integrators for good: clear those lanes. */
        void resetNonFiniteStates() noexcept
        {
            ic1 = ic1.finiteOrZero();
            ic2 = ic2.finiteOrZero();
        }

        void storeInto (dsp::StateVariableFilter& lowPass, dsp::StateVariableFilter& highPass) const noexcept
        {
            float c1[4], c2[4];
            ic1.store (c1);
            ic2.store (c2);
            lowPass.state[0] = { c1[0], c2[0] };
            lowPass.state[1] = { c1[1], c2[1] };
            highPass.state[0] = { c1[2], c2[2] };
            highPass.state[1] = { c1[3], c2[3] };
        }
    };

    constexpr int chunk = 64;
    alignas (16) float bands[chunk * 4];
    alignas (16) float power[chunk];
    alignas (16) float gainDb[chunk];
    alignas (16) float gain[chunk];

    Stage first (crossover[0], crossover[2]);
    Stage second (crossover[1], crossover[3]);
    auto localDetector = detector;
    const bool rmsDetector = detector.rmsMode != 0; // the product's mode; peak mode follows magnitudes
    auto localSmoother = gainSmoother;
    auto localListen = listenRamp;

    constexpr float dbPerLog2Power = 3.0102999566f; // 10 log10 (2)
    constexpr float log2PerDb = 0.16609640474f;     // log2 (10) / 20
    const float slope = 1.0f / ratio - 1.0f;
    // At or below the start of the knee there is no reduction: compare power there, skip the log.
    const float quietDb = kneeDb > 0.0f ? thresholdDb - 0.5f * kneeDb : thresholdDb;
    const Float4 quietPower = Float4::broadcast (quietDb > levelFloorDb ? std::pow (10.0f, 0.1f * quietDb) : -1.0f);
    const Float4 smallestPower = Float4::broadcast (1.0e-30f);
    const Float4 floorDb = Float4::broadcast (levelFloorDb);
    const Float4 deepest = Float4::broadcast (-rangeDb);
    const Float4 unity = Float4::broadcast (1.0f);
    const Float4 zero = Float4::broadcast (0.0f);
    // Closer to 0 dB than this, the gain is taken as exactly 1 (an error of about 1e-6).
    const Float4 negligibleDb = Float4::broadcast (-1.0e-5f);
    const Float4 silentDb = Float4::broadcast (gainFloorDb);

    float blockMin = 0.0f;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = juce::jmin (chunk, numSamples - start);
        const int rounded = (n + 3) & ~3;
        float* const l = left + start;
        float* const r = right + start;

        for (int i = 0; i < n; ++i)
        {
            const float xl = l[i];
            const float xr = stereo ? r[i] : xl;
            const Float4 split = second.tick (first.tick (Float4::make (xl, xr, xl, xr)));
            split.store (bands + 4 * i);
            const Float4 squares = split * split;
            if (rmsDetector)
                power[i] = localDetector.processWithoutBranch (0.5f * (squares.lane2() + squares.lane3()));
            else
            {
                const float peak =
                    localDetector.processWithoutBranch (std::sqrt (juce::jmax (squares.lane2(), squares.lane3())));
                power[i] = peak * peak;
            }
        }
        for (int i = n; i < rounded; ++i)
            power[i] = 0.0f;

        for (int i = 0; i < rounded; i += 4)
        {
            const Float4 p = Float4::load (power + i);
            Float4 target = zero;
            if (Float4::anyGreater (p, quietPower))
            {
                const Float4 levelDb = Float4::max (
                    Float4::broadcast (dbPerLog2Power) * dsp::fastmath::log2 (Float4::max (p, smallestPower)), floorDb);
                const Float4 over = levelDb - Float4::broadcast (thresholdDb);
                target = Float4::max (deepest, dsp::fastmath::softKneeReduction (over, slope, kneeDb));
            }
            target.store (gainDb + i);
        }

        for (int i = 0; i < n; ++i)
        {
            const float smoothed = localSmoother.processWithoutBranch (gainDb[i]);
            gainDb[i] = smoothed;
            blockMin = juce::jmin (blockMin, smoothed);
        }
        for (int i = n; i < rounded; ++i)
            gainDb[i] = 0.0f;

        for (int i = 0; i < rounded; i += 4)
        {
            const Float4 smoothed = Float4::load (gainDb + i);
            Float4 g = unity;
            if (Float4::anyGreater (negligibleDb, smoothed))
            {
                const Float4 exact =
                    dsp::fastmath::exp2 (Float4::broadcast (log2PerDb) * Float4::max (smoothed, silentDb));
                g = Float4::selectGreater (smoothed, silentDb,
                                           Float4::selectGreater (smoothed, negligibleDb, unity, exact), zero);
            }
            g.store (gain + i);
        }

        for (int i = 0; i < n; ++i)
        {
            const float lowWeight = 1.0f - localListen.getNextValue();
            const Float4 mixed = (Float4::load (bands + 4 * i) * Float4::pairs (lowWeight, gain[i])).foldPairs();
            l[i] = mixed.lane0();
            if (stereo)
                r[i] = mixed.lane1();
        }

        // Once per chunk: a non-finite input spoils at most the chunk that held it.
        first.resetNonFiniteStates();
        second.resetNonFiniteStates();
        localDetector.resetIfNotFinite();
        localSmoother.resetIfNotFinite();
    }

    first.storeInto (crossover[0], crossover[2]);
    second.storeInto (crossover[1], crossover[3]);
    detector = localDetector;
    gainSmoother = localSmoother;
    listenRamp = localListen;
    return blockMin;
}

juce::AudioProcessorEditor* Processor::createEditor() { return new Editor (*this); }
} // namespace tamo::plugins::hushwell

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new tamo::plugins::hushwell::Processor(); }
