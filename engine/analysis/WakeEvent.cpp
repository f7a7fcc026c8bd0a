#include "engine/analysis/WakeEvent.h"

#include <cerrno>
#include <ctime>

namespace vk::nure
{
#if JUCE_LINUX || JUCE_BSD
WakeEvent::WakeEvent()
{
    sem_init (&semaphore, 0, 0);
}

WakeEvent::~WakeEvent()
{
    sem_destroy (&semaphore);
}

void WakeEvent::signal() noexcept
{
    // Keep the count at one at most: a burst of signals wakes the worker once.
    int value = 0;
    if (sem_getvalue (&semaphore, &value) == 0 && value > 0)
        return;
    sem_post (&semaphore);
}

bool WakeEvent::wait (int timeoutMs) noexcept
{
    bool woken = false;

    if (timeoutMs < 0)
    {
        while (sem_wait (&semaphore) != 0 && errno == EINTR) {}
        woken = true;
    }
    else
    {
        timespec deadline {};
        clock_gettime (CLOCK_REALTIME, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += (long) (timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }

        int result;
        while ((result = sem_timedwait (&semaphore, &deadline)) != 0 && errno == EINTR) {}
        woken = (result == 0);
    }

    // Swallow signals that arrived meanwhile: the woken thread handles everything queued.
    while (sem_trywait (&semaphore) == 0) {}
    return woken;
}
#else
WakeEvent::WakeEvent() = default;
WakeEvent::~WakeEvent() = default;
void WakeEvent::signal() noexcept { event.signal(); }
bool WakeEvent::wait (int timeoutMs) noexcept { return event.wait (timeoutMs); }
#endif
} // namespace vk::nure
