// The analysis' vector code for a frame's bins against its plain twin, bit for
// bit, on random transforms with the awkward values a transform can hold.
#include "engine/analysis/AnalysisKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

using vk::nure::AnalysisKernels;
using Implementation = AnalysisKernels::Implementation;

namespace
{
// Fills fftSize + 2 floats, a real and an imaginary part for each of the N/2 + 1 bins from DC to
// Nyquist. The values are normal deviates scaled by 10^level with level in [-8, 4), so magnitudes
// span about twelve decades. About one value in sixteen is replaced by one of eight awkward
// values: both zeros, NaN, both infinities, a denormal, and values near the float maximum whose
// squares overflow.
std::vector<float> randomSpectrum (int fftSize, std::mt19937& rng)
{
    std::normal_distribution<float> value (0.0f, 1.0f);
    std::uniform_real_distribution<float> level (-8.0f, 4.0f);
    // For example, N = 8 gives 10 floats: 5 bins of two parts each.
    std::vector<float> spectrum ((size_t) fftSize + 2);

    const float awkward[] = { 0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e-40f, 3.0e38f, -3.0e38f };

    for (auto& v : spectrum)
    {
        v = value (rng) * std::pow (10.0f, level (rng));
        // The draw is separate from the normal deviate, so any part can become awkward, whether it
        // is real or imaginary.
        if (rng() % 16 == 0)
            v = awkward[rng() % 8];
    }

    return spectrum;
}

/** Floats on a 64-byte boundary. */
struct AlignedFloats
{
    // std::aligned_alloc takes a size that is a multiple of the alignment, so the byte count is
    // rounded up to whole 64-byte lines. For example, 10 floats are 40 bytes and allocate 64. The
    // fill value acts as a sentinel for slots that no kernel wrote.
    AlignedFloats (size_t size, float value)
        : memory (static_cast<float*> (std::aligned_alloc (64, (size * sizeof (float) + 63) / 64 * 64))), count (size)
    {
        std::fill (memory, memory + size, value);
    }

    ~AlignedFloats() { std::free (memory); }
    float* data() noexcept { return memory; }

    float* memory;
    size_t count;
};

/** The first b.size() values of a against b. */
::testing::AssertionResult sameBits (const float* a, const std::vector<float>& b)
{
    // memcmp compares bits rather than values. A NaN therefore matches the same NaN, and 0.0 and
    // -0.0 count as different; plain == would judge both cases the other way.
    for (size_t i = 0; i < b.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return ::testing::AssertionFailure() << "bin " << i << ": " << a[i] << " against " << b[i];
    return ::testing::AssertionSuccess();
}
} // namespace

// The scalar reassigned kernel is the reference. For each case and round, the scalar
// magnitudes-only kernel must match it. Then every implementation available on this processor must
// match both, with its outputs on a 64-byte boundary and one float off it.
TEST (AnalysisKernels, VectorBinsMatchThePlainRuleBitForBit)
{
    struct Case
    {
        int fftSize;
        float floorGain;
        float sampleRate;
    };
    // N = 2 has only the DC and Nyquist bins and no inner ones. Floor gains of 0, 1e-5 and 0.5
    // cover no floor, a small floor and one that removes most bins.
    const Case cases[] = {
        { 2, 0.0f, 48000.0f },
        { 4, 0.0f, 44100.0f },
        { 8, 1.0e-5f, 48000.0f },
        { 16, 1.0e-5f, 96000.0f },
        { 32, 0.0f, 48000.0f },
        { 64, 1.0e-5f, 44100.0f },
        { 256, 0.0f, 44100.0f },
        { 1024, 1.0e-5f, 48000.0f },
        { 8192, 1.0e-5f, 48000.0f },
        { 8192, 0.5f, 192000.0f },
    };

    // A fixed seed makes a failing round repeat exactly.
    std::mt19937 rng (77);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("N = " + std::to_string (c.fftSize));
        // For example, N = 1024 gives 513 bins.
        const auto bins = (size_t) c.fftSize / 2 + 1;

        for (int round = 0; round < 4; ++round)
        {
            auto X = randomSpectrum (c.fftSize, rng);

            // Bins whose magnitude lies exactly on the floor gain or on the offset
            // threshold (the inner bins' scale 2/N is a power of two, and the square
            // root of a rounded square gives the value back).
            for (int k = 1; k < c.fftSize / 2; k += 3)
            {
                // Inner bins are scaled by 2/N, so a real part of edge reads back exactly the
                // floor or threshold. For example, N = 16 with floor 1e-5 gives an edge of 8e-5,
                // and 8e-5 × 2/16 = 1e-5. Stepping k by 3 alternates parity (1, 4, 7, 10…), so
                // both edges occur. The test k % 4 < 2 gives both signs: 1 and 4 are positive, 7
                // and 10 are negative.
                const auto edge = (k % 2 == 0 ? c.floorGain : AnalysisKernels::offsetThreshold) * (float) c.fftSize * 0.5f;
                X[(size_t) (2 * k)] = (k % 4 < 2) ? edge : -edge;
                X[(size_t) (2 * k + 1)] = 0.0f;
            }

            const auto Xd = randomSpectrum (c.fftSize, rng);
            const auto Xt = randomSpectrum (c.fftSize, rng);

            // The -1 fill shows any slot the reference leaves unwritten, so the vector code must
            // leave the same slots alone.
            std::vector<float> m2 (bins, -1.0f), t2 (bins, -1.0f), f2 (bins, -1.0f);

            AnalysisKernels::BinsJob job;
            job.spectrum = X.data();
            job.derivativeSpectrum = Xd.data();
            job.timeWeightedSpectrum = Xt.data();
            job.fftSize = c.fftSize;
            job.floorGain = c.floorGain;
            job.sampleRate = c.sampleRate;

            job.magnitudes = m2.data();
            job.timeOffsets = t2.data();
            job.frequencyOffsets = f2.data();
            AnalysisKernels::computeReassignedBinsScalar (job);

            // Both offset pointers share one buffer that is never refilled, so a write into it by
            // any later magnitudes-only call in this round still shows at the check after the
            // vector call.
            std::vector<float> c2 (bins, -1.0f), untouched (bins, -1.0f);
            job.magnitudes = c2.data();
            job.timeOffsets = untouched.data();
            job.frequencyOffsets = untouched.data();
            AnalysisKernels::computeMagnitudesScalar (job);
            ASSERT_TRUE (sameBits (c2.data(), m2)); // the same magnitudes in both modes

            for (const auto implementation : { Implementation::plain, Implementation::sse2, Implementation::avx2 })
            {
                // Implementations the processor lacks are skipped, so on a machine without AVX2
                // only the plain and SSE2 code are checked.
                if (! AnalysisKernels::isAvailable (implementation))
                    continue;

                // Outputs on a cache line's start (as the frame queue's slots), and off it.
                for (const size_t shift : { (size_t) 0, (size_t) 1 })
                {
                    SCOPED_TRACE ("implementation " + std::to_string ((int) implementation) + ", shift " + std::to_string (shift));
                    // The stride is a multiple of 16 floats (64 bytes) and at least bins + 16.
                    // Each of the four arrays therefore starts on a cache line plus the shift, and
                    // a shift of up to 16 floats stays inside. For example, 513 bins give
                    // (544)/16*16 = 544.
                    const auto stride = (bins + 31) / 16 * 16; // whole cache lines, and room for the shift
                    // The four outputs lie back to back in one aligned block, so the shift moves
                    // all of them off the boundary together.
                    AlignedFloats out (stride * 4, -1.0f);
                    auto* m1 = out.data() + shift;
                    auto* t1 = m1 + stride;
                    auto* f1 = t1 + stride;
                    auto* c1 = f1 + stride;
                    job.magnitudes = m1;
                    job.timeOffsets = t1;
                    job.frequencyOffsets = f1;
                    AnalysisKernels::computeReassignedBins (job, implementation);

                    ASSERT_TRUE (sameBits (m1, m2));
                    ASSERT_TRUE (sameBits (t1, t2));
                    ASSERT_TRUE (sameBits (f1, f2));

                    // Classic: magnitudes only, the offsets untouched.
                    job.magnitudes = c1;
                    job.timeOffsets = untouched.data();
                    job.frequencyOffsets = untouched.data();
                    // In magnitudes-only mode the offset outputs point at the sentinel buffer, so
                    // the check below sees any write into them.
                    AnalysisKernels::computeMagnitudes (job, implementation);

                    ASSERT_TRUE (sameBits (c1, c2));
                    for (auto v : untouched)
                        ASSERT_EQ (v, -1.0f);

                    // A magnitude that is not a number or infinite never reaches a frame.
                    for (size_t k = 0; k < bins; ++k)
                        ASSERT_TRUE (std::isfinite (m1[k])) << k;
                }
            }
        }
    }
}

// Checks only the AVX-512 code against the scalar reference, then checks the window kernels at
// every length from 1 to 70.
TEST (AnalysisKernels, WidestVectorBinsMatchThePlainRuleBitForBitWhereverTheFrameLies)
{
    // The AVX-512 code (where the processor has it) streams only to 64-byte
    // boundaries: outputs on one, on a 32-byte one only, and on neither.
    if (! AnalysisKernels::isAvailable (Implementation::avx512))
        GTEST_SKIP() << "no AVX-512 on this processor";

    struct Case
    {
        int fftSize;
        float floorGain;
        float sampleRate;
    };
    // Each size from 16 up fills at least one 16-float vector, so the aligned and unaligned paths
    // both run.
    const Case cases[] = { { 16, 0.0f, 48000.0f }, { 32, 1.0e-5f, 44100.0f }, { 64, 0.0f, 96000.0f }, { 2048, 1.0e-5f, 48000.0f }, { 8192, 1.0e-5f, 48000.0f }, { 8192, 0.5f, 192000.0f } };
    std::mt19937 rng (78);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("N = " + std::to_string (c.fftSize));
        const auto bins = (size_t) c.fftSize / 2 + 1;

        for (int round = 0; round < 4; ++round)
        {
            auto X = randomSpectrum (c.fftSize, rng);
            // All the edges are positive here. Stepping by 5 still alternates parity, so both the
            // floor and the threshold appear.
            for (int k = 1; k < c.fftSize / 2; k += 5)
            {
                const auto edge = (k % 2 == 0 ? c.floorGain : AnalysisKernels::offsetThreshold) * (float) c.fftSize * 0.5f;
                X[(size_t) (2 * k)] = edge;
                X[(size_t) (2 * k + 1)] = 0.0f;
            }

            const auto Xd = randomSpectrum (c.fftSize, rng);
            const auto Xt = randomSpectrum (c.fftSize, rng);

            AnalysisKernels::BinsJob job;
            job.spectrum = X.data();
            job.derivativeSpectrum = Xd.data();
            job.timeWeightedSpectrum = Xt.data();
            job.fftSize = c.fftSize;
            job.floorGain = c.floorGain;
            job.sampleRate = c.sampleRate;

            std::vector<float> m2 (bins, -1.0f), t2 (bins, -1.0f), f2 (bins, -1.0f), c2 (bins, -1.0f), untouched (bins, -1.0f);
            job.magnitudes = m2.data();
            job.timeOffsets = t2.data();
            job.frequencyOffsets = f2.data();
            AnalysisKernels::computeReassignedBinsScalar (job);
            job.magnitudes = c2.data();
            job.timeOffsets = untouched.data();
            job.frequencyOffsets = untouched.data();
            AnalysisKernels::computeMagnitudesScalar (job);

            // A shift of 0 floats lies on a 64-byte boundary, 8 floats (32 bytes) lies only on a
            // 32-byte one, and 3 floats lies on neither.
            for (const size_t shift : { (size_t) 0, (size_t) 8, (size_t) 3 })
            {
                SCOPED_TRACE ("shift " + std::to_string (shift));
                const auto stride = (bins + 31) / 16 * 16;
                AlignedFloats out (stride * 4, -1.0f);
                auto* m1 = out.data() + shift;
                auto* t1 = m1 + stride;
                auto* f1 = t1 + stride;
                auto* c1 = f1 + stride;

                job.magnitudes = m1;
                job.timeOffsets = t1;
                job.frequencyOffsets = f1;
                AnalysisKernels::computeReassignedBins (job, Implementation::avx512);
                ASSERT_TRUE (sameBits (m1, m2));
                ASSERT_TRUE (sameBits (t1, t2));
                ASSERT_TRUE (sameBits (f1, f2));

                job.magnitudes = c1;
                job.timeOffsets = untouched.data();
                job.frequencyOffsets = untouched.data();
                AnalysisKernels::computeMagnitudes (job, Implementation::avx512);
                ASSERT_TRUE (sameBits (c1, c2));
                for (auto v : untouched)
                    ASSERT_EQ (v, -1.0f);
            }
        }
    }

    // The windows, at every length around a vector's width.
    for (int n = 1; n <= 70; ++n)
    {
        // Lengths 1 to 70 cross the 4, 8 and 16-float vector widths with every remainder, so each
        // tail path runs.
        std::vector<float> x ((size_t) n), w0 ((size_t) n), w1 ((size_t) n), w2 ((size_t) n);
        std::uniform_real_distribution<float> value (-2.0f, 2.0f);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = value (rng), w0[(size_t) i] = value (rng), w1[(size_t) i] = value (rng), w2[(size_t) i] = value (rng);

        // Each output has one extra slot holding 7, so a write past n shows.
        std::vector<float> out0 ((size_t) n + 1, 7.0f), out1 ((size_t) n + 1, 7.0f), out2 ((size_t) n + 1, 7.0f), one ((size_t) n + 1, 7.0f);
        // The three-window kernel and the one-window kernel with w1 must both equal the plain
        // products exactly; ASSERT_EQ leaves no tolerance.
        AnalysisKernels::applyWindows (x.data(), w0.data(), w1.data(), w2.data(), out0.data(), out1.data(), out2.data(), n);
        AnalysisKernels::applyWindow (x.data(), w1.data(), one.data(), n);

        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (out0[(size_t) i], x[(size_t) i] * w0[(size_t) i]);
            ASSERT_EQ (out1[(size_t) i], x[(size_t) i] * w1[(size_t) i]);
            ASSERT_EQ (out2[(size_t) i], x[(size_t) i] * w2[(size_t) i]);
            ASSERT_EQ (one[(size_t) i], x[(size_t) i] * w1[(size_t) i]);
        }

        ASSERT_EQ (out0[(size_t) n], 7.0f); // nothing written past the end
        ASSERT_EQ (one[(size_t) n], 7.0f);
    }
}
