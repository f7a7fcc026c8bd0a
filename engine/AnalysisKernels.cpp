#include "engine/AnalysisKernels.h"

// The vector code rounds as the plain rules do: no product is fused with a sum
// behind its back (where the processor can fuse, the compiler otherwise may;
// a fused operation written out, as in an estimate, stays fused).
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC optimize ("fp-contract=off")
#endif

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__x86_64__) || defined(_M_X64)
 #include <immintrin.h>
 #define NURE_ANALYSIS_SSE2 1
#else
 #define NURE_ANALYSIS_SSE2 0
#endif

namespace vk::nure
{
namespace
{
constexpr float largestFinite = std::numeric_limits<float>::max();
constexpr float twoPi = 6.28318530717958647692f;

struct Scales
{
    explicit Scales (int fftSize) noexcept
        : edge (1.0f / (float) fftSize), inner (2.0f / (float) fftSize), nyquistBin (fftSize / 2)
    {
    }

    float forBin (int k) const noexcept { return (k == 0 || k == nyquistBin) ? edge : inner; }

    float edge, inner;
    int nyquistBin;
};

// The rules, one bin at a time: the twins below and the ends of the vector loops use them.
inline void magnitudeBin (const AnalysisKernels::BinsJob& job, int k, float scale) noexcept
{
    const float re = job.spectrum[2 * k], im = job.spectrum[2 * k + 1];
    const float m = std::sqrt (re * re + im * im) * scale;
    job.magnitudes[k] = (m > job.floorGain && m <= largestFinite) ? m : 0.0f;
}

inline void reassignedBin (const AnalysisKernels::BinsJob& job, int k, float scale, float toHz) noexcept
{
    const float* X = job.spectrum;
    const float* Xd = job.derivativeSpectrum;
    const float* Xt = job.timeWeightedSpectrum;
    const float re = X[2 * k], im = X[2 * k + 1];
    const float raw2 = re * re + im * im;
    const float m = std::sqrt (raw2) * scale;
    const bool passes = m > job.floorGain && m <= largestFinite;
    const bool hasOffsets = passes && m >= AnalysisKernels::offsetThreshold;

    // The transforms are unscaled: the magnitude takes the bin's scale; the
    // offsets are ratios of two transforms of the same bin, in which it cancels.
    const float inv = hasOffsets ? 1.0f / raw2 : 0.0f;
    job.magnitudes[k] = passes ? m : 0.0f;
    job.timeOffsets[k] = hasOffsets ? (Xt[2 * k] * re + Xt[2 * k + 1] * im) * inv : 0.0f;
    job.frequencyOffsets[k] = hasOffsets ? -(Xd[2 * k + 1] * re - Xd[2 * k] * im) * inv * toHz : 0.0f;
}

#if NURE_ANALYSIS_SSE2
/** Real and imaginary parts of bins k to k + 3. */
inline void loadBins (const float* spectrum, int k, __m128& re, __m128& im) noexcept
{
    const auto a = _mm_loadu_ps (spectrum + 2 * k);
    const auto b = _mm_loadu_ps (spectrum + 2 * k + 4);
    re = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
    im = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
}
#endif
} // namespace

namespace
{
template <typename = void>
inline __attribute__ ((always_inline)) void multiply (const float* __restrict x, const float* __restrict w,
                                                      float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = x[i] * w[i];
}

template <typename = void>
inline __attribute__ ((always_inline)) void multiplyThree (const float* __restrict x, const float* __restrict w0,
                                                           const float* __restrict w1, const float* __restrict w2,
                                                           float* __restrict out0, float* __restrict out1,
                                                           float* __restrict out2, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float v = x[i];
        out0[i] = v * w0[i];
        out1[i] = v * w1[i];
        out2[i] = v * w2[i];
    }
}

template <typename = void>
inline __attribute__ ((always_inline)) void average (const float* __restrict a, const float* __restrict b, float scale,
                                                     float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = (a[i] + b[i]) * scale;
}

#if NURE_ANALYSIS_SSE2
// The same loops compiled for wider vectors (a product is a product at any width).
__attribute__ ((target ("avx2"))) void averageAvx2 (const float* a, const float* b, float scale, float* out, int n) noexcept
{
    average (a, b, scale, out, n);
}

__attribute__ ((target ("avx2"))) void multiplyAvx2 (const float* x, const float* w, float* out, int n) noexcept
{
    multiply (x, w, out, n);
}

__attribute__ ((target ("avx2"))) void multiplyThreeAvx2 (const float* x, const float* w0, const float* w1, const float* w2,
                                                           float* out0, float* out1, float* out2, int n) noexcept
{
    multiplyThree (x, w0, w1, w2, out0, out1, out2, n);
}

__attribute__ ((target ("avx512f"))) void multiplyAvx512 (const float* x, const float* w, float* out, int n) noexcept
{
    multiply (x, w, out, n);
}

__attribute__ ((target ("avx512f"))) void multiplyThreeAvx512 (const float* x, const float* w0, const float* w1, const float* w2,
                                                                float* out0, float* out1, float* out2, int n) noexcept
{
    multiplyThree (x, w0, w1, w2, out0, out1, out2, n);
}

bool hasAvx2() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2");
    return available;
}

bool hasAvx512() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx512f");
    return available;
}
#endif
} // namespace

void AnalysisKernels::averageTwo (const float* a, const float* b, float scale, float* out, int n) noexcept
{
   #if NURE_ANALYSIS_SSE2
    if (hasAvx2())
        return averageAvx2 (a, b, scale, out, n);
   #endif
    average (a, b, scale, out, n);
}

void AnalysisKernels::applyWindow (const float* x, const float* w, float* out, int n) noexcept
{
   #if NURE_ANALYSIS_SSE2
    if (hasAvx512())
        return multiplyAvx512 (x, w, out, n);
    if (hasAvx2())
        return multiplyAvx2 (x, w, out, n);
   #endif
    multiply (x, w, out, n);
}

void AnalysisKernels::applyWindows (const float* x, const float* w0, const float* w1, const float* w2,
                                    float* out0, float* out1, float* out2, int n) noexcept
{
   #if NURE_ANALYSIS_SSE2
    if (hasAvx512())
        return multiplyThreeAvx512 (x, w0, w1, w2, out0, out1, out2, n);
    if (hasAvx2())
        return multiplyThreeAvx2 (x, w0, w1, w2, out0, out1, out2, n);
   #endif
    multiplyThree (x, w0, w1, w2, out0, out1, out2, n);
}

void AnalysisKernels::sanitiseSamples (float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float v = x[i];
        const float limited = v < -1.0e6f ? -1.0e6f : (v > 1.0e6f ? 1.0e6f : v);
        x[i] = std::fabs (v) <= largestFinite ? limited : 0.0f; // false for infinities and NaN
    }
}

//==============================================================================
void AnalysisKernels::computeMagnitudesScalar (const BinsJob& job) noexcept
{
    const Scales scales (job.fftSize);

    for (int k = 0; k <= scales.nyquistBin; ++k)
        magnitudeBin (job, k, scales.forBin (k));
}

void AnalysisKernels::computeReassignedBinsScalar (const BinsJob& job) noexcept
{
    const Scales scales (job.fftSize);
    const float toHz = job.sampleRate / twoPi;

    for (int k = 0; k <= scales.nyquistBin; ++k)
        reassignedBin (job, k, scales.forBin (k), toHz);
}

namespace
{
#if NURE_ANALYSIS_SSE2
/** Bins k, k + 1, ... below end (all of them "inner" bins), four at a time; returns the first bin not done. */
int magnitudesSse2 (const AnalysisKernels::BinsJob& job, float innerScale, int k, int end) noexcept
{
    const auto scale = _mm_set1_ps (innerScale);
    const auto floor = _mm_set1_ps (job.floorGain);
    const auto largest = _mm_set1_ps (largestFinite);

    for (; k + 4 <= end; k += 4)
    {
        __m128 re, im;
        loadBins (job.spectrum, k, re, im);
        const auto m = _mm_mul_ps (_mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im))), scale);
        const auto passes = _mm_and_ps (_mm_cmpgt_ps (m, floor), _mm_cmple_ps (m, largest)); // false for NaN
        _mm_storeu_ps (job.magnitudes + k, _mm_and_ps (passes, m));
    }

    return k;
}

int reassignedSse2 (const AnalysisKernels::BinsJob& job, float innerScale, float toHz, int k, int end) noexcept
{
    const auto scale = _mm_set1_ps (innerScale);
    const auto floor = _mm_set1_ps (job.floorGain);
    const auto largest = _mm_set1_ps (largestFinite);
    const auto threshold = _mm_set1_ps (AnalysisKernels::offsetThreshold);
    const auto hz = _mm_set1_ps (toHz);
    const auto signBit = _mm_set1_ps (-0.0f);
    const auto one = _mm_set1_ps (1.0f);

    for (; k + 4 <= end; k += 4)
    {
        __m128 re, im, dRe, dIm, tRe, tIm;
        loadBins (job.spectrum, k, re, im);
        loadBins (job.derivativeSpectrum, k, dRe, dIm);
        loadBins (job.timeWeightedSpectrum, k, tRe, tIm);

        const auto raw2 = _mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im));
        const auto m = _mm_mul_ps (_mm_sqrt_ps (raw2), scale);
        const auto passes = _mm_and_ps (_mm_cmpgt_ps (m, floor), _mm_cmple_ps (m, largest)); // false for NaN
        const auto hasOffsets = _mm_and_ps (passes, _mm_cmpge_ps (m, threshold));

        // Computed for every lane and kept only where the bin has offsets (as the twin's
        // choice of a zero reciprocal, whose products are then 0 as well).
        const auto inv = _mm_div_ps (one, raw2);
        const auto t = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (tRe, re), _mm_mul_ps (tIm, im)), inv);
        const auto cross = _mm_sub_ps (_mm_mul_ps (dIm, re), _mm_mul_ps (dRe, im));
        const auto f = _mm_mul_ps (_mm_mul_ps (_mm_xor_ps (cross, signBit), inv), hz);

        _mm_storeu_ps (job.magnitudes + k, _mm_and_ps (passes, m));
        _mm_storeu_ps (job.timeOffsets + k, _mm_and_ps (hasOffsets, t));
        _mm_storeu_ps (job.frequencyOffsets + k, _mm_and_ps (hasOffsets, f));
    }

    return k;
}

/** Real and imaginary parts of bins k to k + 7, in the lane order 0 1 4 5 2 3 6 7
    (restored by storeInOrder). */
__attribute__ ((target ("avx2"))) inline void loadBins8 (const float* spectrum, int k, __m256& re, __m256& im) noexcept
{
    const auto a = _mm256_loadu_ps (spectrum + 2 * k);
    const auto b = _mm256_loadu_ps (spectrum + 2 * k + 8);
    re = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
    im = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
}

__attribute__ ((target ("avx2"))) inline __m256 inOrder (__m256 values) noexcept
{
    return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (values), _MM_SHUFFLE (3, 1, 2, 0)));
}

__attribute__ ((target ("avx2"))) inline void storeInOrder (float* destination, __m256 values) noexcept
{
    _mm256_storeu_ps (destination, inOrder (values));
}

/** Where the destination is aligned, the bins are streamed past the caches: the
    frame is read by another thread on another core, and writing it through
    this core's cache would first fetch every line back from that core. */
__attribute__ ((target ("avx2"))) inline void streamInOrder (float* destination, __m256 values) noexcept
{
    _mm256_stream_ps (destination, inOrder (values));
}

template <bool stream>
__attribute__ ((target ("avx2"))) int magnitudesAvx2 (const AnalysisKernels::BinsJob& job, float innerScale, int k, int end) noexcept
{
    const auto scale = _mm256_set1_ps (innerScale);
    const auto floor = _mm256_set1_ps (job.floorGain);
    const auto largest = _mm256_set1_ps (largestFinite);

    for (; k + 8 <= end; k += 8)
    {
        __m256 re, im;
        loadBins8 (job.spectrum, k, re, im);
        const auto m = _mm256_mul_ps (_mm256_sqrt_ps (_mm256_add_ps (_mm256_mul_ps (re, re), _mm256_mul_ps (im, im))), scale);
        const auto passes = _mm256_and_ps (_mm256_cmp_ps (m, floor, _CMP_GT_OQ), _mm256_cmp_ps (m, largest, _CMP_LE_OQ));
        if constexpr (stream)
            streamInOrder (job.magnitudes + k, _mm256_and_ps (passes, m));
        else
            storeInOrder (job.magnitudes + k, _mm256_and_ps (passes, m));
    }

    if constexpr (stream)
        _mm_sfence(); // the streamed bins are seen before anything written after them

    return k;
}

/** The outputs lie on 32-byte boundaries (as the frame queue's slots do). */
bool isStreamable (const AnalysisKernels::BinsJob& job, bool withOffsets) noexcept
{
    const auto aligned = [] (const float* p) { return (reinterpret_cast<std::uintptr_t> (p) & 31) == 0; };
    return aligned (job.magnitudes) && (! withOffsets || (aligned (job.timeOffsets) && aligned (job.frequencyOffsets)));
}

template <bool stream>
__attribute__ ((target ("avx2"))) int reassignedAvx2 (const AnalysisKernels::BinsJob& job, float innerScale, float toHz, int k, int end) noexcept
{
    const auto scale = _mm256_set1_ps (innerScale);
    const auto floor = _mm256_set1_ps (job.floorGain);
    const auto largest = _mm256_set1_ps (largestFinite);
    const auto threshold = _mm256_set1_ps (AnalysisKernels::offsetThreshold);
    const auto hz = _mm256_set1_ps (toHz);
    const auto signBit = _mm256_set1_ps (-0.0f);
    const auto one = _mm256_set1_ps (1.0f);

    for (; k + 8 <= end; k += 8)
    {
        __m256 re, im, dRe, dIm, tRe, tIm;
        loadBins8 (job.spectrum, k, re, im);
        loadBins8 (job.derivativeSpectrum, k, dRe, dIm);
        loadBins8 (job.timeWeightedSpectrum, k, tRe, tIm);

        const auto raw2 = _mm256_add_ps (_mm256_mul_ps (re, re), _mm256_mul_ps (im, im));
        const auto m = _mm256_mul_ps (_mm256_sqrt_ps (raw2), scale);
        const auto passes = _mm256_and_ps (_mm256_cmp_ps (m, floor, _CMP_GT_OQ), _mm256_cmp_ps (m, largest, _CMP_LE_OQ));
        const auto hasOffsets = _mm256_and_ps (passes, _mm256_cmp_ps (m, threshold, _CMP_GE_OQ));

        const auto inv = _mm256_div_ps (one, raw2);
        const auto t = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (tRe, re), _mm256_mul_ps (tIm, im)), inv);
        const auto cross = _mm256_sub_ps (_mm256_mul_ps (dIm, re), _mm256_mul_ps (dRe, im));
        const auto f = _mm256_mul_ps (_mm256_mul_ps (_mm256_xor_ps (cross, signBit), inv), hz);

        if constexpr (stream)
        {
            streamInOrder (job.magnitudes + k, _mm256_and_ps (passes, m));
            streamInOrder (job.timeOffsets + k, _mm256_and_ps (hasOffsets, t));
            streamInOrder (job.frequencyOffsets + k, _mm256_and_ps (hasOffsets, f));
        }
        else
        {
            storeInOrder (job.magnitudes + k, _mm256_and_ps (passes, m));
            storeInOrder (job.timeOffsets + k, _mm256_and_ps (hasOffsets, t));
            storeInOrder (job.frequencyOffsets + k, _mm256_and_ps (hasOffsets, f));
        }
    }

    if constexpr (stream)
        _mm_sfence(); // the streamed bins are seen before anything written after them

    return k;
}

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined
// vector, which its own flow analysis then reports as maybe used uninitialised.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

/** Real and imaginary parts of bins k to k + 15, in order. */
__attribute__ ((target ("avx512f"))) inline void loadBins16 (const float* spectrum, int k, __m512& re, __m512& im) noexcept
{
    const auto a = _mm512_loadu_ps (spectrum + 2 * k);
    const auto b = _mm512_loadu_ps (spectrum + 2 * k + 16);
    re = _mm512_permutex2var_ps (a, _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), b);
    im = _mm512_permutex2var_ps (a, _mm512_setr_epi32 (1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), b);
}

/** Streamed past the caches where the destination lies on a 64-byte boundary (see streamInOrder). */
template <bool stream>
__attribute__ ((target ("avx512f"))) inline void store16 (float* destination, __m512 values) noexcept
{
    if constexpr (stream)
        _mm512_stream_ps (destination, values);
    else
        _mm512_storeu_ps (destination, values);
}

/** The outputs lie on 64-byte boundaries (as the frame queue's slots do). */
bool isStreamable16 (const AnalysisKernels::BinsJob& job, bool withOffsets) noexcept
{
    const auto aligned = [] (const float* p) { return (reinterpret_cast<std::uintptr_t> (p) & 63) == 0; };
    return aligned (job.magnitudes) && (! withOffsets || (aligned (job.timeOffsets) && aligned (job.frequencyOffsets)));
}

/** As magnitudesAvx2, sixteen bins at a time (the same operations: the same bits). */
template <bool stream>
__attribute__ ((target ("avx512f"))) int magnitudesAvx512 (const AnalysisKernels::BinsJob& job, float innerScale, int k, int end) noexcept
{
    const auto scale = _mm512_set1_ps (innerScale);
    const auto floor = _mm512_set1_ps (job.floorGain);
    const auto largest = _mm512_set1_ps (largestFinite);

    for (; k + 16 <= end; k += 16)
    {
        __m512 re, im;
        loadBins16 (job.spectrum, k, re, im);
        const auto m = _mm512_mul_ps (_mm512_sqrt_ps (_mm512_add_ps (_mm512_mul_ps (re, re), _mm512_mul_ps (im, im))), scale);
        const auto passes = _mm512_cmp_ps_mask (m, floor, _CMP_GT_OQ) & _mm512_cmp_ps_mask (m, largest, _CMP_LE_OQ);
        store16<stream> (job.magnitudes + k, _mm512_maskz_mov_ps (passes, m));
    }

    if constexpr (stream)
        _mm_sfence(); // the streamed bins are seen before anything written after them

    return k;
}

/** As reassignedAvx2, sixteen bins at a time (the same operations: the same bits). */
template <bool stream>
__attribute__ ((target ("avx512f"))) int reassignedAvx512 (const AnalysisKernels::BinsJob& job, float innerScale, float toHz, int k, int end) noexcept
{
    const auto scale = _mm512_set1_ps (innerScale);
    const auto floor = _mm512_set1_ps (job.floorGain);
    const auto largest = _mm512_set1_ps (largestFinite);
    const auto threshold = _mm512_set1_ps (AnalysisKernels::offsetThreshold);
    const auto hz = _mm512_set1_ps (toHz);
    const auto signBit = _mm512_set1_epi32 ((int) 0x80000000u);
    const auto one = _mm512_set1_ps (1.0f);

    for (; k + 16 <= end; k += 16)
    {
        __m512 re, im, dRe, dIm, tRe, tIm;
        loadBins16 (job.spectrum, k, re, im);
        loadBins16 (job.derivativeSpectrum, k, dRe, dIm);
        loadBins16 (job.timeWeightedSpectrum, k, tRe, tIm);

        const auto raw2 = _mm512_add_ps (_mm512_mul_ps (re, re), _mm512_mul_ps (im, im));
        const auto m = _mm512_mul_ps (_mm512_sqrt_ps (raw2), scale);
        const auto passes = _mm512_cmp_ps_mask (m, floor, _CMP_GT_OQ) & _mm512_cmp_ps_mask (m, largest, _CMP_LE_OQ);
        const auto hasOffsets = passes & _mm512_cmp_ps_mask (m, threshold, _CMP_GE_OQ);

        const auto inv = _mm512_div_ps (one, raw2);
        const auto t = _mm512_mul_ps (_mm512_add_ps (_mm512_mul_ps (tRe, re), _mm512_mul_ps (tIm, im)), inv);
        const auto cross = _mm512_sub_ps (_mm512_mul_ps (dIm, re), _mm512_mul_ps (dRe, im));
        const auto negated = _mm512_castsi512_ps (_mm512_xor_si512 (_mm512_castps_si512 (cross), signBit));
        const auto f = _mm512_mul_ps (_mm512_mul_ps (negated, inv), hz);

        store16<stream> (job.magnitudes + k, _mm512_maskz_mov_ps (passes, m));
        store16<stream> (job.timeOffsets + k, _mm512_maskz_mov_ps (hasOffsets, t));
        store16<stream> (job.frequencyOffsets + k, _mm512_maskz_mov_ps (hasOffsets, f));
    }

    if constexpr (stream)
        _mm_sfence(); // the streamed bins are seen before anything written after them

    return k;
}

#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic pop
#endif
#endif
} // namespace

AnalysisKernels::Implementation AnalysisKernels::getFastestImplementation() noexcept
{
   #if NURE_ANALYSIS_SSE2
    if (hasAvx512())
        return Implementation::avx512;
    return hasAvx2() ? Implementation::avx2 : Implementation::sse2;
   #else
    return Implementation::plain;
   #endif
}

bool AnalysisKernels::isAvailable (Implementation implementation) noexcept
{
   #if NURE_ANALYSIS_SSE2
    switch (implementation)
    {
        case Implementation::plain:
        case Implementation::sse2:   return true;
        case Implementation::avx2:   return hasAvx2();
        case Implementation::avx512: return hasAvx512();
    }
    return false;
   #else
    return implementation == Implementation::plain;
   #endif
}

void AnalysisKernels::computeMagnitudes (const BinsJob& job) noexcept
{
    computeMagnitudes (job, getFastestImplementation());
}

void AnalysisKernels::computeReassignedBins (const BinsJob& job) noexcept
{
    computeReassignedBins (job, getFastestImplementation());
}

void AnalysisKernels::computeMagnitudes (const BinsJob& job, Implementation implementation) noexcept
{
    const Scales scales (job.fftSize);
    const int nyquist = scales.nyquistBin;

    magnitudeBin (job, 0, scales.edge);
    int k = 1;

   #if NURE_ANALYSIS_SSE2
    if (implementation == Implementation::avx512 && hasAvx512())
    {
        if (isStreamable16 (job, false) && nyquist >= 16)
        {
            // Whole aligned groups from bin 0; the DC bin is then done again with its own scale.
            k = magnitudesAvx512<true> (job, scales.inner, 0, nyquist);
            magnitudeBin (job, 0, scales.edge);
        }
        else
        {
            k = magnitudesAvx512<false> (job, scales.inner, k, nyquist);
        }
    }
    if (implementation == Implementation::avx2 && hasAvx2())
    {
        if (isStreamable (job, false) && nyquist >= 8)
        {
            // Whole aligned groups from bin 0; the DC bin is then done again with its own scale.
            k = magnitudesAvx2<true> (job, scales.inner, 0, nyquist);
            magnitudeBin (job, 0, scales.edge);
        }
        else
        {
            k = magnitudesAvx2<false> (job, scales.inner, k, nyquist);
        }
    }
    if (implementation != Implementation::plain)
        k = magnitudesSse2 (job, scales.inner, k, nyquist);
   #else
    juce::ignoreUnused (implementation);
   #endif

    for (; k < nyquist; ++k)
        magnitudeBin (job, k, scales.inner);

    if (nyquist > 0)
        magnitudeBin (job, nyquist, scales.edge);
}

void AnalysisKernels::computeReassignedBins (const BinsJob& job, Implementation implementation) noexcept
{
    const Scales scales (job.fftSize);
    const int nyquist = scales.nyquistBin;
    const float toHz = job.sampleRate / twoPi;

    reassignedBin (job, 0, scales.edge, toHz);
    int k = 1;

   #if NURE_ANALYSIS_SSE2
    if (implementation == Implementation::avx512 && hasAvx512())
    {
        if (isStreamable16 (job, true) && nyquist >= 16)
        {
            // Whole aligned groups from bin 0; the DC bin is then done again with its own scale.
            k = reassignedAvx512<true> (job, scales.inner, toHz, 0, nyquist);
            reassignedBin (job, 0, scales.edge, toHz);
        }
        else
        {
            k = reassignedAvx512<false> (job, scales.inner, toHz, k, nyquist);
        }
    }
    if (implementation == Implementation::avx2 && hasAvx2())
    {
        if (isStreamable (job, true) && nyquist >= 8)
        {
            // Whole aligned groups from bin 0; the DC bin is then done again with its own scale.
            k = reassignedAvx2<true> (job, scales.inner, toHz, 0, nyquist);
            reassignedBin (job, 0, scales.edge, toHz);
        }
        else
        {
            k = reassignedAvx2<false> (job, scales.inner, toHz, k, nyquist);
        }
    }
    if (implementation != Implementation::plain)
        k = reassignedSse2 (job, scales.inner, toHz, k, nyquist);
   #else
    juce::ignoreUnused (implementation);
   #endif

    for (; k < nyquist; ++k)
        reassignedBin (job, k, scales.inner, toHz);

    if (nyquist > 0)
        reassignedBin (job, nyquist, scales.edge, toHz);
}
} // namespace vk::nure
