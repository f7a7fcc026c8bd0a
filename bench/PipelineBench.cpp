// The whole analysis-to-picture pipeline ("ana" then "ima"). First driven
// faster than real time on one thread (stage by stage): each iteration is one second of 48 kHz audio, fed in
// 8 ms blocks with one publication per block, as the running threads would. The
// counters give the share of one core each stage costs per second of audio,
// beside the bare FFTs the same analysis needs (the floor), and the memory
// one instance's engine holds at that size.
#include "engine/analysis/AnalysisRhythm.h"
#include "engine/analysis/ColourMap.h"
#include "engine/analysis/FFTProcessor.h"
#include "engine/analysis/SpectrogramImageBuilder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <malloc.h>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSamples = 384; // 8 ms

struct Config
{
    const char* name;
    int fftSize;
    bool enhanced;
    float speed;
    bool hiDPI;
    int viewWidth, viewHeight;
};

const Config configs[] = {
    { "largest: 8192 Enhanced speed 100 2x 1818x1000", 8192, true, 100.0f, true, 1818, 1000 },
    { "default: 2048 Enhanced speed 60 1818x1000", 2048, true, 60.0f, false, 1818, 1000 },
};

std::size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void pipeline (benchmark::State& state)
{
    const auto& c = configs[state.range (0)];
    const auto rhythm = vk::nure::AnalysisRhythm::compute (c.speed, c.enhanced, c.fftSize, rate, c.hiDPI);

    const auto heapBefore = heapInUse();
    auto analysis = std::make_unique<vk::nure::FFTProcessor>();
    analysis->stopThread (1000);
    auto builder = std::make_unique<vk::nure::SpectrogramImageBuilder> (*analysis);

    analysis->sampleRate = rate;
    analysis->enhanced = c.enhanced;
    analysis->floorGain = 1.0e-5f;
    analysis->setWindowLength (c.fftSize - 1);
    analysis->applyPendingSettings();
    analysis->setHopSize (rhythm.hopSize);
    builder->setFramesPerColumn (rhythm.framesPerColumn);
    builder->setFloorDb (-100.0f);
    builder->setCeilingDb (0.0f);
    builder->setFrequencyScaleType (1);
    builder->setMaxFrequency (1.0f);
    builder->setColourMap (std::make_unique<vk::nure::ColourMap> (2));
    const int scale = c.hiDPI ? 2 : 1;
    builder->setImageSize (c.viewWidth * scale, c.viewHeight * scale);

    std::vector<float> second ((size_t) rate);
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = noise (rng) + 0.5f * std::sin (6.2831853f * 1000.0f * (float) i / (float) rate);

    using clock = std::chrono::steady_clock;
    double anaSeconds = 0.0, imaSeconds = 0.0, publishSeconds = 0.0;
    int frames = 0;
    bool measuredMemory = false;

    for (auto _ : state)
    {
        for (int start = 0; start + blockSamples <= (int) second.size(); start += blockSamples)
        {
            analysis->pushSamples (second.data() + start, blockSamples);

            const auto t0 = clock::now();
            analysis->processPendingSamples();
            const auto t1 = clock::now();
            frames += analysis->getNumFramesReady();
            builder->processPass();
            const auto t2 = clock::now();
            builder->publishPending();
            const auto t3 = clock::now();

            anaSeconds += std::chrono::duration<double> (t1 - t0).count();
            imaSeconds += std::chrono::duration<double> (t2 - t1).count();
            publishSeconds += std::chrono::duration<double> (t3 - t2).count();
        }

        if (! measuredMemory)
        {
            state.counters["engine_MB"] = (double) (heapInUse() - heapBefore) / 1.0e6;
            measuredMemory = true;
        }
    }

    const auto iterations = (double) state.iterations();
    state.counters["ana_%core"] = 100.0 * anaSeconds / iterations;
    state.counters["ima_%core"] = 100.0 * imaSeconds / iterations;
    state.counters["publish_%core"] = 100.0 * publishSeconds / iterations;
    state.counters["total_%core"] = 100.0 * (anaSeconds + imaSeconds + publishSeconds) / iterations;
    state.counters["frames/s"] = frames / iterations;
    state.counters["hop"] = rhythm.hopSize;
    state.counters["framesPerColumn"] = rhythm.framesPerColumn;
    state.SetLabel (c.name);
}

double threadCpuSeconds (juce::Thread& thread)
{
    clockid_t clock {};
    timespec t {};
    if (pthread_getcpuclockid ((pthread_t) thread.getThreadId(), &clock) != 0 || clock_gettime (clock, &t) != 0)
        return 0.0;
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// The same pipeline as the plug-in runs it: "ana" and "ima" on their own
// threads (so each keeps its own core and cache), fed faster than real time;
// the cost is each thread's own CPU time per second of audio.
void pipelineThreads (benchmark::State& state)
{
    const auto& c = configs[state.range (0)];
    const auto rhythm = vk::nure::AnalysisRhythm::compute (c.speed, c.enhanced, c.fftSize, rate, c.hiDPI);
    constexpr int seconds = 10;

    vk::nure::FFTProcessor analysis;
    vk::nure::SpectrogramImageBuilder builder (analysis);
    analysis.sampleRate = rate;
    analysis.enhanced = c.enhanced;
    analysis.floorGain = 1.0e-5f;
    analysis.setWindowLength (c.fftSize - 1);
    analysis.setHopSize (rhythm.hopSize);
    builder.setFramesPerColumn (rhythm.framesPerColumn);
    builder.setFloorDb (-100.0f);
    builder.setCeilingDb (0.0f);
    builder.setFrequencyScaleType (1);
    builder.setMaxFrequency (1.0f);
    builder.setColourMap (std::make_unique<vk::nure::ColourMap> (2));
    const int scale = c.hiDPI ? 2 : 1;
    builder.setImageSize (c.viewWidth * scale, c.viewHeight * scale);
    builder.startThread (juce::Thread::Priority::high);

    std::vector<float> audio ((size_t) rate * seconds);
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = noise (rng) + 0.5f * std::sin (6.2831853f * 1000.0f * (float) i / (float) rate);

    double anaSeconds = 0.0, imaSeconds = 0.0;
    for (auto _ : state)
    {
        const double ana0 = threadCpuSeconds (analysis), ima0 = threadCpuSeconds (builder);

        for (int start = 0; start + blockSamples <= (int) audio.size(); start += blockSamples)
        {
            // Never run more than a second ahead of "ana": the queue would drop samples.
            while (analysis.getNumSamplesReady() > (int) rate)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            analysis.setWindowLength (c.fftSize - 1);
            analysis.pushSamples (audio.data() + start, blockSamples);
        }

        while (analysis.getNumSamplesReady() >= rhythm.hopSize || analysis.getNumFramesReady() > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        std::this_thread::sleep_for (std::chrono::milliseconds (30)); // the last publication

        anaSeconds += threadCpuSeconds (analysis) - ana0;
        imaSeconds += threadCpuSeconds (builder) - ima0;
    }

    builder.stopThread (1000);
    const auto audioSeconds = (double) seconds * (double) state.iterations();
    state.counters["ana_%core"] = 100.0 * anaSeconds / audioSeconds;
    state.counters["ima_%core"] = 100.0 * imaSeconds / audioSeconds;
    state.counters["total_%core"] = 100.0 * (anaSeconds + imaSeconds) / audioSeconds;
    state.SetLabel (c.name);
}

// The floor: only the bare transforms the analysis above runs in one second
// (one per frame in Classic, three in Enhanced).
void bareFftFloor (benchmark::State& state)
{
    const auto& c = configs[state.range (0)];
    const auto rhythm = vk::nure::AnalysisRhythm::compute (c.speed, c.enhanced, c.fftSize, rate, c.hiDPI);
    const int framesPerSecond = (int) rate / rhythm.hopSize;
    const int transforms = framesPerSecond * (c.enhanced ? 3 : 1);

    juce::dsp::FFT fft ((int) std::log2 (c.fftSize));
    std::vector<float> work ((size_t) c.fftSize * 2, 0.25f);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        for (int t = 0; t < transforms; ++t)
        {
            fft.performRealOnlyForwardTransform (work.data(), true);
            benchmark::DoNotOptimize (work.data());
        }
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    }

    state.counters["fft_%core"] = 100.0 * seconds / (double) state.iterations();
    state.SetLabel (c.name);
}
} // namespace

BENCHMARK (pipeline)->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (pipelineThreads)->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (bareFftFloor)->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->MinTime (1.0);

BENCHMARK_MAIN();
