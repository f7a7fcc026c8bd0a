#pragma once

#include "engine/colour/ColourMap.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace vk::nure
{
/** The level coding of the picture: a magnitude becomes a column value
    ("code"): 0 when its normalised level is not above 0 (drawn in the zero
    colour), else 1 + the colour-map entry of the level.

    level = (dB - floor) / (ceiling - floor), limited to 0..1 (not a number
    gives 0), with dB = 20 log10 (magnitude), not below -140 (-140 for
    magnitudes that are not positive); entry = roundToInt (255 x level).

    The mapping from level to code keeps the order of levels, so the maximum
    of codes is the code of the maximum level.

    Magnitude to code without a logarithm: the positive floats are cut into
    buckets of 1/256 octave (by their bit patterns), and each bucket holds the
    code its magnitudes get, or the one magnitude inside it where the code
    steps up or down. Magnitudes outside the table, and the rare bucket with
    more than one step, are converted exactly. The buckets are computed with
    the exact conversion, so both give the same codes.
*/
class LevelCodeTable
{
public:
    using Code = std::uint16_t;
    static constexpr int numCodes = ColourMap::lookupTableSize + 1;
    static constexpr float silenceDb = -140.0f;

    static constexpr int bucketShift = 15;                          // keeps 8 mantissa bits
    static constexpr std::uint32_t firstBucket = (127u - 24u) << 8; // 2^-24 (below the Enhanced threshold)
    static constexpr std::uint32_t numBuckets = 40u << 8;           // up to 2^16
    static constexpr Code mixed = 0xffff;

    struct Bucket
    {
        float threshold;   // magnitudes at or above it get above, the others below
        Code below, above; // below == mixed: convert exactly
    };

    /** The rule itself (any thread). */
    static Code codeForDb (float db, float floorDb, float ceilingDb) noexcept;
    static Code codeForMagnitude (float magnitude, float floorDb, float ceilingDb) noexcept;
    static float magnitudeToDb (float magnitude) noexcept;

    /** The thread that owns the table: rebuilds the buckets when the floor or
        the ceiling changed (a few thousand exact conversions). */
    void update (float floorDb, float ceilingDb);

    float getFloorDb() const noexcept { return floor; }
    float getCeilingDb() const noexcept { return ceiling; }

    /** The code of a magnitude for the floor and ceiling of the last update. */
    Code fromMagnitude (float magnitude) const noexcept
    {
        // Negative numbers, zero, denormals, infinities and NaN all fall outside the table.
        const auto index = (std::bit_cast<std::uint32_t> (magnitude) >> bucketShift) - firstBucket;

        if (valid && index < numBuckets)
        {
            const auto& bucket = buckets[index];

            if (bucket.below != mixed)
                return magnitude >= bucket.threshold ? bucket.above : bucket.below;
        }

        return codeForMagnitude (magnitude, floor, ceiling);
    }

    /** For vector code: the buckets (numBuckets of them) when valid, else null
        (then every magnitude is converted exactly). */
    const Bucket* getBuckets() const noexcept { return valid ? buckets.data() : nullptr; }

    /** For vector code that computes the level instead of looking it up: with
        an estimate d of the magnitude's dB value (not below silenceDb) within
        maximumDbError x max (|floor|, |ceiling|, 1) + 1 dB of the exact one,
        v = (d - floorDb) x scale is within guard of 255 x level (before the
        level is limited). The code is then 0 for v <= -guard, 256 for
        v >= 255 + guard, 1 + roundToInt (v) for other v above guard that lie
        more than guard away from the nearest half; any other v must be
        converted exactly. Not usable when the floor and ceiling are equal or
        not finite, or when guard would be so wide that most values fall near
        a step. */
    struct Estimate
    {
        bool usable = false;
        float floorDb = 0.0f;
        float scale = 0.0f;
        float guard = 0.0f;
    };

    /** The largest error the estimate of a dB value may have, relative to the larger of the levels. */
    static constexpr float maximumDbError = 1.0f / 524288.0f; // 2^-19

    const Estimate& getEstimate() const noexcept { return estimate; }

private:
    void updateEstimate() noexcept;

    float floor = 0.0f, ceiling = 0.0f;
    bool valid = false;
    std::vector<Bucket> buckets;
    Estimate estimate;
};

} // namespace vk::nure
