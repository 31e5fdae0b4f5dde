#pragma once

#include <cstdint>

namespace tamo::plugins::hushwell::clap
{
/** A parameter's CLAP id, which hosts keep in their sessions: the 32-bit FNV-1a hash of its id
    string ("freq"), so it stays as long as the id string does, whatever the order of the
    parameters. The table's ids give distinct values, none of them CLAP's invalid id (checked
    where the table is read). */
constexpr std::uint32_t parameterIdFor (const char* text) noexcept
{
    std::uint32_t hash = 2166136261u;
    for (; *text != 0; ++text)
    {
        hash ^= static_cast<unsigned char> (*text);
        hash *= 16777619u;
    }
    return hash;
}
} // namespace tamo::plugins::hushwell::clap
