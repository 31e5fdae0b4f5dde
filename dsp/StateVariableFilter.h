#pragma once

#include <array>
#include <cstddef>

namespace tamo::dsp
{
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
        const float u = x - s.ic2eq;
        const float band = a1 * s.ic1eq + a2 * u;
        const float low = s.ic2eq + a2 * s.ic1eq + a3 * u;
        s.ic1eq = 2.0f * band - s.ic1eq;
        s.ic2eq = 2.0f * low - s.ic2eq;
        return m0 * x + m1 * band + m2 * low;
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
