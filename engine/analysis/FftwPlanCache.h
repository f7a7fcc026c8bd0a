#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

struct fftwf_plan_s;

namespace vk::nure
{
/** The process's FFTW plans for real forward transforms (out of place, on
    buffers aligned for FFTW's SIMD code), one per size, made on first demand
    and kept for the life of the process (or of the module), so that a size
    used once costs nothing the next time any instance switches to it.

    FFTW's planner is not thread-safe, and JUCE's own FFT engine or another
    plug-in in the host may use the same FFTW library at the same time. When
    this module is loaded it installs FFTW's own planner lock (from FFTW's
    threads library), which every planner of the process then takes; the table
    of plans is guarded by a lock of ours.

    Planning effort per size (getPlanningEffort): FFTW_ESTIMATE takes about a
    millisecond; FFTW_MEASURE times candidate algorithms for a few hundred
    milliseconds and is used only where the faster transform pays that back
    soon. A measured plan is made on a worker thread of the cache: until it is
    ready, the estimated plan of that size is used, so no analysis thread ever
    waits for a measurement (a thread stopped meanwhile must not be caught in
    FFTW's planner). The first request plans every size the analysis can use
    with FFTW_ESTIMATE at once, so later size changes never plan at all.
*/
class FftwPlanCache
{
public:
    enum class Effort
    {
        estimate,
        measure
    };

    /** The largest transform the cache plans. */
    static constexpr int maximumSize = 1 << 16;

    /** The plan of one size: the best one made so far, which may be replaced
        once by a measured one (both stay valid until the process ends or the
        module is unloaded). */
    class Plan
    {
    public:
        /** Any thread (the transforms' threads read it with every transform). */
        fftwf_plan_s* get() const noexcept { return best.load (std::memory_order_acquire); }

    private:
        friend class FftwPlanCache;
        std::atomic<fftwf_plan_s*> best { nullptr };
        int size = 0;
        fftwf_plan_s* estimated = nullptr;
        fftwf_plan_s* measured = nullptr;
        bool measurementQueued = false;
    };

    /** Not the audio thread (the first request of all plans the analysis' sizes,
        a few milliseconds). Any other thread, concurrently with any other planner
        of the process. Returns the plan of a power of two from 2 to maximumSize,
        or nullptr for any other size or when FFTW cannot make one. */
    static const Plan* getForwardPlan (int size);

    /** Any thread. The effort the cache gives a size in the end. */
    static Effort getPlanningEffort (int size) noexcept;

    /** Any thread. Blocks until every measured plan asked for so far is made
        (for tests and benchmarks that compare plans). */
    static void waitForMeasurements();

    /** Any thread. Runs planningWork while no other planner of this module runs
        and with FFTW's planner made thread-safe (for code that makes FFTW plans
        of its own, such as a benchmark's comparison plans). */
    template <typename Work>
    static void runWhilePlanning (Work&& planningWork)
    {
        auto& cache = getInstance();
        const std::lock_guard<std::mutex> lock (cache.plannerMutex);
        planningWork();
    }

private:
    FftwPlanCache();
    ~FftwPlanCache();

    static FftwPlanCache& getInstance();
    Plan* findOrPlan (int size); // with tableMutex held
    void measureInTheBackground();

    std::mutex tableMutex;   // guards plans, the queue and the worker's state
    std::mutex plannerMutex; // held while this module plans (FFTW's own lock guards FFTW)
    std::map<int, std::unique_ptr<Plan>> plans;

    std::deque<Plan*> measurements; // plans waiting for their measured version
    std::condition_variable measurementsChanged;
    bool measuring = false, stopping = false;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (FftwPlanCache)
};
} // namespace vk::nure
