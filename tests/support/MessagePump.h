#pragma once

#include <juce_events/juce_events.h>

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

/** Message thread: runs the message loop for this long. */
inline void pumpMessagesFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace vk::test
