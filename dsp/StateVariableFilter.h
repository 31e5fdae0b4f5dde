#pragma once

#include <array>
#include <cstddef>

namespace tamo::dsp
{
/** One step of a state-variable filter's two integrators (topology-preserving transform,
    trapezoidal integration). Written once for every sample type: a float for one channel, or
    Float4 for four filters stepped together. */
template <typename Sample>
inline Sample stateVariableStep (Sample x, Sample& ic1eq, Sample& ic2eq, Sample a1, Sample a2, Sample a3, Sample m0,
                                 Sample m1, Sample m2) noexcept
{
    const Sample u = x - ic2eq;
    const Sample band = a1 * ic1eq + a2 * u;
    const Sample low = ic2eq + a2 * ic1eq + a3 * u;
    ic1eq = band + band - ic1eq;
    ic2eq = low + low - ic2eq;
    return m0 * x + m1 * band + m2 * low;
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
        return stateVariableStep (x, s.ic1eq, s.ic2eq, a1, a2, a3, m0, m1, m2);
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
};
} // namespace tamo::dsp
