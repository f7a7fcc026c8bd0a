/*
 * Tests FrequencyScale, which maps frequencies to positions from 0 to 1 and back, either linearly
 * or logarithmically with a linear part below a 50 Hz knee. Worked numbers pin both mappings, the
 * table size derived from the range, and the results for empty, inverted, non-finite, out-of-range
 * and unknown-type input. setRange rebuilds the shared state and notifies listeners only when the
 * range really changes, and setScaleType notifies only on a real type change. Threaded tests check
 * that listeners are called with no lock held, that removal waits for a call in progress, and that
 * getState readers only ever see complete states.
 */
#include "engine/image/FrequencyScale.h"
#include "framework/ThreadRules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using vk::nure::FrequencyScale;

namespace
{
struct CountingListener : FrequencyScale::Listener
{
    // calls is atomic because some tests notify from another thread.
    void frequencyScaleChanged() override { ++calls; }
    std::atomic<int> calls { 0 };
};

struct WorkedRange
{
    float lo, hi;
    // kneePosition is the position of 50 Hz. logSpan is log2 of hi over the larger of lo and 50;
    // for example, log2(22050 / 50) = 8.784635. Above the knee the values fit f = 50 * 2^((p -
    // knee) / (1 - knee) * span), so p = 0.5 over 0 to 22050 Hz gives about 742.46 Hz.
    float kneePosition, logSpan;
    float at005, at025, at05, at075;
};

// Logarithmic type: knee position, span and frequencies at positions 0.05 / 0.25 / 0.5 / 0.75.
const WorkedRange workedRanges[] = {
    { 0.0f, 20000.0f, 0.103693f, 8.643856f, 24.11f, 132.96f, 707.11f, 3760.60f },
    { 0.0f, 22050.0f, 0.102201f, 8.784635f, 24.46f, 136.24f, 742.46f, 4046.15f },
    { 30.0f, 22050.0f, 0.077399f, 8.784635f, 42.92f, 156.20f, 813.33f, 4234.84f },
    { 100.0f, 10000.0f, 0.0f, 6.643856f, 125.89f, 316.23f, 1000.00f, 3162.28f },
    { 0.0f, 40.0f, 1.0f, 0.0f, 2.00f, 10.00f, 20.00f, 30.00f },
};
} // namespace

// FrequencyScale is not copyable; build in place instead of returning.
#define MAKE_SCALE(name, lo, hi, type) \
    FrequencyScale name;               \
    name.setRange (lo, hi);            \
    name.setScaleType (type)

TEST (FrequencyScale, StartsLinearFromZeroTo20kHz)
{
    FrequencyScale scale;
    EXPECT_EQ (scale.getScaleType(), FrequencyScale::linear);
    EXPECT_FLOAT_EQ (scale.getMinFrequency(), 0.0f);
    EXPECT_FLOAT_EQ (scale.getMaxFrequency(), 20000.0f);
    // The table has 20001 points, one per hertz from 0 to 20000 inclusive.
    EXPECT_EQ (scale.getTableSize(), 20001);
    EXPECT_FLOAT_EQ (scale.positionToFrequency (0.5f), 10000.0f);
    EXPECT_NEAR (scale.frequencyToPosition (5000.0f), 0.25f, 1.0e-6f);
}

TEST (FrequencyScale, LogarithmicWorkedValues)
{
    for (const auto& w : workedRanges)
    {
        SCOPED_TRACE (juce::String (w.lo) + " to " + juce::String (w.hi) + " Hz");
        MAKE_SCALE (scale, w.lo, w.hi, FrequencyScale::logarithmic);
        const auto state = scale.getState();

        EXPECT_NEAR (state->kneePosition, w.kneePosition, 2.0e-6f);
        EXPECT_NEAR (state->logSpan, w.logSpan, 2.0e-5f);
        EXPECT_NEAR (scale.positionToFrequency (0.05f), w.at005, 0.01f);
        EXPECT_NEAR (scale.positionToFrequency (0.25f), w.at025, 0.01f);
        EXPECT_NEAR (scale.positionToFrequency (0.5f), w.at05, 0.01f);
        EXPECT_NEAR (scale.positionToFrequency (0.75f), w.at075, 0.02f);
        // The ends must map exactly to lo and hi, with no rounding.
        EXPECT_FLOAT_EQ (scale.positionToFrequency (0.0f), w.lo);
        EXPECT_FLOAT_EQ (scale.positionToFrequency (1.0f), w.hi);

        // The table lookup inverts the direct mapping to within one table step.
        const auto step = 1.0f / (float) (state->tableSize - 1);
        // The round trip may be off by four table steps. For 0 to 20000 Hz that is 4 / 20000 =
        // 0.0002.
        for (auto p : { 0.05f, 0.25f, 0.5f, 0.75f })
            EXPECT_NEAR (scale.frequencyToPosition (scale.positionToFrequency (p)), p, step * 4.0f) << p;
    }
}

TEST (FrequencyScale, KneeOf0To22050)
{
    MAKE_SCALE (scale, 0.0f, 22050.0f, FrequencyScale::logarithmic);
    const auto state = scale.getState();

    // The table has 22051 points, one per hertz from 0 to 22050 inclusive.
    EXPECT_EQ (state->tableSize, 22051);
    EXPECT_NEAR (scale.positionToFrequency (0.102201f), 50.0f, 0.01f);
    // 0.0511 is half the knee position, and below the knee the mapping is linear, so it gives half
    // of 50 Hz.
    EXPECT_NEAR (scale.positionToFrequency (0.0511f), 25.0f, 0.02f);
    // The tolerance is one table step, 1 / 22050.
    EXPECT_NEAR (scale.frequencyToPosition (50.0f), 0.102201f, 1.0f / 22050.0f);
    EXPECT_FLOAT_EQ (scale.frequencyToPosition (22050.0f), 1.0f);
}

TEST (FrequencyScale, PureLogarithmicAboveTheKneeGivesTheGeometricMean)
{
    MAKE_SCALE (scale, 100.0f, 10000.0f, FrequencyScale::logarithmic);
    // lo is 100 Hz, which is above the knee, so there is no linear part and position 0.5 is
    // sqrt(100 * 10000) = 1000 Hz.
    EXPECT_FALSE (scale.getState()->hasLinearKnee);
    EXPECT_NEAR (scale.positionToFrequency (0.5f), 1000.0f, 0.01f);
    EXPECT_NEAR (scale.frequencyToPosition (1000.0f), 0.5f, 1.0e-4f);
}

TEST (FrequencyScale, RangeBelowTheKneeIsLinearInBothTypes)
{
    MAKE_SCALE (logScale, 0.0f, 40.0f, FrequencyScale::logarithmic);
    MAKE_SCALE (linScale, 0.0f, 40.0f, FrequencyScale::linear);

    // The 0 to 40 Hz range would need 41 points, so the size is raised to the 1000-point floor.
    EXPECT_EQ (logScale.getTableSize(), 1000);
    EXPECT_FLOAT_EQ (logScale.positionToFrequency (0.5f), 20.0f);
    EXPECT_FLOAT_EQ (logScale.frequencyToPosition (40.0f), 1.0f);

    for (float f = 0.0f; f <= 40.0f; f += 0.37f)
        EXPECT_NEAR (logScale.frequencyToPosition (f), linScale.frequencyToPosition (f), 1.0e-6f) << f;

    for (float p = 0.0f; p <= 1.0f; p += 0.05f)
        EXPECT_NEAR (logScale.positionToFrequency (p), linScale.positionToFrequency (p), 1.0e-4f) << p;
}

TEST (FrequencyScale, TableSizeIsOnePointPerHertzButAtLeast1000)
{
    struct Case
    {
        float lo, hi;
        int size;
    };
    // The size is ceil(hi) - floor(lo) + 1, with at least 1000 points. For example, 10.5 to 3000.2
    // gives 3001 - 10 + 1 = 2992, and 100 to 100 gives 1, which becomes 1000.
    const Case cases[] = { { 0.0f, 500.0f, 1000 }, { 0.0f, 22050.0f, 22051 }, { 10.5f, 3000.2f, 2992 }, { 100.0f, 100.0f, 1000 }, { 0.0f, 96000.0f, 96001 } };

    for (const auto& c : cases)
    {
        FrequencyScale scale;
        scale.setRange (c.lo, c.hi);
        EXPECT_EQ (scale.getTableSize(), c.size) << c.lo << " to " << c.hi;
    }
}

TEST (FrequencyScale, EmptyOrInvertedRangeMapsEverythingToZero)
{
    // The ranges are equal ends, reversed ends and the zero range, each tried with both types.
    const float ranges[][2] = { { 1000.0f, 1000.0f }, { 5000.0f, 100.0f }, { 0.0f, 0.0f } };

    for (const auto& r : ranges)
        for (int type : { 0, 1 })
        {
            MAKE_SCALE (scale, r[0], r[1], type);
            // Every frequency, whether inside the range or not, must give position 0.
            for (auto f : { -10.0f, 0.0f, 100.0f, 1000.0f, 5000.0f, 1.0e9f })
                EXPECT_EQ (scale.frequencyToPosition (f), 0.0f) << r[0] << "-" << r[1] << " type " << type;

            // Only finiteness is required in the reverse direction here.
            for (auto p : { 0.0f, 0.3f, 1.0f })
                EXPECT_TRUE (std::isfinite (scale.positionToFrequency (p)));
        }
}

TEST (FrequencyScale, OutOfRangeAndNonFiniteFrequencies)
{
    for (int type : { 0, 1 })
    {
        MAKE_SCALE (scale, 100.0f, 10000.0f, type);
        // Anything at or above hi, including huge values and +infinity, clamps to 1. Values well
        // below lo, -infinity and NaN give 0.
        EXPECT_EQ (scale.frequencyToPosition (10000.0f), 1.0f);
        EXPECT_EQ (scale.frequencyToPosition (1.0e30f), 1.0f);
        EXPECT_EQ (scale.frequencyToPosition (INFINITY), 1.0f);
        EXPECT_EQ (scale.frequencyToPosition (50.0f), 0.0f); // more than one step below the minimum
        EXPECT_EQ (scale.frequencyToPosition (-INFINITY), 0.0f);
        EXPECT_EQ (scale.frequencyToPosition (NAN), 0.0f);
        // NaN never equals itself, so the comparison holds only when the result is a number: the
        // logarithmic type must give one and the linear type must not.
        EXPECT_EQ (scale.positionToFrequency (NAN) == scale.positionToFrequency (NAN), type == 1); // log clamps NaN to lo
    }
}

TEST (FrequencyScale, UnknownTypeMapsToZero)
{
    // Type 7 is neither linear nor logarithmic, and both directions must return 0.
    MAKE_SCALE (scale, 0.0f, 20000.0f, 7);
    EXPECT_EQ (scale.frequencyToPosition (1000.0f), 0.0f);
    EXPECT_EQ (scale.positionToFrequency (0.5f), 0.0f);
}

TEST (FrequencyScale, NonFiniteRangeIsSanitised)
{
    FrequencyScale scale;
    // Both non-finite ends become 0, which leaves an empty range where every frequency maps to 0.
    scale.setRange (NAN, INFINITY);
    EXPECT_EQ (scale.getMinFrequency(), 0.0f);
    EXPECT_EQ (scale.getMaxFrequency(), 0.0f);
    EXPECT_EQ (scale.frequencyToPosition (100.0f), 0.0f);

    // An enormous upper end is capped at maximumFrequency, which keeps the table within
    // maximumTableSize. Half of maximumFrequency then lands past position 0.4.
    scale.setRange (0.0f, 1.0e20f);
    EXPECT_LE (scale.getTableSize(), FrequencyScale::maximumTableSize);
    EXPECT_GT (scale.frequencyToPosition (FrequencyScale::maximumFrequency * 0.5f), 0.4f);
}

TEST (FrequencyScale, ListenersHearRangeChangesAndRealTypeChangesOnly)
{
    FrequencyScale scale;
    CountingListener listener;
    scale.addListener (&listener);

    // Setting the type already in force returns false and tells nobody.
    EXPECT_FALSE (scale.setScaleType (FrequencyScale::linear));
    EXPECT_EQ (listener.calls, 0);

    EXPECT_TRUE (scale.setScaleType (FrequencyScale::logarithmic));
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (scale.getTableSize(), 20001); // the type change rebuilds nothing

    // Range changes notify. After the listener is removed, a further change leaves the count at 2.
    scale.setRange (0.0f, 24000.0f);
    EXPECT_EQ (listener.calls, 2);

    scale.removeListener (&listener);
    scale.setRange (0.0f, 22050.0f);
    EXPECT_EQ (listener.calls, 2);
}

// The tables are rebuilt, and the listeners told, only when the range really changes: the
// image thread hands the range over with every frame.
TEST (FrequencyScale, TheSameRangeAgainRebuildsNothingAndTellsNobody)
{
    FrequencyScale scale;
    CountingListener listener;
    scale.addListener (&listener);

    struct Step
    {
        float lo, hi;
        bool rebuilt;
    };
    // -0.0 compares equal to 0.0, so that step counts as the same range. In the last two steps
    // infinity and NaN both sanitise to 0, so 0 to infinity gives 0 to 0, and NaN to NaN gives 0
    // to 0 again.
    const Step steps[] = {
        { 0.0f, 20000.0f, false }, // the start range
        { 0.0f, 24000.0f, true },
        { 0.0f, 24000.0f, false },
        { 0.0f, std::nextafter (24000.0f, 1.0e9f), false }, // differs only in the last bit
        { -0.0f, 24000.0f, false },
        { 30.0f, 24000.0f, true },
        { 30.0f, 24000.0f, false },
        { 30.0f, 2.0e7f, true },  // kept at maximumFrequency
        { 30.0f, 3.0e7f, false }, // the same range once kept
        { NAN, 3.0e7f, true },    // 0 to maximumFrequency
        { 0.0f, INFINITY, true }, // 0 to 0
        { NAN, NAN, false },
    };

    int expectedCalls = 0;
    for (const auto& step : steps)
    {
        const auto before = scale.getState();
        EXPECT_EQ (scale.setRange (step.lo, step.hi), step.rebuilt) << step.lo << " to " << step.hi;
        // getState hands out a shared pointer, and a rebuild installs a new object, so a changed
        // pointer marks a rebuild.
        EXPECT_EQ (scale.getState() != before, step.rebuilt) << step.lo << " to " << step.hi;
        expectedCalls += step.rebuilt ? 1 : 0;
        EXPECT_EQ (listener.calls, expectedCalls) << step.lo << " to " << step.hi;
    }

    scale.removeListener (&listener);
}

// Listeners are called without a lock held: a listener on the image thread may wait for the
// message thread while that thread adds, removes and notifies listeners.
TEST (FrequencyScale, AListenerMayWaitForAThreadThatUsesTheScaleMeanwhile)
{
    struct WaitingListener : FrequencyScale::Listener
    {
        // The first call spins until the message thread has finished, for up to 10 seconds, and
        // records whether it did.
        void frequencyScaleChanged() override
        {
            if (calls++ > 0)
                return; // only the first call waits

            entered = true;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
            // The deadline keeps a lock-up from hanging the run; the test then fails through
            // sawTheOtherThread instead.
            while (! otherThreadDone && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
            sawTheOtherThread = otherThreadDone.load();
        }

        std::atomic<int> calls { 0 };
        std::atomic<bool> entered { false }, otherThreadDone { false }, sawTheOtherThread { false };
    } waiting;

    FrequencyScale scale;
    scale.addListener (&waiting);

    // The notification from setRange runs on this thread and stays inside waiting's callback.
    std::thread imageThread ([&] { scale.setRange (0.0f, 22050.0f); });
    // The message thread starts only once the callback is running, so its calls overlap that
    // callback.
    while (! waiting.entered)
        std::this_thread::yield();

    std::thread messageThread ([&] {
        const vk::pluginCore::threadRules::ScopedMessageThreadStandIn standIn;
        CountingListener other;
        scale.addListener (&other);
        // other must be told exactly once while the first notification is still blocked, and
        // otherThreadDone records that.
        scale.setScaleType (FrequencyScale::logarithmic);
        scale.removeListener (&other);
        waiting.otherThreadDone = other.calls == 1;
    });

    // The message thread is joined first because the image thread can only finish after it.
    messageThread.join();
    imageThread.join();
    EXPECT_TRUE (waiting.sawTheOtherThread);
    scale.removeListener (&waiting);
}

// No call reaches a listener once its removal has returned: removal waits for a call that is
// running on another thread, and a listener removed meanwhile is skipped.
TEST (FrequencyScale, RemovalWaitsForARunningCallAndNothingCallsTheListenerAfterwards)
{
    struct BlockingListener : FrequencyScale::Listener
    {
        // The callback holds the notifying thread until released is set, with flags marking when
        // it entered and when it returned.
        void frequencyScaleChanged() override
        {
            ++calls;
            entered = true;
            while (! released)
                std::this_thread::yield();
            returned = true;
        }

        std::atomic<int> calls { 0 };
        std::atomic<bool> entered { false }, released { false }, returned { false };
    } blocking;

    // Removes the blocking listener from inside its own call, before the blocking one's turn.
    struct RemovingListener : FrequencyScale::Listener
    {
        void frequencyScaleChanged() override
        {
            ++calls;
            if (toRemove != nullptr)
                scale->removeListener (toRemove);
            scale->removeListener (this); // itself, from its own call
        }

        FrequencyScale* scale = nullptr;
        FrequencyScale::Listener* toRemove = nullptr;
        std::atomic<int> calls { 0 };
    } removing;

    FrequencyScale scale;
    scale.addListener (&blocking);

    // The notification runs on imageThread and stays inside blocking's callback.
    std::thread imageThread ([&] { scale.setRange (0.0f, 22050.0f); });
    while (! blocking.entered)
        std::this_thread::yield();

    std::atomic<bool> removed { false };
    std::thread remover ([&] {
        scale.removeListener (&blocking);
        removed = true;
    });

    // 50 ms gives removeListener time to return if it did not wait; removed must still be false.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (removed) << "removal returned while the listener was still being called";
    blocking.released = true;
    remover.join();
    // Removal must not return before the callback does.
    EXPECT_TRUE (blocking.returned);
    imageThread.join();

    // After removal a new range no longer reaches blocking, so its count stays at the first call.
    scale.setRange (0.0f, 24000.0f);
    EXPECT_EQ (blocking.calls, 1);

    // A listener that an earlier one removes during the same notification is not called.
    CountingListener skipped;
    removing.scale = &scale;
    removing.toRemove = &skipped;
    // removing is added first so that it runs earlier and removes skipped within the same
    // notification.
    scale.addListener (&removing);
    scale.addListener (&skipped);
    scale.setRange (0.0f, 20000.0f);
    EXPECT_EQ (removing.calls, 1);
    EXPECT_EQ (skipped.calls, 0);
    // removing removed itself, so a further change leaves its count at 1.
    scale.setRange (0.0f, 22050.0f);
    EXPECT_EQ (removing.calls, 1);
}

// A reader on another thread always sees one complete state: the frequency at a
// position is one of the two ranges' values, never a mix of a half-built table.
TEST (FrequencyScale, ReadersNeverSeeATableBeingRebuilt)
{
    FrequencyScale scale;
    scale.setScaleType (FrequencyScale::logarithmic);
    std::atomic<bool> done { false };
    std::atomic<int> bad { 0 };

    // Each pass takes one snapshot and checks that it is consistent. Both tables must have
    // tableSize entries, the log table must end at 1, and maxFrequency must be one of the three
    // ranges ever set, including the start range.
    std::thread reader ([&] {
        while (! done.load())
        {
            const auto state = scale.getState();
            const auto hi = state->maxFrequency;
            if ((int) state->logTable.size() != state->tableSize || state->linearTable.size() != state->logTable.size())
                ++bad;
            // The top of every table is 1, whatever the range.
            if (state->logTable.back() != 1.0f || ! (hi == 22050.0f || hi == 24000.0f || hi == 20000.0f))
                ++bad;
            // 1000 Hz lies inside every range used, so its position must lie strictly between 0
            // and 1.
            const auto p = scale.frequencyToPosition (1000.0f);
            if (! (p > 0.0f && p < 1.0f))
                ++bad;
        }
    });

    // The writer alternates between two upper ends so that every call is a real change and
    // rebuilds the tables.
    for (int i = 0; i < 200; ++i)
        scale.setRange (0.0f, (i % 2) != 0 ? 22050.0f : 24000.0f);

    done = true;
    reader.join();
    EXPECT_EQ (bad.load(), 0);
}
