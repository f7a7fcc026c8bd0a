/*
 * Maps frequencies to vertical positions and back through an immutable State that holds the range,
 * the logarithmic knee fields and one lookup table per scale type. setRange sanitises the new
 * range, builds a complete State with updateKnee then buildTables, swaps the shared pointer under
 * the spin lock, and only then notifies listeners on the calling thread. Readers copy the pointer
 * through getState and map through their copy, so an old State lives on while anyone still holds
 * it. The scale type is a separate atomic, so changing it rebuilds nothing. Listener calls run
 * without the listener mutex held, and runningCalls lets removeListener wait for a call in
 * progress on another thread.
 */
#include "engine/image/FrequencyScale.h"

#include "framework/ThreadRules.h"

#include <algorithm>
#include <cmath>

namespace vk::nure
{
namespace
{
float sanitiseFrequency (float hz) noexcept
{
    // NaN and infinities become 0, then the value is clamped: -5 gives 0 and 2e7 gives
    // maximumFrequency.
    if (! std::isfinite (hz))
        return 0.0f;

    return juce::jlimit (0.0f, FrequencyScale::maximumFrequency, hz);
}

std::shared_ptr<const FrequencyScale::State> makeState (float lo, float hi)
{
    // updateKnee must run before buildTables because the log table reads kneePosition and
    // inverseLogSpan; once returned as const, the State never changes.
    auto s = std::make_shared<FrequencyScale::State>();
    s->minFrequency = lo;
    s->maxFrequency = hi;
    s->updateKnee();
    s->buildTables();
    return s;
}
} // namespace

//==============================================================================
void FrequencyScale::State::updateKnee() noexcept
{
    const auto lo = minFrequency;
    const auto hi = maxFrequency;

    // Written as a negation so that a NaN maximum also takes this branch.
    if (! (hi > kneeFrequency))
    {
        // The whole range lies below the knee: the logarithmic type is linear throughout.
        hasLinearKnee = true;
        kneePosition = 1.0f;
        inverseKneePosition = 1.0f;
        logSpan = 0.0f;
        inverseLogSpan = 0.0f;
        return;
    }

    float span = 0.0f;

    if (lo < kneeFrequency)
    {
        // k is the knee's height in octaves, at most one: lo = 0 (raised to 25 Hz) gives log2 (50
        // / 25) = 1, and lo = 40 gives log2 (1.25), about 0.32.
        const auto k = std::min (1.0f, std::log2 (kneeFrequency / std::max (lo, kneeClampFrequency)));
        // Multiplying by 0.02 divides by kneeFrequency (50), so span counts the octaves from the
        // knee up to hi; hi = 20000 gives log2 (400), about 8.64.
        span = std::log2 (hi * 0.02f);
        hasLinearKnee = true;
        // The knee gets k parts of k + span: for 0 to 20000 Hz that is 1 / 9.64, about 0.104 of
        // the height.
        kneePosition = k / (k + span);
        inverseKneePosition = 1.0f / kneePosition;
    }
    else
    {
        // Without a knee the whole height is logarithmic from lo: 100 to 20000 Hz gives log2
        // (200), about 7.64 octaves.
        span = std::log2 (hi / lo);
        hasLinearKnee = false;
        kneePosition = 0.0f;
        inverseKneePosition = 0.0f;
    }

    logSpan = span;
    // A zero span (hi equal to lo) leaves the inverse at 0 rather than infinity.
    inverseLogSpan = span > 0.0f ? 1.0f / span : 0.0f;
}

float FrequencyScale::State::getKneeTopFrequency() const noexcept
{
    return maxFrequency > kneeFrequency ? kneeFrequency : maxFrequency;
}

void FrequencyScale::State::buildTables()
{
    const auto lo = minFrequency;
    const auto hi = maxFrequency;
    const auto a = (int) std::floor (lo);
    const auto b = (int) std::ceil (hi);
    // One point per whole hertz from floor (lo) to ceil (hi), kept within the size limits: 0 to
    // 20000 Hz gives 20001 points one hertz apart, while 0 to 100 Hz is raised to 1000 points
    // about 0.1 Hz apart.
    const auto n = juce::jlimit (minimumTableSize, maximumTableSize, b - a + 1);

    tableSize = n;
    linearTable.assign ((size_t) n, 0.0f);
    logTable.assign ((size_t) n, 0.0f);

    // When lo and hi round to the same integer, step is 0 and every point lies at a, at or below
    // lo, so the whole table reads 0.
    const auto step = (float) (b - a) / (float) (n - 1);
    const auto fk = getKneeTopFrequency();

    for (int i = 0; i < n; ++i)
    {
        const auto x = (float) i * step + (float) a;

        if (x <= lo)
        {
            linearTable[(size_t) i] = 0.0f;
            logTable[(size_t) i] = 0.0f;
            continue;
        }

        if (x >= hi)
        {
            linearTable[(size_t) i] = 1.0f;
            logTable[(size_t) i] = 1.0f;
            continue;
        }

        linearTable[(size_t) i] = (x - lo) / (hi - lo);

        float logValue;

        if (hasLinearKnee)
        {
            // Above the knee the log part fills the height from kneePosition to 1, counted in
            // octaves above kneeFrequency; at or below it the linear part rises from 0 at lo to
            // kneePosition at fk. When the whole range lies below the knee, kneePosition is 1 and
            // fk is hi, so this reduces to the linear table.
            if (x > kneeFrequency)
                logValue = std::log2 (x / kneeFrequency) * inverseLogSpan * (1.0f - kneePosition) + kneePosition;
            else
                logValue = ((x - lo) / (fk - lo)) * kneePosition;
        }
        else
        {
            logValue = std::log2 (x / lo) * inverseLogSpan;
        }

        logTable[(size_t) i] = logValue;
    }
}

float FrequencyScale::State::positionToFrequency (float p, int type) const noexcept
{
    const auto lo = minFrequency;
    const auto hi = maxFrequency;

    if (type == linear)
        return lo + p * (hi - lo);

    if (type != logarithmic)
        return 0.0f;

    // Negated so that a NaN position returns lo.
    if (! (p > 0.0f))
        return lo;

    if (p >= 1.0f)
        return hi;

    // When the range lies below the knee, kneePosition is 1, so every p below 1 takes this branch
    // and the division by 1 - c below is never reached with c = 1.
    if (hasLinearKnee && p <= kneePosition)
        return lo + p * inverseKneePosition * (getKneeTopFrequency() - lo);

    const auto base = hasLinearKnee ? kneeFrequency : lo;
    const auto c = hasLinearKnee ? kneePosition : 0.0f;
    // Inverse of the table formula: p = 0.5 over 0 to 20000 Hz gives (0.5 - 0.104) / 0.896 x 8.64,
    // about 3.82 octaves, so 50 x 2^3.82, about 707 Hz.
    return base * std::exp2 (((p - c) / (1.0f - c)) * logSpan);
}

//==============================================================================
FrequencyScale::FrequencyScale()
    : state (makeState (0.0f, 20000.0f))
{
}

std::shared_ptr<const FrequencyScale::State> FrequencyScale::getState() const
{
    // Only the pointer is copied under the lock; the caller's copy keeps that State alive after a
    // later swap.
    const juce::SpinLock::ScopedLockType lock (stateLock);
    return state;
}

float FrequencyScale::frequencyToPosition (float hz) const noexcept
{
    // Type and state are read separately, so a concurrent change may pair a new one with the old
    // other; every State holds both tables, so either pairing maps through a complete table.
    return getState()->frequencyToPosition (hz, getScaleType());
}

float FrequencyScale::positionToFrequency (float position) const noexcept
{
    return getState()->positionToFrequency (position, getScaleType());
}

bool FrequencyScale::setRange (float minHz, float maxHz)
{
    const auto lo = sanitiseFrequency (minHz);
    const auto hi = sanitiseFrequency (maxHz);

    {
        // Only "ima" sets the range, so the state read here is the one in use.
        const auto current = getState();
        // A range that differs only by rounding neither rebuilds the tables nor notifies
        // listeners.
        if (juce::approximatelyEqual (current->minFrequency, lo) && juce::approximatelyEqual (current->maxFrequency, hi))
            return false;
    }

    // Built before the lock is taken, so the lock is held only for the swap.
    auto newState = makeState (lo, hi);

    {
        const juce::SpinLock::ScopedLockType lock (stateLock);
        std::swap (state, newState);
    }

    newState.reset(); // the previous state goes here, outside the lock (or later, with its last reader)
    // Runs after the swap, so getState inside a callback already returns the new range.
    notifyListeners();
    return true;
}

bool FrequencyScale::setScaleType (int newType)
{
    NURE_ASSERT_MESSAGE_THREAD();
    // exchange stores the new type and yields the old one in one step, so setting the same type
    // again returns false without notifying.
    if (scaleType.exchange (newType) == newType)
        return false;

    notifyListeners();
    return true;
}

void FrequencyScale::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (listenerLock);
    // A duplicate is added only once, so each listener is called at most once per notification.
    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void FrequencyScale::removeListener (Listener* listener)
{
    std::unique_lock<std::mutex> lock (listenerLock);
    // Removing a listener that was never added still waits for any call to it that is running on
    // another thread.
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());

    // No new call to it can start now; one running on another thread is waited for (a call
    // running on this thread is the caller itself, removing its own listener).
    const auto self = std::this_thread::get_id();
    callFinished.wait (lock, [this, listener, self] {
        return std::none_of (runningCalls.begin(), runningCalls.end(), [listener, self] (const auto& call) {
            return call.first == listener && call.second != self;
        });
    });
}

void FrequencyScale::notifyListeners()
{
    // Called without the lock: a listener on "ima" may wait for the message thread, which may
    // be adding, removing or calling listeners meanwhile. Each listener is called once if it
    // is still listening when its turn comes.
    std::vector<Listener*> toCall;
    {
        const std::lock_guard<std::mutex> lock (listenerLock);
        toCall = listeners;
    }

    const auto self = std::this_thread::get_id();

    for (auto* listener : toCall)
    {
        {
            const std::lock_guard<std::mutex> lock (listenerLock);
            if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
                continue; // removed meanwhile

            // Recorded under the same lock as the membership check: either removeListener erased
            // the listener first and this call is skipped, or it finds this entry and waits until
            // it is erased.
            runningCalls.emplace_back (listener, self);
        }

        listener->frequencyScaleChanged();

        {
            const std::lock_guard<std::mutex> lock (listenerLock);
            // A listener that triggers another notification on this thread adds an equal pair;
            // erasing any one of the equal pairs keeps the count right.
            runningCalls.erase (std::find (runningCalls.begin(), runningCalls.end(), std::make_pair (listener, self)));
        }
        // Sent after the lock is released; a waiting removeListener rechecks its predicate when it
        // wakes.
        callFinished.notify_all();
    }
}
} // namespace vk::nure
