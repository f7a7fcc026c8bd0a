#pragma once

#include "engine/image/FrequencyScale.h"
#include "engine/image/LevelCodeTable.h"

#include <cstdint>

namespace vk::nure
{
/** The vector code of ReassignedPlacement, and everything it reads for one
    frame: the list of placements (a pending cell and the code it takes) that
    the frame's bins make. The AVX-512 code lists only the bins it places; the
    others list every bin they look at, with a spare cell and code 0 for one
    that is not placed (so that no test decides what is stored). The updates
    themselves follow in one pass over the list, whose memory reads can all
    overlap.

    The vector code is VectorKernels::place, one body for every instruction
    set. updateFor() treats one bin as the vector code does; every vector function
    gives the same placements as the plain rule (ReassignedPlacement::
    placeScalar), which the tests check on random and hostile frames.

    Rows come from the scale's table, or, for the groups of bins that
    BinRowSteps marked, from a base row and its steps. Codes come from the
    level table's buckets, or are computed from an estimate of the magnitude's
    dB value where the level table allows it, with the values near a code's
    step converted exactly. Thread "ima" only.
*/
struct PlacementKernel
{
    static constexpr float magnitudeThreshold = 1.0e-7f;
    /** For bins that are not placed, so that their updates do not wait on each other. */
    static constexpr int spareCells = 16;

    /** A placement: the cell in the low cellBits bits, the code above them. */
    static constexpr int cellBits = 23;
    static constexpr std::uint32_t cellMask = (1u << cellBits) - 1u;
    static constexpr std::uint32_t placement (std::int32_t cell, std::int32_t code) noexcept
    {
        return ((std::uint32_t) code << cellBits) | (std::uint32_t) cell;
    }

    const float* magnitudes = nullptr;
    const float* timeOffsets = nullptr;
    const float* frequencyOffsets = nullptr;
    const float* centres = nullptr;
    float halfLength = 0.0f, hopLength = 0.0f, binHz = 0.0f, lowHz = 0.0f, highHz = 0.0f, lastRow = 0.0f;
    int slotCount = 0, rows = 0, head = 0, bins = 0;
    std::int32_t spare = 0; ///< the first spare cell

    // The scale's table and the level table's buckets (null: the vector code does not run).
    const float* table = nullptr;
    float scaleLow = 0.0f, tableStep = 0.0f, lastPoint = 0.0f;
    const LevelCodeTable::Bucket* buckets = nullptr;
    const FrequencyScale::State* scale = nullptr;
    int scaleType = 0;
    const LevelCodeTable* levels = nullptr;

    // Rows without the table, per bin (see BinRowSteps); null: always the table.
    const std::int32_t* baseRows = nullptr;
    const float* firstSteps = nullptr;
    const float* secondSteps = nullptr;
    const std::uint8_t* groupsWithSteps = nullptr;

    /** Codes without the buckets, when usable. */
    LevelCodeTable::Estimate levelEstimate;

    /** The list: room for one placement per bin and one vector more, written from numPlacements on. */
    std::uint32_t* placements = nullptr;
    int numPlacements = 0;

    /** The spare cell for bin j, of those from firstSpare on. */
    static constexpr std::int32_t spareCell (std::int32_t firstSpare, int j) noexcept { return firstSpare + (j & (spareCells - 1)); }

    /** One bin, as the vector code treats it (listed only when placed). */
    void updateFor (int j) noexcept;
};
} // namespace vk::nure
