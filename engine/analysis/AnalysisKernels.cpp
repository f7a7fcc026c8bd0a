/*
 * Turns the unscaled spectra of one analysis hop into a frame's bins, and supplies the window
 * multiply, two-channel average and input limiting that come before the transforms. Each public
 * bin function writes bin 0 with the one-bin rule, hands bins from 1 to below the Nyquist bin to
 * the vector kernels of the chosen implementation, finishes what they leave with the same rule and
 * writes the Nyquist bin last. The Scalar variants run the one-bin rule over every bin, giving the
 * reference the vector path is compared with. The multiply and average loops are built once per
 * instruction set and picked by processor checks that are cached after the first call.
 */
#include "engine/analysis/AnalysisKernels.h"

#include "engine/vector/VectorKernels.h"

// The plain rules round as the vector code does: no product is fused with a sum
// behind its back (where the processor can fuse, the compiler otherwise may).
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#endif

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__x86_64__) || defined(_M_X64)
// Gates only the AVX2 and AVX-512 builds of the window and average loops; the bin functions reach
// their vector code through VectorKernels on any platform.
#define NURE_ANALYSIS_X86 1
#else
#define NURE_ANALYSIS_X86 0
#endif

namespace vk::nure
{
namespace
{
// A magnitude that overflowed to infinity fails the `<= largestFinite` test, and a NaN fails every
// comparison, so both are stored as 0.
constexpr float largestFinite = std::numeric_limits<float>::max();
constexpr float twoPi = 6.28318530717958647692f;

// Bin scales for an N-point transform. For N = 1024: edge = 1/1024 (DC and Nyquist), inner =
// 2/1024 (all other bins), nyquistBin = 512, so a frame has bins 0 to 512.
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
    // Bin k sits at 2k (real part) and 2k + 1 (imaginary part) of the interleaved spectrum.
    const float re = job.spectrum[2 * k], im = job.spectrum[2 * k + 1];
    const float m = std::sqrt (re * re + im * im) * scale;
    // A bin at or below the floor gets 0, and so does a NaN magnitude, because both comparisons
    // are false for it.
    job.magnitudes[k] = (m > job.floorGain && m <= largestFinite) ? m : 0.0f;
}

inline void reassignedBin (const AnalysisKernels::BinsJob& job, int k, float scale, float toHz) noexcept
{
    const float* X = job.spectrum;
    const float* Xd = job.derivativeSpectrum;
    const float* Xt = job.timeWeightedSpectrum;
    const float re = X[2 * k], im = X[2 * k + 1];
    // raw2 is the unscaled |X|^2 and is the divisor of both offsets.
    const float raw2 = re * re + im * im;
    const float m = std::sqrt (raw2) * scale;
    const bool passes = m > job.floorGain && m <= largestFinite;
    // hasOffsets implies m > 0, so raw2 is positive and the reciprocal below never divides by
    // zero.
    const bool hasOffsets = passes && m >= AnalysisKernels::offsetThreshold;

    // The transforms are unscaled: the magnitude takes the bin's scale; the
    // offsets are ratios of two transforms of the same bin, in which it cancels.
    const float inv = hasOffsets ? 1.0f / raw2 : 0.0f;
    job.magnitudes[k] = passes ? m : 0.0f;
    // Re (Xt conj X) = Xt.re * re + Xt.im * im, divided by |X|^2.
    job.timeOffsets[k] = hasOffsets ? (Xt[2 * k] * re + Xt[2 * k + 1] * im) * inv : 0.0f;
    // Im (Xd conj X) = Xd.im * re - Xd.re * im. The result is negated, then toHz turns radians per
    // sample into Hz (at 48000 Hz, toHz is about 7639.4).
    job.frequencyOffsets[k] = hasOffsets ? -(Xd[2 * k + 1] * re - Xd[2 * k] * im) * inv * toHz : 0.0f;
}

} // namespace

namespace
{
// The loop is always inlined into its callers, so the wrappers below compile it for their own
// target instruction set. __restrict requires that no output overlaps any input.
template <typename = void>
inline __attribute__ ((always_inline)) void multiply (const float* __restrict x, const float* __restrict w,
                                                      float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = x[i] * w[i];
}

// Reads each x[i] once for all three products.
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

// Sums first and scales once. With two channels, scale is 0.5 and this gives their mean.
template <typename = void>
inline __attribute__ ((always_inline)) void average (const float* __restrict a, const float* __restrict b, float scale,
                                                     float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = (a[i] + b[i]) * scale;
}

#if NURE_ANALYSIS_X86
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

// Only the multiplies have an AVX-512 build; averageTwo stops at AVX2.
__attribute__ ((target ("avx512f"))) void multiplyAvx512 (const float* x, const float* w, float* out, int n) noexcept
{
    multiply (x, w, out, n);
}

__attribute__ ((target ("avx512f"))) void multiplyThreeAvx512 (const float* x, const float* w0, const float* w1, const float* w2,
                                                               float* out0, float* out1, float* out2, int n) noexcept
{
    multiplyThree (x, w0, w1, w2, out0, out1, out2, n);
}

/** Asked once here: these loops run on short blocks (the audio thread's among them). */
bool hasAvx2() noexcept
{
    // A function-local static is initialised once, even with several threads calling. After that,
    // each call only reads the stored bool.
    static const bool available = CpuFeatures::isAvailable (VectorImplementation::avx2);
    return available;
}

bool hasAvx512() noexcept
{
    static const bool available = CpuFeatures::isAvailable (VectorImplementation::avx512);
    return available;
}
#endif
} // namespace

void AnalysisKernels::averageTwo (const float* a, const float* b, float scale, float* out, int n) noexcept
{
#if NURE_ANALYSIS_X86
    if (hasAvx2())
        return averageAvx2 (a, b, scale, out, n);
#endif
    average (a, b, scale, out, n);
}

// The widest build is checked first, so AVX-512 wins over AVX2 when both are present.
void AnalysisKernels::applyWindow (const float* x, const float* w, float* out, int n) noexcept
{
#if NURE_ANALYSIS_X86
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
#if NURE_ANALYSIS_X86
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
        // Example: 2e6 becomes 1e6 and -3e7 becomes -1e6. Infinities and NaN go to 0 on the next
        // line, whatever this gives them.
        const float limited = v < -1.0e6f ? -1.0e6f : (v > 1.0e6f ? 1.0e6f : v);
        x[i] = std::fabs (v) <= largestFinite ? limited : 0.0f; // false for infinities and NaN
    }
}

//==============================================================================
void AnalysisKernels::computeMagnitudesScalar (const BinsJob& job) noexcept
{
    // Every bin from 0 to N / 2 uses the one-bin rule with its own scale.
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
/** The outputs lie on boundaries of the given bytes (as the frame queue's slots do). */
bool isStreamable (const AnalysisKernels::BinsJob& job, bool withOffsets, std::uintptr_t alignment) noexcept
{
    // The mask test assumes alignment is a power of two. With a width of 8 floats the alignment is
    // 32 bytes, so the low five bits of each address must be zero.
    const auto aligned = [alignment] (const float* p) { return (reinterpret_cast<std::uintptr_t> (p) & (alignment - 1)) == 0; };
    return aligned (job.magnitudes) && (! withOffsets || (aligned (job.timeOffsets) && aligned (job.frequencyOffsets)));
}

/** Bins from 1 to below the Nyquist bin with the vector code of the implementation (and
    SSE2 for what a wider one leaves); returns the first bin not done. Where the
    outputs allow, whole aligned vectors from bin 0 are streamed past the caches,
    and bin 0 is then done again with its own scale. */
template <typename VectorBins, typename OneBin>
int vectorBins (const AnalysisKernels::BinsJob& job, AnalysisKernels::Implementation implementation, bool withOffsets,
                int nyquist, VectorBins&& run, OneBin&& redoFirstBin) noexcept
{
    // The search starts at 1 because bin 0 takes the edge scale, while the vector kernels apply
    // the inner one.
    int k = 1;
    const auto* const kernels = VectorKernels::find (implementation);

    // With no vector kernels for this implementation, 1 is returned and the caller's tail loop
    // does every bin below the Nyquist bin.
    if (kernels == nullptr)
        return k;

    // Streaming starts at bin 0 so the stores begin on an aligned address. This needs aligned
    // outputs and at least one full vector of bins below the Nyquist bin. Bin 0 comes out with the
    // inner scale, so redoFirstBin rewrites it afterwards.
    if (kernels->streams && isStreamable (job, withOffsets, (std::uintptr_t) kernels->width * sizeof (float))
        && nyquist >= kernels->width)
    {
        k = run (*kernels, 0, true);
        redoFirstBin();
    }
    else
    {
        k = run (*kernels, k, false);
    }

    // A kernel wider than four floats can leave a shorter remainder, which the 4-wide SSE2 kernels
    // continue from k.
    if (kernels->width > 4)
        k = run (*VectorKernels::find (AnalysisKernels::Implementation::sse2), k, false);

    return k;
}
} // namespace

AnalysisKernels::Implementation AnalysisKernels::getFastestImplementation() noexcept
{
    return CpuFeatures::getFastestImplementation();
}

bool AnalysisKernels::isAvailable (Implementation implementation) noexcept
{
    return CpuFeatures::isAvailable (implementation);
}

void AnalysisKernels::computeMagnitudes (const BinsJob& job) noexcept
{
    computeMagnitudes (job, getFastestImplementation());
}

void AnalysisKernels::computeReassignedBins (const BinsJob& job) noexcept
{
    computeReassignedBins (job, getFastestImplementation());
}

// Bin 0 is written before the vector pass because the non-streaming pass starts at 1. When the
// pass streams from 0 instead, redoFirstBin writes bin 0 again.
void AnalysisKernels::computeMagnitudes (const BinsJob& job, Implementation implementation) noexcept
{
    const Scales scales (job.fftSize);
    const int nyquist = scales.nyquistBin;

    magnitudeBin (job, 0, scales.edge);

    auto k = vectorBins (
        job, implementation, false, nyquist,
        [&] (const VectorKernels& kernels, int from, bool stream) { return kernels.magnitudes (job, scales.inner, from, nyquist, stream); },
        [&] { magnitudeBin (job, 0, scales.edge); });

    // Finishes, one bin at a time, whatever bins the vector code left below the Nyquist bin.
    for (; k < nyquist; ++k)
        magnitudeBin (job, k, scales.inner);

    // With N below 2, nyquistBin is 0: DC is also the Nyquist bin and already has its value.
    if (nyquist > 0)
        magnitudeBin (job, nyquist, scales.edge);
}

// Same order as computeMagnitudes. withOffsets is true, so streaming also needs both offset arrays
// aligned.
void AnalysisKernels::computeReassignedBins (const BinsJob& job, Implementation implementation) noexcept
{
    const Scales scales (job.fftSize);
    const int nyquist = scales.nyquistBin;
    const float toHz = job.sampleRate / twoPi;

    reassignedBin (job, 0, scales.edge, toHz);

    auto k = vectorBins (
        job, implementation, true, nyquist,
        [&] (const VectorKernels& kernels, int from, bool stream) { return kernels.reassignedBins (job, scales.inner, toHz, from, nyquist, stream); },
        [&] { reassignedBin (job, 0, scales.edge, toHz); });

    for (; k < nyquist; ++k)
        reassignedBin (job, k, scales.inner, toHz);

    if (nyquist > 0)
        reassignedBin (job, nyquist, scales.edge, toHz);
}
} // namespace vk::nure
