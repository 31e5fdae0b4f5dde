#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace tamo::test
{
/** The de-esser's signal path written plainly from its textbook formulas, in double precision,
    sharing no code with the product's filter, ballistics or bypass fader (one filter step per
    tick, exact log10, pow and sqrt): the yardstick the processor's fast loop is held to, so that
    a fault in those parts shows as a difference. */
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

private:
    /** A second-order low- or high-pass in the state-variable form with trapezoidal integrators
        (g = tan (pi fc / fs), k = 1 / Q), for two channels. */
    struct StateVariableSection
    {
        void setUp (double cornerHz, double sampleRate, bool highPass);
        double tick (int channel, double x);

        double g = 0.0, k = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
        bool isHighPass = false;
        std::array<double, 2> ic1{}, ic2{};
    };

    /** A one-pole follower: y += (1 - c) (x - y), with c = exp (-1 / (time x rate)) for attack or
        release; "attack" is a rising input for a level, a falling one for a gain. */
    struct Follower
    {
        void setUp (double attackMs, double releaseMs, double sampleRate, bool attackWhenFalling);
        double follow (double x);

        double attack = 0.0, release = 0.0, state = 0.0;
        bool attackOnFall = false;
    };

    /** A straight ramp over a fixed number of steps towards its latest target. */
    struct LinearRamp
    {
        void setUp (int steps, double value);
        void moveTo (double value);
        double next();
        bool isMoving() const { return remaining > 0; }

        int length = 0, remaining = 0;
        double current = 0.0, target = 0.0, step = 0.0;
    };

    void setSplitFrequency (double hz);

    double sampleRate = 44100.0;
    bool rmsDetector = true;
    std::array<StateVariableSection, 4> crossover; // 0, 1: low-pass cascade; 2, 3: high-pass cascade
    Follower detector, gainSmoother;
    LinearRamp listenRamp, bypassMix;
    std::array<std::vector<float>, 2> dry;
};

/** The exact soft-knee gain computer, written out from its definition. */
double referenceReductionDb (double levelDb, double thresholdDb, double ratio, double kneeDb);
} // namespace tamo::test
