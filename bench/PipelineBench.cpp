// The whole analysis-to-picture pipeline ("ana" then "ima"), fed with 48 kHz
// noise plus a tone; each figure is the share of one core that a thread's own
// CPU time takes per second of audio.
//
// pipelineThreads: "ana" and "ima" each on a thread (and core) of its own,
//   faster than real time, at the same time (mode 0) and taking turns, so
//   that each is measured alone (mode 1).
// pipelineRealTime: the plug-in's own threads fed in real time.
// bareFftFloor: the floor, the bare FFTW transforms with the same plans at
//   the same frame rate (three per Enhanced frame, one per Classic frame).
// pipeline: the stages one after another on one thread, faster than real time
//   (analysis, columns, one publication per 8 ms), with the memory one
//   instance's engine holds at that size.
#include "engine/EngineSettings.h"
#include "engine/analysis/FFTProcessor.h"
#include "engine/analysis/FftwPlanCache.h"
#include "engine/analysis/RealFft.h"
#include "engine/image/SpectrogramImageBuilder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <random>
#include <thread>
#include <time.h>

namespace
{
using vk::nure::EngineSettings;

constexpr double rate = 48000.0;
constexpr int blockSamples = 384; // 8 ms

struct Config
{
    const char* name;
    EngineSettings::Parameters parameters;
    int viewWidth, viewHeight;
};

EngineSettings::Parameters makeParameters (float fftSizeChoice, float mode, float speed, float hiDPI)
{
    EngineSettings::Parameters p;
    p.fftSize = fftSizeChoice;
    p.mode = mode;
    p.speed = speed;
    p.hiDPI = hiDPI;
    p.colourMap = 2;
    return p;
}

const Config configs[] = {
    { "largest: 8192 Enhanced speed 100 2x 1818x1000", makeParameters (5, 1, 100, 1), 1818, 1000 },
    { "default: 2048 Enhanced speed 60 1818x1000", makeParameters (3, 1, 60, 0), 1818, 1000 },
};

std::size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    if (clock_gettime (clock, &t) != 0)
        return 0.0;
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

double threadCpuSeconds (juce::Thread& thread)
{
    clockid_t clock {};
    if (pthread_getcpuclockid ((pthread_t) thread.getThreadId(), &clock) != 0)
        return 0.0;
    return cpuSeconds (clock);
}

std::vector<float> makeAudio (int seconds)
{
    std::vector<float> audio ((size_t) rate * (size_t) seconds);
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = noise (rng) + 0.5f * std::sin (6.2831853f * 1000.0f * (float) i / (float) rate);
    return audio;
}

/** The engine of one instance, set up from the parameters through the plug-in's own translation. */
struct Engine
{
    explicit Engine (const Config& c)
        : settings (EngineSettings::fromParameters (c.parameters))
    {
        analysis.stopThread (1000);
        settings.applyAll (analysis, builder, rate, c.viewWidth, c.viewHeight);
        analysis.applyPendingSettings();
        vk::nure::FftwPlanCache::waitForMeasurements(); // the plans the analysis settles on
    }

    EngineSettings settings;
    vk::nure::FFTProcessor analysis;
    vk::nure::SpectrogramImageBuilder builder { analysis };
};

void pipeline (benchmark::State& state)
{
    const auto& c = configs[state.range (0)];
    const auto heapBefore = heapInUse();
    auto engine = std::make_unique<Engine> (c);
    auto& analysis = engine->analysis;
    auto& builder = engine->builder;

    const auto second = makeAudio (1);

    // Warm-up, not timed: the first frames size the ring and the pictures.
    for (int start = 0; start + blockSamples <= (int) second.size() / 4; start += blockSamples)
    {
        analysis.pushSamples (second.data() + start, blockSamples);
        analysis.processPendingSamples();
        builder.processPass();
        builder.publishPending();
        builder.getNewestImage();
    }

    using clock = std::chrono::steady_clock;
    double anaSeconds = 0.0, imaSeconds = 0.0, publishSeconds = 0.0;
    int frames = 0;
    bool measuredMemory = false;

    for (auto _ : state)
    {
        for (int start = 0; start + blockSamples <= (int) second.size(); start += blockSamples)
        {
            analysis.pushSamples (second.data() + start, blockSamples);

            const auto t0 = clock::now();
            analysis.processPendingSamples();
            const auto t1 = clock::now();
            frames += analysis.getNumFramesReady();
            builder.processPass();
            const auto t2 = clock::now();
            builder.publishPending();
            const auto t3 = clock::now();
            builder.getNewestImage(); // the view takes it, so all three slots are in use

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

    const auto rhythm = engine->settings.getRhythm (rate);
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

/** "ana" and "ima" on two threads of the benchmark's own, each on its own core
    and cache, faster than real time, handing frames over through the engine's
    queue as the plug-in's threads do; "ima" publishes once per 8 ms of audio
    (as often as it does in real time) and this thread takes each picture as a
    view would. Concurrent: both at once. Alternating: "ana" makes up to 24
    frames while "ima" waits, then "ima" draws them while "ana" waits, so each
    is measured alone. Each figure is the thread's own CPU time in the engine's
    calls per second of audio. */
void pipelineThreads (benchmark::State& state)
{
    const auto& c = configs[state.range (0)];
    const auto concurrent = state.range (1) == 0;
    constexpr int seconds = 10;
    constexpr int hostBlock = 512;

    Engine engine (c);
    auto& analysis = engine.analysis;
    auto& builder = engine.builder;
    const auto hop = analysis.hopSize.load();
    const auto framesPerPublication = std::max (1, (int) std::lround (0.008 * rate / hop));
    const auto audio = makeAudio (seconds);

    // Warm-up, not measured: the first frames size the ring and fill all three pictures.
    for (int offset = 0; offset + blockSamples <= (int) rate / 4; offset += blockSamples)
    {
        analysis.pushSamples (audio.data() + offset, blockSamples);
        analysis.processPendingSamples();
        builder.processPass();
        builder.publishPending();
        builder.getNewestImage();
    }

    double anaSeconds = 0.0, imaSeconds = 0.0;

    for (auto _ : state)
    {
        // The threads sleep while they wait (spinning would take the processor
        // from the other one where two share a core).
        std::mutex mutex;
        std::condition_variable changed;
        bool analysisDone = false, imageDone = false;
        bool imageTurn = false; // alternating: whose turn it is

        const auto notify = [&] {
            {
                const std::lock_guard<std::mutex> lock (mutex);
            }
            changed.notify_all();
        };

        std::thread ana ([&] {
            pthread_setname_np (pthread_self(), "bench-ana");
            for (int offset = 0; offset + hostBlock <= (int) audio.size(); offset += hostBlock)
            {
                {
                    // "ima" keeps up: never more than 24 frames waiting (the queue holds 49).
                    std::unique_lock<std::mutex> lock (mutex);
                    changed.wait (lock, [&] { return concurrent ? analysis.getNumFramesReady() <= 24 : ! imageTurn; });
                }

                analysis.pushSamples (audio.data() + offset, hostBlock);
                const auto t0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
                analysis.processPendingSamples();
                anaSeconds += cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - t0;

                if (! concurrent && analysis.getNumFramesReady() >= 24)
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    imageTurn = true;
                }
                notify();
            }

            {
                const std::lock_guard<std::mutex> lock (mutex);
                analysisDone = true;
                imageTurn = true;
            }
            changed.notify_all();
        });

        std::thread ima ([&] {
            pthread_setname_np (pthread_self(), "bench-ima");
            int sincePublication = 0;

            for (;;)
            {
                int ready = 0;
                {
                    std::unique_lock<std::mutex> lock (mutex);
                    changed.wait (lock, [&] {
                        ready = analysis.getNumFramesReady();
                        return analysisDone || (ready > 0 && (concurrent || imageTurn));
                    });

                    if (ready == 0)
                    {
                        if (analysisDone)
                            break;
                        continue;
                    }
                }

                const auto t0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
                builder.processPass();
                sincePublication += ready;
                if (sincePublication >= framesPerPublication)
                {
                    builder.publishPending();
                    sincePublication = 0;
                }
                imaSeconds += cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - t0;

                if (! concurrent && analysis.getNumFramesReady() == 0)
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    imageTurn = false; // drawn everything: "ana" again
                }
                notify();
            }

            {
                const std::lock_guard<std::mutex> lock (mutex);
                imageDone = true;
            }
            changed.notify_all();
        });

        for (;;)
        {
            builder.getNewestImage(); // the view
            std::unique_lock<std::mutex> lock (mutex);
            if (changed.wait_for (lock, std::chrono::milliseconds (1), [&] { return imageDone; }))
                break;
        }

        ana.join();
        ima.join();
    }

    const auto audioSeconds = (double) seconds * (double) state.iterations();
    state.counters["ana_%core"] = 100.0 * anaSeconds / audioSeconds;
    state.counters["ima_%core"] = 100.0 * imaSeconds / audioSeconds;
    state.counters["total_%core"] = 100.0 * (anaSeconds + imaSeconds) / audioSeconds;
    state.SetLabel (std::string (c.name) + (concurrent ? " [ana + ima at once]" : " [ana alone, ima alone]"));
}

/** The plug-in's own threads in real time (blocks of 512 samples every 10.7 ms),
    as in a host: on a busy machine each wake finds cold caches, so these figures
    move with whatever else runs. */
void pipelineRealTime (benchmark::State& state)
{
    const auto& c = configs[state.range (0)];
    constexpr int seconds = 5;
    constexpr int hostBlock = 512;

    Engine engine (c);
    auto& analysis = engine.analysis;
    auto& builder = engine.builder;
    const auto hop = analysis.hopSize.load();
    const auto audio = makeAudio (seconds);

    analysis.pushSamples (audio.data(), (int) rate / 4);
    analysis.processPendingSamples();
    builder.processPass();
    builder.publishPending();
    builder.getNewestImage();

    analysis.startThread (juce::Thread::Priority::highest);
    builder.startThread (juce::Thread::Priority::high);
    double anaSeconds = 0.0, imaSeconds = 0.0;

    for (auto _ : state)
    {
        const double ana0 = threadCpuSeconds (analysis), ima0 = threadCpuSeconds (builder);
        const auto start = std::chrono::steady_clock::now();
        const auto blockDuration = std::chrono::duration<double> (hostBlock / rate);
        int blocks = 0;

        for (int offset = 0; offset + hostBlock <= (int) audio.size(); offset += hostBlock)
        {
            std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration * blocks++));
            analysis.pushSamples (audio.data() + offset, hostBlock);
            builder.getNewestImage(); // the view, at about display rate
        }

        while (analysis.getNumSamplesReady() >= hop || analysis.getNumFramesReady() > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        std::this_thread::sleep_for (std::chrono::milliseconds (30)); // the last publication

        anaSeconds += threadCpuSeconds (analysis) - ana0;
        imaSeconds += threadCpuSeconds (builder) - ima0;
    }

    builder.stopThread (1000);
    analysis.stopThread (1000);
    const auto audioSeconds = (double) seconds * (double) state.iterations();
    state.counters["ana_%core"] = 100.0 * anaSeconds / audioSeconds;
    state.counters["ima_%core"] = 100.0 * imaSeconds / audioSeconds;
    state.counters["total_%core"] = 100.0 * (anaSeconds + imaSeconds) / audioSeconds;
    state.SetLabel (c.name);
}

// The floor: only the bare transforms the analysis above runs in one second
// of audio, with the same FFTW plans, on buffers laid out as the analysis has them.
void bareFftFloor (benchmark::State& state)
{
    const auto& c = configs[state.range (0)];
    const auto settings = EngineSettings::fromParameters (c.parameters);
    const auto rhythm = settings.getRhythm (rate);
    const int framesPerSecond = (int) std::lround (rate / rhythm.hopSize);
    const int perFrame = settings.enhanced ? 3 : 1;

    const vk::nure::RealFft fft (settings.fftSize);
    vk::nure::FftwPlanCache::waitForMeasurements(); // the same plans as the analysis
    vk::nure::RealFft::Buffer inputs[3], outputs[3];
    for (int t = 0; t < 3; ++t)
    {
        inputs[t] = vk::nure::RealFft::allocate ((size_t) settings.fftSize);
        outputs[t] = vk::nure::RealFft::allocate ((size_t) settings.fftSize + 2);
        for (int i = 0; i < settings.fftSize; ++i)
            inputs[t][(size_t) i] = (float) ((i * 7919 + t) % 1000) * 0.001f - 0.5f;
    }

    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto t0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
        for (int f = 0; f < framesPerSecond; ++f)
            for (int t = 0; t < perFrame; ++t)
            {
                fft.forward (inputs[t].get(), outputs[t].get());
                benchmark::DoNotOptimize (outputs[t].get());
            }
        seconds += cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - t0;
    }

    state.counters["fft_%core"] = 100.0 * seconds / (double) state.iterations();
    state.counters["transforms/s"] = framesPerSecond * perFrame;
    state.SetLabel (c.name);
}
} // namespace

BENCHMARK (pipelineThreads)->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (pipelineRealTime)->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
BENCHMARK (bareFftFloor)->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (pipeline)->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->MinTime (2.0);

BENCHMARK_MAIN();
