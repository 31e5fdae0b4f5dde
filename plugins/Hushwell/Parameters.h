#pragma once

#include "core/ProcessorBase.h"

#include <cstddef>

namespace tamo::plugins::hushwell
{
/** How a parameter is built, shown and typed: hertz and decibels through core::ParameterFactory,
    switches as JUCE's bool parameters. */
enum class ParameterKind
{
    hertz,
    decibels,
    toggle
};

/** Everything the processor, the editors, the renderer and the LV2 ports say of one parameter. */
struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum;
    float maximum;
    float defaultValue;
    const char* unit; // empty for a switch
};

/** The parameters in the host's order: the base's "bypass", then the de-esser's. The LV2 ports
    take their units from these rows (cmake/FixLv2Turtle.cmake reads them): one row per line. */
namespace parameters
{
// clang-format off
inline constexpr ParameterSpec all[] = {
    { core::ProcessorBase::bypassId, core::ProcessorBase::bypassName, ParameterKind::toggle, 0.0f, 1.0f, 0.0f, "" },
    { "freq",      "Frequency", ParameterKind::hertz,    2000.0f, 12000.0f,  6000.0f, "Hz" },
    { "threshold", "Threshold", ParameterKind::decibels,  -60.0f,     0.0f,   -30.0f, "dB" },
    { "range",     "Range",     ParameterKind::decibels,    0.0f,    24.0f,    12.0f, "dB" },
    { "listen",    "Listen",    ParameterKind::toggle,      0.0f,     1.0f,     0.0f, "" },
};
// clang-format on

inline constexpr const ParameterSpec& bypass = all[0];
inline constexpr const ParameterSpec& freq = all[1];
inline constexpr const ParameterSpec& threshold = all[2];
inline constexpr const ParameterSpec& range = all[3];
inline constexpr const ParameterSpec& listen = all[4];

/** The row of an id, or null. */
inline const ParameterSpec* find (const juce::String& id)
{
    for (const auto& spec : all)
        if (id == spec.id)
            return &spec;
    return nullptr;
}
} // namespace parameters
} // namespace tamo::plugins::hushwell
