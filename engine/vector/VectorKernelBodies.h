// The bodies of the vector kernels, written once over the operations of
// VectorBatch.h. Included only by the VectorKernels<set>.cpp files, each inside
// a region compiled for its instruction set, after every header included here
// (so that only these bodies are built for it). Everything here lies in an
// unnamed namespace: every file gets its own copy, built for its own set.
#pragma once

#include "engine/analysis/AnalysisBinsJob.h"
#include "engine/image/BinRowSteps.h"
#include "engine/vector/PlacementKernel.h"
#include "engine/vector/VectorBatch.h"
#include "engine/vector/VectorKernels.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vk::nure
{
namespace
{
static_assert (BinRowSteps::groupSize == 16, "the vector code takes bins in groups of 16");
static_assert (PlacementKernel::spareCells == 16, "one spare cell per lane of the widest vector");

constexpr float largestFinite = std::numeric_limits<float>::max();

/** How far ahead (in bins) the placement asks for the frame's next lines. */
constexpr int prefetchDistance = 256;

//==============================================================================
/** Mode "Classic" (see AnalysisKernels::computeMagnitudes): the same operations as the plain rule. */
template <class B, bool stream>
int magnitudeVectors (const AnalysisBinsJob& job, float innerScale, int k, int end) noexcept
{
    const auto scale = B::broadcast (innerScale);
    const auto floor = B::broadcast (job.floorGain);
    const auto largest = B::broadcast (largestFinite);

    for (; k + B::width <= end; k += B::width)
    {
        typename B::F re, im;
        B::loadBins (job.spectrum, k, re, im);
        const auto m = B::mul (B::sqrt (B::add (B::mul (re, re), B::mul (im, im))), scale);
        const auto passes = B::andLessOrEqual (B::greater (m, floor), m, largest); // false for NaN
        B::template storeBins<stream> (job.magnitudes + k, B::keep (passes, m));
    }

    if constexpr (stream)
        _mm_sfence(); // the streamed bins are seen before anything written after them

    return k;
}

/** Mode "Enhanced" (see AnalysisKernels::computeReassignedBins). */
template <class B, bool stream>
int reassignedVectors (const AnalysisBinsJob& job, float innerScale, float toHz, int k, int end) noexcept
{
    const auto scale = B::broadcast (innerScale);
    const auto floor = B::broadcast (job.floorGain);
    const auto largest = B::broadcast (largestFinite);
    const auto threshold = B::broadcast (AnalysisBinsJob::offsetThreshold);
    const auto hz = B::broadcast (toHz);
    const auto one = B::broadcast (1.0f);

    for (; k + B::width <= end; k += B::width)
    {
        typename B::F re, im, dRe, dIm, tRe, tIm;
        B::loadBins (job.spectrum, k, re, im);
        B::loadBins (job.derivativeSpectrum, k, dRe, dIm);
        B::loadBins (job.timeWeightedSpectrum, k, tRe, tIm);

        const auto raw2 = B::add (B::mul (re, re), B::mul (im, im));
        const auto m = B::mul (B::sqrt (raw2), scale);
        const auto passes = B::andLessOrEqual (B::greater (m, floor), m, largest); // false for NaN
        const auto hasOffsets = B::andGreaterOrEqual (passes, m, threshold);

        // Computed for every lane and kept only where the bin has offsets (as the twin's
        // choice of a zero reciprocal, whose products are then 0 as well).
        const auto inv = B::div (one, raw2);
        const auto t = B::mul (B::add (B::mul (tRe, re), B::mul (tIm, im)), inv);
        const auto cross = B::sub (B::mul (dIm, re), B::mul (dRe, im));
        const auto f = B::mul (B::mul (B::negate (cross), inv), hz);

        B::template storeBins<stream> (job.magnitudes + k, B::keep (passes, m));
        B::template storeBins<stream> (job.timeOffsets + k, B::keep (hasOffsets, t));
        B::template storeBins<stream> (job.frequencyOffsets + k, B::keep (hasOffsets, f));
    }

    if constexpr (stream)
        _mm_sfence();

    return k;
}

template <class B>
int magnitudes (const AnalysisBinsJob& job, float innerScale, int k, int end, bool stream) noexcept
{
    if constexpr (B::streams)
        if (stream)
            return magnitudeVectors<B, true> (job, innerScale, k, end);

    return magnitudeVectors<B, false> (job, innerScale, k, end);
}

template <class B>
int reassignedBins (const AnalysisBinsJob& job, float innerScale, float toHz, int k, int end, bool stream) noexcept
{
    if constexpr (B::streams)
        if (stream)
            return reassignedVectors<B, true> (job, innerScale, toHz, k, end);

    return reassignedVectors<B, false> (job, innerScale, toHz, k, end);
}

//==============================================================================
/** The dB value of positive, finite, normal magnitudes, 20 log10 (m), within
    LevelCodeTable::maximumDbError x max (|dB|, 1) (checked against the library's
    logarithm for every float from 1e-7 to 1e12: at most 3.7 x 2^-23). With
    m = 2^e x x, x within [sqrt (1/2), sqrt (2)): ln x = 2 atanh (s), s = (x - 1) / (x + 1),
    as its series up to s^9. Other magnitudes give values that mean nothing.
    The same fused operations at every width: the same values. */
template <class B>
typename B::F estimateDb (typename B::F m) noexcept
{
    const auto bits = B::bits (m);
    const auto e = B::template shiftRightArithmetic<23> (B::subInt (bits, B::broadcast ((std::int32_t) 0x3f3504f3)));
    const auto x = B::fromBits (B::subInt (bits, B::template shiftLeft<23> (e)));
    const auto one = B::broadcast (1.0f);
    const auto s = B::div (B::sub (x, one), B::add (x, one));
    const auto s2 = B::mul (s, s);
    auto p = B::multiplyAdd (B::broadcast (1.0f / 9.0f), s2, B::broadcast (1.0f / 7.0f));
    p = B::multiplyAdd (p, s2, B::broadcast (1.0f / 5.0f));
    p = B::multiplyAdd (p, s2, B::broadcast (1.0f / 3.0f));
    p = B::multiplyAdd (p, s2, one);
    const auto lnX = B::mul (B::add (s, s), p);
    const auto ln = B::multiplyAdd (B::toFloat (e), B::broadcast (0.693147180559945f), lnX);
    return B::mul (ln, B::broadcast (8.68588963806503655f)); // 20 / ln 10
}

//==============================================================================
// The placement (PlacementKernel's list), step by step. place() runs the steps for
// each group of B::width bins; every step is inlined into its loop, so the steps
// only give the loop's parts their names. The two rare corrections (positions at
// the range's ends, codes converted exactly) are tested in the loop itself and only
// their work is a step: tested inside a step, GCC lays the loop out with one more
// taken branch per group, which costs the SSE2 and AVX2 loops a few per cent.
#define NURE_PLACEMENT_STEP [[gnu::always_inline]] inline

/** A group's bins that may be placed: magnitudes, frequencies and slots, and the
    lanes that pass every test that needs neither a row nor a code. */
template <class B>
struct PlacementCandidates
{
    typename B::F m, f;
    typename B::I slot;
    typename B::M passes;
};

/** A group's positions through the scale's table, and the lanes inside the table. */
template <class B>
struct PlacementPositions
{
    typename B::F position;
    typename B::M inTable;
};

/** A group's codes, and the lanes whose codes are still to be converted exactly. */
template <class B>
struct PlacementCodes
{
    typename B::I codes;
    typename B::M exact;
};

/** What the steps read for one frame: the kernel's arrays, and its bounds and
    constants on every lane. A local copy: the list's stores could otherwise alias
    the kernel's fields, which would then be read again for every group of bins. */
template <class B>
struct PlacementSteps
{
    using F = typename B::F;
    using I = typename B::I;
    using M = typename B::M;
    static constexpr int width = B::width;

    NURE_PLACEMENT_STEP explicit PlacementSteps (const PlacementKernel& k) noexcept
        : magnitudes (k.magnitudes),
          timeOffsets (k.timeOffsets),
          frequencyOffsets (k.frequencyOffsets),
          centres (k.centres),
          table (k.table),
          buckets (reinterpret_cast<const float*> (k.buckets)),
          baseRows (k.baseRows),
          firstSteps (k.firstSteps),
          secondSteps (k.secondSteps),
          groupsWithSteps (k.groupsWithSteps),
          levels (k.levels),
          scale (k.scale),
          scaleType (k.scaleType),
          numBins (k.bins),
          firstSpare (k.spare),
          estimated (B::fusedEstimate && k.levelEstimate.usable),
          threshold (B::broadcast (PlacementKernel::magnitudeThreshold)),
          halfLength (B::broadcast (k.halfLength)),
          negativeHalfLength (B::broadcast (-k.halfLength)),
          hop (B::broadcast (k.hopLength)),
          binHz (B::broadcast (k.binHz)),
          negativeBinHz (B::broadcast (-k.binHz)),
          low (B::broadcast (k.lowHz)),
          high (B::broadcast (k.highHz)),
          count (B::broadcast ((std::int32_t) k.slotCount)),
          lastSlot (B::broadcast ((std::int32_t) (k.slotCount - 1))),
          head (B::broadcast ((std::int32_t) k.head)),
          numRows (B::broadcast ((std::int32_t) k.rows)),
          oneInt (B::broadcast ((std::int32_t) 1)),
          scaleLow (B::broadcast (k.scaleLow)),
          step (B::broadcast (k.tableStep)),
          lastPoint (B::broadcast (k.lastPoint)),
          zero (B::zero()),
          one (B::broadcast (1.0f)),
          lastRow (B::broadcast (k.lastRow)),
          firstBucket (B::broadcast ((std::int32_t) LevelCodeTable::firstBucket)),
          numBuckets (B::broadcast ((std::int32_t) LevelCodeTable::numBuckets)),
          mixed (B::broadcast ((std::int32_t) LevelCodeTable::mixed)),
          lowHalf (B::broadcast ((std::int32_t) 0xffff)),
          silence (B::broadcast (LevelCodeTable::silenceDb)),
          floorDb (B::broadcast (k.levelEstimate.floorDb)),
          levelScale (B::broadcast (k.levelEstimate.scale)),
          guard (B::broadcast (k.levelEstimate.guard)),
          topGuard (B::broadcast (255.0f + k.levelEstimate.guard)),
          halfGuard (B::broadcast (0.5f - k.levelEstimate.guard)),
          topCode (B::broadcast (255.0f)),
          largest (B::broadcast (largestFinite))
    {
    }

    /** The first lines of the frame from bin j on at once (the loop asks for the later ones as it goes). */
    NURE_PLACEMENT_STEP void prefetchFirst (int j) const noexcept
    {
        if constexpr (B::prefetches)
        {
            for (int ahead = j; ahead < std::min (numBins, j + prefetchDistance); ahead += 16)
            {
                B::prefetch (magnitudes + ahead);
                B::prefetch (timeOffsets + ahead);
                B::prefetch (frequencyOffsets + ahead);
            }
        }
    }

    /** The frame usually comes from memory (the analysis streams it past the caches):
        its lines are asked for well before they are needed. */
    NURE_PLACEMENT_STEP void prefetchAhead (int j) const noexcept
    {
        if constexpr (B::prefetches)
        {
            B::prefetch (magnitudes + j + prefetchDistance);
            B::prefetch (timeOffsets + j + prefetchDistance);
            B::prefetch (frequencyOffsets + j + prefetchDistance);
        }
    }

    /** The lanes of bins j on inside the frame; DC (bin 0) is never placed. */
    NURE_PLACEMENT_STEP M liveLanes (int j) const noexcept
    {
        M live = B::allLanes();

        if constexpr (B::masksTail)
        {
            live = B::lanesBelow (numBins - j);
            if (j == 0)
                live = B::both (live, B::withoutFirstLane());
        }

        return live;
    }

    /** Bins j on: the tests on magnitude, time, slot, frequency offset and frequency. */
    NURE_PLACEMENT_STEP PlacementCandidates<B> candidates (int j, M live) const noexcept
    {
        PlacementCandidates<B> c;
        c.m = B::load (live, magnitudes + j);
        const auto t = B::load (live, timeOffsets + j);
        const auto offset = B::load (live, frequencyOffsets + j);

        if constexpr (B::masksTail)
        {
            c.passes = B::andGreater (live, c.m, threshold);
        }
        else
        {
            c.passes = B::greater (c.m, threshold);
            if (j == 0) [[unlikely]] // only the first group holds DC (marked, or the loop jumps over it every time)
                c.passes = B::both (c.passes, B::withoutFirstLane());
        }

        c.passes = B::andGreaterOrEqual (c.passes, t, negativeHalfLength);
        c.passes = B::andLessOrEqual (c.passes, t, halfLength);
        c.passes = B::andGreater (c.passes, offset, negativeBinHz);
        c.passes = B::andLess (c.passes, offset, binHz);

        c.slot = B::round (B::div (B::add (halfLength, t), hop));
        c.passes = B::andWithin (c.passes, c.slot, count);

        c.f = B::add (B::load (live, centres + j), offset);
        c.passes = B::andGreater (c.passes, c.f, low);
        c.passes = B::andLess (c.passes, c.f, high);
        return c;
    }

    /** True when the rows of bins j on come from their base rows and steps (see BinRowSteps). */
    NURE_PLACEMENT_STEP bool hasRowSteps (int j) const noexcept
    {
        return B::usesRowSteps && groupsWithSteps != nullptr && groupsWithSteps[j / BinRowSteps::groupSize] != 0;
    }

    /** The base row, one less for each step the frequency reached. */
    NURE_PLACEMENT_STEP I rowsFromSteps (int j, F f) const noexcept
    {
        auto row = B::loadInt (baseRows + j);
        row = B::decrementWhere (B::greaterOrEqual (f, B::load (firstSteps + j)), row);
        row = B::decrementWhere (B::greaterOrEqual (f, B::load (secondSteps + j)), row);
        return row;
    }

    /** The positions of a group's frequencies through the scale's table (as
        FrequencyScale::State::frequencyToPosition), and the lanes inside the table. */
    NURE_PLACEMENT_STEP PlacementPositions<B> tablePositions (F f) const noexcept
    {
        PlacementPositions<B> p;
        const auto x = B::mul (B::sub (f, scaleLow), step);
        p.inTable = B::andLess (B::greaterOrEqual (x, zero), x, lastPoint); // false for NaN
        const auto xi = B::keep (p.inTable, x);
        const auto i = B::truncate (xi);
        const auto fraction = B::sub (xi, B::toFloat (i));
        F ea, eb;
        B::loadPairs (table, i, ea, eb); // each lane's two neighbouring entries
        p.position = B::add (ea, B::mul (fraction, B::sub (eb, ea)));
        return p;
    }

    /** The positions of the lanes set in outsideLanes, from the scale itself (rare: the range's ends). */
    NURE_PLACEMENT_STEP F positionsOutside (F f, F position, unsigned outsideLanes) const noexcept
    {
        alignas (64) float lanes[width], frequencies[width];
        B::storeAligned (lanes, position);
        B::storeAligned (frequencies, f);
        for (int lane = 0; lane < width; ++lane)
            if ((outsideLanes >> lane) & 1)
                lanes[lane] = scale->frequencyToPosition (frequencies[lane], scaleType);
        return B::loadAligned (lanes);
    }

    /** The rows of positions: roundToInt (lastRow x (1 - position)). */
    NURE_PLACEMENT_STEP I rowsAt (F position) const noexcept
    {
        return B::round (B::mul (lastRow, B::sub (one, position)));
    }

    /** The codes from the estimated level, where it lies clear of a step; the
        others (and infinite magnitudes) are converted exactly. */
    NURE_PLACEMENT_STEP PlacementCodes<B> estimatedCodes (F m, M passes) const noexcept
    {
        const auto db = B::max (estimateDb<B> (m), silence);
        const auto v = B::mul (B::sub (db, floorDb), levelScale);
        const auto nearest = B::roundToNearest (v);
        PlacementCodes<B> c;
        c.codes = B::keep (B::greater (v, zero), B::addInt (B::truncate (B::min (nearest, topCode)), oneInt));

        const auto nearZero = B::lessOrEqual (B::abs (v), guard);
        const auto nearHalf = B::andGreaterOrEqual (B::andLess (B::greater (v, guard), v, topGuard),
                                                    B::abs (B::sub (v, nearest)), halfGuard);
        const auto infinite = B::greater (m, largest);
        c.exact = B::both (passes, B::either (B::either (nearZero, nearHalf), infinite));
        return c;
    }

    /** The codes through the level table's buckets (as LevelCodeTable::fromMagnitude);
        a bucket that holds a step is converted exactly. */
    NURE_PLACEMENT_STEP PlacementCodes<B> lookedUpCodes (F m, M passes) const noexcept
    {
        const auto bucket = B::subInt (B::template shiftRight<LevelCodeTable::bucketShift> (B::bits (m)), firstBucket);
        const auto inBuckets = B::within (bucket, numBuckets);
        F thresholds, codeHalves; // per lane: threshold (32 bits), the codes below and above it (16 bits each)
        B::loadPairs (buckets, B::template shiftLeft<1> (B::keep (inBuckets, bucket)), thresholds, codeHalves);
        const auto codePairs = B::bits (codeHalves);
        const auto below = B::andInt (codePairs, lowHalf);
        const auto above = B::template shiftRight<16> (codePairs);
        PlacementCodes<B> c;
        c.codes = B::select (B::greaterOrEqual (m, thresholds), above, below);

        const auto tableHolds = B::andNotEqual (inBuckets, below, mixed);
        c.exact = B::andNot (tableHolds, passes);
        return c;
    }

    /** The codes of bins j on, and the lanes whose codes are still to be converted exactly. */
    NURE_PLACEMENT_STEP PlacementCodes<B> codesFor (F m, M passes) const noexcept
    {
        if constexpr (B::fusedEstimate)
            if (estimated)
                return estimatedCodes (m, passes);

        return lookedUpCodes (m, passes);
    }

    /** The codes of the lanes set in exactLanes (of bins j on) converted exactly (rare). */
    NURE_PLACEMENT_STEP I convertExactly (int j, I codes, unsigned exactLanes) const noexcept
    {
        alignas (64) std::int32_t lanes[width];
        B::storeAligned (lanes, codes);
        for (int lane = 0; lane < width; ++lane)
            if ((exactLanes >> lane) & 1)
                lanes[lane] = levels->fromMagnitude (magnitudes[j + lane]);
        return B::loadAligned (lanes);
    }

    /** The cells of slots and rows: slot s lies at ((head + s) mod count) x rows. */
    NURE_PLACEMENT_STEP I cellsOf (I slot, I row) const noexcept
    {
        auto s = B::addInt (slot, head);
        s = B::subtractWhere (B::greaterInt (s, lastSlot), s, count);
        return B::addInt (B::mulInt (s, numRows), row);
    }

    /** Unplaced lanes name spare cells, a different one per lane (so that their updates do not wait on each other). */
    NURE_PLACEMENT_STEP I sparesFor (int j) const noexcept
    {
        return B::addInt (B::broadcast (PlacementKernel::spareCell (firstSpare, j & (16 - width))), B::laneIndices());
    }

    const float* const magnitudes;
    const float* const timeOffsets;
    const float* const frequencyOffsets;
    const float* const centres;
    const float* const table;
    const float* const buckets;
    const std::int32_t* const baseRows;
    const float* const firstSteps;
    const float* const secondSteps;
    const std::uint8_t* const groupsWithSteps;
    const LevelCodeTable* const levels;
    const FrequencyScale::State* const scale;
    const int scaleType, numBins;
    const std::int32_t firstSpare;
    const bool estimated;

    const F threshold, halfLength, negativeHalfLength, hop, binHz, negativeBinHz, low, high;
    const I count, lastSlot, head, numRows, oneInt;
    const F scaleLow, step, lastPoint, zero, one, lastRow;
    const I firstBucket, numBuckets, mixed, lowHalf;
    const F silence, floorDb, levelScale, guard, topGuard, halfGuard, topCode, largest;
};

/** PlacementKernel's list from bin j on, B::width bins at a time (see PlacementKernel). */
template <class B>
int place (PlacementKernel& kernel, int j) noexcept
{
    constexpr int width = B::width;
    const PlacementSteps<B> steps (kernel);
    auto* const list = kernel.placements;
    auto listed = kernel.numPlacements;
    const auto numBins = steps.numBins;

    steps.prefetchFirst (j);

    for (; B::masksTail ? j < numBins : j + width <= numBins; j += width)
    {
        steps.prefetchAhead (j);
        auto [m, f, slot, passes] = steps.candidates (j, steps.liveLanes (j));

        if (B::laneBits (passes) == 0)
        {
            if constexpr (B::listsEveryBin)
            {
                B::storeSpares (list, listed, steps.sparesFor (j));
                listed += width;
            }
            continue; // nothing to place here (silence, or every bin out of bounds)
        }

        typename B::I row;

        if (steps.hasRowSteps (j))
        {
            row = steps.rowsFromSteps (j, f);
        }
        else
        {
            auto [position, inTable] = steps.tablePositions (f);
            if (const auto outside = B::laneBits (B::andNot (inTable, passes)); outside != 0) // rare
                position = steps.positionsOutside (f, position, outside);
            row = steps.rowsAt (position);
        }

        // Only rows inside the slot: with masks, before the codes (fewer lanes to convert
        // exactly); with vectors, after them (the codes then need not wait for the rows).
        if constexpr (! B::listsEveryBin)
            passes = B::andWithin (passes, row, steps.numRows);

        auto [codes, exact] = steps.codesFor (m, passes);
        if (const auto exactLanes = B::laneBits (exact); exactLanes != 0) // rare
            codes = steps.convertExactly (j, codes, exactLanes);

        auto placed = B::andNotEqual (passes, codes, B::zeroInt());
        if constexpr (B::listsEveryBin)
            placed = B::andWithin (placed, row, steps.numRows);

        const auto cells = steps.cellsOf (B::listsEveryBin ? B::keep (placed, slot) : slot, row);
        const auto placements = B::orInt (B::template shiftLeft<PlacementKernel::cellBits> (codes), cells);
        listed = B::append (list, listed, placed, placements, steps.sparesFor (j));
    }

    kernel.numPlacements = listed;
    return std::min (j, numBins);
}

#undef NURE_PLACEMENT_STEP

template <class B>
constexpr VectorKernels kernelsFor() noexcept
{
    VectorKernels k;
    k.width = B::width;
    k.streams = B::streams;
    k.magnitudes = &magnitudes<B>;
    k.reassignedBins = &reassignedBins<B>;
    k.place = &place<B>;
    return k;
}
} // namespace
} // namespace vk::nure
