#pragma once

#include <complex>
#include <vector>

namespace tamo::tools
{
/** Long-term average spectrum (Welch: Hann windows, half overlap) of the mono sum of a stream,
    in dB relative to a full-scale sine. */
class Spectrum
{
public:
    explicit Spectrum (int frameSizePowerOfTwo = 4096);

    void push (const float* const* channels, int numChannels, int numSamples);

    /** dB per bin, bins 0 ... frameSize / 2; -200 dB where nothing was measured. */
    std::vector<float> averageDb() const;
    int getFrameSize() const noexcept { return frameSize; }

private:
    void analyseFrame();
    static void fft (std::vector<std::complex<double>>& data);

    int frameSize;
    // In double: samples near the float maximum must not overflow the sums.
    std::vector<double> window, pending;
    std::vector<double> powerSum;
    std::vector<std::complex<double>> scratch;
    int frames = 0;
};
} // namespace tamo::tools
