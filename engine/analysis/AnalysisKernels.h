#pragma once

#include "engine/analysis/AnalysisBinsJob.h"
#include "engine/vector/CpuFeatures.h"

namespace vk::nure
{
/** The arithmetic of one analysis hop on "ana", apart from the transforms:
    windowing, and turning the unscaled transforms into a frame's bins.

    The bin functions come in two forms that give identical results: vector
    code (used by the analysis) and a plain one-bin-at-a-time twin that states
    the rule and that the tests compare the vector code with. Both use the same
    operations in the same order (no fused multiply-add, no approximate square
    root or reciprocal), so they agree to the bit.
*/
class AnalysisKernels
{
public:
    /** The job of the bin functions and its offset threshold, under the names their callers use. */
    using BinsJob = AnalysisBinsJob;
    static constexpr float offsetThreshold = AnalysisBinsJob::offsetThreshold;

    /** out[i] = x[i] * w[i] for i < n. */
    static void applyWindow (const float* x, const float* w, float* out, int n) noexcept;

    /** The same for three windows at once (one pass over x). */
    static void applyWindows (const float* x, const float* w0, const float* w1, const float* w2,
                              float* out0, float* out1, float* out2, int n) noexcept;

    /** Audio thread: out[i] = (a[i] + b[i]) * scale for i < n (the mean of two
        channels, straight into the sample queue). */
    static void averageTwo (const float* a, const float* b, float scale, float* out, int n) noexcept;

    /** Input samples as the analysis takes them: non-finite values become 0,
        the rest is limited to +-1e6 (+120 dBFS), so that no bin overflows. */
    static void sanitiseSamples (float* x, int n) noexcept;

    /** The ways the bin functions can run: vector code for the processor's
        instruction set (SSE2, or AVX2 or AVX-512 where the processor has them),
        or one bin at a time (as the twins, which state the rule). */
    using Implementation = VectorImplementation;

    static Implementation getFastestImplementation() noexcept;
    static bool isAvailable (Implementation implementation) noexcept;

    /** Mode "Classic": magnitude m = |X| x the bin's scale (1/N for DC and
        Nyquist, 2/N between) when m > floor gain (and finite), else 0. */
    static void computeMagnitudes (const BinsJob& job) noexcept;
    static void computeMagnitudes (const BinsJob& job, Implementation implementation) noexcept;
    static void computeMagnitudesScalar (const BinsJob& job) noexcept;

    /** Mode "Enhanced": magnitudes as above; bins with a magnitude that passes
        and is at least offsetThreshold get the reassignment offsets
        timeOffset = Re (Xt conj X) / |X|^2 (samples) and
        frequencyOffset = -Im (Xd conj X) / |X|^2 x sampleRate / 2 pi (Hz);
        every other bin gets offsets of 0. */
    static void computeReassignedBins (const BinsJob& job) noexcept;
    static void computeReassignedBins (const BinsJob& job, Implementation implementation) noexcept;
    static void computeReassignedBinsScalar (const BinsJob& job) noexcept;
};
} // namespace vk::nure
