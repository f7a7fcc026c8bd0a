#pragma once

#include "framework/ThreadRules.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace vk::pluginCore
{
/** Keeps the message-thread callbacks of an object (its timers and the calls it posts) from
    running into the object's destruction on another thread.

    Hosts delete a plug-in on a thread of their own, without holding the message thread (JUCE's
    LV2 wrapper runs that thread itself, apart from the host's). juce::Timer and
    juce::AsyncUpdater stop in their destructors, but a callback that the message thread has
    already begun runs on into an object that is being torn down. A callback made through a
    guard runs only while the guard is open, and close, the first thing the owner's destructor
    does, shuts the guard and waits until a callback under way has returned.

    The wait never hangs. close does not wait on the thread that runs the callback (an owner
    destroyed on the message thread, or from inside its own callback), nor on a thread that holds
    JUCE's message manager lock (the message thread is then held still: no callback can be under
    way but one that ran a nested message loop, which cannot go on before the lock is let go),
    and it waits at most waitBoundMs: a callback may call into the host, whose code may wait there
    for the very thread that is destroying the owner. After the bound the destruction goes ahead,
    as it would without a guard.

    The guard's state is shared with every call posted through it and with its timers, so a call
    that arrives after the owner has gone finds the guard closed and does nothing. A callback
    touches nothing of its owner once it has left the guard (for a callback that the bound let
    outlive its owner: nothing after its last call out).

    Threads: as each method says; the callbacks run on the message thread. Header-only, so that
    the engine may use it too.
*/
class CallbackGuard
{
    // The state and a callback's hold on it come first: the public timer uses both.
    struct State
    {
        std::mutex mutex;
        std::condition_variable left;
        bool open = true;
        int running = 0; // callbacks under way (nested ones count each)
        std::thread::id runningOn;
    };

    /** A callback's hold on the guard, for as long as it runs. It keeps the state alive itself,
        so that its end never touches freed memory, whatever the owner did meanwhile. */
    class Entry
    {
    public:
        explicit Entry (std::shared_ptr<State> s) : state (std::move (s))
        {
            const std::lock_guard<std::mutex> hold (state->mutex);
            in = state->open;
            if (in)
            {
                ++state->running;
                state->runningOn = std::this_thread::get_id();
            }
        }

        ~Entry()
        {
            if (! in)
                return;

            const std::lock_guard<std::mutex> hold (state->mutex);
            if (--state->running == 0)
            {
                state->runningOn = {};
                state->left.notify_all();
            }
        }

        bool isIn() const noexcept { return in; }

    private:
        const std::shared_ptr<State> state;
        bool in = false;

        JUCE_DECLARE_NON_COPYABLE (Entry)
    };

public:
    CallbackGuard() = default;

    /** Closes the guard (see close). */
    ~CallbackGuard() { close(); }

    /** How long close waits at most for a callback under way. */
    static constexpr int waitBoundMs = 2000;

    /** Any thread but the audio thread (it allocates): calls the function on the message thread,
        unless the guard has been closed by then. False when the call could not be posted (no
        message manager, or one shutting down): the function is dropped. */
    bool callAsync (std::function<void()> function) const
    {
        NURE_ASSERT_NOT_AUDIO_THREAD();
        return juce::MessageManager::callAsync ([shared = state, function = std::move (function)] {
            const Entry entry (shared);
            if (entry.isIn())
                function();
        });
    }

    /** Any thread: the function made into a callback through this guard, for a caller that calls
        it later on the message thread (a dialog's answer): once the guard is closed it does
        nothing, and close waits for a call under way. It returns nothing. */
    template <typename Function>
    auto wrap (Function function) const
    {
        return [shared = state, function = std::move (function)] (auto&&... arguments) {
            const Entry entry (shared);
            if (entry.isIn())
                function (std::forward<decltype (arguments)> (arguments)...);
        };
    }

    /** Any thread but the audio thread, normally first in the owner's destructor; more calls do
        nothing more. From now on no callback of this guard begins; one under way on another
        thread is waited for (see the class notes for when it is not, and for how long). */
    void close()
    {
        NURE_ASSERT_NOT_AUDIO_THREAD();
        // True on the message thread too: a callback is then under way only on this thread's own
        // stack, and waiting for it would never end.
        const bool holdsMessageThread = juce::MessageManager::existsAndIsLockedByCurrentThread();

        std::unique_lock<std::mutex> hold (state->mutex);
        const bool wasOpen = std::exchange (state->open, false);

        if (! wasOpen || state->running == 0 || holdsMessageThread || state->runningOn == std::this_thread::get_id())
            return;

        state->left.wait_for (hold, std::chrono::milliseconds (waitBoundMs), [this] { return state->running == 0; });
    }

    /** Any thread: whether the guard is still open. */
    bool isOpen() const
    {
        const std::lock_guard<std::mutex> hold (state->mutex);
        return state->open;
    }

    //==============================================================================
    /** What juce::AsyncUpdater does, through a guard: trigger asks for one call of the function
        on the message thread (triggers before it runs make one call); none begins once the guard
        is closed, and closing waits for one under way. The message it posts is made once and
        kept alive by the message queue while it waits there, so a call that arrives after the
        owner has gone touches nothing of it.

        Threads: trigger and isPending on any thread, the audio thread too (no allocation; posting
        takes the message queue's lock briefly, as juce::AsyncUpdater's does); construction,
        cancel and destruction on any thread but the audio thread. The function runs on the
        message thread.
    */
    class AsyncUpdate
    {
    public:
        AsyncUpdate (const CallbackGuard& guard, std::function<void()> onUpdate)
            : message (new Message (guard.state, std::move (onUpdate)))
        {
        }

        ~AsyncUpdate() { cancel(); }

        void trigger() noexcept
        {
            if (! message->shouldDeliver.exchange (true) && ! message->post())
                message->shouldDeliver = false; // no message loop to call it: ask again next time
        }

        /** A call asked for and not yet begun will not be made. */
        void cancel() noexcept { message->shouldDeliver = false; }

        bool isPending() const noexcept { return message->shouldDeliver.load(); }

    private:
        struct Message : public juce::MessageManager::MessageBase
        {
            Message (std::shared_ptr<State> s, std::function<void()> f) : state (std::move (s)), onUpdate (std::move (f)) {}

            void messageCallback() override
            {
                if (! shouldDeliver.exchange (false))
                    return;

                const Entry entry (state);
                if (entry.isIn())
                    onUpdate();
            }

            const std::shared_ptr<State> state;
            const std::function<void()> onUpdate;
            std::atomic<bool> shouldDeliver { false };
        };

        const juce::ReferenceCountedObjectPtr<Message> message;

        JUCE_DECLARE_NON_COPYABLE (AsyncUpdate)
    };

    //==============================================================================
    /** A timer whose callbacks run through a guard: none begins once the guard is closed, and
        closing waits for one under way.

        The juce::Timer it runs on lives apart and is deleted on the message thread: JUCE's timer
        thread calls a timer it has picked without holding a lock, so a juce::Timer deleted on
        another thread could still be called after its end.

        Threads: construction, start, stop and destruction on any thread but the audio thread (the
        owner's threads: a host's own for a processor); isTimerRunning on the message thread. The
        function runs on the message thread.
    */
    class Timer
    {
    public:
        Timer (const CallbackGuard& guard, std::function<void()> onTimer)
            : ticker (std::make_shared<Ticker> (guard.state, std::move (onTimer)))
        {
        }

        ~Timer()
        {
            NURE_ASSERT_NOT_AUDIO_THREAD();
            ticker->stopTimer();

            if (juce::MessageManager::existsAndIsCurrentThread())
                return; // the last reference goes with this object, here

            // The posted call holds the only reference (moved in, never copied), so the timer goes
            // on the message thread once the call has run, or here at once when it cannot be posted
            // (no message loop is left to call it then).
            juce::MessageManager::callAsync ([last = std::move (ticker)] {});
        }

        void startTimer (int intervalMs)
        {
            NURE_ASSERT_NOT_AUDIO_THREAD();
            ticker->startTimer (intervalMs);
        }

        void stopTimer()
        {
            NURE_ASSERT_NOT_AUDIO_THREAD();
            ticker->stopTimer();
        }

        bool isTimerRunning() const { return ticker->isTimerRunning(); }

    private:
        struct Ticker : public juce::Timer
        {
            Ticker (std::shared_ptr<State> s, std::function<void()> f) : state (std::move (s)), onTimer (std::move (f)) {}

            void timerCallback() override
            {
                const Entry entry (state);
                if (entry.isIn())
                    onTimer();
            }

            const std::shared_ptr<State> state;
            const std::function<void()> onTimer;
        };

        std::shared_ptr<Ticker> ticker;

        JUCE_DECLARE_NON_COPYABLE (Timer)
    };

private:
    const std::shared_ptr<State> state = std::make_shared<State>();

    JUCE_DECLARE_NON_COPYABLE (CallbackGuard)
};
} // namespace vk::pluginCore
