#pragma once

#include "engine/image/FrequencyScale.h"
#include "engine/image/PictureGeometry.h"

#include <cstdint>
#include <vector>

namespace vk::nure
{
/** Where a bin's reassigned frequency lands in the picture, without the
    scale's table: for most bins as a base row and at most two steps.

    A bin j is only placed when its frequency offset lies strictly within
    +-binHz and its frequency f = centre + offset strictly within the shown
    range, so f can only take the float values of a short interval. Over it
    the row roundToInt (lastRow x (1 - position (f))) falls by at most a few
    rows (none at all for most bins of a logarithmic scale's upper octaves),
    so it is

        row = baseRow - (f >= firstStep) - (f >= secondStep)

    with the steps found once, by bisection, with the row rule itself; a bin
    with fewer steps has +infinity in their place, a bin that can never be
    placed has base row -1. This holds only where the row never rises with f;
    the table's cells are checked for that, and a group of bins that has a
    bin with more steps, or a cell that was not shown to be in order, is
    marked: its rows come from the table, as before.

    The steps depend only on the scale, the frame's size and rate, the shown
    range and the picture's height, so they are computed when one of these
    changes, not per frame. Thread "ima" only (the placement's owner).
*/
class BinRowSteps
{
public:
    /** Bins are taken in groups of this many (one 512-bit vector of floats). */
    static constexpr int groupSize = 16;
    static constexpr int maximumSteps = 2;

    /** Brings the steps up to date for bins 0 .. bins - 1 (bin 0 is never placed) of
        a transform of fftSize at sampleRate, whose centres the geometry holds, in the
        geometry's picture: nothing to do when all of it is as last time. */
    void update (const PictureGeometry& geometry, int fftSize, double sampleRate, int bins);

    /** Per bin, padded to whole groups; valid after update(). */
    const std::int32_t* getBaseRows() const noexcept { return baseRows.data(); }
    const float* getFirstSteps() const noexcept { return firstSteps.data(); }
    const float* getSecondSteps() const noexcept { return secondSteps.data(); }

    /** Per group of groupSize bins: 1 when every bin's row is its base row minus its steps passed. */
    const std::uint8_t* getGroupsWithSteps() const noexcept { return groupsWithSteps.data(); }

    /** Groups whose rows come from the steps, of all groups (for the benchmarks). */
    int getNumGroupsWithSteps() const noexcept { return numGroupsWithSteps; }

    /** The row rule as the placement states it: roundToInt (lastRow x (1 - position (f))). */
    static int rowFor (const FrequencyScale::State& scale, int scaleType, float lastRow, float f) noexcept;

private:
    /** The frequencies a bin's offset and the shown range let pass, for every bin alike. */
    struct BinRange
    {
        explicit BinRange (const PictureGeometry& geometry) noexcept;
        float lowestOffset, highestOffset, lowestFrequency, highestFrequency;
        bool usable; // false: no bin passes
    };

    bool sameLayout (const PictureGeometry& geometry, int fftSize, double sampleRate, int bins) const noexcept;
    void rememberLayout (const PictureGeometry& geometry, int fftSize, double sampleRate, int bins) noexcept;
    void clearSteps (int numBins);
    /** Bin j's base row and steps; false when its rows cannot come from them. */
    bool findSteps (const PictureGeometry& geometry, const BinRange& range, int j);
    void updateCellOrder (const PictureGeometry& geometry);
    bool rowsFallAcross (float xLow, float xHigh) const noexcept;

    // What the steps were last found for: the geometry without its scale, whose
    // range is kept instead (equal ranges give equal tables), and the transform.
    PictureGeometry current;
    int currentFftSize = 0, currentBins = 0;
    double currentRate = 0.0;
    bool valid = false, currentHasScale = false;
    float currentMin = 0.0f, currentMax = 0.0f;
    int currentTableSize = 0;

    // What the last check of the table's order was made for, and per table cell
    // the number of cells before it that were not shown to be in order.
    float orderMin = 0.0f, orderMax = 0.0f;
    int orderSize = -1, orderType = -1;
    std::vector<std::int32_t> disorderedBefore;

    std::vector<std::int32_t> baseRows;
    std::vector<float> firstSteps, secondSteps;
    std::vector<std::uint8_t> groupsWithSteps;
    int numGroupsWithSteps = 0;
};
} // namespace vk::nure
