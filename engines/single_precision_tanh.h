#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define VESK_TANH_LANES_SSE2 1
#endif

// Eight lanes where the compiler has vector types of its own and can build a routine
// for AVX2 beside the baseline; it is taken only on processors that have AVX2.
#if (defined(__GNUC__) || defined(__clang__)) && ! defined(_MSC_VER) && (defined(__x86_64__) || defined(__i386__))
 #include <cstring>
 #include <immintrin.h>
 #define VESK_TANH_LANES_AVX2 1
#endif

namespace vesksuite
{

// tanh in single precision, through expm1: -expm1(-2|x|) / (expm1(-2|x|) + 2) below
// 1, 1 - 2 / (expm1(2|x|) + 2) from 1 to 22, and 1 beyond, with the sign of x.
// The C library's own single-precision tanh on Debian takes the same route, so
// the two agree on every float, NaN and the infinities included.
inline float singlePrecisionTanh (float x) noexcept
{
    const auto magnitude = std::fabs (x);
    float y = 1.0f;
    if (magnitude < 1.0f)
    {
        const auto t = std::expm1 (-2.0f * magnitude);
        y = -t / (t + 2.0f);
    }
    else if (magnitude < 22.0f)
    {
        y = 1.0f - 2.0f / (std::expm1 (2.0f * magnitude) + 2.0f);
    }
    else if (std::isnan (x))
    {
        return x;
    }
    return std::signbit (x) ? -y : y;
}

#if VESK_TANH_LANES_SSE2
namespace tanhlanes
{
inline __m128 splat (float x) noexcept { return _mm_set1_ps (x); }
inline __m128 fromBits (std::uint32_t b) noexcept { return _mm_castsi128_ps (_mm_set1_epi32 (static_cast<int> (b))); }
inline __m128i whole (int n) noexcept { return _mm_set1_epi32 (n); }
inline __m128 asFloats (__m128i mask) noexcept { return _mm_castsi128_ps (mask); }
inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }
inline __m128i select (__m128i mask, __m128i a, __m128i b) noexcept
{
    return _mm_or_si128 (_mm_and_si128 (mask, a), _mm_andnot_si128 (mask, b));
}

// The library's single-precision expm1 in four lanes: the same operations in the
// same order on each lane, every branch worked out and the lane's own picked, so
// each lane gives the library's float for every input.
inline __m128 expm1 (__m128 x) noexcept
{
    const auto bits = _mm_castps_si128 (x);
    const auto magnitudeBits = _mm_and_si128 (bits, whole (0x7fffffff));
    const auto above = [&] (int b) { return _mm_cmpgt_epi32 (magnitudeBits, whole (b)); };
    const auto below = [&] (int b) { return _mm_cmplt_epi32 (magnitudeBits, whole (b)); };
    const auto negative = _mm_cmplt_epi32 (bits, _mm_setzero_si128());
    const auto one = splat (1.0f), half = splat (0.5f);

    // x = k ln2 + r, with r = hi - lo and c what that subtraction rounded away; k
    // is +-1 below 1.5 ln2 and 0 (x left as it is) up to 0.5 ln2.
    auto k = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (fromBits (0x3fb8aa3b), x),
                                           select (asFloats (negative), splat (-0.5f), half)));
    k = select (below (0x3f851592), select (negative, whole (-1), whole (1)), k);
    const auto reduced = above (0x3eb17218);
    k = _mm_and_si128 (reduced, k);
    const auto kf = _mm_cvtepi32_ps (k);
    const auto hi = _mm_sub_ps (x, _mm_mul_ps (kf, fromBits (0x3f317180)));
    const auto lo = _mm_mul_ps (kf, fromBits (0x3717f7d1));
    const auto r = select (asFloats (reduced), _mm_sub_ps (hi, lo), x);
    const auto c = _mm_and_ps (asFloats (reduced), _mm_sub_ps (_mm_sub_ps (hi, r), lo));

    // The rational approximation on r.
    const auto hfx = _mm_mul_ps (half, r);
    const auto hxs = _mm_mul_ps (r, hfx);
    auto q = _mm_mul_ps (hxs, fromBits (0xb457edbb));
    q = _mm_mul_ps (hxs, _mm_add_ps (fromBits (0x36867e54), q));
    q = _mm_mul_ps (hxs, _mm_add_ps (fromBits (0xb8a670cd), q));
    q = _mm_mul_ps (hxs, _mm_add_ps (fromBits (0x3ad00d01), q));
    q = _mm_mul_ps (hxs, _mm_add_ps (fromBits (0xbd088889), q));
    const auto r1 = _mm_add_ps (one, q);
    const auto t = _mm_sub_ps (splat (3.0f), _mm_mul_ps (r1, hfx));
    const auto e = _mm_mul_ps (hxs, _mm_div_ps (_mm_sub_ps (r1, t), _mm_sub_ps (splat (6.0f), _mm_mul_ps (r, t))));

    // Put back together for each k: 0, -1, 1, far out (scaled by 2^k at the end),
    // 2 to 22 and 23 to 56 (scaled by 2^k through the exponent bits).
    const auto atZero = _mm_sub_ps (r, _mm_sub_ps (_mm_mul_ps (r, e), hxs));
    const auto ec = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (r, _mm_sub_ps (e, c)), c), hxs);
    const auto atMinusOne = _mm_sub_ps (_mm_mul_ps (half, _mm_sub_ps (r, ec)), half);
    const auto atOne = select (_mm_cmplt_ps (r, splat (-0.25f)),
                               _mm_mul_ps (splat (-2.0f), _mm_sub_ps (ec, _mm_add_ps (r, half))),
                               _mm_add_ps (one, _mm_mul_ps (splat (2.0f), _mm_sub_ps (r, ec))));
    const auto exponent = _mm_slli_epi32 (k, 23);
    const auto scaled = [&] (__m128 y) { return _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (y), exponent)); };
    const auto twoToMinusK = _mm_castsi128_ps (_mm_slli_epi32 (_mm_sub_epi32 (whole (0x7f), k), 23));
    const auto farOut = _mm_sub_ps (scaled (_mm_sub_ps (one, _mm_sub_ps (ec, r))), one);
    const auto middle = scaled (_mm_sub_ps (_mm_sub_ps (one, twoToMinusK), _mm_sub_ps (ec, r)));
    const auto high = scaled (_mm_add_ps (_mm_sub_ps (r, _mm_add_ps (ec, twoToMinusK)), one));

    const auto kIs = [&] (int n) { return asFloats (_mm_cmpeq_epi32 (k, whole (n))); };
    auto y = select (asFloats (_mm_cmplt_epi32 (k, whole (23))), middle, high);
    y = select (asFloats (_mm_or_si128 (_mm_cmplt_epi32 (k, whole (-1)), _mm_cmpgt_epi32 (k, whole (56)))), farOut, y);
    y = select (kIs (1), atOne, y);
    y = select (kIs (-1), atMinusOne, y);
    y = select (kIs (0), atZero, y);

    // Below 2^-25 x itself; from 27 ln2 down -1; past the top infinity; the
    // infinities and NaN their own values.
    y = select (asFloats (below (0x33000000)), x, y);
    y = select (asFloats (_mm_and_si128 (above (0x4195b843), negative)), splat (-1.0f), y);
    y = select (_mm_and_ps (asFloats (above (0x42b17217)), _mm_cmpgt_ps (x, fromBits (0x42b17180))), splat (HUGE_VALF), y);
    y = select (asFloats (_mm_cmpeq_epi32 (magnitudeBits, whole (0x7f800000))), select (asFloats (negative), splat (-1.0f), x), y);
    return select (_mm_cmpunord_ps (x, x), _mm_add_ps (x, x), y);
}

// singlePrecisionTanh in four lanes: both routes worked out, each lane's own picked.
inline __m128 tanh (__m128 in) noexcept
{
    const auto sign = fromBits (0x80000000u);
    const auto magnitude = _mm_andnot_ps (sign, in);
    const auto belowOne = _mm_cmplt_ps (magnitude, splat (1.0f));
    const auto t = expm1 (_mm_or_ps (_mm_mul_ps (splat (2.0f), magnitude), _mm_and_ps (belowOne, sign)));
    const auto d = _mm_add_ps (t, splat (2.0f));
    auto y = select (belowOne, _mm_div_ps (_mm_xor_ps (t, sign), d), _mm_sub_ps (splat (1.0f), _mm_div_ps (splat (2.0f), d)));
    y = select (_mm_cmplt_ps (magnitude, splat (22.0f)), y, splat (1.0f));
    y = _mm_or_ps (y, _mm_and_ps (in, sign));
    return select (_mm_cmpunord_ps (in, in), in, y);
}
} // namespace tanhlanes
#endif

// singlePrecisionTanh of four floats in place, each lane giving the same float as
// the single routine, in one pass of vector instructions where the processor has
// them (one at a time where it has not).
inline void singlePrecisionTanh4 (float* x) noexcept
{
#if VESK_TANH_LANES_SSE2
    _mm_storeu_ps (x, tanhlanes::tanh (_mm_loadu_ps (x)));
#else
    for (int i = 0; i < 4; ++i)
        x[i] = singlePrecisionTanh (x[i]);
#endif
}

#if VESK_TANH_LANES_AVX2
// The same routine written once for any number of lanes, in the compiler's own
// vector types: every operation is the lane-wise one the four-lane form above
// spells out, so each lane gives the library's float. Its pieces are built for
// AVX2 and always inlined into the AVX2 routine below.
namespace widelanes
{
 #define VESK_LANES_INLINE inline __attribute__ ((always_inline, target ("avx2")))

VESK_LANES_INLINE float fromBits (std::uint32_t b) noexcept
{
    float f;
    std::memcpy (&f, &b, sizeof f);
    return f;
}

template <typename F, typename I>
VESK_LANES_INLINE F select (I mask, F a, F b) noexcept
{
    return (F) ((mask & (I) a) | (~mask & (I) b));
}

template <typename I>
VESK_LANES_INLINE I selectWhole (I mask, I a, I b) noexcept
{
    return (mask & a) | (~mask & b);
}

// F holds the floats, I and U whole numbers of their width, signed and unsigned (the
// exponent arithmetic wraps, as the bit patterns it works on do). With
// `minusTwoToZero`, every lane is known to lie in (-2, 0], where k is 0 to -3 and
// none of the far ends arise: only the lanes' own routes are worked out.
template <typename F, typename I, typename U, bool minusTwoToZero = false>
VESK_LANES_INLINE F expm1 (F x) noexcept
{
    const auto bits = (I) x;
    const I magnitudeBits = bits & 0x7fffffff;
    const I negative = bits < 0;
    const F one = F {} + 1.0f, half = F {} + 0.5f;

    // x = k ln2 + r, with r = hi - lo and c what that subtraction rounded away; k
    // is +-1 below 1.5 ln2 and 0 (x left as it is) up to 0.5 ln2.
    const F rounding = minusTwoToZero ? F {} - 0.5f : select (negative, F {} - 0.5f, half);
    auto k = __builtin_convertvector (fromBits (0x3fb8aa3b) * x + rounding, I);
    const I nearest = minusTwoToZero ? I {} - 1 : selectWhole<I> (negative, I {} - 1, I {} + 1);
    k = selectWhole<I> (magnitudeBits < 0x3f851592, nearest, k);
    const I reduced = magnitudeBits > 0x3eb17218;
    k = reduced & k;
    const auto kf = __builtin_convertvector (k, F);
    const F hi = x - kf * fromBits (0x3f317180);
    const F lo = kf * fromBits (0x3717f7d1);
    const F r = select (reduced, hi - lo, x);
    const auto c = (F) (reduced & (I) ((hi - r) - lo));

    // The rational approximation on r.
    const F hfx = half * r;
    const F hxs = r * hfx;
    F q = hxs * fromBits (0xb457edbb);
    q = hxs * (fromBits (0x36867e54) + q);
    q = hxs * (fromBits (0xb8a670cd) + q);
    q = hxs * (fromBits (0x3ad00d01) + q);
    q = hxs * (fromBits (0xbd088889) + q);
    const F r1 = one + q;
    const F t = 3.0f - r1 * hfx;
    const F e = hxs * ((r1 - t) / (6.0f - r * t));

    // Put back together for each k: 0, -1, 1, far out (scaled by 2^k at the end),
    // 2 to 22 and 23 to 56 (scaled by 2^k through the exponent bits).
    const F atZero = r - (r * e - hxs);
    const F ec = (r * (e - c) - c) - hxs;
    const F atMinusOne = half * (r - ec) - half;
    if constexpr (minusTwoToZero)
    {
        const U exponent = (U) k << 23;
        const F farOut = (F) ((U) (one - (ec - r)) + exponent) - one;
        F y = select (k == -1, atMinusOne, farOut);
        y = select (k == 0, atZero, y);
        return select (magnitudeBits < 0x33000000, x, y);
    }
    const F atOne = select (r < -0.25f, -2.0f * (ec - (r + half)), one + 2.0f * (r - ec));
    const U exponent = (U) k << 23;
    const auto twoToMinusK = (F) ((0x7fu - (U) k) << 23);
    const F farOut = (F) ((U) (one - (ec - r)) + exponent) - one;
    const auto middle = (F) ((U) ((one - twoToMinusK) - (ec - r)) + exponent);
    const auto high = (F) ((U) ((r - (ec + twoToMinusK)) + one) + exponent);

    F y = select (k < 23, middle, high);
    y = select ((k < -1) | (k > 56), farOut, y);
    y = select (k == 1, atOne, y);
    y = select (k == -1, atMinusOne, y);
    y = select (k == 0, atZero, y);

    // Below 2^-25 x itself; from 27 ln2 down -1; past the top infinity; the
    // infinities and NaN their own values.
    y = select (magnitudeBits < 0x33000000, x, y);
    y = select ((magnitudeBits > 0x4195b843) & negative, F {} - 1.0f, y);
    y = select ((magnitudeBits > 0x42b17217) & (x > fromBits (0x42b17180)), F {} + HUGE_VALF, y);
    y = select (magnitudeBits == 0x7f800000, select (negative, F {} - 1.0f, x), y);
    return select (x != x, x + x, y);
}

// singlePrecisionTanh in lanes. Both routes divide by expm1 + 2, one of -expm1 and
// one of 2, so a single division of the lane's own numerator serves them both. With
// `belowOne`, every lane is known to be a number below 1 in size (the usual case
// for a signal): only that route is worked out.
template <typename F, typename I, typename U, bool belowOne = false>
VESK_LANES_INLINE F tanh (F in) noexcept
{
    const I sign = I {} + static_cast<std::int32_t> (0x80000000u);
    const auto magnitude = (F) ((I) in & ~sign);
    if constexpr (belowOne)
    {
        const F t = expm1<F, I, U, true> ((F) ((I) (2.0f * magnitude) | sign));
        const F quotient = (F) ((I) t ^ sign) / (t + 2.0f);
        return (F) ((I) quotient | ((I) in & sign));
    }
    const I small = magnitude < 1.0f;
    const F t = expm1<F, I, U> ((F) ((I) (2.0f * magnitude) | (small & sign)));
    const F quotient = select (small, (F) ((I) t ^ sign), F {} + 2.0f) / (t + 2.0f);
    F y = select (small, quotient, 1.0f - quotient);
    y = select (magnitude < 22.0f, y, F {} + 1.0f);
    y = (F) ((I) y | ((I) in & sign));
    return select (in != in, in, y);
}

typedef float Floats8 __attribute__ ((vector_size (32)));
typedef std::int32_t Wholes8 __attribute__ ((vector_size (32)));
typedef std::uint32_t Naturals8 __attribute__ ((vector_size (32)));

// tanh (drive x) / drive on the eight floats at `x`, in place.
VESK_LANES_INLINE void scaledTanh8 (float* x, float drive) noexcept
{
    Floats8 v;
    std::memcpy (&v, x, sizeof v);
    v = drive * v;
    const auto small = (Floats8) ((Wholes8) v & 0x7fffffff) < 1.0f;
    if (_mm256_movemask_ps ((__m256) small) == 0xff)
        v = tanh<Floats8, Wholes8, Naturals8, true> (v);
    else
        v = tanh<Floats8, Wholes8, Naturals8> (v);
    v = v / drive;
    std::memcpy (x, &v, sizeof v);
}

 #undef VESK_LANES_INLINE

// scaledTanhRun eight at a time, for processors with AVX2.
__attribute__ ((target ("avx2"))) inline void scaledTanhRunAvx2 (float* x, int count, float drive) noexcept
{
    auto t = 0;
    for (; t + 8 <= count; t += 8)
        scaledTanh8 (x + t, drive);
    if (t < count)
    {
        float rest[8] {};
        std::copy (x + t, x + count, rest);
        scaledTanh8 (rest, drive);
        std::copy (rest, rest + (count - t), x + t);
    }
}

inline bool hasAvx2() noexcept
{
    return __builtin_cpu_supports ("avx2");
}
} // namespace widelanes
#endif

#if VESK_TANH_LANES_SSE2
namespace tanhlanes
{
// scaledTanhRun four at a time, for processors with SSE2.
inline void scaledTanhRun4 (float* x, int count, float drive) noexcept
{
    const auto scale = _mm_set1_ps (drive);
    const auto pass = [&] (__m128 v) { return _mm_div_ps (tanh (_mm_mul_ps (scale, v)), scale); };
    auto t = 0;
    for (; t + 4 <= count; t += 4)
        _mm_storeu_ps (x + t, pass (_mm_loadu_ps (x + t)));
    if (t < count)
    {
        float rest[4] {};
        std::copy (x + t, x + count, rest);
        _mm_storeu_ps (rest, pass (_mm_loadu_ps (rest)));
        std::copy (rest, rest + (count - t), x + t);
    }
}
} // namespace tanhlanes
#endif

// singlePrecisionTanh (drive * x) / drive on `count` floats in place, the same floats
// as one at a time: eight or four to a pass of the lanes where the processor has
// them, the last few with zeros beside them.
inline void scaledTanhRun (float* x, int count, float drive) noexcept
{
#if VESK_TANH_LANES_AVX2
    if (widelanes::hasAvx2())
        return widelanes::scaledTanhRunAvx2 (x, count, drive);
#endif
#if VESK_TANH_LANES_SSE2
    tanhlanes::scaledTanhRun4 (x, count, drive);
#else
    for (int t = 0; t < count; ++t)
        x[t] = singlePrecisionTanh (drive * x[t]) / drive;
#endif
}

} // namespace vesksuite
