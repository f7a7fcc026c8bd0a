#include "engine/image/LevelCodeTable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vk::nure
{
float LevelCodeTable::magnitudeToDb (float magnitude) noexcept
{
    if (! (magnitude > 0.0f))
        return silenceDb; // zero, negative or not a number

    return std::max (20.0f * std::log10 (magnitude), silenceDb);
}

LevelCodeTable::Code LevelCodeTable::codeForDb (float db, float floorDb, float ceilingDb) noexcept
{
    auto level = (db - floorDb) / (ceilingDb - floorDb);

    if (std::isnan (level))
        return 0;

    level = juce::jlimit (0.0f, 1.0f, level);
    return level > 0.0f ? (Code) (1 + juce::roundToInt (255.0f * level)) : (Code) 0;
}

LevelCodeTable::Code LevelCodeTable::codeForMagnitude (float magnitude, float floorDb, float ceilingDb) noexcept
{
    return codeForDb (magnitudeToDb (magnitude), floorDb, ceilingDb);
}

void LevelCodeTable::update (float floorDb, float ceilingDb)
{
    if (valid && floorDb == floor && ceilingDb == ceiling)
        return;

    floor = floorDb;
    ceiling = ceilingDb;
    valid = false;
    updateEstimate();

    if (std::isnan (floor) || std::isnan (ceiling))
        return; // every magnitude is converted exactly

    buckets.resize (numBuckets);
    auto exact = [this] (std::uint32_t bits) { return codeForMagnitude (std::bit_cast<float> (bits), floor, ceiling); };

    for (std::uint32_t b = 0; b < numBuckets; ++b)
    {
        const auto first = (firstBucket + b) << bucketShift;
        const auto last = first + (1u << bucketShift) - 1u;
        const auto below = exact (first);
        const auto above = exact (last);
        auto& bucket = buckets[b];

        if (below == above)
        {
            bucket = { std::numeric_limits<float>::infinity(), below, below };
            continue;
        }

        // The first magnitude in the bucket whose code differs from the bucket's first one.
        auto lo = first, hi = last;
        while (hi - lo > 1)
        {
            const auto mid = lo + (hi - lo) / 2;
            (exact (mid) == below ? lo : hi) = mid;
        }

        if (exact (hi) == above)
            bucket = { std::bit_cast<float> (hi), below, above };
        else
            bucket = { 0.0f, mixed, mixed }; // more than one step inside this bucket
    }

    valid = true;
}

void LevelCodeTable::updateEstimate() noexcept
{
    estimate = {};

    if (! (std::isfinite (floor) && std::isfinite (ceiling)) || floor == ceiling)
        return;

    const auto scale = 255.0f / (ceiling - floor);
    if (! std::isfinite (scale))
        return;

    // The dB estimate's error, spread by the scale, plus a few roundings of
    // values up to 256 on each side (both computations round differently).
    const auto largest = std::max ({ std::abs (floor), std::abs (ceiling), 1.0f }) + 1.0f;
    const auto guard = std::abs (scale) * maximumDbError * largest + 1.0f / 4096.0f;

    if (! (guard < 1.0f / 32.0f))
        return; // too many values near a step: the buckets serve better

    estimate = { true, floor, scale, guard };
}
} // namespace vk::nure
