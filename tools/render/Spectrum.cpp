#include "Spectrum.h"

#include <algorithm>
#include <cmath>

namespace tamo::tools
{
Spectrum::Spectrum (int frameSizePowerOfTwo)
    : frameSize (frameSizePowerOfTwo)
    , fft (juce::roundToInt (std::log2 (frameSizePowerOfTwo)))
    , window ((size_t) frameSize)
    , powerSum ((size_t) frameSize / 2 + 1, 0.0)
    , scratch (2 * (size_t) frameSize)
{
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979323846 * i / frameSize);
    pending.reserve ((size_t) frameSize);
}

void Spectrum::push (const float* const* channels, int numChannels, int numSamples)
{
    const double scale = 1.0 / (double) numChannels;
    for (int i = 0; i < numSamples; ++i)
    {
        double sum = 0.0;
        for (int c = 0; c < numChannels; ++c)
            sum += (double) channels[c][i];
        pending.push_back (sum * scale);

        if ((int) pending.size() == frameSize)
        {
            analyseFrame();
            pending.erase (pending.begin(), pending.begin() + frameSize / 2);
        }
    }
}

void Spectrum::analyseFrame()
{
    // The FFT works in float: the frame goes in scaled to a peak of 1, so that its sums cannot
    // overflow however loud it is, and each bin's power is scaled back in double.
    double peak = 0.0;
    for (int i = 0; i < frameSize; ++i)
        peak = std::max (peak, std::abs (pending[(size_t) i] * window[(size_t) i]));
    ++frames;
    if (peak == 0.0)
        return;

    for (int i = 0; i < frameSize; ++i)
        scratch[(size_t) i] = (float) (pending[(size_t) i] * window[(size_t) i] / peak);
    fft.performRealOnlyForwardTransform (scratch.data(), true);

    const double peakPower = peak * peak;
    for (size_t bin = 0; bin < powerSum.size(); ++bin)
    {
        const double re = scratch[2 * bin], im = scratch[2 * bin + 1];
        powerSum[bin] += (re * re + im * im) * peakPower;
    }
}

std::vector<float> Spectrum::averageDb() const
{
    std::vector<float> result (powerSum.size(), -200.0f);
    if (frames == 0)
        return result;

    // A full-scale sine peaks at (window sum / 2) in its bin.
    const double windowSum = 0.5 * frameSize;
    const double reference = (windowSum / 2.0) * (windowSum / 2.0);
    for (size_t bin = 0; bin < powerSum.size(); ++bin)
    {
        const double power = powerSum[bin] / frames / reference;
        result[bin] = power > 1.0e-20 ? (float) (10.0 * std::log10 (power)) : -200.0f;
    }
    return result;
}
} // namespace tamo::tools
