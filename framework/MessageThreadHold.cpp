/*
 * Takes JUCE's message manager lock from another thread, with a bound on the wait. A helper thread
 * waits on a condition variable for waitBoundMs and aborts the lock if tryEnter has not returned
 * by then. The constructor sets done under the mutex before notifying, so the helper either sees
 * done or is woken, and it is joined before the constructor returns.
 */
#include "framework/MessageThreadHold.h"

#include "framework/ThreadRules.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vk::pluginCore
{
MessageThreadHold::MessageThreadHold()
{
    NURE_ASSERT_NOT_AUDIO_THREAD();

    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr
        || juce::MessageManager::existsAndIsCurrentThread()
        || juce::MessageManager::existsAndIsLockedByCurrentThread())
        return;

    std::mutex mutex;
    std::condition_variable settled;
    bool done = false;

    // The lock's own wait has no bound: a thread of ours gives it up after the bound.
    std::thread bound ([&] {
        std::unique_lock<std::mutex> hold (mutex);
        // The predicate guards against spurious wake-ups; abort makes the blocked tryEnter return
        // false.
        if (! settled.wait_for (hold, std::chrono::milliseconds (waitBoundMs), [&] { return done; }))
            lock.abort();
    });

    // Blocks until the lock is held or the helper aborts it.
    locked = lock.tryEnter();

    {
        const std::lock_guard<std::mutex> hold (mutex);
        done = true;
    }
    settled.notify_one();
    bound.join();
}

MessageThreadHold::~MessageThreadHold()
{
    if (locked)
        lock.exit();
}
} // namespace vk::pluginCore
