#pragma once

// What the plug-in's parameters must be, as a host lists them: the one table the tests check the
// product against, written from what the plug-in promises, not taken from the product's own table.

#include <cstddef>
#include <iterator>

namespace tamo::test
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float minimum, maximum, defaultValue;
    const char* unit; // empty for a switch
    const char* defaultText;
};

/** In the host's order. */
inline constexpr ExpectedParameter expectedParameters[] = {
    { "bypass", "Bypass", 0.0f, 1.0f, 0.0f, "", "Off" },
    { "freq", "Frequency", 2000.0f, 12000.0f, 6000.0f, "Hz", "6.0 kHz" },
    { "threshold", "Threshold", -60.0f, 0.0f, -30.0f, "dB", "-30.0 dB" },
    { "range", "Range", 0.0f, 24.0f, 12.0f, "dB", "12.0 dB" },
    { "listen", "Listen", 0.0f, 1.0f, 0.0f, "", "Off" },
};

inline constexpr std::size_t expectedParameterCount = std::size (expectedParameters);
} // namespace tamo::test
