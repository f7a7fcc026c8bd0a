// The FFT engine: FFTW's transforms with our plans, the bins they give, and
// plans made from several threads at once (instances starting together, a
// size change on one while another starts, JUCE's own FFTW engine planning
// beside them). Built with ThreadSanitizer, this is the race check.
#include "engine/analysis/RealFft.h"
#include "engine/analysis/FFTProcessor.h"
#include "engine/analysis/FftwPlanCache.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <random>
#include <thread>

using vk::nure::FFTProcessor;
using vk::nure::FftwPlanCache;
using vk::nure::RealFft;

extern std::atomic<int> fftwForwardTransformCalls; // FftwWrap.cpp

namespace
{
/** Largest difference between some bins of a transform and the same bins as
    plain sums (in double precision), relative to the input's energy. */
double relativeError (const float* x, const float* bins, int n)
{
    double energy = 0.0;
    for (int i = 0; i < n; ++i)
        energy += (double) x[i] * (double) x[i];

    double error = 0.0;
    for (const int k : { 0, 1, 2, n / 4, n / 3, n / 2 - 1, n / 2 })
    {
        if (k < 0 || k > n / 2)
            continue;

        std::complex<double> sum;
        for (int i = 0; i < n; ++i)
            sum += (double) x[i] * std::polar (1.0, -2.0 * M_PI * (double) k * (double) i / (double) n);

        error = std::max (error, std::abs (std::complex<double> (bins[2 * k], bins[2 * k + 1]) - sum));
    }

    return error / std::sqrt (std::max (energy * n, 1.0e-30));
}

bool transformIsRight (int size, unsigned seed)
{
    const RealFft fft (size);
    auto input = RealFft::allocate ((size_t) size);
    auto output = RealFft::allocate ((size_t) size + 2);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (int i = 0; i < size; ++i)
        input[(size_t) i] = d (rng);

    std::vector<float> before (input.get(), input.get() + size);
    fft.forward (input.get(), output.get());

    return fft.isValid() && fft.getSize() == size
           && std::equal (before.begin(), before.end(), input.get()) // the input is kept
           && relativeError (before.data(), output.get(), size) < 1.0e-6;
}
} // namespace

TEST (RealFft, GivesTheNonNegativeBinsOfTheTransformOnFftw)
{
    for (const int size : { 2, 4, 256, 1024, 8192 })
    {
        const int before = fftwForwardTransformCalls.load();
        EXPECT_TRUE (transformIsRight (size, (unsigned) size)) << size;
        EXPECT_EQ (fftwForwardTransformCalls.load() - before, 1) << size;
    }
}

TEST (RealFft, SizesItCannotPlanGiveAnEngineThatDoesNothing)
{
    for (const int size : { 0, 1, 3, 1000, -8, FftwPlanCache::maximumSize * 2 })
    {
        const RealFft fft (size);
        EXPECT_FALSE (fft.isValid()) << size;
        EXPECT_EQ (fft.getSize(), 0) << size;
    }

    EXPECT_EQ (FftwPlanCache::getForwardPlan (1000), nullptr);
}

TEST (RealFft, APlanIsMadeOncePerSizeAndShared)
{
    const auto* first = FftwPlanCache::getForwardPlan (512);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (FftwPlanCache::getForwardPlan (512), first);
    EXPECT_NE (FftwPlanCache::getForwardPlan (1024), first);

    EXPECT_EQ (FftwPlanCache::getPlanningEffort (2048), FftwPlanCache::Effort::estimate);
    EXPECT_EQ (FftwPlanCache::getPlanningEffort (8192), FftwPlanCache::Effort::measure);
}

// A size that is measured is usable at once (estimated), and the measured plan
// replaces it when it is ready; the transforms are right with either.
TEST (RealFft, AMeasuredPlanReplacesTheEstimatedOneWhenReady)
{
    const auto* plan = FftwPlanCache::getForwardPlan (8192);
    ASSERT_NE (plan, nullptr);
    ASSERT_NE (plan->get(), nullptr);
    EXPECT_TRUE (transformIsRight (8192, 1));

    FftwPlanCache::waitForMeasurements();
    EXPECT_NE (plan->get(), nullptr);
    EXPECT_TRUE (transformIsRight (8192, 2));
}

// Instances that start together plan the same sizes at once; another one
// changes its size meanwhile; JUCE's own FFTW engine plans beside them. Every
// transform must come out right.
TEST (RealFftThreads, PlansMadeFromSeveralThreadsAtOnce)
{
    const int sizes[] = { 64, 128, 256, 512, 2048, 4096, 16384 };
    std::atomic<bool> go { false };
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 6; ++t)
    {
        threads.emplace_back ([&, t] {
            while (! go.load()) {}
            for (int round = 0; round < 3; ++round)
                for (int i = 0; i < 7; ++i)
                    if (! transformIsRight (sizes[(i + t) % 7], (unsigned) (t * 100 + round)))
                        ++wrong;
        });
    }

    // An instance starting (its own default size) while another changes its size.
    threads.emplace_back ([&] {
        while (! go.load()) {}
        for (int round = 0; round < 4; ++round)
        {
            FFTProcessor starting;
            starting.stopThread (1000);
            starting.setWindowLength (round % 2 == 0 ? 4095 : 255);
            starting.applyPendingSettings();
            if (starting.fftSize.load() != (round % 2 == 0 ? 4096 : 256))
                ++wrong;
        }
    });

    // JUCE's own engine plans on the same FFTW library.
    threads.emplace_back ([&] {
        while (! go.load()) {}
        for (int round = 0; round < 20; ++round)
        {
            juce::dsp::FFT fft (6 + round % 8);
            std::vector<float> data ((size_t) fft.getSize() * 2, 0.0f);
            data[1] = 1.0f;
            fft.performRealOnlyForwardTransform (data.data(), true);
            if (std::abs (data[0] - 1.0f) > 1.0e-6f) // the transform of a delayed impulse: |X[0]| = 1
                ++wrong;
        }
    });

    go = true;
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (wrong.load(), 0);
}

// Several analyses running at once, each changing its size while frames are
// made: the transforms of all of them use shared plans concurrently.
TEST (RealFftThreads, AnalysesChangingSizeTogether)
{
    const int windows[] = { 255, 1023, 2047, 8191 };
    std::vector<std::unique_ptr<FFTProcessor>> analyses;
    for (int i = 0; i < 3; ++i)
    {
        analyses.push_back (std::make_unique<FFTProcessor>());
        analyses.back()->setHopSize (128);
        analyses.back()->enhanced = i != 1;
    }

    std::vector<float> block (512);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (float) std::sin (0.05 * (double) i);

    for (int round = 0; round < 60; ++round)
        for (size_t a = 0; a < analyses.size(); ++a)
        {
            analyses[a]->setWindowLength (windows[(round / 10 + (int) a) % 4]);
            analyses[a]->pushSamples (block.data(), (int) block.size());
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }

    for (auto& analysis : analyses)
    {
        analysis->stopThread (1000);
        vk::nure::SpectralFrame frame;
        int frames = 0;
        while (analysis->popFrame (frame))
        {
            ++frames;
            ASSERT_EQ (frame.getNumBins(), frame.fftSize / 2 + 1);
            for (const auto& bin : frame.bins)
                ASSERT_TRUE (std::isfinite (bin.magnitude));
        }
        EXPECT_GT (frames, 0);
    }
}
