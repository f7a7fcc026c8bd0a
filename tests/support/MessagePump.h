#pragma once

#include <juce_events/juce_events.h>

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

/** Message thread: runs the message loop until every message posted before the call has been
    handled, and those that they post in turn, through `rounds` hand-overs (a juce::Value's
    listeners, an AsyncUpdater, a callAsync or a button's click that another such message
    posts); false when that takes longer than the default bound. For an asynchronous update
    already on its way from this thread, unlike a fixed time this neither ends before it arrives
    on a loaded machine nor waits longer than it takes. Whatever comes from another thread or a
    timer needs a condition of its own (pumpMessagesUntil). */
inline bool handlePendingMessages (int rounds = 3)
{
    for (int round = 0; round < rounds; ++round)
    {
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        if (! pumpMessagesUntil ([delivered] { return *delivered; }))
            return false;
    }
    return true;
}

/** Message thread: runs the message loop for this long. */
inline void pumpMessagesFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace vk::test
