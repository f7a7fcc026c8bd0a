// The guard that keeps an object's message-thread callbacks out of its destruction on a host's
// thread: closing it waits for a callback under way, but never for good.
#include "framework/CallbackGuard.h"
#include "tests/support/BecomesTrueWithin.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace vk::pluginCore
{
namespace
{
/** The three ways a callback goes through a guard, each set off once: makes one that runs the
    function on the message thread. */
struct Kind
{
    const char* name;
    std::function<std::shared_ptr<void> (CallbackGuard&, std::function<void()>)> start;
};

const Kind kinds[] = {
    { "a posted call", [] (CallbackGuard& guard, std::function<void()> f) {
         guard.callAsync (std::move (f));
         return std::shared_ptr<void>();
     } },
    { "an asynchronous update", [] (CallbackGuard& guard, std::function<void()> f) {
         auto update = std::make_shared<CallbackGuard::AsyncUpdate> (guard, std::move (f));
         update->trigger();
         update->trigger(); // one call for both
         return std::shared_ptr<void> (update);
     } },
    { "a timer", [] (CallbackGuard& guard, std::function<void()> f) {
         auto timer = std::make_shared<CallbackGuard::Timer> (guard, std::move (f));
         timer->startTimer (1);
         return std::shared_ptr<void> (timer);
     } },
};

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

// A host deletes the owner on its own thread while the callback runs on the message thread:
// closing returns only once the callback is over, and no callback begins afterwards.
TEST (CallbackGuard, ClosingWaitsForACallbackUnderWayAndNoneBeginsAfter)
{
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        CallbackGuard guard;
        std::atomic<int> calls { 0 };
        std::atomic<bool> closed { false };
        std::atomic<bool> closedDuringTheCallback { false };
        std::thread host;

        auto callback = kind.start (guard, [&] {
            if (++calls > 1)
                return;
            host = std::thread ([&] {
                guard.close();
                closed = true;
            });
            closedDuringTheCallback = test::becomesTrueWithin (closed, 500);
        });

        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return closed.load(); }));
        host.join();
        EXPECT_FALSE (closedDuringTheCallback.load()) << "closing did not wait for the callback";

        // Set off again (and the timer goes on ticking): the guard is closed.
        auto again = kind.start (guard, [&] { ++calls; });
        test::pumpMessagesFor (50); // only checks that nothing more happens
        EXPECT_EQ (calls.load(), 1);
        EXPECT_FALSE (guard.isOpen());
    }
}

// Closing never waits where the callback could not go on: on the thread that runs it (the owner
// deleted on the message thread, from inside its own callback), or on a thread that holds the
// message thread still (JUCE's message manager lock, taken while the callback ran a nested
// message loop).
TEST (CallbackGuard, ClosingDoesNotWaitWhereTheCallbackCannotGoOn)
{
    enum class Closer
    {
        theCallbacksOwnThread,
        aThreadHoldingTheMessageThread
    };

    for (const auto closer : { Closer::theCallbacksOwnThread, Closer::aThreadHoldingTheMessageThread })
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE (juce::String (kind.name) + (closer == Closer::theCallbacksOwnThread ? ", closed on its own thread" : ", closed holding the message thread"));
            CallbackGuard guard;
            std::atomic<bool> closed { false };
            double closingMs = -1.0;

            std::atomic<bool> started { false };

            auto callback = kind.start (guard, [&] {
                // Once: the nested message loop below may tick the timer again.
                if (started.exchange (true))
                    return;

                const auto start = std::chrono::steady_clock::now();
                if (closer == Closer::theCallbacksOwnThread)
                {
                    guard.close();
                    closed = true;
                }
                else
                {
                    std::thread host ([&] {
                        const juce::MessageManagerLock holdingTheMessageThread;
                        guard.close();
                        closed = true;
                    });
                    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return closed.load(); }));
                    host.join();
                }
                closingMs = millisecondsSince (start);
            });

            EXPECT_TRUE (test::pumpMessagesUntil ([&] { return closed.load(); }));
            EXPECT_GE (closingMs, 0.0);
            EXPECT_LT (closingMs, CallbackGuard::waitBoundMs / 2) << "closing waited for a callback that could not go on";
        }
}

// A callback may call the host, whose message thread then waits for the thread that is deleting
// the owner. Waiting for that callback would never end: closing goes ahead after the bound.
TEST (CallbackGuard, ClosingWaitsNoLongerThanTheBound)
{
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        CallbackGuard guard;
        std::atomic<bool> closed { false };
        std::atomic<bool> closedWhileTheCallbackWaited { false };
        std::atomic<bool> called { false };
        double closingMs = -1.0, closingAgainMs = -1.0;
        std::thread host;

        auto callback = kind.start (guard, [&] {
            if (called.exchange (true))
                return;
            host = std::thread ([&] {
                const auto start = std::chrono::steady_clock::now();
                guard.close();
                closingMs = millisecondsSince (start);

                // As the owner's members go, which close their guard again.
                const auto again = std::chrono::steady_clock::now();
                guard.close();
                closingAgainMs = millisecondsSince (again);
                closed = true;
            });
            closedWhileTheCallbackWaited = test::becomesTrueWithin (closed, 30000);
        });

        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return closed.load(); }, 40000));
        if (host.joinable())
            host.join();
        EXPECT_TRUE (closedWhileTheCallbackWaited.load()) << "closing waited for good";
        EXPECT_GE (closingMs, CallbackGuard::waitBoundMs - 50.0) << "closing gave up before the bound";
        EXPECT_LT (closingAgainMs, CallbackGuard::waitBoundMs / 2) << "closing again waited again";
    }
}
} // namespace vk::pluginCore
