#include "Spectrum.h"

#include <cmath>

namespace tamo::tools
{
Spectrum::Spectrum (int frameSizePowerOfTwo)
    : frameSize (frameSizePowerOfTwo)
    , window ((size_t) frameSize)
    , powerSum ((size_t) frameSize / 2 + 1, 0.0)
    , scratch ((size_t) frameSize)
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
    for (int i = 0; i < frameSize; ++i)
        scratch[(size_t) i] = { pending[(size_t) i] * window[(size_t) i], 0.0 };
    fft (scratch);
    for (size_t bin = 0; bin < powerSum.size(); ++bin)
        powerSum[bin] += std::norm (scratch[bin]);
    ++frames;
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

void Spectrum::fft (std::vector<std::complex<double>>& data)
{
    const size_t n = data.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -2.0 * 3.14159265358979323846 / (double) length;
        const std::complex<double> step (std::cos (angle), std::sin (angle));
        for (size_t start = 0; start < n; start += length)
        {
            std::complex<double> twiddle (1.0);
            for (size_t k = 0; k < length / 2; ++k, twiddle *= step)
            {
                const auto odd = data[start + k + length / 2] * twiddle;
                const auto even = data[start + k];
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
            }
        }
    }
}
} // namespace tamo::tools
