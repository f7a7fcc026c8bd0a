/*
 * Checks that tamoril::DelayedCallback calls its function once, only after a started timer runs
 * out. It never calls when it was never started, or when it was stopped or destroyed before
 * firing. Two quick starts still give one call, and the function may start it again from inside
 * itself.
 */
#include "framework/gui/editor/DelayedCallback.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

using vk::test::pumpMessagesFor;
using vk::test::pumpMessagesUntil;

TEST (DelayedCallback, NeverStartedNeverCalls)
{
    int calls = 0;
    tamoril::DelayedCallback delayed ([&] { ++calls; });

    pumpMessagesFor (200);
    EXPECT_EQ (calls, 0);
    EXPECT_FALSE (delayed.isTimerRunning());
}

TEST (DelayedCallback, EachStartGivesOneCallAndARestartBeforeItFiresGivesOne)
{
    int calls = 0;
    tamoril::DelayedCallback delayed ([&] { ++calls; });

    delayed.startTimer (30);
    // The second start replaces the pending one rather than queuing another, so only one call
    // follows.
    delayed.startTimer (30);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls > 0; }, 5000));
    pumpMessagesFor (200); // several more periods: it does not repeat
    EXPECT_EQ (calls, 1);
    // Having fired, the timer no longer runs: it is one-shot, not periodic.
    EXPECT_FALSE (delayed.isTimerRunning());

    delayed.startTimer (10);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls > 1; }, 5000));
    pumpMessagesFor (100);
    EXPECT_EQ (calls, 2);
}

TEST (DelayedCallback, StoppedOrDestroyedBeforeItFiresNeverCalls)
{
    int calls = 0;
    {
        tamoril::DelayedCallback stopped ([&] { ++calls; });
        stopped.startTimer (20);
        stopped.stopTimer();

        auto destroyed = std::make_unique<tamoril::DelayedCallback> ([&] { ++calls; });
        destroyed->startTimer (20);
        // Destroying it while it is pending must cancel the call, just as stopTimer does.
        destroyed.reset();

        pumpMessagesFor (200);
    }
    EXPECT_EQ (calls, 0);
}

TEST (DelayedCallback, TheFunctionMayStartItAgain)
{
    int calls = 0;
    std::unique_ptr<tamoril::DelayedCallback> delayed;
    // The function reaches the callback through the unique_ptr captured by reference, so the
    // pointer must be assigned before the first start.
    delayed = std::make_unique<tamoril::DelayedCallback> ([&] {
        // Calls 1 and 2 restart it and call 3 does not; the extra pumping after call 3 would catch
        // a fourth.
        if (++calls < 3)
            delayed->startTimer (10);
    });

    delayed->startTimer (10);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls >= 3; }, 5000));
    pumpMessagesFor (100);
    EXPECT_EQ (calls, 3);
}
