/*
 * Tests a holder that hands out one shared instance per type. Requests made while an instance
 * lives get the same pointer, and the holder itself keeps no instance alive. A throwing
 * constructor leaves it usable, and concurrent first requests build only one instance. Counted
 * tallies constructions and destructions in static counters, with switches to make construction
 * throw or sleep.
 */
#include "framework/SharedInstanceHolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vk::pluginCore
{
namespace
{
// Each test uses its own type, so each has its own holder and starts without an instance.
template <int tag>
struct Counted
{
    Counted()
    {
        // The count goes up before the throw, so a failed construction still shows in constructed.
        ++constructed;

        if (throwOnConstruction)
            throw std::runtime_error ("construction failed");

        // The 20 ms pause widens the window in which concurrent first requests could each build an
        // instance.
        if (slowConstruction)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    ~Counted() { ++destroyed; }

    // No instance outlives a test, so each test starts from a clean count.
    static void resetCounts()
    {
        constructed = 0;
        destroyed = 0;
    }

    // These counters are atomic because the concurrent test constructs from several threads. The
    // two switches are plain, since they are set only before any thread starts.
    static inline std::atomic<int> constructed { 0 };
    static inline std::atomic<int> destroyed { 0 };
    static inline bool throwOnConstruction = false;
    static inline bool slowConstruction = false;
};

TEST (SharedInstanceHolderTest, SharesTheLiveInstanceAndNeverKeepsItAlive)
{
    using Shared = Counted<1>;
    Shared::resetCounts();

    auto first = SharedInstanceHolder<Shared>::getSharedData();
    auto second = SharedInstanceHolder<Shared>::getSharedData();
    EXPECT_EQ (first, second);
    EXPECT_EQ (Shared::constructed, 1);

    first.reset();
    EXPECT_EQ (Shared::destroyed, 0);
    // Only the release of the last outside pointer destroys the instance, which shows the holder
    // keeps no strong reference.
    second.reset();
    EXPECT_EQ (Shared::destroyed, 1);

    // A later request gets a fresh instance, never the dead one.
    auto third = SharedInstanceHolder<Shared>::getSharedData();
    EXPECT_EQ (Shared::constructed, 2);
    ASSERT_NE (third, nullptr);
}

TEST (SharedInstanceHolderTest, AThrowingConstructorLeavesTheHolderUsable)
{
    using Shared = Counted<2>;
    Shared::resetCounts();

    Shared::throwOnConstruction = true;
    EXPECT_THROW (SharedInstanceHolder<Shared>::getSharedData(), std::runtime_error);
    EXPECT_THROW (SharedInstanceHolder<Shared>::getSharedData(), std::runtime_error);

    Shared::throwOnConstruction = false;
    auto instance = SharedInstanceHolder<Shared>::getSharedData(); // would hang if the lock had been kept
    EXPECT_NE (instance, nullptr);
    EXPECT_EQ (SharedInstanceHolder<Shared>::getSharedData(), instance);
}

TEST (SharedInstanceHolderTest, ConcurrentFirstRequestsCreateOneInstance)
{
    using Shared = Counted<3>;
    Shared::resetCounts();
    Shared::slowConstruction = true;

    constexpr int numThreads = 8;
    std::vector<std::shared_ptr<Shared>> results (numThreads);
    // Holds every thread at the start so that all eight ask at about the same moment.
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([&, i] {
            while (! go)
                std::this_thread::yield();

            // Each thread writes only its own slot, so results needs no lock.
            results[(size_t) i] = SharedInstanceHolder<Shared>::getSharedData();
        });

    go = true;

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (Shared::constructed, 1);

    for (auto& result : results)
        EXPECT_EQ (result, results.front());
}
} // namespace
} // namespace vk::pluginCore
