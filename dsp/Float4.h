#pragma once

// Four floats processed together: SSE2 on x86 (baseline on x86-64), plain scalar code elsewhere.
#if ! defined(TAMO_DSP_FORCE_SCALAR) \
    && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#    define TAMO_DSP_SSE2 1
#    include <emmintrin.h>
#    if defined(__FMA__)
#        include <immintrin.h>
#    endif
#else
#    define TAMO_DSP_SSE2 0
#endif

// The signal path's kernel is compiled once per instruction set (DeEsserKernel.h). Its small helpers
// are always inlined, so that each copy carries its own instructions: an out-of-line helper, shared
// by name between the copies, could run AVX code on a machine without it.
#if defined(_MSC_VER) && ! defined(__clang__)
#    define TAMO_DSP_INLINE __forceinline
#    define TAMO_DSP_INLINE_LAMBDA
#else
#    define TAMO_DSP_INLINE [[gnu::always_inline]] inline
/** After a lambda's parameter list: a lambda in a per-sample loop is inlined too, so that the states
    it touches stay in registers. */
#    define TAMO_DSP_INLINE_LAMBDA __attribute__ ((always_inline))
#endif

namespace tamo::dsp
{
/** a * b + c for one float, fused in the AVX2 kernel like the four-lane form below. */
TAMO_DSP_INLINE float mulAdd (float a, float b, float c) noexcept
{
#if defined(__FMA__)
    return __builtin_fmaf (a, b, c);
#else
    return a * b + c;
#endif
}

struct Float4
{
    static constexpr int size = 4;

#if TAMO_DSP_SSE2
    // Public so that code needing other intrinsics can reach the register; such code must sit
    // under #if TAMO_DSP_SSE2, since v is an array otherwise.
    __m128 v;

    TAMO_DSP_INLINE static Float4 make (float a, float b, float c, float d) noexcept
    {
        return { _mm_setr_ps (a, b, c, d) };
    }
    TAMO_DSP_INLINE static Float4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    TAMO_DSP_INLINE static Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    TAMO_DSP_INLINE void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

    TAMO_DSP_INLINE friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    TAMO_DSP_INLINE friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    TAMO_DSP_INLINE friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    /** a * b + c: one fused step where the instruction set has it (the AVX2 kernel), else two. */
    TAMO_DSP_INLINE friend Float4 mulAdd (Float4 a, Float4 b, Float4 c) noexcept
    {
#    if defined(__FMA__)
        return { _mm_fmadd_ps (a.v, b.v, c.v) };
#    else
        return { _mm_add_ps (_mm_mul_ps (a.v, b.v), c.v) };
#    endif
    }

    /** (a0 + a2, a1 + a3, ...): folds the upper pair onto the lower one. */
    TAMO_DSP_INLINE Float4 foldPairs() const noexcept { return { _mm_add_ps (v, _mm_movehl_ps (v, v)) }; }
    TAMO_DSP_INLINE float lane0() const noexcept { return _mm_cvtss_f32 (v); }
    TAMO_DSP_INLINE float lane1() const noexcept
    {
        return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    TAMO_DSP_INLINE float lane2() const noexcept { return _mm_cvtss_f32 (_mm_movehl_ps (v, v)); }
    TAMO_DSP_INLINE float lane3() const noexcept
    {
        return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3)));
    }

    /** (low, low, high, high). */
    TAMO_DSP_INLINE static Float4 pairs (float low, float high) noexcept
    {
        return { _mm_shuffle_ps (_mm_set_ss (low), _mm_set_ss (high), _MM_SHUFFLE (0, 0, 0, 0)) };
    }
    TAMO_DSP_INLINE static Float4 min (Float4 a, Float4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
    TAMO_DSP_INLINE static Float4 max (Float4 a, Float4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
    /** Per lane: a > b ? ifGreater : otherwise. */
    TAMO_DSP_INLINE static Float4 selectGreater (Float4 a, Float4 b, Float4 ifGreater, Float4 otherwise) noexcept
    {
        const __m128 mask = _mm_cmpgt_ps (a.v, b.v);
        return { _mm_or_ps (_mm_and_ps (mask, ifGreater.v), _mm_andnot_ps (mask, otherwise.v)) };
    }
    TAMO_DSP_INLINE static bool anyGreater (Float4 a, Float4 b) noexcept
    {
        return _mm_movemask_ps (_mm_cmpgt_ps (a.v, b.v)) != 0;
    }
    /** True when a lane is NaN, infinite or beyond -bound ... bound. */
    TAMO_DSP_INLINE static bool anyOutside (Float4 x, Float4 bound) noexcept
    {
        const __m128 magnitude = _mm_and_ps (x.v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
        return _mm_movemask_ps (_mm_cmpnle_ps (magnitude, bound.v)) != 0;
    }
    /** Rows to columns: a, b, c, d become their lanes 0, 1, 2, 3. */
    TAMO_DSP_INLINE static void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
    {
        _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
    }
#else
    float v[4];

    TAMO_DSP_INLINE static Float4 make (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    TAMO_DSP_INLINE static Float4 broadcast (float x) noexcept { return { { x, x, x, x } }; }
    TAMO_DSP_INLINE static Float4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    TAMO_DSP_INLINE void store (float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }

    TAMO_DSP_INLINE friend Float4 operator+ (Float4 a, Float4 b) noexcept
    {
        return { { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] } };
    }
    TAMO_DSP_INLINE friend Float4 operator- (Float4 a, Float4 b) noexcept
    {
        return { { a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3] } };
    }
    TAMO_DSP_INLINE friend Float4 operator* (Float4 a, Float4 b) noexcept
    {
        return { { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] } };
    }
    TAMO_DSP_INLINE friend Float4 mulAdd (Float4 a, Float4 b, Float4 c) noexcept { return a * b + c; }

    TAMO_DSP_INLINE Float4 foldPairs() const noexcept
    {
        return { { v[0] + v[2], v[1] + v[3], v[2] + v[2], v[3] + v[3] } };
    }
    TAMO_DSP_INLINE float lane0() const noexcept { return v[0]; }
    TAMO_DSP_INLINE float lane1() const noexcept { return v[1]; }
    TAMO_DSP_INLINE float lane2() const noexcept { return v[2]; }
    TAMO_DSP_INLINE float lane3() const noexcept { return v[3]; }

    TAMO_DSP_INLINE static Float4 pairs (float low, float high) noexcept { return { { low, low, high, high } }; }
    TAMO_DSP_INLINE static Float4 min (Float4 a, Float4 b) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = b.v[i] < a.v[i] ? b.v[i] : a.v[i];
        return r;
    }
    TAMO_DSP_INLINE static Float4 max (Float4 a, Float4 b) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = a.v[i] < b.v[i] ? b.v[i] : a.v[i];
        return r;
    }
    TAMO_DSP_INLINE static Float4 selectGreater (Float4 a, Float4 b, Float4 ifGreater, Float4 otherwise) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = a.v[i] > b.v[i] ? ifGreater.v[i] : otherwise.v[i];
        return r;
    }
    TAMO_DSP_INLINE static bool anyGreater (Float4 a, Float4 b) noexcept
    {
        return a.v[0] > b.v[0] || a.v[1] > b.v[1] || a.v[2] > b.v[2] || a.v[3] > b.v[3];
    }
    TAMO_DSP_INLINE static bool anyOutside (Float4 x, Float4 bound) noexcept
    {
        for (int i = 0; i < 4; ++i)
            if (! (x.v[i] >= -bound.v[i] && x.v[i] <= bound.v[i]))
                return true;
        return false;
    }
    TAMO_DSP_INLINE static void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
    {
        const Float4 rows[] = { a, b, c, d };
        Float4* columns[] = { &a, &b, &c, &d };
        for (int column = 0; column < 4; ++column)
            *columns[column] = make (rows[0].v[column], rows[1].v[column], rows[2].v[column], rows[3].v[column]);
    }
#endif
};
} // namespace tamo::dsp
