/*
 * Builds frequency and level parameters whose range, displayed text and typed input fit together.
 * makeHz combines the skew from hzSkew with hzToText and textToHz, handing both the same minimum
 * and minimum text, so a displayed minimum label can be typed back in. makeDb needs only a linear
 * range and a formatter.
 */
#include "core/ParameterFactory.h"

#include <cmath>

namespace tamo::core
{
float ParameterFactory::hzSkew (float minimum, float maximum)
{
    // JUCE raises the 0..1 proportion to the skew, so the skew solves p^skew = 0.5 for the mean's
    // proportion p. Over 2000..12000 the mean is about 4899, p about 0.29 and the skew about 0.56.
    // Needs 0 < minimum < maximum.
    const float geometricMean = std::sqrt (minimum * maximum);
    return std::log (0.5f) / std::log ((geometricMean - minimum) / (maximum - minimum));
}

juce::String ParameterFactory::hzToText (float value, float minimum, const juce::String& minimumText)
{
    // The margin is half of makeHz's 0.1 step, so the label covers the bottom step alone.
    if (minimumText.isNotEmpty() && value <= minimum + 0.05f)
        return minimumText;

    if (value < 1000.0f)
        return juce::String (juce::roundToInt (value)) + " Hz";

    return juce::String (value / 1000.0f, 1) + " kHz";
}

float ParameterFactory::textToHz (const juce::String& text, float minimum, float maximum,
                                  const juce::String& minimumText)
{
    const auto cleaned = text.trim().replaceCharacter (',', '.');

    if (minimumText.isNotEmpty() && cleaned == minimumText)
        return minimum;

    // "7,5k" arrives here as "7.5k" and splits into "7.5" and "k", giving 7500. Text without a
    // leading number reads as 0, and nothing here clamps the result to the range.
    const auto number = cleaned.initialSectionContainingOnly ("+-0123456789.");
    auto value = static_cast<float> (number.getDoubleValue());

    const auto rest = cleaned.substring (number.length()).trimStart();
    if (rest.startsWithIgnoreCase ("k"))
        return value * 1000.0f;

    // A bare number is read in the unit the value is shown in: over a range shown in kHz, "8.5"
    // (below the range in Hz, inside it in kHz) means 8.5 kHz. Numbers the range holds in Hz
    // ("7500") and texts that name their unit ("8.5 Hz") keep their reading.
    const bool bare = number.isNotEmpty() && rest.isEmpty();
    const float asKilohertz = value * 1000.0f;
    // Over 2000..12000 a bare "1.5" stays 1.5, because 1500 is still below the range.
    if (bare && value < minimum && asKilohertz >= minimum && asKilohertz <= maximum)
        return asKilohertz;

    return value;
}

juce::String ParameterFactory::dbToText (float value) { return juce::String (value, 1) + " dB"; }

std::unique_ptr<juce::AudioParameterFloat> ParameterFactory::makeHz (const juce::String& id, const juce::String& name,
                                                                     float minimum, float maximum, float defaultValue,
                                                                     const juce::String& minimumText)
{
    juce::NormalisableRange<float> range (minimum, maximum, 0.1f, hzSkew (minimum, maximum), false);

    // The lambdas capture by value because the parameter keeps them after this call returns.
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction ([minimum, minimumText] (float value, int)
                                                        { return hzToText (value, minimum, minimumText); })
                          .withValueFromStringFunction ([minimum, maximum, minimumText] (const juce::String& text)
                                                        { return textToHz (text, minimum, maximum, minimumText); });

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ id, 1 }, name, range, defaultValue,
                                                        attributes);
}

std::unique_ptr<juce::AudioParameterFloat> ParameterFactory::makeDb (const juce::String& id, const juce::String& name,
                                                                     float minimum, float maximum, float defaultValue)
{
    juce::NormalisableRange<float> range (minimum, maximum, 0.01f, 1.0f, false);

    // With no parser given, JUCE reads the leading number itself, so "-12.5 dB" gives -12.5.
    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float value, int)
                                                                                         { return dbToText (value); });

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ id, 1 }, name, range, defaultValue,
                                                        attributes);
}
} // namespace tamo::core
