// The vector kernels of threads "ana" and "ima" and the audio thread, one
// implementation (instruction set) at a time, on data that stays in the caches:
// the windowing, the bins of a frame (Classic and Enhanced) and the reassigned
// placement of an Enhanced frame. Implementations the processor lacks are skipped.
#include "engine/analysis/AnalysisKernels.h"
#include "engine/image/ReassignedPlacement.h"

#include "bench/BenchSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace
{
using vk::nure::AnalysisKernels;
using vk::nure::FrequencyScale;
using vk::nure::LevelCodeTable;
using vk::nure::ReassignedPlacement;

// Indexed by the same range (2) value that each benchmark casts to its implementation, so the
// order here has to follow the argument values 0 to 3.
const char* const implementationNames[] = { "plain", "sse2", "avx2", "avx512" };

/** Floats on a 64-byte boundary (as the frame queue's slots). */
struct AlignedFloats
{
    // aligned_alloc needs a size that is a multiple of the alignment, so the byte count is rounded
    // up to 64: 1025 floats are 4100 bytes, allocated as 4160.
    explicit AlignedFloats (size_t size)
        : memory (static_cast<float*> (std::aligned_alloc (64, (size * sizeof (float) + 63) / 64 * 64)))
    {
        std::fill (memory, memory + size, 0.0f);
    }

    // The destructor frees the block, so copying is deleted: two copies would free the same memory
    // twice.
    ~AlignedFloats() { std::free (memory); }
    AlignedFloats (const AlignedFloats&) = delete;
    AlignedFloats& operator= (const AlignedFloats&) = delete;

    float* memory;
};

/** A transform's bins as the analysis meets them: levels spread over 100 dB. */
std::vector<float> spectrumOf (int fftSize, unsigned seed)
{
    // Each value is a normal sample times 10 to a uniform power in [-5, 0), so amplitudes span 100
    // dB, times fftSize; the length fftSize + 2 matches the transform output buffers allocated
    // elsewhere.
    std::mt19937 rng (seed);
    std::normal_distribution<float> value (0.0f, 1.0f);
    std::uniform_real_distribution<float> level (-5.0f, 0.0f);
    std::vector<float> spectrum ((size_t) fftSize + 2);
    for (auto& v : spectrum)
        v = value (rng) * std::pow (10.0f, level (rng)) * (float) fftSize;
    return spectrum;
}

void bins (benchmark::State& state)
{
    const int fftSize = 1 << (int) state.range (0);
    const bool enhanced = state.range (1) != 0;
    const auto implementation = (AnalysisKernels::Implementation) state.range (2);

    // Skipping returns before the timing loop, so the report shows an error row for that
    // implementation rather than a figure.
    if (! AnalysisKernels::isAvailable (implementation))
    {
        state.SkipWithError ("not available on this processor");
        return;
    }

    const auto X = spectrumOf (fftSize, 1), Xd = spectrumOf (fftSize, 2), Xt = spectrumOf (fftSize, 3);
    const auto numBins = (size_t) fftSize / 2 + 1;
    // Rounding the bin count up to 16 floats puts each of the three outputs on a 64-byte boundary:
    // N 2048 has 1025 bins and a stride of 1040.
    const auto stride = (numBins + 15) / 16 * 16;
    AlignedFloats out (stride * 3);

    AnalysisKernels::BinsJob job;
    job.spectrum = X.data();
    job.derivativeSpectrum = Xd.data();
    job.timeWeightedSpectrum = Xt.data();
    job.fftSize = fftSize;
    job.floorGain = 1.0e-5f;
    job.sampleRate = 48000.0f;
    job.magnitudes = out.memory;
    job.timeOffsets = out.memory + stride;
    job.frequencyOffsets = out.memory + 2 * stride;

    for (auto _ : state)
    {
        // Classic fills only the magnitudes; Enhanced also writes the time and frequency offsets
        // from the two extra spectra.
        if (enhanced)
            AnalysisKernels::computeReassignedBins (job, implementation);
        else
            AnalysisKernels::computeMagnitudes (job, implementation);
        // The outputs are never read, so this keeps their stores from being dropped by the
        // optimiser.
        benchmark::ClobberMemory();
    }

    state.SetLabel (std::string (enhanced ? "Enhanced" : "Classic") + " N=" + std::to_string (fftSize) + " "
                    + implementationNames[state.range (2)]);
}

void windows (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const auto x = vk::bench::whiteNoise ((size_t) n, 1), w0 = vk::bench::whiteNoise ((size_t) n, 2),
               w1 = vk::bench::whiteNoise ((size_t) n, 3), w2 = vk::bench::whiteNoise ((size_t) n, 4);
    // The three outputs lie back to back, so with L 2047 (8188 bytes) only the first starts on a
    // 64-byte boundary.
    AlignedFloats out ((size_t) n * 3);

    for (auto _ : state)
    {
        AnalysisKernels::applyWindows (x.data(), w0.data(), w1.data(), w2.data(), out.memory, out.memory + n, out.memory + 2 * n, n);
        benchmark::ClobberMemory();
    }
    state.SetLabel ("three windows, L=" + std::to_string (n));
}

void window (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const auto x = vk::bench::whiteNoise ((size_t) n, 1), w = vk::bench::whiteNoise ((size_t) n, 2);
    AlignedFloats out ((size_t) n);

    for (auto _ : state)
    {
        AnalysisKernels::applyWindow (x.data(), w.data(), out.memory, n);
        benchmark::ClobberMemory();
    }
    state.SetLabel ("one window, L=" + std::to_string (n));
}

void averageTwo (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const auto a = vk::bench::whiteNoise ((size_t) n, 1), b = vk::bench::whiteNoise ((size_t) n, 2);
    AlignedFloats out ((size_t) n);

    for (auto _ : state)
    {
        // A 512-sample block, the size of the host blocks in the audio-thread benchmark.
        AnalysisKernels::averageTwo (a.data(), b.data(), 0.5f, out.memory, n);
        benchmark::ClobberMemory();
    }
    state.SetLabel ("block of " + std::to_string (n));
}

/** One Enhanced frame placed into the pending columns: range (0) picks the
    picture (0: N 2048, hop 216, 1000 rows; 1: N 8192, hop 60, 2000 rows), range (1)
    the levels (0: estimated, -100 to 0 dB; 1: looked up, -60 to -59.5 dB). */
void placement (benchmark::State& state)
{
    const bool large = state.range (0) != 0;
    const bool lookedUp = state.range (1) != 0;
    const auto implementation = (ReassignedPlacement::Implementation) state.range (2);

    if (! ReassignedPlacement::isAvailable (implementation))
    {
        state.SkipWithError ("not available on this processor");
        return;
    }

    constexpr double rate = 48000.0;
    const int fftSize = large ? 8192 : 2048, hop = large ? 60 : 216, height = large ? 2000 : 1000;
    const int numBins = fftSize / 2 + 1;
    const auto binHz = (float) (rate / fftSize);
    // Integer division: N 2048 gives a half-length of 1023, and time offsets below are spread over
    // plus or minus that many samples.
    const auto halfL = (float) ((fftSize - 1) / 2);

    FrequencyScale scale;
    scale.setRange (0.0f, (float) rate * 0.5f);
    scale.setScaleType (FrequencyScale::logarithmic);
    const auto scaleState = scale.getState();

    LevelCodeTable levels;
    // The same random magnitudes are used for both level ranges, so only the range handed to the
    // table differs between the two cases.
    levels.update (lookedUp ? -60.0f : -100.0f, lookedUp ? -59.5f : 0.0f);

    std::vector<float> centres ((size_t) numBins), magnitudes ((size_t) numBins), timeOffsets ((size_t) numBins),
        frequencyOffsets ((size_t) numBins);
    std::mt19937 rng (7);
    // Levels are drawn in dB around -60; multiplying by 0.05 and raising 10 to that power gives
    // amplitude, so -60 dB becomes 0.001.
    std::normal_distribution<float> level (-60.0f, 20.0f);
    std::uniform_real_distribution<float> spread (-1.0f, 1.0f);

    for (int j = 0; j < numBins; ++j)
    {
        centres[(size_t) j] = (float) ((double) j * rate / fftSize);
        magnitudes[(size_t) j] = std::pow (10.0f, level (rng) * 0.05f);
        timeOffsets[(size_t) j] = spread (rng) * halfL;
        // Frequency offsets stay within one bin either way: 48000 / 2048 is 23.4375 Hz.
        frequencyOffsets[(size_t) j] = spread (rng) * binHz;
    }

    ReassignedPlacement::Job job;
    job.frame.numBins = numBins;
    job.frame.fftSize = fftSize;
    job.frame.windowLength = fftSize - 1;
    job.frame.hopSize = hop;
    job.frame.sampleRate = rate;
    job.frame.enhanced = true;
    job.frame.magnitudes = magnitudes.data();
    job.frame.timeOffsets = timeOffsets.data();
    job.frame.frequencyOffsets = frequencyOffsets.data();
    job.geometry.scale = scaleState;
    job.geometry.scaleType = FrequencyScale::logarithmic;
    job.levels = &levels;
    job.geometry.binCentres = centres.data();
    job.geometry.binHz = binHz;
    job.geometry.lowHz = 0.0f;
    job.geometry.highHz = (float) rate * 0.5f;
    job.geometry.rows = height;

    ReassignedPlacement placed;
    // Opens as many pending columns as the window length spans in hops, plus one: 2047 / 216
    // rounds up to 10, giving 11; 8191 / 60 gives 138.
    placed.advance ((int) std::ceil ((float) (fftSize - 1) / (float) hop) + 1, height);

    for (auto _ : state)
    {
        // The same frame is placed into the same pending columns on every iteration, so its data
        // stays in the caches.
        placed.place (job, implementation);
        benchmark::ClobberMemory();
    }

    state.SetLabel (std::string (large ? "N=8192 2000 rows" : "N=2048 1000 rows") + (lookedUp ? " looked up " : " estimated ")
                    + implementationNames[state.range (2)]);
}
} // namespace

// Sizes are powers of two (2^11 and 2^13); every implementation is listed and the ones the
// processor lacks are skipped at run time.
BENCHMARK (bins)->ArgsProduct ({ { 11, 13 }, { 0, 1 }, { 0, 1, 2, 3 } });
BENCHMARK (placement)->ArgsProduct ({ { 0, 1 }, { 0, 1 }, { 0, 1, 2, 3 } });
BENCHMARK (windows)->Arg (2047)->Arg (8191);
BENCHMARK (window)->Arg (8191);
BENCHMARK (averageTwo)->Arg (512);

BENCHMARK_MAIN();
