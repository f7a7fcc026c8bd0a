// What this machine charges a thread for being woken, apart from the work it does: the engine's
// threads wake about a hundred times a second in real time, and each wake finds whatever the
// kernel and the machine left of its caches and address translations. Measured on a bare
// thread: a semaphore wake, then one cache line read and written on each of a number of pages
// (the engine's buffers, tables and code are spread over many), against the same touches back
// to back. Figures in µs per wake; "ratio" is after a wake over back to back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <semaphore.h>
#include <thread>
#include <vector>

namespace
{
double monotonicSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** One cache line on each of a number of pages (three pages and a line apart). */
class PageToucher
{
public:
    explicit PageToucher (int numPages) : pages (numPages), memory ((size_t) numPages * stride + 4096, 1) {}

    void touch() noexcept
    {
        for (int p = 0; p < pages; ++p)
            ++memory[(size_t) p * stride];

        benchmark::DoNotOptimize (memory.data());
    }

private:
    static constexpr size_t stride = 3 * 4096 + 64;
    int pages;
    std::vector<char> memory;
};

void wakeThenTouchPages (benchmark::State& state)
{
    PageToucher toucher ((int) state.range (0));
    constexpr int wakesPerRun = 200;

    // Back to back: the pages stay translated and cached.
    for (int i = 0; i < 100; ++i)
        toucher.touch();
    const auto start = monotonicSeconds();
    for (int i = 0; i < 2000; ++i)
        toucher.touch();
    const auto backToBack = (monotonicSeconds() - start) / 2000.0;

    double afterWake = 0.0;
    int wakes = 0;

    for (auto _ : state)
    {
        sem_t wake;
        sem_init (&wake, 0, 0);
        std::atomic<bool> running { true };

        // Woken every 10 ms, about as often as "ana" and "ima" are by 512-sample host blocks.
        std::thread worker ([&] {
            for (;;)
            {
                sem_wait (&wake);
                if (! running.load())
                    break;
                const auto t0 = monotonicSeconds();
                toucher.touch();
                afterWake += monotonicSeconds() - t0;
                ++wakes;
            }
        });

        for (int i = 0; i < wakesPerRun; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            sem_post (&wake);
        }

        running = false;
        sem_post (&wake);
        worker.join();
        sem_destroy (&wake);
    }

    state.counters["back_to_back_us"] = 1.0e6 * backToBack;
    state.counters["after_wake_us"] = 1.0e6 * afterWake / (double) std::max (1, wakes);
    state.counters["ratio"] = (afterWake / (double) std::max (1, wakes)) / backToBack;
}
} // namespace

BENCHMARK (wakeThenTouchPages)->RangeMultiplier (4)->Range (16, 1024)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
