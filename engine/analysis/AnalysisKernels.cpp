#include "engine/analysis/AnalysisKernels.h"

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

bool hasAvx2() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2");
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
    if (hasAvx2())
        return multiplyAvx2 (x, w, out, n);
   #endif
    multiply (x, w, out, n);
}

void AnalysisKernels::applyWindows (const float* x, const float* w0, const float* w1, const float* w2,
                                    float* out0, float* out1, float* out2, int n) noexcept
{
   #if NURE_ANALYSIS_SSE2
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
#endif
} // namespace

AnalysisKernels::Implementation AnalysisKernels::getFastestImplementation() noexcept
{
   #if NURE_ANALYSIS_SSE2
    return hasAvx2() ? Implementation::avx2 : Implementation::sse2;
   #else
    return Implementation::plain;
   #endif
}

bool AnalysisKernels::isAvailable (Implementation implementation) noexcept
{
   #if NURE_ANALYSIS_SSE2
    return implementation != Implementation::avx2 || hasAvx2();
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
