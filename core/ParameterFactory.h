#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tamo::core
{
/** Builds the house-style frequency and level parameters. */
struct ParameterFactory
{
    /** Frequency in Hz: geometric mean at mid travel, "850 Hz" / "6.0 kHz" texts, typed "7,5k" accepted,
        and a bare number that only makes sense in kHz ("8.5" over 2000..12000 Hz) read in kHz.
        `minimumText` (when not empty) is shown at the bottom of the range instead of a number. */
    static std::unique_ptr<juce::AudioParameterFloat> makeHz (const juce::String& id, const juce::String& name,
                                                              float minimum, float maximum, float defaultValue,
                                                              const juce::String& minimumText = {});

    /** Level in dB, linear travel, one decimal: "-30.0 dB". */
    static std::unique_ptr<juce::AudioParameterFloat> makeDb (const juce::String& id, const juce::String& name,
                                                              float minimum, float maximum, float defaultValue);

    /** Skew that puts the geometric mean of the range at normalised 0.5. */
    static float hzSkew (float minimum, float maximum);

    static juce::String hzToText (float value, float minimum, const juce::String& minimumText);
    static float textToHz (const juce::String& text, float minimum, float maximum, const juce::String& minimumText);
    static juce::String dbToText (float value);
};
} // namespace tamo::core
