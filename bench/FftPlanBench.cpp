// What FFTW's planning effort buys, per size: the time to plan a real forward
// transform (aligned, out of place) with FFTW_ESTIMATE and with FFTW_MEASURE,
// and the time of one transform with each plan. FftwPlanCache's choice of
// effort per size rests on these figures: measuring pays only where the
// faster transform wins its planning time back within a minute or so at the
// fastest analysis (2400 transforms a second). Each plan is made after FFTW
// forgets what it learnt, so every size pays its whole planning time.
#include "engine/analysis/FftwPlanCache.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>

namespace
{
void planAndTransform (benchmark::State& state)
{
    const int n = 1 << (int) state.range (0);
    const auto measure = state.range (1) != 0;
    float* in = fftwf_alloc_real ((size_t) n);
    fftwf_complex* out = fftwf_alloc_complex ((size_t) n / 2 + 1);
    fftwf_plan plan = nullptr;
    double planSeconds = 0.0;

    vk::nure::FftwPlanCache::runWhilePlanning ([&] {
        fftwf_forget_wisdom();
        const auto t0 = std::chrono::steady_clock::now();
        plan = fftwf_plan_dft_r2c_1d (n, in, out, measure ? FFTW_MEASURE : FFTW_ESTIMATE);
        planSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    });

    for (int i = 0; i < n; ++i)
        in[i] = (float) ((i * 7919) % 1000) * 0.001f - 0.5f;

    for (auto _ : state)
    {
        fftwf_execute_dft_r2c (plan, in, out);
        benchmark::DoNotOptimize (out);
    }

    vk::nure::FftwPlanCache::runWhilePlanning ([&] { fftwf_destroy_plan (plan); });
    fftwf_free (in);
    fftwf_free (out);

    state.counters["plan_ms"] = planSeconds * 1.0e3;
    state.counters["us_per_transform"] = benchmark::Counter ((double) state.iterations() * 1.0e-6,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel ("N=" + std::to_string (n) + (measure ? " MEASURE" : " ESTIMATE"));
}
} // namespace

BENCHMARK (planAndTransform)->ArgsProduct ({ { 8, 9, 10, 11, 12, 13 }, { 0, 1 } })->Repetitions (3)->ReportAggregatesOnly (true);

BENCHMARK_MAIN();
