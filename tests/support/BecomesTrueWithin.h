#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace vk::test
{
/** Any thread, without running the message loop: waits until the flag is set or the time is up,
    and says whether it was set. The flag is read without ordering (relaxed), so that a sanitizer
    sees nothing that orders what the setting thread did before it with what the caller does
    afterwards: an object freed there and used here afterwards is reported as the race it is. */
inline bool becomesTrueWithin (const std::atomic<bool>& flag, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! flag.load (std::memory_order_relaxed))
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace vk::test
