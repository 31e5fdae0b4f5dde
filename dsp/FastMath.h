#pragma once

#include <cstdint>
#include <cstring>

namespace tamo::dsp::fastmath
{
/** log2 of a positive, normal float; absolute error below 5e-6. The mantissa is folded into
    [sqrt(0.5), sqrt(2)) so that a degree-6 polynomial in (m - 1) suffices. */
inline float log2 (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    int exponent = (int) ((bits >> 23) & 0xffu) - 127;
    bits = (bits & 0x007fffffu) | 0x3f800000u;
    float m;
    std::memcpy (&m, &bits, sizeof m);
    if (m > 1.41421356f)
    {
        m *= 0.5f;
        ++exponent;
    }
    const float t = m - 1.0f;
    const float p = -0.20228926f;
    float poly = p * t + 0.31689819f;
    poly = poly * t - 0.36692577f;
    poly = poly * t + 0.47992557f;
    poly = poly * t - 0.72119575f;
    poly = poly * t + 1.44270044f;
    return poly * t + (float) exponent;
}

/** 2^x for x in [-126, 127]; relative error below 2e-7 (plus float rounding). */
inline float exp2 (float x) noexcept
{
    // Round to nearest so the polynomial only covers [-0.5, 0.5].
    const float shifted = x + 0.5f;
    int n = (int) shifted;
    if ((float) n > shifted)
        --n;
    const float f = x - (float) n;
    float poly = 0.0013390863f * f + 0.0096760319f;
    poly = poly * f + 0.055503571f;
    poly = poly * f + 0.24022107f;
    poly = poly * f + 0.69314719f;
    poly = poly * f + 1.0000001f;
    const std::uint32_t scaleBits = (std::uint32_t) (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    return poly * scale;
}
} // namespace tamo::dsp::fastmath
