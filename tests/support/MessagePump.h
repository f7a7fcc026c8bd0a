#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vk::test
{
/** Message thread: runs the message loop until the condition holds or the time is up. The
    default bound only matters when the condition never comes: it is long enough for a
    sanitizer build on a loaded two-core machine. */
template <typename Condition>
bool pumpMessagesUntil (Condition condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** Message thread: delivers every message posted so far (what an AsyncUpdater or callAsync
    has waiting among them), in order; false when the loop does not get to them in time. */
inline bool deliverPostedMessages (int timeoutMs = 10000)
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    return pumpMessagesUntil ([&] { return delivered->load(); }, timeoutMs);
}

/** Message thread: runs the message loop for this long. */
inline void pumpMessagesFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace vk::test
