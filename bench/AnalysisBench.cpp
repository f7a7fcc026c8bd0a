// Per-frame cost of thread "ana" for every FFT size, Classic and Enhanced,
// beside the bare FFTW transforms the frame needs (one for Classic, three for
// Enhanced) with the same plans, all measured in the same run. Frames are made
// in batches of 32, as "ana" makes them after a wake, so each lands in a queue
// slot of its own (cold memory, as in the running plug-in); read the
// us_per_frame counters (this thread's CPU time).
#include "engine/analysis/FFTProcessor.h"
#include "engine/analysis/FftwPlanCache.h"
#include "engine/analysis/RealFft.h"

#include "bench/BenchSignals.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <random>

namespace
{
/** This thread's own CPU time: what other programs on the machine take is not counted. */
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

void bareTransforms (benchmark::State& state)
{
    const int n = 1 << (int) state.range (0);
    const int transforms = (int) state.range (1);
    const vk::nure::RealFft fft (n);
    vk::nure::FftwPlanCache::waitForMeasurements(); // the plans the analysis settles on

    // As the analysis holds them: one input and one output buffer per transform.
    const auto noise = vk::bench::whiteNoise ((size_t) n, 2);
    vk::nure::RealFft::Buffer inputs[3], outputs[3];
    for (int t = 0; t < 3; ++t)
    {
        inputs[t] = vk::nure::RealFft::allocate ((size_t) n);
        outputs[t] = vk::nure::RealFft::allocate ((size_t) n + 2);
        std::copy (noise.begin(), noise.end(), inputs[t].get());
    }

    for (auto _ : state)
    {
        for (int t = 0; t < transforms; ++t)
        {
            fft.forward (inputs[t].get(), outputs[t].get());
            benchmark::DoNotOptimize (outputs[t].get());
        }
    }
    state.counters["us_per_frame"] = benchmark::Counter ((double) state.iterations() * 1.0e-6,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel ("N=" + std::to_string (n) + (transforms == 1 ? " x1" : " x3"));
}

void analysisFrame (benchmark::State& state)
{
    const int fftSize = 1 << (int) state.range (0);
    const bool enhanced = state.range (1) != 0;
    const int hop = 256;

    vk::nure::FFTProcessor processor;
    processor.stopThread (1000);
    processor.setWindowLength (fftSize - 1);
    processor.applyPendingSettings();
    vk::nure::FftwPlanCache::waitForMeasurements();
    processor.setHopSize (hop);
    processor.enhanced = enhanced;
    processor.floorGain = 1.0e-5f;

    std::vector<float> samples ((size_t) hop * 32);
    std::mt19937 rng (3);
    std::normal_distribution<float> d (0.0f, 0.3f);
    for (auto& v : samples)
        v = d (rng);

    // Batches of frames, timed without the pushing and draining around them.
    constexpr int framesPerBatch = 32;
    double seconds = 0.0;
    for (auto _ : state)
    {
        processor.pushSamples (samples.data(), hop * framesPerBatch);

        const auto t0 = threadCpuSeconds();
        processor.processPendingSamples();
        seconds += threadCpuSeconds() - t0;

        while (processor.claimFrame() != nullptr)
            processor.releaseFrame();
    }
    state.counters["us_per_frame"] = 1.0e6 * seconds / ((double) state.iterations() * framesPerBatch);
    state.SetLabel ("N=" + std::to_string (fftSize) + (enhanced ? " Enhanced" : " Classic"));
}
} // namespace

BENCHMARK (bareTransforms)->ArgsProduct ({ { 8, 9, 10, 11, 12, 13 }, { 1, 3 } });
BENCHMARK (analysisFrame)->ArgsProduct ({ { 8, 9, 10, 11, 12, 13 }, { 0, 1 } });

BENCHMARK_MAIN();
