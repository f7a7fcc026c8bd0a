// Per-frame cost of thread "ana" for every FFT size, Classic and Enhanced,
// beside the bare juce::dsp::FFT real transforms the frame needs (one for
// Classic, three for Enhanced), all measured in the same run. Frames are made
// in batches of 32, as "ana" makes them after a wake, so each lands in a queue
// slot of its own (cold memory, as in the running plug-in); read the
// us_per_frame counters.
#include "engine/analysis/FFTProcessor.h"

#include "bench/BenchSignals.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace
{
void bareTransforms (benchmark::State& state)
{
    const int order = (int) state.range (0);
    const int transforms = (int) state.range (1);
    juce::dsp::FFT fft (order);
    const int n = fft.getSize();

    const auto input = vk::bench::whiteNoise ((size_t) n * 2, 2);
    std::vector<float> work ((size_t) n * 2);

    for (auto _ : state)
    {
        for (int t = 0; t < transforms; ++t)
        {
            std::copy (input.begin(), input.begin() + n, work.begin());
            fft.performRealOnlyForwardTransform (work.data(), true);
            benchmark::DoNotOptimize (work.data());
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
    vk::nure::SpectralFrame frame;
    double seconds = 0.0;
    for (auto _ : state)
    {
        processor.pushSamples (samples.data(), hop * framesPerBatch);

        const auto t0 = std::chrono::steady_clock::now();
        processor.processPendingSamples();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();

        while (processor.popFrame (frame)) {}
    }
    state.counters["us_per_frame"] = 1.0e6 * seconds / ((double) state.iterations() * framesPerBatch);
    state.SetLabel ("N=" + std::to_string (fftSize) + (enhanced ? " Enhanced" : " Classic"));
}
} // namespace

BENCHMARK (bareTransforms)->ArgsProduct ({ { 8, 9, 10, 11, 12, 13 }, { 1, 3 } });
BENCHMARK (analysisFrame)->ArgsProduct ({ { 8, 9, 10, 11, 12, 13 }, { 0, 1 } });

BENCHMARK_MAIN();
