/*
 * Checks the complete spelling itself before JUCE converts the text, because getDoubleValue alone
 * would accept a leading number and ignore what follows it.
 */
#include "core/NumberText.h"

#include <cmath>

namespace tamo::core
{
std::optional<double> parseFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    while (isDigit (*p))
        ++p, ++digits;
    if (*p == '.')
    {
        ++p;
        while (isDigit (*p))
            ++p, ++digits;
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "-" fail.
    if (digits == 0)
        return std::nullopt;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (! isDigit (*p))
            return std::nullopt;
        while (isDigit (*p))
            ++p;
    }
    if (! p.isEmpty())
        return std::nullopt;

    const double value = trimmed.getDoubleValue();
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace tamo::core
