/*
 * Three structs, Sse2, Avx2 and Avx512, offer the same set of static vector operations and
 * compile-time flags, so one kernel body written against a template parameter can be compiled once
 * per instruction set. Each operation is force-inlined and tagged with its instruction set's
 * target, so it only inlines into code compiled for that target or a wider one. The flags (width,
 * masksTail, listsEveryBin, fusedEstimate, usesRowSteps, streams, prefetches) tell the body which
 * paths the width supports. Masks are float vectors with all-ones lanes for SSE2 and AVX2, and
 * 16-bit mask registers for AVX-512. Everything here exists only when building for x86-64.
 */
#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>

#include <cstdint>

namespace vk::nure::batch
{
/** The vector operations the kernels are written in, one struct per instruction
    set: W lanes of float (F) or 32-bit integers (I) and a lane mask (M). Each
    kernel has one body over these (VectorKernelBodies.h), compiled once per
    instruction set. Every operation here is exactly the instruction it names
    (no fused product unless it says so), so every width gives the same bits.

    Only what the widths really do differently lives here: how a mask is held
    (a vector of all-ones lanes, or AVX-512's mask registers), what lists the
    placed lanes, and how interleaved bins are split. */

#define NURE_BATCH_OP(isa) __attribute__ ((target (isa), always_inline)) static inline

//==============================================================================
struct Sse2
{
    using F = __m128;
    using I = __m128i;
    using M = __m128; ///< all ones in the lanes that hold
    static constexpr int width = 4;
    static constexpr bool masksTail = false;     ///< only whole vectors; the rest is left to the caller
    static constexpr bool listsEveryBin = true;  ///< unplaced lanes listed with a spare cell
    static constexpr bool fusedEstimate = false; ///< no FMA: codes always through the level table
    static constexpr bool usesRowSteps = false;  ///< rows always through the scale's table (fewer live pointers)
    // With streams false, storeBins<true> fails its static_assert when instantiated, so the body
    // must only ask for streamed stores when this flag is true.
    static constexpr bool streams = false;
    static constexpr bool prefetches = false;

// Every operation below gets target("sse2") and always_inline; a caller compiled without at least
// SSE2 cannot inline them, which the compiler reports as an error.
#define OP NURE_BATCH_OP ("sse2")
    OP F broadcast (float v) noexcept
    {
        return _mm_set1_ps (v);
    }
    OP I broadcast (std::int32_t v) noexcept { return _mm_set1_epi32 (v); }
    OP F zero() noexcept { return _mm_setzero_ps(); }
    OP I zeroInt() noexcept { return _mm_setzero_si128(); }
    OP I laneIndices() noexcept { return _mm_setr_epi32 (0, 1, 2, 3); }
    OP M allLanes() noexcept { return _mm_castsi128_ps (_mm_set1_epi32 (-1)); }
    // Lane 0 clear, lanes 1 to 3 set.
    OP M withoutFirstLane() noexcept { return _mm_castsi128_ps (_mm_setr_epi32 (0, -1, -1, -1)); }
    // The count is ignored: with masksTail false the caller only processes whole vectors, so every
    // lane is live.
    OP M lanesBelow (int) noexcept { return allLanes(); }

    // The mask is ignored and all four floats are read, so p must have four readable floats even
    // where the mask is clear.
    OP F load (M, const float* p) noexcept { return _mm_loadu_ps (p); }
    OP F load (const float* p) noexcept { return _mm_loadu_ps (p); }
    OP I loadInt (const std::int32_t* p) noexcept { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)); }
    // The aligned stores and loads need a 16-byte aligned address; an unaligned one faults.
    OP void storeAligned (float* p, F v) noexcept { _mm_store_ps (p, v); }
    OP void storeAligned (std::int32_t* p, I v) noexcept { _mm_store_si128 (reinterpret_cast<__m128i*> (p), v); }
    OP F loadAligned (const float* p) noexcept { return _mm_load_ps (p); }
    OP I loadAligned (const std::int32_t* p) noexcept { return _mm_load_si128 (reinterpret_cast<const __m128i*> (p)); }
    // Hints the cache line holding p into every cache level; it changes no result.
    OP void prefetch (const float* p) noexcept { _mm_prefetch (reinterpret_cast<const char*> (p), _MM_HINT_T0); }

    OP F add (F a, F b) noexcept { return _mm_add_ps (a, b); }
    OP F sub (F a, F b) noexcept { return _mm_sub_ps (a, b); }
    OP F mul (F a, F b) noexcept { return _mm_mul_ps (a, b); }
    OP F div (F a, F b) noexcept { return _mm_div_ps (a, b); }
    OP F sqrt (F a) noexcept { return _mm_sqrt_ps (a); }
    OP F min (F a, F b) noexcept { return _mm_min_ps (a, b); }
    OP F max (F a, F b) noexcept { return _mm_max_ps (a, b); }
    // negate flips the sign bit and abs clears it, bit for bit: 0.0 becomes -0.0, and a NaN keeps
    // its payload.
    OP F negate (F a) noexcept { return _mm_xor_ps (a, _mm_set1_ps (-0.0f)); }
    OP F abs (F a) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), a); }

    OP I addInt (I a, I b) noexcept { return _mm_add_epi32 (a, b); }
    OP I subInt (I a, I b) noexcept { return _mm_sub_epi32 (a, b); }
    /** Exact for products below 2^24 (SSE2 has no 32-bit integer product). */
    OP I mulInt (I a, I b) noexcept { return _mm_cvttps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (a), _mm_cvtepi32_ps (b))); }
    OP I andInt (I a, I b) noexcept { return _mm_and_si128 (a, b); }
    OP I orInt (I a, I b) noexcept { return _mm_or_si128 (a, b); }
    template <int n> OP I shiftLeft (I a) noexcept { return _mm_slli_epi32 (a, n); }
    // shiftRight fills with zeros and shiftRightArithmetic with the sign bit: -8 shifted by 1
    // gives 0x7FFFFFFC and -4 respectively.
    template <int n> OP I shiftRight (I a) noexcept { return _mm_srli_epi32 (a, n); }
    template <int n> OP I shiftRightArithmetic (I a) noexcept { return _mm_srai_epi32 (a, n); }
    OP I bits (F a) noexcept { return _mm_castps_si128 (a); }
    OP F fromBits (I a) noexcept { return _mm_castsi128_ps (a); }
    // round follows the processor's rounding mode, nearest with halves to even by default (2.5
    // gives 2, 3.5 gives 4); truncate rounds toward zero (-1.7 gives -1). Both give 0x80000000 for
    // NaN or values outside the int range.
    OP I round (F a) noexcept { return _mm_cvtps_epi32 (a); }
    OP I truncate (F a) noexcept { return _mm_cvttps_epi32 (a); }
    OP F toFloat (I a) noexcept { return _mm_cvtepi32_ps (a); }

    // Masks.
    OP M greater (F a, F b) noexcept { return _mm_cmpgt_ps (a, b); }
    // As with greater, these comparisons are ordered: a lane is clear whenever either input is
    // NaN, so a NaN fails every test built from them.
    OP M greaterOrEqual (F a, F b) noexcept { return _mm_cmpge_ps (a, b); }
    OP M less (F a, F b) noexcept { return _mm_cmplt_ps (a, b); }
    OP M lessOrEqual (F a, F b) noexcept { return _mm_cmple_ps (a, b); }
    /** mask & (a > b), and the same for the other comparisons. */
    OP M andGreater (M mask, F a, F b) noexcept { return _mm_and_ps (mask, _mm_cmpgt_ps (a, b)); }
    OP M andGreaterOrEqual (M mask, F a, F b) noexcept { return _mm_and_ps (mask, _mm_cmpge_ps (a, b)); }
    OP M andLess (M mask, F a, F b) noexcept { return _mm_and_ps (mask, _mm_cmplt_ps (a, b)); }
    OP M andLessOrEqual (M mask, F a, F b) noexcept { return _mm_and_ps (mask, _mm_cmple_ps (a, b)); }
    /** 0 <= a < count; mask & (0 <= a < count). */
    OP M within (I a, I count) noexcept
    {
        // a > -1 stands for a >= 0, since SSE2 has only signed greater and less: a = -3 fails the
        // first compare, a = count fails the second.
        return _mm_castsi128_ps (_mm_and_si128 (_mm_cmpgt_epi32 (a, _mm_set1_epi32 (-1)), _mm_cmplt_epi32 (a, count)));
    }
    OP M andWithin (M mask, I a, I count) noexcept { return _mm_and_ps (mask, within (a, count)); }
    // The equality lanes are inverted and anded with the mask in one step: mask & ~(a == b).
    OP M andNotEqual (M mask, I a, I b) noexcept { return _mm_andnot_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (a, b)), mask); }
    OP M greaterInt (I a, I b) noexcept { return _mm_castsi128_ps (_mm_cmpgt_epi32 (a, b)); }
    OP M both (M a, M b) noexcept { return _mm_and_ps (a, b); }
    OP M either (M a, M b) noexcept { return _mm_or_ps (a, b); }
    OP M andNot (M a, M b) noexcept { return _mm_andnot_ps (a, b); } ///< b & ~a
    // Takes the sign bit of each lane into bit i for lane i; lanes 0 and 2 set give 5.
    OP unsigned laneBits (M a) noexcept { return (unsigned) _mm_movemask_ps (a); }
    OP F keep (M mask, F a) noexcept { return _mm_and_ps (mask, a); } ///< 0 where the mask is clear
    OP I keep (M mask, I a) noexcept { return _mm_and_si128 (_mm_castps_si128 (mask), a); }
    // A bitwise blend, correct only because each mask lane is either all ones or all zeros.
    OP I select (M mask, I ifSet, I ifClear) noexcept
    {
        const auto m = _mm_castps_si128 (mask);
        return _mm_or_si128 (_mm_and_si128 (m, ifSet), _mm_andnot_si128 (m, ifClear));
    }
    // b is zeroed where the mask is clear, so those lanes keep a unchanged.
    OP I subtractWhere (M mask, I a, I b) noexcept { return _mm_sub_epi32 (a, _mm_and_si128 (_mm_castps_si128 (mask), b)); }
    // A set lane holds all ones, which as an integer is -1, so adding the mask subtracts 1 there
    // and adds 0 elsewhere.
    OP I decrementWhere (M mask, I a) noexcept { return _mm_add_epi32 (a, _mm_castps_si128 (mask)); }

    /** first[lane] = base[index[lane]], second[lane] = base[index[lane] + 1], in 8-byte loads. */
    OP void loadPairs (const float* base, I index, F& first, F& second) noexcept
    {
        // SSE2 has no gather, so the four indices are spilled to memory to drive four scalar
        // 8-byte loads.
        alignas (16) std::int32_t i[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (i), index);
        const auto pair = [base] (std::int32_t at) { return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (base + at)); };
        // Each unpack puts one pair in the low 64 bits and the next in the high: p01 = [base[i0],
        // base[i0+1], base[i1], base[i1+1]].
        const auto p01 = _mm_castsi128_ps (_mm_unpacklo_epi64 (pair (i[0]), pair (i[1])));
        const auto p23 = _mm_castsi128_ps (_mm_unpacklo_epi64 (pair (i[2]), pair (i[3])));
        // Elements 0 and 2 of each source give first = [base[i0], base[i1], base[i2], base[i3]];
        // elements 1 and 3 give the second floats of the pairs.
        first = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (2, 0, 2, 0));
        second = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (3, 1, 3, 1));
    }

    /** The placed lanes, or a spare cell for each other lane; returns the new count. */
    OP int append (std::uint32_t* list, int listed, M placed, I placements, I spares) noexcept
    {
        // All four lanes are written, placed lanes with their placement and the others with their
        // spare cell, so the list needs room for a whole vector past listed.
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (list + listed), select (placed, placements, spares));
        // The count grows by the full width whether or not any lane was placed.
        return listed + width;
    }
    OP void storeSpares (std::uint32_t* list, int listed, I spares) noexcept
    {
        // Writes a vector of spare placements at listed and returns no count, so the caller's
        // count is not moved by it.
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (list + listed), spares);
    }

    /** Real and imaginary parts of the interleaved bins k to k + 3 (in lane order: see storeBins). */
    OP void loadBins (const float* spectrum, int k, F& re, F& im) noexcept
    {
        // a holds bins k and k + 1 as re, im, re, im, and b bins k + 2 and k + 3; the even
        // elements give re = [r0, r1, r2, r3], the odd ones im, in plain lane order.
        const auto a = _mm_loadu_ps (spectrum + 2 * k);
        const auto b = _mm_loadu_ps (spectrum + 2 * k + 4);
        re = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
        im = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
    }
    template <bool stream>
    OP void storeBins (float* destination, F values) noexcept
    {
        // The condition depends on the template argument, so it only fails when a streamed store
        // is actually instantiated for SSE2.
        static_assert (! stream);
        _mm_storeu_ps (destination, values);
    }
#undef OP
};

//==============================================================================
struct Avx2
{
    using F = __m256;
    using I = __m256i;
    using M = __m256;
    // Eight lanes; lane order after loadBins differs from bin order (see loadBins).
    static constexpr int width = 8;
    static constexpr bool masksTail = false;
    static constexpr bool listsEveryBin = true;
    // The FMA instruction behind multiplyAdd is part of this struct's target, so the body may take
    // the fused path.
    static constexpr bool fusedEstimate = true;
    static constexpr bool usesRowSteps = true;
    static constexpr bool streams = true;
    static constexpr bool prefetches = false;

// fma is in the target because multiplyAdd uses _mm256_fmadd_ps; CpuFeatures only reports AVX2 as
// available when FMA is present too.
#define OP NURE_BATCH_OP ("avx2,fma")
    OP F broadcast (float v) noexcept
    {
        return _mm256_set1_ps (v);
    }
    OP I broadcast (std::int32_t v) noexcept { return _mm256_set1_epi32 (v); }
    OP F zero() noexcept { return _mm256_setzero_ps(); }
    OP I zeroInt() noexcept { return _mm256_setzero_si256(); }
    OP I laneIndices() noexcept { return _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7); }
    OP M allLanes() noexcept { return _mm256_castsi256_ps (_mm256_set1_epi32 (-1)); }
    OP M withoutFirstLane() noexcept { return _mm256_castsi256_ps (_mm256_setr_epi32 (0, -1, -1, -1, -1, -1, -1, -1)); }
    // As for SSE2: no masked tail, so all lanes are always live.
    OP M lanesBelow (int) noexcept { return allLanes(); }

    // Like Sse2::load, the mask is ignored and eight floats must be readable.
    OP F load (M, const float* p) noexcept { return _mm256_loadu_ps (p); }
    OP F load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    OP I loadInt (const std::int32_t* p) noexcept { return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p)); }
    OP void storeAligned (float* p, F v) noexcept { _mm256_store_ps (p, v); }
    OP void storeAligned (std::int32_t* p, I v) noexcept { _mm256_store_si256 (reinterpret_cast<__m256i*> (p), v); }
    OP F loadAligned (const float* p) noexcept { return _mm256_load_ps (p); }
    OP I loadAligned (const std::int32_t* p) noexcept { return _mm256_load_si256 (reinterpret_cast<const __m256i*> (p)); }
    OP void prefetch (const float* p) noexcept { _mm_prefetch (reinterpret_cast<const char*> (p), _MM_HINT_T0); }

    OP F add (F a, F b) noexcept { return _mm256_add_ps (a, b); }
    OP F sub (F a, F b) noexcept { return _mm256_sub_ps (a, b); }
    OP F mul (F a, F b) noexcept { return _mm256_mul_ps (a, b); }
    OP F div (F a, F b) noexcept { return _mm256_div_ps (a, b); }
    OP F sqrt (F a) noexcept { return _mm256_sqrt_ps (a); }
    OP F min (F a, F b) noexcept { return _mm256_min_ps (a, b); }
    OP F max (F a, F b) noexcept { return _mm256_max_ps (a, b); }
    OP F negate (F a) noexcept { return _mm256_xor_ps (a, _mm256_set1_ps (-0.0f)); }
    OP F abs (F a) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a); }
    /** a x b + c, fused (one rounding). */
    OP F multiplyAdd (F a, F b, F c) noexcept { return _mm256_fmadd_ps (a, b, c); }
    // Rounds to the nearest integral value, halves to even, without raising the inexact flag, and
    // keeps the result a float: 2.5 gives 2.0, -1.5 gives -2.0.
    OP F roundToNearest (F a) noexcept { return _mm256_round_ps (a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

    OP I addInt (I a, I b) noexcept { return _mm256_add_epi32 (a, b); }
    OP I subInt (I a, I b) noexcept { return _mm256_sub_epi32 (a, b); }
    // Keeps the low 32 bits of the true product, so unlike Sse2::mulInt it wraps modulo 2^32
    // rather than losing precision above 2^24.
    OP I mulInt (I a, I b) noexcept { return _mm256_mullo_epi32 (a, b); }
    OP I andInt (I a, I b) noexcept { return _mm256_and_si256 (a, b); }
    OP I orInt (I a, I b) noexcept { return _mm256_or_si256 (a, b); }
    template <int n> OP I shiftLeft (I a) noexcept { return _mm256_slli_epi32 (a, n); }
    template <int n> OP I shiftRight (I a) noexcept { return _mm256_srli_epi32 (a, n); }
    template <int n> OP I shiftRightArithmetic (I a) noexcept { return _mm256_srai_epi32 (a, n); }
    OP I bits (F a) noexcept { return _mm256_castps_si256 (a); }
    OP F fromBits (I a) noexcept { return _mm256_castsi256_ps (a); }
    OP I round (F a) noexcept { return _mm256_cvtps_epi32 (a); }
    OP I truncate (F a) noexcept { return _mm256_cvttps_epi32 (a); }
    OP F toFloat (I a) noexcept { return _mm256_cvtepi32_ps (a); }

    // _CMP_..._OQ comparisons are ordered and quiet: NaN gives a clear lane, matching the SSE2
    // results lane for lane.
    OP M greater (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    OP M greaterOrEqual (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OQ); }
    OP M less (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    OP M lessOrEqual (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LE_OQ); }
    OP M andGreater (M mask, F a, F b) noexcept { return _mm256_and_ps (mask, greater (a, b)); }
    OP M andGreaterOrEqual (M mask, F a, F b) noexcept { return _mm256_and_ps (mask, greaterOrEqual (a, b)); }
    OP M andLess (M mask, F a, F b) noexcept { return _mm256_and_ps (mask, less (a, b)); }
    OP M andLessOrEqual (M mask, F a, F b) noexcept { return _mm256_and_ps (mask, lessOrEqual (a, b)); }
    OP M within (I a, I count) noexcept
    {
        // AVX2 has no integer less-than, so a < count is written as count > a.
        return _mm256_castsi256_ps (_mm256_and_si256 (_mm256_cmpgt_epi32 (a, _mm256_set1_epi32 (-1)), _mm256_cmpgt_epi32 (count, a)));
    }
    OP M andWithin (M mask, I a, I count) noexcept { return _mm256_and_ps (mask, within (a, count)); }
    OP M andNotEqual (M mask, I a, I b) noexcept { return _mm256_andnot_ps (_mm256_castsi256_ps (_mm256_cmpeq_epi32 (a, b)), mask); }
    OP M greaterInt (I a, I b) noexcept { return _mm256_castsi256_ps (_mm256_cmpgt_epi32 (a, b)); }
    OP M both (M a, M b) noexcept { return _mm256_and_ps (a, b); }
    OP M either (M a, M b) noexcept { return _mm256_or_ps (a, b); }
    OP M andNot (M a, M b) noexcept { return _mm256_andnot_ps (a, b); }
    OP unsigned laneBits (M a) noexcept { return (unsigned) _mm256_movemask_ps (a); }
    OP F keep (M mask, F a) noexcept { return _mm256_and_ps (mask, a); }
    OP I keep (M mask, I a) noexcept { return _mm256_and_si256 (_mm256_castps_si256 (mask), a); }
    // blendv picks by the top bit of each byte, which covers whole 32-bit lanes only because mask
    // lanes are all ones or all zeros; it takes its second operand where set, hence ifClear first.
    OP I select (M mask, I ifSet, I ifClear) noexcept { return _mm256_blendv_epi8 (ifClear, ifSet, _mm256_castps_si256 (mask)); }
    OP I subtractWhere (M mask, I a, I b) noexcept { return _mm256_sub_epi32 (a, _mm256_and_si256 (_mm256_castps_si256 (mask), b)); }
    // Same trick as Sse2::decrementWhere: a set lane adds -1.
    OP I decrementWhere (M mask, I a) noexcept { return _mm256_add_epi32 (a, _mm256_castps_si256 (mask)); }

    /** As Sse2::loadPairs, eight lanes: eight 8-byte loads (on some processors,
        AMD's among them, much faster than the processor's own gather instructions). */
    OP void loadPairs (const float* base, I index, F& first, F& second) noexcept
    {
        // _mm256_store_si256 needs this 32-byte alignment.
        alignas (32) std::int32_t i[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (i), index);

        // _mm_loadl_epi64 makes no claim on alignment (a float pair need not sit on 8 bytes).
        auto pair = [base] (std::int32_t at) { return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (base + at))); };
        // Each result holds two pairs: p01 = [base[i0], base[i0+1], base[i1], base[i1+1]].
        const auto p01 = _mm_movelh_ps (pair (i[0]), pair (i[1]));
        const auto p23 = _mm_movelh_ps (pair (i[2]), pair (i[3]));
        const auto p45 = _mm_movelh_ps (pair (i[4]), pair (i[5]));
        const auto p67 = _mm_movelh_ps (pair (i[6]), pair (i[7]));
        // The 256-bit shuffle works within each 128-bit half, so pairs 4 and 5 go into lowHalf's
        // upper half: the shuffle then gives first = [i0, i1, i2, i3 | i4, i5, i6, i7] in natural
        // order.
        const auto lowHalf = _mm256_insertf128_ps (_mm256_castps128_ps256 (p01), p45, 1);  // lanes 0, 1 | 4, 5
        const auto highHalf = _mm256_insertf128_ps (_mm256_castps128_ps256 (p23), p67, 1); // lanes 2, 3 | 6, 7
        first = _mm256_shuffle_ps (lowHalf, highHalf, _MM_SHUFFLE (2, 0, 2, 0));
        second = _mm256_shuffle_ps (lowHalf, highHalf, _MM_SHUFFLE (3, 1, 3, 1));
    }

    OP int append (std::uint32_t* list, int listed, M placed, I placements, I spares) noexcept
    {
        // Eight entries are written whatever is placed, so the list needs room for a whole vector
        // past listed.
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (list + listed), select (placed, placements, spares));
        return listed + width;
    }
    OP void storeSpares (std::uint32_t* list, int listed, I spares) noexcept
    {
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (list + listed), spares);
    }

    /** Bins k to k + 7, in the lane order 0 1 4 5 2 3 6 7 (restored by storeBins). */
    OP void loadBins (const float* spectrum, int k, F& re, F& im) noexcept
    {
        const auto a = _mm256_loadu_ps (spectrum + 2 * k);
        const auto b = _mm256_loadu_ps (spectrum + 2 * k + 8);
        // With a = [r0 i0 r1 i1 | r2 i2 r3 i3] and b = [r4 i4 r5 i5 | r6 i6 r7 i7], the per-half
        // shuffle gives re = [r0 r1 r4 r5 | r2 r3 r6 r7]; lane-wise arithmetic does not care, and
        // only storeBins must undo it.
        re = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
        im = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
    }
    /** Streamed past the caches where the destination is aligned: the frame is read
        by another thread on another core, and writing it through this core's
        cache would first fetch every line back from that core. */
    template <bool stream>
    OP void storeBins (float* destination, F values) noexcept
    {
        // Moves 64-bit chunks 0, 2, 1, 3 into place: chunks holding lanes (0,1), (4,5), (2,3),
        // (6,7) come out as (0,1), (2,3), (4,5), (6,7).
        const auto inOrder = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (values), _MM_SHUFFLE (3, 1, 2, 0)));
        // _mm256_stream_ps needs a 32-byte aligned destination, and its stores are weakly ordered
        // against ordinary ones until a store fence.
        if constexpr (stream)
            _mm256_stream_ps (destination, inOrder);
        else
            _mm256_storeu_ps (destination, inOrder);
    }
#undef OP
};

//==============================================================================
// GCC 12's AVX-512 intrinsics start many results from a deliberately undefined
// vector, which its own flow analysis then reports as maybe used uninitialised.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Masks are plain 16-bit integers with lane i at bit i, so mask logic below is ordinary integer
// arithmetic.
struct Avx512
{
    using F = __m512;
    using I = __m512i;
    using M = __mmask16;
    static constexpr int width = 16;
    static constexpr bool masksTail = true;      ///< the last vector masked: every bin done
    static constexpr bool listsEveryBin = false; ///< only the placed lanes, packed
    static constexpr bool fusedEstimate = true;
    static constexpr bool usesRowSteps = true;
    static constexpr bool streams = true;
    static constexpr bool prefetches = true;

// avx512f implies avx2 for GCC and Clang, which lets Avx2::loadPairs, targeted at avx2 and fma,
// inline into Avx512::loadPairs.
#define OP NURE_BATCH_OP ("avx512f,fma")
    OP F broadcast (float v) noexcept
    {
        return _mm512_set1_ps (v);
    }
    OP I broadcast (std::int32_t v) noexcept { return _mm512_set1_epi32 (v); }
    OP F zero() noexcept { return _mm512_setzero_ps(); }
    OP I zeroInt() noexcept { return _mm512_setzero_si512(); }
    OP I laneIndices() noexcept { return _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
    OP M allLanes() noexcept { return (M) 0xffff; }
    OP M withoutFirstLane() noexcept { return (M) 0xfffe; }
    // The first count lanes: count 5 gives 0x001F; 16 and above give every lane without an
    // oversized shift.
    OP M lanesBelow (int count) noexcept { return count >= 16 ? (M) 0xffff : (M) ((1u << count) - 1u); }

    // Lanes outside the mask read as zero and are not loaded, so a masked tail past the end of an
    // array does not fault.
    OP F load (M mask, const float* p) noexcept { return _mm512_maskz_loadu_ps (mask, p); }
    OP F load (const float* p) noexcept { return _mm512_loadu_ps (p); }
    OP I loadInt (const std::int32_t* p) noexcept { return _mm512_loadu_si512 (p); }
    OP void storeAligned (float* p, F v) noexcept { _mm512_store_ps (p, v); }
    OP void storeAligned (std::int32_t* p, I v) noexcept { _mm512_store_si512 (p, v); }
    OP F loadAligned (const float* p) noexcept { return _mm512_load_ps (p); }
    OP I loadAligned (const std::int32_t* p) noexcept { return _mm512_load_si512 (p); }
    OP void prefetch (const float* p) noexcept { _mm_prefetch (reinterpret_cast<const char*> (p), _MM_HINT_T0); }

    OP F add (F a, F b) noexcept { return _mm512_add_ps (a, b); }
    OP F sub (F a, F b) noexcept { return _mm512_sub_ps (a, b); }
    OP F mul (F a, F b) noexcept { return _mm512_mul_ps (a, b); }
    OP F div (F a, F b) noexcept { return _mm512_div_ps (a, b); }
    OP F sqrt (F a) noexcept { return _mm512_sqrt_ps (a); }
    OP F min (F a, F b) noexcept { return _mm512_min_ps (a, b); }
    OP F max (F a, F b) noexcept { return _mm512_max_ps (a, b); }
    // The sign bit is flipped with an integer xor because a float xor on 512-bit vectors needs
    // AVX-512DQ, which this target does not include.
    OP F negate (F a) noexcept { return _mm512_castsi512_ps (_mm512_xor_si512 (_mm512_castps_si512 (a), _mm512_set1_epi32 ((int) 0x80000000u))); }
    OP F abs (F a) noexcept { return _mm512_abs_ps (a); }
    OP F multiplyAdd (F a, F b, F c) noexcept { return _mm512_fmadd_ps (a, b, c); }
    // A roundscale with zero fraction bits rounds to an integral float, halves to even, without
    // the inexact flag, as Avx2::roundToNearest does.
    OP F roundToNearest (F a) noexcept { return _mm512_roundscale_ps (a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

    OP I addInt (I a, I b) noexcept { return _mm512_add_epi32 (a, b); }
    OP I subInt (I a, I b) noexcept { return _mm512_sub_epi32 (a, b); }
    OP I mulInt (I a, I b) noexcept { return _mm512_mullo_epi32 (a, b); }
    OP I andInt (I a, I b) noexcept { return _mm512_and_si512 (a, b); }
    OP I orInt (I a, I b) noexcept { return _mm512_or_si512 (a, b); }
    template <int n> OP I shiftLeft (I a) noexcept { return _mm512_slli_epi32 (a, n); }
    template <int n> OP I shiftRight (I a) noexcept { return _mm512_srli_epi32 (a, n); }
    template <int n> OP I shiftRightArithmetic (I a) noexcept { return _mm512_srai_epi32 (a, n); }
    OP I bits (F a) noexcept { return _mm512_castps_si512 (a); }
    OP F fromBits (I a) noexcept { return _mm512_castsi512_ps (a); }
    OP I round (F a) noexcept { return _mm512_cvtps_epi32 (a); }
    OP I truncate (F a) noexcept { return _mm512_cvttps_epi32 (a); }
    OP F toFloat (I a) noexcept { return _mm512_cvtepi32_ps (a); }

    // Results go straight into a mask register, with the same ordered, quiet NaN handling as the
    // AVX2 comparisons.
    OP M greater (F a, F b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_GT_OQ); }
    OP M greaterOrEqual (F a, F b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_GE_OQ); }
    OP M less (F a, F b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_LT_OQ); }
    OP M lessOrEqual (F a, F b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_LE_OQ); }
    // The masked compares leave bits outside mask clear, so no separate and is needed.
    OP M andGreater (M mask, F a, F b) noexcept { return _mm512_mask_cmp_ps_mask (mask, a, b, _CMP_GT_OQ); }
    OP M andGreaterOrEqual (M mask, F a, F b) noexcept { return _mm512_mask_cmp_ps_mask (mask, a, b, _CMP_GE_OQ); }
    OP M andLess (M mask, F a, F b) noexcept { return _mm512_mask_cmp_ps_mask (mask, a, b, _CMP_LT_OQ); }
    OP M andLessOrEqual (M mask, F a, F b) noexcept { return _mm512_mask_cmp_ps_mask (mask, a, b, _CMP_LE_OQ); }
    /** One unsigned comparison takes negative values out too. */
    OP M within (I a, I count) noexcept { return _mm512_cmplt_epu32_mask (a, count); }
    // Under the mask as within: a = -1 reads as 4294967295 unsigned, above any count that is
    // non-negative, so it fails as a >= count would.
    OP M andWithin (M mask, I a, I count) noexcept { return _mm512_mask_cmplt_epu32_mask (mask, a, count); }
    OP M andNotEqual (M mask, I a, I b) noexcept { return _mm512_mask_cmpneq_epi32_mask (mask, a, b); }
    OP M greaterInt (I a, I b) noexcept { return _mm512_cmpgt_epi32_mask (a, b); }
    OP M both (M a, M b) noexcept { return (M) (a & b); }
    OP M either (M a, M b) noexcept { return (M) (a | b); }
    // Same operand order as _mm_andnot_ps: the first argument is the one inverted.
    OP M andNot (M a, M b) noexcept { return (M) (b & ~a); }
    OP unsigned laneBits (M a) noexcept { return (unsigned) a; }
    OP F keep (M mask, F a) noexcept { return _mm512_maskz_mov_ps (mask, a); }
    OP I keep (M mask, I a) noexcept { return _mm512_maskz_mov_epi32 (mask, a); }
    // The blend takes its last operand where the mask is set, so ifClear comes first.
    OP I select (M mask, I ifSet, I ifClear) noexcept { return _mm512_mask_blend_epi32 (mask, ifClear, ifSet); }
    // Lanes outside the mask take the source operand, which is a, so they pass through unchanged.
    OP I subtractWhere (M mask, I a, I b) noexcept { return _mm512_mask_sub_epi32 (a, mask, a, b); }
    // The mask is not a vector of -1 here, so 1 is subtracted explicitly under the mask.
    OP I decrementWhere (M mask, I a) noexcept { return _mm512_mask_sub_epi32 (a, mask, a, _mm512_set1_epi32 (1)); }

    /** As Avx2::loadPairs, sixteen lanes. */
    OP void loadPairs (const float* base, I index, F& first, F& second) noexcept
    {
        // Two eight-lane halves gathered by Avx2::loadPairs, then joined as 256-bit chunks through
        // double casts, because a float insert of eight lanes needs AVX-512DQ.
        __m256 first0, second0, first1, second1;
        Avx2::loadPairs (base, _mm512_castsi512_si256 (index), first0, second0);
        Avx2::loadPairs (base, _mm512_extracti64x4_epi64 (index, 1), first1, second1);
        first = _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (first0)), _mm256_castps_pd (first1), 1));
        second = _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (second0)), _mm256_castps_pd (second1), 1));
    }

    /** Only the placed lanes, packed to the front (compressed in a register: much
        faster than a compressing store on some processors). */
    OP int append (std::uint32_t* list, int listed, M placed, I placements, I) noexcept
    {
        // The compress packs the placed lanes to the bottom and zeroes the rest, but all 16
        // entries are stored, so the list needs a whole vector of room; placed = 0x0005 writes
        // lanes 0 and 2 to list[listed] and list[listed + 1].
        _mm512_storeu_si512 (list + listed, _mm512_maskz_compress_epi32 (placed, placements));
        // The count grows only by the number of placed lanes, so the zeros stored after them are
        // overwritten by the next append.
        return listed + __builtin_popcount ((unsigned) placed);
    }
    // Nothing to do: unplaced lanes are never listed at this width.
    OP void storeSpares (std::uint32_t*, int, I) noexcept {}

    /** Bins k to k + 15, in order. */
    OP void loadBins (const float* spectrum, int k, F& re, F& im) noexcept
    {
        // Indices 0 to 15 pick from a and 16 to 31 from b; the even ones are the real parts,
        // giving bins k to k + 15 in order, so storeBins needs no permute.
        const auto a = _mm512_loadu_ps (spectrum + 2 * k);
        const auto b = _mm512_loadu_ps (spectrum + 2 * k + 16);
        re = _mm512_permutex2var_ps (a, _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), b);
        im = _mm512_permutex2var_ps (a, _mm512_setr_epi32 (1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), b);
    }
    template <bool stream>
    OP void storeBins (float* destination, F values) noexcept
    {
        // _mm512_stream_ps needs a 64-byte aligned destination.
        if constexpr (stream)
            _mm512_stream_ps (destination, values);
        else
            _mm512_storeu_ps (destination, values);
    }
#undef OP
};

#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic pop
#endif

#undef NURE_BATCH_OP
} // namespace vk::nure::batch
#endif
