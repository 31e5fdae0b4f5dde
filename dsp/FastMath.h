#pragma once

#include "dsp/Float4.h"

#include <cstdint>
#include <cstring>

namespace tamo::dsp::fastmath
{
/** log2 of a positive, normal float; absolute error below 5e-6. The mantissa is taken in
    [sqrt(0.5), sqrt(2)) (integer arithmetic, no branch) so that a degree-6 polynomial in (m - 1)
    suffices. */
TAMO_DSP_INLINE float log2 (float x) noexcept
{
    constexpr std::int32_t sqrtHalfBits = 0x3f3504f3;
    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const std::int32_t exponent = (bits - sqrtHalfBits) >> 23;
    const std::int32_t mantissaBits = bits - exponent * (1 << 23);
    float m;
    std::memcpy (&m, &mantissaBits, sizeof m);

    const float t = m - 1.0f;
    float poly = -0.20228926f * t + 0.31689819f;
    poly = poly * t - 0.36692577f;
    poly = poly * t + 0.47992557f;
    poly = poly * t - 0.72119575f;
    poly = poly * t + 1.44270044f;
    return poly * t + (float) exponent;
}

/** 2^x for x in [-126, 127]; relative error below 2e-7 (plus float rounding). */
TAMO_DSP_INLINE float exp2 (float x) noexcept
{
    // Adding 1.5 * 2^23 rounds to the nearest integer, which lands in the low mantissa bits; the
    // polynomial then only covers [-0.5, 0.5].
    constexpr float roundingShift = 12582912.0f;
    const float shifted = x + roundingShift;
    std::int32_t shiftedBits;
    std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
    const std::int32_t n = shiftedBits - 0x4b400000;
    const float f = x - (shifted - roundingShift);

    float poly = 0.0013390863f * f + 0.0096760319f;
    poly = poly * f + 0.055503571f;
    poly = poly * f + 0.24022107f;
    poly = poly * f + 0.69314719f;
    poly = poly * f + 1.0000001f;
    const std::int32_t scaleBits = (n + 127) * (1 << 23);
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    return poly * scale;
}

#if TAMO_DSP_SSE2
/** The exponent of each lane, with the mantissa taken in [sqrt(0.5), sqrt(2)) into mantissa. */
TAMO_DSP_INLINE Float4 splitExponent (Float4 x, Float4& mantissa) noexcept
{
    const __m128i bits = _mm_castps_si128 (x.v);
    const __m128i exponent = _mm_srai_epi32 (_mm_sub_epi32 (bits, _mm_set1_epi32 (0x3f3504f3)), 23);
    mantissa = { _mm_castsi128_ps (_mm_sub_epi32 (bits, _mm_slli_epi32 (exponent, 23))) };
    return { _mm_cvtepi32_ps (exponent) };
}

/** shifted = x + 1.5 * 2^23 holds round (x) in its low mantissa bits: 2^round (x) per lane. */
TAMO_DSP_INLINE Float4 powerOfTwo (Float4 shifted) noexcept
{
    const __m128i n = _mm_sub_epi32 (_mm_castps_si128 (shifted.v), _mm_set1_epi32 (0x4b400000));
    return { _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23)) };
}

/** log2 and 2^x on lanes (Float4, or the AVX2 kernel's eight lanes): the same steps as the scalar
    forms above. */
template <typename Lanes>
TAMO_DSP_INLINE Lanes log2 (Lanes x) noexcept
{
    Lanes m;
    const Lanes exponent = splitExponent (x, m);
    const Lanes t = m - Lanes::broadcast (1.0f);
    Lanes poly = mulAdd (Lanes::broadcast (-0.20228926f), t, Lanes::broadcast (0.31689819f));
    poly = mulAdd (poly, t, Lanes::broadcast (-0.36692577f));
    poly = mulAdd (poly, t, Lanes::broadcast (0.47992557f));
    poly = mulAdd (poly, t, Lanes::broadcast (-0.72119575f));
    poly = mulAdd (poly, t, Lanes::broadcast (1.44270044f));
    return mulAdd (poly, t, exponent);
}

template <typename Lanes>
TAMO_DSP_INLINE Lanes exp2 (Lanes x) noexcept
{
    const Lanes shift = Lanes::broadcast (12582912.0f);
    const Lanes shifted = x + shift;
    const Lanes f = x - (shifted - shift);
    Lanes poly = mulAdd (Lanes::broadcast (0.0013390863f), f, Lanes::broadcast (0.0096760319f));
    poly = mulAdd (poly, f, Lanes::broadcast (0.055503571f));
    poly = mulAdd (poly, f, Lanes::broadcast (0.24022107f));
    poly = mulAdd (poly, f, Lanes::broadcast (0.69314719f));
    poly = mulAdd (poly, f, Lanes::broadcast (1.0000001f));
    return poly * powerOfTwo (shifted);
}
#else
TAMO_DSP_INLINE Float4 log2 (Float4 x) noexcept
{
    return Float4::make (log2 (x.v[0]), log2 (x.v[1]), log2 (x.v[2]), log2 (x.v[3]));
}

TAMO_DSP_INLINE Float4 exp2 (Float4 x) noexcept
{
    return Float4::make (exp2 (x.v[0]), exp2 (x.v[1]), exp2 (x.v[2]), exp2 (x.v[3]));
}
#endif

/** The soft-knee gain computer on lanes; a knee width of 0 or less is a hard knee. */
template <typename Lanes>
TAMO_DSP_INLINE Lanes softKneeReduction (Lanes overDb, float slope, float kneeDb) noexcept
{
    const float width = kneeDb > 0.0f ? kneeDb : 0.0f;
    const float quadraticScale = width > 0.0f ? 1.0f / (2.0f * width) : 0.0f;
    const Lanes zero = Lanes::broadcast (0.0f);
    const Lanes intoKnee = overDb + Lanes::broadcast (0.5f * width);
    const Lanes clamped = Lanes::min (Lanes::max (intoKnee, zero), Lanes::broadcast (width));
    const Lanes beyondKnee = Lanes::max (intoKnee - Lanes::broadcast (width), zero);
    return Lanes::broadcast (slope) * (clamped * clamped * Lanes::broadcast (quadraticScale) + beyondKnee);
}
} // namespace tamo::dsp::fastmath
