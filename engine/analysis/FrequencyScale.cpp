/*
 * Maps frequencies in Hz to positions from 0 to 1 and back, on a linear or a logarithmic scale,
 * where the logarithmic one may begin with a linear stretch below a knee frequency. Each range
 * lives in an immutable State that holds its knee values and one lookup table per scale type,
 * built completely before anyone can see it. A spin lock guards only the shared pointer: setRange
 * builds a new state outside the lock and swaps it in, and readers copy the pointer and then work
 * without the lock. Range and type changes both notify the listeners.
 */
#include "engine/analysis/FrequencyScale.h"

#include <cmath>

namespace vk::nure
{
namespace
{
// Non-finite input becomes 0, and anything else is clamped to [0, maximumFrequency], so -5 becomes
// 0.
float sanitiseFrequency (float hz) noexcept
{
    if (! std::isfinite (hz))
        return 0.0f;

    return juce::jlimit (0.0f, FrequencyScale::maximumFrequency, hz);
}

// The knee has to be set before the tables, because buildTables reads hasLinearKnee, kneePosition
// and inverseLogSpan.
std::shared_ptr<const FrequencyScale::State> makeState (float lo, float hi)
{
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

    // The negated test also takes the case where hi equals the knee.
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
        // k is the linear stretch's length in octaves, capped at one, with lo raised to
        // kneeClampFrequency so a zero lo gives no infinite logarithm. The stretch then gets the
        // share k / (k + span) of the positions: with k = 1 and span = 8, kneePosition is 1/9,
        // about 0.111.
        const auto k = std::min (1.0f, std::log2 (kneeFrequency / std::max (lo, kneeClampFrequency)));
        span = std::log2 (hi * 0.02f);
        hasLinearKnee = true;
        kneePosition = k / (k + span);
        inverseKneePosition = 1.0f / kneePosition;
    }
    else
    {
        // Purely logarithmic from lo to hi: lo = 20 and hi = 20480 give span = log2 (1024) = 10.
        span = std::log2 (hi / lo);
        hasLinearKnee = false;
        kneePosition = 0.0f;
        inverseKneePosition = 0.0f;
    }

    logSpan = span;
    // A zero span gives 0 rather than a division by zero.
    inverseLogSpan = span > 0.0f ? 1.0f / span : 0.0f;
}

// The top of the linear stretch: the knee, or hi when the whole range lies below it.
float FrequencyScale::State::getKneeTopFrequency() const noexcept
{
    return maxFrequency > kneeFrequency ? kneeFrequency : maxFrequency;
}

void FrequencyScale::State::buildTables()
{
    const auto lo = minFrequency;
    const auto hi = maxFrequency;
    // The table has one entry per whole Hz from floor (lo) to ceil (hi), clamped to the size
    // limits. Unclamped, step is exactly 1: lo = 0 and hi = 20000 give 20001 entries.
    const auto a = (int) std::floor (lo);
    const auto b = (int) std::ceil (hi);
    const auto n = juce::jlimit (minimumTableSize, maximumTableSize, b - a + 1);

    tableSize = n;
    linearTable.assign ((size_t) n, 0.0f);
    logTable.assign ((size_t) n, 0.0f);

    const auto step = (float) (b - a) / (float) (n - 1);
    const auto fk = getKneeTopFrequency();

    for (int i = 0; i < n; ++i)
    {
        const auto x = (float) i * step + (float) a;

        // Points at or beyond the range's ends hold exactly 0 or 1.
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
            // Above the knee, the logarithmic part fills [kneePosition, 1]. Below it, a straight
            // line from lo to the knee top fills [0, kneePosition].
            if (x > kneeFrequency)
                logValue = std::log2 (x / kneeFrequency) * inverseLogSpan * (1.0f - kneePosition) + kneePosition;
            else
                logValue = ((x - lo) / (fk - lo)) * kneePosition;
        }
        else
        {
            // With lo = 20 and span = 10, x = 640 gives log2 (32) / 10 = 0.5.
            logValue = std::log2 (x / lo) * inverseLogSpan;
        }

        logTable[(size_t) i] = logValue;
    }
}

// Computes the inverse of the tables' mapping directly, without using the tables.
float FrequencyScale::State::positionToFrequency (float p, int type) const noexcept
{
    const auto lo = minFrequency;
    const auto hi = maxFrequency;

    if (type == linear)
        return lo + p * (hi - lo);

    // An unknown type gives 0.
    if (type != logarithmic)
        return 0.0f;

    // The negated test also sends NaN to lo.
    if (! (p > 0.0f))
        return lo;

    if (p >= 1.0f)
        return hi;

    // Inverts the below-knee branch of buildTables.
    if (hasLinearKnee && p <= kneePosition)
        return lo + p * inverseKneePosition * (getKneeTopFrequency() - lo);

    const auto base = hasLinearKnee ? kneeFrequency : lo;
    const auto c = hasLinearKnee ? kneePosition : 0.0f;
    // Without a knee, lo = 20, logSpan = 10 and p = 0.5 give 20 * 2^5 = 640, matching the table
    // example.
    return base * std::exp2 (((p - c) / (1.0f - c)) * logSpan);
}

//==============================================================================
FrequencyScale::FrequencyScale()
    : state (makeState (0.0f, 20000.0f))
{
}

// The returned pointer keeps its state alive for the caller even if setRange swaps in another
// state meanwhile.
std::shared_ptr<const FrequencyScale::State> FrequencyScale::getState() const
{
    const juce::SpinLock::ScopedLockType lock (stateLock);
    return state;
}

float FrequencyScale::frequencyToPosition (float hz) const noexcept
{
    // The state and the scale type are read separately from each other.
    return getState()->frequencyToPosition (hz, getScaleType());
}

float FrequencyScale::positionToFrequency (float position) const noexcept
{
    return getState()->positionToFrequency (position, getScaleType());
}

void FrequencyScale::setRange (float minHz, float maxHz)
{
    // Building the tables happens here, before the lock, so the spin lock is held only for the
    // swap.
    auto newState = makeState (sanitiseFrequency (minHz), sanitiseFrequency (maxHz));

    {
        const juce::SpinLock::ScopedLockType lock (stateLock);
        std::swap (state, newState);
    }

    newState.reset(); // the previous state goes here, outside the lock (or later, with its last reader)
    notifyListeners();
}

bool FrequencyScale::setScaleType (int newType)
{
    // exchange returns the old type: setting the same type again notifies nobody and returns
    // false.
    if (scaleType.exchange (newType) == newType)
        return false;

    notifyListeners();
    return true;
}

void FrequencyScale::notifyListeners()
{
    listeners.call ([] (Listener& l) { l.frequencyScaleChanged(); });
}
} // namespace vk::nure
