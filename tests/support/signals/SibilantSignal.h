#pragma once

#include "dsp/StateVariableFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>

namespace tamo::test::signals
{
/** Synthetic sibilant test material: no recording of anyone's voice, only a buzz of harmonics
    and noise shaped into the 4 ... 10 kHz band where "s" sounds live. Deterministic. */
class SibilantSignal
{
public:
    explicit SibilantSignal (double sampleRateToUse, unsigned seed = 1)
        : sampleRate (sampleRateToUse)
        , random (seed)
    {
        for (int i = 0; i < 4; ++i)
        {
            band[i].prepare (sampleRate);
            band[i].setParameters (i < 2 ? dsp::StateVariableFilter::highPass : dsp::StateVariableFilter::lowPass,
                                   i < 2 ? 4000.0f : juce::jmin (10000.0f, (float) (0.45 * sampleRate)), 0.70710677f,
                                   0.0f);
            band[i].updateCoefficients();
        }
    }

    /** Voiced harmonics (about 130 Hz, vibrato, syllable envelope) with a 100 ms "s" burst
        every 500 ms. */
    juce::AudioBuffer<float> speechLike (double seconds, int channels)
    {
        const int samples = (int) (seconds * sampleRate);
        juce::AudioBuffer<float> buffer (channels, samples);
        const int period = (int) (0.5 * sampleRate), burst = (int) (0.1 * sampleRate);
        const int burstStart = (int) (0.3 * sampleRate);
        double phase = 0.0;

        for (int i = 0; i < samples; ++i)
        {
            const double t = i / sampleRate;
            const double f0 =
                130.0 * (1.0 + 0.02 * std::sin (2.0 * pi * 5.0 * t) + 0.08 * std::sin (2.0 * pi * 0.3 * t));
            phase += f0 / sampleRate;
            phase -= std::floor (phase);

            // Harmonics with a falling spectrum and two formant bumps, up to about 4 kHz.
            double voiced = 0.0;
            for (int k = 1; k * f0 < 4000.0; ++k)
            {
                const double f = k * f0;
                const double formants = 1.0 + 2.0 * std::exp (-std::pow ((f - 700.0) / 250.0, 2.0))
                                        + 1.2 * std::exp (-std::pow ((f - 2300.0) / 400.0, 2.0));
                voiced += formants / k * std::sin (2.0 * pi * k * phase);
            }

            const int inPeriod = i % period;
            const double syllable =
                inPeriod < burstStart ? std::pow (std::sin (pi * inPeriod / burstStart), 0.5) : 0.15;
            double hiss = 0.0;
            if (inPeriod >= burstStart && inPeriod < burstStart + burst)
                hiss = 0.5 - 0.5 * std::cos (2.0 * pi * (inPeriod - burstStart) / burst);

            const float s = (float) (0.18 * syllable * voiced) + (float) (0.45 * hiss) * sibilance();
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, s);
        }
        return buffer;
    }

    /** Broadband noise with a steady, strong sibilant band on top: the detector never rests. */
    juce::AudioBuffer<float> steadySibilance (double seconds, int channels)
    {
        const int samples = (int) (seconds * sampleRate);
        juce::AudioBuffer<float> buffer (channels, samples);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        for (int i = 0; i < samples; ++i)
        {
            const float common = 0.6f * sibilance();
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, common + 0.05f * uniform (random));
        }
        return buffer;
    }

private:
    /** White noise through two high-pass and two low-pass sections: about 4 ... 10 kHz. */
    float sibilance()
    {
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        float x = uniform (random);
        for (auto& filter : band)
            x = filter.processSample (0, x);
        return 2.0f * x;
    }

    static constexpr double pi = 3.14159265358979323846;
    double sampleRate;
    std::mt19937 random;
    dsp::StateVariableFilter band[4];
};
} // namespace tamo::test::signals
