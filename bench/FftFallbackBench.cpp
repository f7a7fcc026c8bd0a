// The bare real transforms on JUCE's portable fallback engine (this program's
// JUCE copy is built without FFTW), to show what FFTW saves.
#include <juce_dsp/juce_dsp.h>

#include "bench/BenchSignals.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
void fallbackTransform (benchmark::State& state)
{
    juce::dsp::FFT fft ((int) state.range (0));
    const int n = fft.getSize();
    const auto input = vk::bench::whiteNoise ((size_t) n * 2, 2);
    std::vector<float> work ((size_t) n * 2);

    for (auto _ : state)
    {
        std::copy (input.begin(), input.begin() + n, work.begin());
        fft.performRealOnlyForwardTransform (work.data(), true);
        benchmark::DoNotOptimize (work.data());
    }
    state.SetLabel ("N=" + std::to_string (n) + " fallback");
}
} // namespace

BENCHMARK (fallbackTransform)->DenseRange (8, 13);

BENCHMARK_MAIN();
