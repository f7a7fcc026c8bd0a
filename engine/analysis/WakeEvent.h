#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
#include <semaphore.h>
#endif

namespace vk::nure
{
/** Wakes a worker thread from the audio thread without taking a lock.

    juce::WaitableEvent signals under a mutex that the waiting thread also
    takes, so the audio thread could be made to wait; a POSIX semaphore post is
    one atomic operation plus, when someone sleeps, a futex wake.
*/
class WakeEvent
{
public:
    WakeEvent();
    ~WakeEvent();

    /** Any thread, including the audio thread: wakes the waiter (or its next wait). */
    void signal() noexcept;

    /** The worker thread: sleeps until signalled or until the timeout (ms, -1 = none).
        Returns true when signalled. Several signals before a wait count as one. */
    bool wait (int timeoutMs) noexcept;

private:
#if JUCE_LINUX || JUCE_BSD
    sem_t semaphore;
#else
    juce::WaitableEvent event;
#endif

    JUCE_DECLARE_NON_COPYABLE (WakeEvent)
};
} // namespace vk::nure
