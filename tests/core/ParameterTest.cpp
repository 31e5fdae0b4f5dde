/*
 * Checks the float parameters that ParameterFactory builds for hertz and decibel ranges: the skew
 * and step of the range, the text shown for a value and the value read from typed text. Static
 * hzToText and textToHz are called directly to see their raw results, and the same texts are then
 * sent through the parameter's public interface, where the range clamps and snaps what was parsed.
 * The tests share no state; those that need a parameter build their own.
 */
#include "core/ParameterFactory.h"

#include <gtest/gtest.h>

using tamo::core::ParameterFactory;

namespace
{
std::unique_ptr<juce::AudioParameterFloat> splitFrequency (const juce::String& minimumText = {})
{
    return ParameterFactory::makeHz ("freq", "Frequency", 2000.0f, 12000.0f, 6000.0f, minimumText);
}

// What a host sees: the texts through the parameter's public interface.
juce::AudioProcessorParameter& host (juce::AudioParameterFloat& parameter) { return parameter; }
} // namespace

// The skew is ln 0.5 / ln ((centre - start) / (end - start)). The geometric mean of 2000 and 12000
// is about 4898.98, so the proportion is 0.2899 and the skew 0.55979.
TEST (ParameterFactory, HertzRangePutsTheGeometricMeanAtMidTravel)
{
    auto freq = splitFrequency();
    const auto& range = freq->getNormalisableRange();
    EXPECT_NEAR (range.skew, 0.55979f, 1e-5f);
    // The tolerance is just over half the 0.1 Hz step, so the result passes whether or not it has
    // been snapped.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 4899.0f, 0.051f);
    // 6000 lies 0.4 of the way along the range, and 0.4 to the power 0.55979 is about 0.599.
    EXPECT_NEAR (range.convertTo0to1 (6000.0f), 0.599f, 0.001f);
    EXPECT_NEAR (range.convertTo0to1 (3000.0f), 0.276f, 0.001f);
    EXPECT_FLOAT_EQ (range.interval, 0.1f);
}

TEST (ParameterFactory, HertzValuesToText)
{
    auto freq = splitFrequency();
    // The unit is chosen from the unrounded value: 999.96 is still below 1000, so it rounds to
    // "1000 Hz" and does not become "1.0 kHz".
    const std::pair<float, const char*> cases[] = {
        { 850.0f, "850 Hz" },   { 999.9f, "1000 Hz" },  { 999.96f, "1000 Hz" },
        { 1000.0f, "1.0 kHz" }, { 6000.0f, "6.0 kHz" }, { 12000.0f, "12.0 kHz" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (ParameterFactory::hzToText (value, 2000.0f, {}), text) << value;

    EXPECT_EQ (host (*freq).getText (freq->convertTo0to1 (3500.0f), 32), "3.5 kHz");
}

TEST (ParameterFactory, TypedHertzTextsToValues)
{
    auto freq = splitFrequency();
    // textToHz returns the parsed number without clamping, so "abc" gives 0 and "-5" stays
    // negative. An unknown suffix also keeps the number from being read in kHz: "12m" is 12,
    // although 12 kHz would fit the range.
    const std::pair<const char*, float> cases[] = {
        { "7500", 7500.0f }, { "7.5k", 7500.0f }, { "7,5 kHz", 7500.0f }, { "8 K", 8000.0f }, { "3000Hz", 3000.0f },
        { "abc", 0.0f },     { "12k", 12000.0f }, { " 12 k ", 12000.0f }, { "12m", 12.0f },   { "-5", -5.0f },
    };
    for (const auto& [text, value] : cases)
        EXPECT_FLOAT_EQ (ParameterFactory::textToHz (text, 2000.0f, 12000.0f, {}), value) << text;

    // Through the parameter, the framework clamps and snaps the typed value.
    EXPECT_FLOAT_EQ (freq->convertFrom0to1 (host (*freq).getValueForText ("abc")), 2000.0f);
    EXPECT_FLOAT_EQ (freq->convertFrom0to1 (host (*freq).getValueForText ("7,5k")), 7500.0f);
}

// The range is shown in kHz, so a bare number that only the kHz reading puts inside it is read in
// kHz; a number the range holds in Hz, or one that names its unit, keeps its reading.
TEST (ParameterFactory, BareNumbersReadInTheUnitTheRangeIsShownIn)
{
    auto freq = splitFrequency();
    // "1.5" and "12.5" fit the range in neither unit (1500 and 12500 lie outside), so they stay in
    // Hz and clamp to the 2000 minimum.
    const std::pair<const char*, float> cases[] = {
        { "8.5", 8500.0f },  { "8,5", 8500.0f },    { " 2 ", 2000.0f },    { "12", 12000.0f },
        { "8.5k", 8500.0f }, { "7500", 7500.0f },   { "7.5k", 7500.0f },   { "7,5 kHz", 7500.0f },
        { "8 K", 8000.0f },  { "3000Hz", 3000.0f }, { "abc", 2000.0f },    { "8.5 Hz", 2000.0f },
        { "1.5", 2000.0f },  { "12.5", 2000.0f },   { "1999", 2000.0f },   { "0", 2000.0f },
        { "-5", 2000.0f },   { "12000", 12000.0f }, { "20000", 12000.0f },
    };
    for (const auto& [text, value] : cases)
        EXPECT_FLOAT_EQ (freq->convertFrom0to1 (host (*freq).getValueForText (text)), value) << text;

    // A range that reaches below 1 kHz holds small numbers in Hz; only those below it read in kHz.
    EXPECT_FLOAT_EQ (ParameterFactory::textToHz ("50", 20.0f, 20000.0f, {}), 50.0f);
    EXPECT_FLOAT_EQ (ParameterFactory::textToHz ("8", 20.0f, 20000.0f, {}), 8000.0f);
}

TEST (ParameterFactory, MinimumTextShowsAndReadsBackAsTheMinimum)
{
    auto freq = splitFrequency ("Off");
    EXPECT_EQ (ParameterFactory::hzToText (2000.0f, 2000.0f, "Off"), "Off");
    // Values within half a 0.1 Hz step of the minimum count as the minimum; 2000.2 is past that
    // and shows as a number.
    EXPECT_EQ (ParameterFactory::hzToText (2000.05f, 2000.0f, "Off"), "Off");
    EXPECT_EQ (ParameterFactory::hzToText (2000.2f, 2000.0f, "Off"), "2.0 kHz");
    EXPECT_FLOAT_EQ (ParameterFactory::textToHz ("Off", 2000.0f, 12000.0f, "Off"), 2000.0f);
    // The match is case-sensitive, so "off" falls through to number parsing and yields 0.
    EXPECT_FLOAT_EQ (ParameterFactory::textToHz ("off", 2000.0f, 12000.0f, "Off"), 0.0f);
    EXPECT_EQ (host (*freq).getText (0.0f, 32), "Off");
}

TEST (ParameterFactory, DecibelTextsCarryOneDecimal)
{
    auto threshold = ParameterFactory::makeDb ("threshold", "Threshold", -60.0f, 0.0f, -30.0f);
    EXPECT_EQ (host (*threshold).getText (threshold->convertTo0to1 (0.0f), 32), "0.0 dB");
    EXPECT_EQ (host (*threshold).getText (threshold->convertTo0to1 (-30.0f), 32), "-30.0 dB");
    EXPECT_EQ (host (*threshold).getText (threshold->convertTo0to1 (-12.345f), 32), "-12.3 dB");
    EXPECT_FLOAT_EQ (threshold->convertFrom0to1 (host (*threshold).getValueForText ("-24.5 dB")), -24.5f);
    // The step is finer than the text: the parameter resolves 0.01 dB while its text rounds to one
    // decimal.
    EXPECT_FLOAT_EQ (threshold->getNormalisableRange().interval, 0.01f);
    EXPECT_FLOAT_EQ (threshold->getNormalisableRange().skew, 1.0f);
}
