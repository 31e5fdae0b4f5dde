#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tamo::core
{
/** Reads a plain decimal number as people and the framework's XML writer spell it: an optional
    sign, digits with an optional decimal point, an optional exponent, spaces around it allowed.
    Anything else (empty text, words, hexadecimal, "inf", "nan", a number too large for a
    double) gives no value; the locale plays no part. */
std::optional<double> parseFiniteNumber (const juce::String& text);
} // namespace tamo::core
