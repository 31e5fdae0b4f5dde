#pragma once

#include <juce_dsp/juce_dsp.h>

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

    int frameSize;
    juce::dsp::FFT fft;
    // In double: samples near the float maximum must not overflow the sums.
    std::vector<double> window, pending;
    std::vector<double> powerSum;
    std::vector<float> scratch; // the FFT's real input, then its interleaved complex output
    int frames = 0;
};
} // namespace tamo::tools
