#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <random>

namespace tamo::test
{
/** Test signals, deterministic (fixed seeds). */
namespace signals
{
inline juce::AudioBuffer<float> make (int channels, int samples, const std::function<float (int, int)>& sample)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, sample (c, i));
    return buffer;
}

inline juce::AudioBuffer<float> silence (int channels, int samples)
{
    return make (channels, samples, [] (int, int) { return 0.0f; });
}

/** Logarithmic sweep 20 Hz ... 0.45 fs at -6 dBFS; the right channel lags by a quarter turn. */
inline juce::AudioBuffer<float> sineSweep (int channels, int samples, double sampleRate)
{
    const double f0 = 20.0, f1 = 0.45 * sampleRate, duration = samples / sampleRate;
    const double rate = std::log (f1 / f0) / duration;
    return make (channels, samples,
                 [=] (int c, int i)
                 {
                     const double t = i / sampleRate;
                     const double phase =
                         2.0 * juce::MathConstants<double>::pi * f0 * (std::exp (rate * t) - 1.0) / rate;
                     return (float) (0.5 * std::sin (phase + c * 0.5 * juce::MathConstants<double>::pi));
                 });
}

/** White-noise bursts (40 ms on, 110 ms off) at -6 dBFS peak over a low hum. */
inline juce::AudioBuffer<float> noiseBursts (int channels, int samples, double sampleRate)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (channels, samples);
    const int period = (int) (0.15 * sampleRate), on = (int) (0.04 * sampleRate);
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const float hum = 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 150.0 * i / sampleRate);
            const float noise = (i % period) < on ? uniform (random) : 0.0f;
            buffer.setSample (c, i, hum + noise);
        }
    return buffer;
}

/** A 3 kHz sine driven into hard clipping at full scale; the right channel overshoots to 1.5. */
inline juce::AudioBuffer<float> fullScaleClipping (int channels, int samples, double sampleRate)
{
    return make (channels, samples,
                 [=] (int c, int i)
                 {
                     const float s =
                         (float) (4.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * i / sampleRate));
                     return c == 0 ? juce::jlimit (-1.0f, 1.0f, s) : juce::jlimit (-1.5f, 1.5f, s);
                 });
}
} // namespace signals
} // namespace tamo::test
