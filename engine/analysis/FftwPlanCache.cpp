#include "engine/analysis/FftwPlanCache.h"

#include "framework/ThreadRules.h"

#include <fftw3.h>

namespace vk::nure
{
namespace
{
/** Scratch arrays for planning: FFTW_MEASURE runs transforms on them, and an
    executed plan may be given any other arrays of the same alignment (all of
    ours come from fftwf_malloc). */
struct PlanningBuffers
{
    explicit PlanningBuffers (int size)
        : input (fftwf_alloc_real ((size_t) size)),
          output (fftwf_alloc_complex ((size_t) size / 2 + 1))
    {
    }

    ~PlanningBuffers()
    {
        fftwf_free (input);
        fftwf_free (output);
    }

    float* input;
    fftwf_complex* output;

    JUCE_DECLARE_NON_COPYABLE (PlanningBuffers)
};

fftwf_plan_s* makePlan (int size, unsigned flags)
{
    const PlanningBuffers buffers (size);

    if (buffers.input == nullptr || buffers.output == nullptr)
        return nullptr;

    return fftwf_plan_dft_r2c_1d (size, buffers.input, buffers.output, flags);
}

/** The transform sizes of the analysis (256 to 8192 points): planned together
    with the first request. */
constexpr int analysisSizes[] = { 256, 512, 1024, 2048, 4096, 8192 };
} // namespace

FftwPlanCache& FftwPlanCache::getInstance()
{
    static FftwPlanCache cache;
    return cache;
}

FftwPlanCache::FftwPlanCache()
{
    // From now on FFTW serialises every planner of the process (ours, JUCE's,
    // another plug-in's on the same library) under its own lock.
    fftwf_make_planner_thread_safe();
}

FftwPlanCache::~FftwPlanCache()
{
    {
        const std::lock_guard<std::mutex> lock (tableMutex);
        stopping = true;
    }
    measurementsChanged.notify_all();

    if (worker.joinable())
        worker.join(); // a measurement under way ends first (a few hundred milliseconds at most)

    const std::lock_guard<std::mutex> planning (plannerMutex);
    for (auto& [size, plan] : plans)
    {
        if (plan->measured != nullptr)
            fftwf_destroy_plan (plan->measured);
        if (plan->estimated != nullptr)
            fftwf_destroy_plan (plan->estimated);
    }
}

// As early as this module can: when it is loaded, FFTW's planner lock is
// installed, before anything of ours (or of the host's, as far as it is up to
// us) plans a transform.
[[maybe_unused]] static const bool plannerMadeSafeAtLoad = [] {
    FftwPlanCache::runWhilePlanning ([] {});
    return true;
}();

FftwPlanCache::Effort FftwPlanCache::getPlanningEffort (int size) noexcept
{
    // Measured on the development machine (bench/FftPlanBench.cpp): measuring
    // takes 0.1 to 0.5 s per size, and only from 8192 points on does the faster
    // transform win back more than a few per cent (8192: about 7.7 against
    // 5.9 us, which at the fastest analysis, 2400 transforms a second, repays the
    // planning within a minute). Smaller sizes would need hours to repay it.
    return size >= 8192 ? Effort::measure : Effort::estimate;
}

FftwPlanCache::Plan* FftwPlanCache::findOrPlan (int size)
{
    if (const auto found = plans.find (size); found != plans.end())
        return found->second.get();

    fftwf_plan_s* estimated = nullptr;
    {
        const std::lock_guard<std::mutex> planning (plannerMutex);
        estimated = makePlan (size, FFTW_ESTIMATE);
    }

    if (estimated == nullptr)
        return nullptr; // not remembered: a lack of memory may pass

    auto plan = std::make_unique<Plan>();
    plan->size = size;
    plan->estimated = estimated;
    plan->best.store (estimated, std::memory_order_release);
    return plans.emplace (size, std::move (plan)).first->second.get();
}

const FftwPlanCache::Plan* FftwPlanCache::getForwardPlan (int size)
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    if (size < 2 || size > maximumSize || ! juce::isPowerOfTwo (size))
        return nullptr;

    auto& cache = getInstance();
    const std::lock_guard<std::mutex> lock (cache.tableMutex);

    if (cache.plans.empty())
        for (const auto s : analysisSizes)
            cache.findOrPlan (s);

    auto* plan = cache.findOrPlan (size);

    if (plan != nullptr && getPlanningEffort (size) == Effort::measure && ! plan->measurementQueued)
    {
        plan->measurementQueued = true;
        cache.measurements.push_back (plan);

        if (! cache.worker.joinable())
            cache.worker = std::thread ([&cache] { cache.measureInTheBackground(); });

        cache.measurementsChanged.notify_all();
    }

    return plan;
}

void FftwPlanCache::measureInTheBackground()
{
    // A thread takes its creator's name, here the analysis thread's: without its own, this
    // worker, which outlives every instance, would pass for an "ana" left running.
    juce::Thread::setCurrentThreadName ("fftw plans");

    std::unique_lock<std::mutex> lock (tableMutex);

    for (;;)
    {
        measurementsChanged.wait (lock, [this] { return stopping || ! measurements.empty(); });

        if (stopping)
            return;

        auto* plan = measurements.front();
        measurements.pop_front();
        measuring = true;

        // Measured without holding the table: other sizes stay available meanwhile.
        lock.unlock();
        fftwf_plan_s* measured = nullptr;
        {
            const std::lock_guard<std::mutex> planning (plannerMutex);
            measured = makePlan (plan->size, FFTW_MEASURE);
        }
        lock.lock();

        if (measured != nullptr)
        {
            plan->measured = measured;
            plan->best.store (measured, std::memory_order_release);
        }

        measuring = false;
        measurementsChanged.notify_all();
    }
}

void FftwPlanCache::waitForMeasurements()
{
    auto& cache = getInstance();
    std::unique_lock<std::mutex> lock (cache.tableMutex);
    cache.measurementsChanged.wait (lock, [&cache] { return cache.stopping || (cache.measurements.empty() && ! cache.measuring); });
}
} // namespace vk::nure
