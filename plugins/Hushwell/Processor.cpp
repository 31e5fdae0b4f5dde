#include "plugins/Hushwell/Processor.h"
#include "plugins/Hushwell/CreatedProcessorCapture.h"
#include "plugins/Hushwell/Editor.h"
#include "plugins/Hushwell/Parameters.h"

#include "core/ParameterFactory.h"
#include "dsp/AtomicExtremes.h"
#include "dsp/CrossoverStage.h"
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
    info.website = HUSHWELL_WEBSITE;            // set in CMakeLists.txt
    info.supportEmail = HUSHWELL_SUPPORT_EMAIL; // set in CMakeLists.txt
    return info;
}

std::vector<std::unique_ptr<juce::RangedAudioParameter>> Processor::makeParameters()
{
    // "bypass" is the base's own; the de-esser's follow it in the table's order.
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    for (const auto& spec : parameters::all)
    {
        if (&spec == &parameters::bypass)
            continue;
        switch (spec.kind)
        {
            case ParameterKind::hertz:
                list.push_back (
                    core::ParameterFactory::makeHz (spec.id, spec.name, spec.minimum, spec.maximum, spec.defaultValue));
                break;
            case ParameterKind::decibels:
                list.push_back (
                    core::ParameterFactory::makeDb (spec.id, spec.name, spec.minimum, spec.maximum, spec.defaultValue));
                break;
            case ParameterKind::toggle:
                list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ spec.id, 1 }, spec.name,
                                                                            spec.defaultValue >= 0.5f));
                break;
        }
    }
    return list;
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
        presets.push_back ({ row.name,
                             { { parameters::freq.id, row.freq },
                               { parameters::threshold.id, row.threshold },
                               { parameters::range.id, row.range },
                               { parameters::listen.id, 0.0f } } });
    return presets;
}

Processor::Processor()
    : core::ProcessorBase (makeInfo(), makeParameters(), makeFactoryPresets())
{
    freqValue = rawValue (parameters::freq.id);
    thresholdValue = rawValue (parameters::threshold.id);
    rangeValue = rawValue (parameters::range.id);
    listenValue = rawValue (parameters::listen.id);
}

Processor::~Processor() = default;

core::PlainValue Processor::rawValue (const char* id)
{
    // The parameter's own value, not the value tree's copy: a host's change stored on the audio
    // thread counts from the next block, before the message thread tells the tree. A missing id reads 0.
    return core::PlainValue (stateManager.apvts.getParameter (id));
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
    setSplitFrequency (freqValue.load());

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
    listenRamp.setCurrentAndTargetValue (listenValue.load() > 0.5f ? 1.0f : 0.0f);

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

    setSplitFrequency (freqValue.load (std::memory_order_relaxed));
    thresholdDb = thresholdValue.load (std::memory_order_relaxed);
    ratio = fixedRatio;
    kneeDb = fixedKneeDb;
    const float rangeDb = rangeValue.load (std::memory_order_relaxed);
    listenRamp.setTargetValue (listenValue.load (std::memory_order_relaxed) > 0.5f ? 1.0f : 0.0f);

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

namespace
{
using dsp::Float4;
using ListenRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

constexpr int chunkSize = 64;

/** Per sample: both crossover sections as four-lane steps, and the detector, which follows the
    power of the high band (levels stay in the power domain: no square root is needed; in peak mode
    the followed magnitude is squared). A mono block runs its one channel in both lanes. */
template <bool stereo>
void splitAndDetect (const float* left, const float* right, int n, dsp::CrossoverStage& first,
                     dsp::CrossoverStage& second, dsp::Ballistics& detector, float* bands, float* power) noexcept
{
    const bool rmsDetector = detector.rmsMode != 0; // the product's mode; peak mode follows magnitudes
    for (int i = 0; i < n; ++i)
    {
        const float xl = left[i];
        const float xr = stereo ? right[i] : xl;
        const Float4 split = second.tick (first.tick (Float4::make (xl, xr, xl, xr)));
        split.store (bands + 4 * i);
        const Float4 squares = split * split;
        if (rmsDetector)
            power[i] = detector.processWithoutBranch (0.5f * (squares.lane2() + squares.lane3()));
        else
        {
            const float peak =
                detector.processWithoutBranch (std::sqrt (juce::jmax (squares.lane2(), squares.lane3())));
            power[i] = peak * peak;
        }
    }
}

/** The gain computer over four samples at once: power to level in dB (polynomial log2), soft
    knee, range; and gains in dB to factors (polynomial 2^x). Quiet stretches skip the log and
    unreduced stretches the 2^x. */
class GainLaw
{
public:
    GainLaw (float thresholdDbToUse, float kneeDb, float ratio, float rangeDb, float levelFloorDb,
             float gainFloorDb) noexcept
        : thresholdDb (thresholdDbToUse)
        , knee (kneeDb)
        , slope (1.0f / ratio - 1.0f)
        // At or below the start of the knee there is no reduction: compare power there, skip the log.
        , quietPower (Float4::broadcast (quietDbFor (thresholdDbToUse, kneeDb) > levelFloorDb
                                             ? std::pow (10.0f, 0.1f * quietDbFor (thresholdDbToUse, kneeDb))
                                             : -1.0f))
        , floorDb (Float4::broadcast (levelFloorDb))
        , deepest (Float4::broadcast (-rangeDb))
        , silentDb (Float4::broadcast (gainFloorDb))
    {
    }

    /** power[0 .. rounded) to the target gain in dB (<= 0). */
    void targetsDb (const float* power, float* gainDb, int rounded) const noexcept
    {
        constexpr float dbPerLog2Power = 3.0102999566f; // 10 log10 (2)
        const Float4 smallestPower = Float4::broadcast (1.0e-30f);
        for (int i = 0; i < rounded; i += 4)
        {
            const Float4 p = Float4::load (power + i);
            Float4 target = Float4::broadcast (0.0f);
            if (Float4::anyGreater (p, quietPower))
            {
                const Float4 levelDb = Float4::max (
                    Float4::broadcast (dbPerLog2Power) * dsp::fastmath::log2 (Float4::max (p, smallestPower)), floorDb);
                const Float4 over = levelDb - Float4::broadcast (thresholdDb);
                target = Float4::max (deepest, dsp::fastmath::softKneeReduction (over, slope, knee));
            }
            target.store (gainDb + i);
        }
    }

    /** Smoothed gains in dB [0 .. rounded) to factors; below the gain floor a factor is 0. */
    void factors (const float* gainDb, float* gain, int rounded) const noexcept
    {
        constexpr float log2PerDb = 0.16609640474f; // log2 (10) / 20
        const Float4 unity = Float4::broadcast (1.0f);
        // Closer to 0 dB than this, the gain is taken as exactly 1 (an error of about 1e-6).
        const Float4 negligibleDb = Float4::broadcast (-1.0e-5f);
        for (int i = 0; i < rounded; i += 4)
        {
            const Float4 smoothed = Float4::load (gainDb + i);
            Float4 g = unity;
            if (Float4::anyGreater (negligibleDb, smoothed))
            {
                const Float4 exact =
                    dsp::fastmath::exp2 (Float4::broadcast (log2PerDb) * Float4::max (smoothed, silentDb));
                g = Float4::selectGreater (smoothed, silentDb,
                                           Float4::selectGreater (smoothed, negligibleDb, unity, exact),
                                           Float4::broadcast (0.0f));
            }
            g.store (gain + i);
        }
    }

private:
    static float quietDbFor (float thresholdDbValue, float kneeDbValue) noexcept
    {
        return kneeDbValue > 0.0f ? thresholdDbValue - 0.5f * kneeDbValue : thresholdDbValue;
    }

    const float thresholdDb, knee, slope;
    const Float4 quietPower, floorDb, deepest, silentDb;
};

/** Per sample: the gain smoother; lowers blockMin to the deepest smoothed gain. */
void smoothGains (dsp::Ballistics& smoother, float* gainDb, int n, float& blockMin) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float smoothed = smoother.processWithoutBranch (gainDb[i]);
        gainDb[i] = smoothed;
        blockMin = juce::jmin (blockMin, smoothed);
    }
}

/** Per sample: the listen weight on the low band and the sum of the weighted bands. */
template <bool stereo>
void mixBands (float* left, float* right, int n, const float* bands, const float* gain, ListenRamp& listen) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float lowWeight = 1.0f - listen.getNextValue();
        const Float4 mixed = (Float4::load (bands + 4 * i) * Float4::pairs (lowWeight, gain[i])).foldPairs();
        left[i] = mixed.lane0();
        if (stereo)
            right[i] = mixed.lane1();
    }
}

/** True when a chunk holds a sample that is NaN, infinite or beyond the input limit. */
bool holdsUnusableInput (const float* x, int n) noexcept
{
    const Float4 limit = Float4::broadcast (Processor::inputLimitAmplitude);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        if (Float4::anyOutside (Float4::load (x + i), limit))
            return true;
    for (; i < n; ++i)
        if (! (std::abs (x[i]) <= Processor::inputLimitAmplitude))
            return true;
    return false;
}

/** Samples beyond the input limit become the limit; NaN stays NaN. */
void limitInPlace (float* x, int n) noexcept
{
    constexpr float limit = Processor::inputLimitAmplitude;
    for (int i = 0; i < n; ++i)
        x[i] = x[i] > limit ? limit : (x[i] < -limit ? -limit : x[i]);
}

/** The lanes past n up to the next multiple of four take part in four-sample passes: keep them 0. */
void clearPadding (float* values, int n, int rounded) noexcept
{
    for (int i = n; i < rounded; ++i)
        values[i] = 0.0f;
}
} // namespace

/*  The signal path runs in chunks of up to 64 samples, in passes, so that no long chain of
    dependent operations runs from one input sample to its output. The filters see the input
    limited to inputLimitAmplitude, so that no finite input overflows the arithmetic; after a chunk
    that held a NaN, an infinity or a sample beyond that limit, every state starts again from 0, so
    the chunk's output is all that such input spoils. State lives in locals for the block (the
    sample pointers could alias members). */
template <bool stereo>
float Processor::runSignalPath (float* left, float* right, int numSamples, float rangeDb) noexcept
{
    alignas (16) float bands[chunkSize * 4];
    alignas (16) float power[chunkSize];
    alignas (16) float gainDb[chunkSize];
    alignas (16) float gain[chunkSize];

    dsp::CrossoverStage first (crossover[0], crossover[2]);
    dsp::CrossoverStage second (crossover[1], crossover[3]);
    auto localDetector = detector;
    auto localSmoother = gainSmoother;
    auto localListen = listenRamp;
    const GainLaw law (thresholdDb, kneeDb, ratio, rangeDb, levelFloorDb, gainFloorDb);
    float blockMin = 0.0f;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = juce::jmin (chunkSize, numSamples - start);
        const int rounded = (n + 3) & ~3;
        float* const l = left + start;
        float* const r = right + start;
        const bool unusable = holdsUnusableInput (l, n) || (stereo && holdsUnusableInput (r, n));
        if (unusable) // rare: limit the chunk's input in place (the output overwrites it anyway)
        {
            limitInPlace (l, n);
            if (stereo)
                limitInPlace (r, n);
        }

        splitAndDetect<stereo> (l, r, n, first, second, localDetector, bands, power);
        clearPadding (power, n, rounded);
        law.targetsDb (power, gainDb, rounded);
        smoothGains (localSmoother, gainDb, n, blockMin);
        clearPadding (gainDb, n, rounded);
        law.factors (gainDb, gain, rounded);
        mixBands<stereo> (l, r, n, bands, gain, localListen);

        // A NaN, infinite or absurdly large input spoils at most the chunk that held it: the
        // filters, detector and smoother start again from silence.
        if (unusable)
        {
            first.clear();
            second.clear();
            localDetector.state = 0.0f;
            localSmoother.state = 0.0f;
        }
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

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new tamo::plugins::hushwell::Processor();
    tamo::plugins::hushwell::CreatedProcessorCapture::noteCreated (*processor);
    return processor;
}
