#pragma once

#include "dsp/Float4.h"

#include <array>
#include <cstddef>

namespace tamo::dsp
{
/** The coefficients of one step of the two integrators, for a float (one filter) or Float4 (four
    filters stepped together): next1 = p1 ic1 + q (x - ic2) and next2 = ic2 + q ic1 + r (x - ic2),
    with p1 = 2 a1 - 1, q = 2 a2, r = 2 a3; the output m0 x + m1 band + m2 low, written out in the
    states before the step, is e0 x + e1 ic1 + e2 ic2. Written this way the chain from one sample's
    state to the next is a multiply and two adds (the textbook order takes five steps), and the
    output does not wait for the new state: the next filter of a cascade can start sooner. */
template <typename Sample>
struct StateVariableCoefficients
{
    Sample p1, q, r, e0, e1, e2;
};

/** One step of a state-variable filter (topology-preserving transform, trapezoidal integration). */
template <typename Sample>
TAMO_DSP_INLINE Sample stateVariableStep (Sample x, Sample& ic1eq, Sample& ic2eq,
                                          const StateVariableCoefficients<Sample>& c) noexcept
{
    const Sample y = mulAdd (c.e1, ic1eq, mulAdd (c.e2, ic2eq, c.e0 * x));
    const Sample u = x - ic2eq;
    const Sample next1 = c.p1 * ic1eq + c.q * u;
    ic2eq = (ic2eq + c.q * ic1eq) + c.r * u;
    ic1eq = next1;
    return y;
}

/** Second-order state-variable filter (topology-preserving transform, trapezoidal integration)
    for up to two channels. */
class StateVariableFilter
{
public:
    enum Type
    {
        lowPass = 0,
        highPass,
        bandPass,
        notch,
        allPass,
        bell,
        lowShelf,
        highShelf
    };

    struct ChannelState
    {
        float ic1eq = 0.0f;
        float ic2eq = 0.0f;
    };

    static constexpr int numChannels = 2;

    void prepare (double newSampleRate);
    void setParameters (int newType, float newCutoffHz, float newQ, float newGainDb);
    void updateCoefficients();
    void reset();

    float processSample (int channel, float x) noexcept
    {
        if (channel < 0 || channel >= numChannels)
            return x;

        auto& s = state[(std::size_t) channel];
        return stateVariableStep (x, s.ic1eq, s.ic2eq, step);
    }

    std::array<ChannelState, numChannels> state{};
    double sampleRate = 44100.0;
    int type = lowPass;
    float cutoffHz = 1000.0f;
    float q = 0.70710677f;
    float gainDb = 0.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 0.0f, m1 = 0.0f, m2 = 0.0f;
    float k = 0.0f;
    /** Derived from the above by updateCoefficients(): what a step uses. */
    StateVariableCoefficients<float> step{};
};
} // namespace tamo::dsp
