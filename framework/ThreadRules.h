#pragma once

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

/** The thread rules that the headers state ("message thread only", "never the audio
    thread"), made checkable.

    In the checking builds (the sanitizer builds of the test command define
    NURE_CHECK_THREAD_RULES=1 for our own code: the CMake target nure_thread_rules,
    cmake/ThreadRules.cmake) a broken rule prints the rule, the function and its
    place and aborts; everywhere else the checks compile to nothing, so the plug-in
    pays nothing for them (release builds also define NDEBUG, so jassert cannot do
    this job).

    The audio thread is whichever thread is inside PluginProcessor::processBlock or
    processBlockBypassed (a thread-local mark set for the call); the message thread
    is JUCE's, or a thread that holds it still through JUCE's message manager lock, as
    JUCE's own rule for windows has it (JUCE's VST3 wrapper on Linux opens and closes
    the plug-in's windows from the host's thread that way). A test's main thread is
    the message thread, and while it runs a block it is the audio thread as well: a
    message-thread-only call made from inside a block is caught there too.

    Hosts create, set up and delete the processor, and save and restore its state, on
    a thread of their own that need not be the message thread (see PluginProcessor):
    what runs there is only held to "never the audio thread".
*/
namespace vk::pluginCore::threadRules
{
#if NURE_CHECK_THREAD_RULES
inline thread_local bool insideAudioCallback = false;
inline thread_local bool standsInForMessageThread = false;

/** Any thread: true while the calling thread runs an audio block. */
inline bool isAudioThread() noexcept { return insideAudioCallback; }

/** Any thread: true on JUCE's message thread, on a thread that holds it still (its lock) or
    on a thread standing in for it, outside an audio block. */
inline bool isMessageThreadOutsideAudio() noexcept
{
    return (standsInForMessageThread || juce::MessageManager::existsAndIsCurrentThread()
            || juce::MessageManager::existsAndIsLockedByCurrentThread())
           && ! insideAudioCallback;
}

[[noreturn]] inline void fail (const char* rule, const char* function, const char* file, int line) noexcept
{
    std::fprintf (stderr, "Thread rule broken: %s: %s (%s:%d)\n", rule, function, file, line);
    std::fflush (stderr);
    std::abort();
}

/** Audio thread: marks the calling thread as the audio thread for the object's lifetime
    (a block may run inside another on the same thread; the outer mark is restored). */
class ScopedAudioThread
{
public:
    ScopedAudioThread() noexcept : previous (insideAudioCallback) { insideAudioCallback = true; }
    ~ScopedAudioThread() { insideAudioCallback = previous; }

    ScopedAudioThread (const ScopedAudioThread&) = delete;
    ScopedAudioThread& operator= (const ScopedAudioThread&) = delete;

private:
    const bool previous;
};

/** Tests only, on the thread it marks: the calling thread stands in for the message thread
    for the object's lifetime. Concurrency tests of the engine drive its control calls from a
    thread of their own while the test's main thread waits, as the plug-in's message thread
    would drive them. */
class ScopedMessageThreadStandIn
{
public:
    ScopedMessageThreadStandIn() noexcept : previous (standsInForMessageThread) { standsInForMessageThread = true; }
    ~ScopedMessageThreadStandIn() { standsInForMessageThread = previous; }

    ScopedMessageThreadStandIn (const ScopedMessageThreadStandIn&) = delete;
    ScopedMessageThreadStandIn& operator= (const ScopedMessageThreadStandIn&) = delete;

private:
    const bool previous;
};

#define NURE_ASSERT_MESSAGE_THREAD()                              \
    (::vk::pluginCore::threadRules::isMessageThreadOutsideAudio() \
         ? (void) 0                                               \
         : ::vk::pluginCore::threadRules::fail ("message thread only", __func__, __FILE__, __LINE__))
#define NURE_ASSERT_NOT_AUDIO_THREAD()                \
    (! ::vk::pluginCore::threadRules::isAudioThread() \
         ? (void) 0                                   \
         : ::vk::pluginCore::threadRules::fail ("never the audio thread", __func__, __FILE__, __LINE__))
#else
/** Nothing to mark where the rules are not checked. */
class ScopedAudioThread
{
public:
    ScopedAudioThread() noexcept {} // user-provided: an unused-variable warning would follow otherwise
};

class ScopedMessageThreadStandIn
{
public:
    ScopedMessageThreadStandIn() noexcept {}
};

#define NURE_ASSERT_MESSAGE_THREAD() ((void) 0)
#define NURE_ASSERT_NOT_AUDIO_THREAD() ((void) 0)
#endif

/** Whether this build checks the rules (for the tests that show a broken rule is caught). */
constexpr bool areChecked() noexcept
{
#if NURE_CHECK_THREAD_RULES
    return true;
#else
    return false;
#endif
}
} // namespace vk::pluginCore::threadRules
