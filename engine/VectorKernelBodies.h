// The bodies of the vector kernels, written once over the operations of
// VectorBatch.h. Included only by the VectorKernels<set>.cpp files, each inside
// a region compiled for its instruction set, after every header included here
// (so that only these bodies are built for it). Everything here lies in an
// unnamed namespace: every file gets its own copy, built for its own set.
#pragma once

#include "engine/AnalysisBinsJob.h"
#include "engine/BinRowSteps.h"
#include "engine/PlacementKernel.h"
#include "engine/VectorBatch.h"
#include "engine/VectorKernels.h"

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

/** PlacementKernel's list from bin j on, B::width bins at a time (see PlacementKernel). */
template <class B>
int place (PlacementKernel& kernel, int j) noexcept
{
    using F = typename B::F;
    using I = typename B::I;
    using M = typename B::M;
    constexpr int width = B::width;

    // Local copies: the stores below could otherwise alias the kernel's fields,
    // which would then be read again for every group of bins.
    const auto* const magnitudesIn = kernel.magnitudes;
    const auto* const timeOffsetsIn = kernel.timeOffsets;
    const auto* const frequencyOffsetsIn = kernel.frequencyOffsets;
    const auto* const centresIn = kernel.centres;
    const auto* const tableIn = kernel.table;
    const auto* const bucketsIn = reinterpret_cast<const float*> (kernel.buckets);
    const auto* const baseRowsIn = kernel.baseRows;
    const auto* const firstStepsIn = kernel.firstSteps;
    const auto* const secondStepsIn = kernel.secondSteps;
    const auto* const groupsIn = kernel.groupsWithSteps;
    const auto* const levels = kernel.levels;
    const auto* const scale = kernel.scale;
    const auto scaleType = kernel.scaleType;
    auto* const list = kernel.placements;
    auto listed = kernel.numPlacements;
    const auto numBins = kernel.bins;
    const auto estimate = kernel.levelEstimate;
    const auto estimated = B::fusedEstimate && estimate.usable;

    const auto threshold = B::broadcast (PlacementKernel::magnitudeThreshold);
    const auto halfLength = B::broadcast (kernel.halfLength), negativeHalfLength = B::broadcast (-kernel.halfLength);
    const auto hop = B::broadcast (kernel.hopLength);
    const auto binHz = B::broadcast (kernel.binHz), negativeBinHz = B::broadcast (-kernel.binHz);
    const auto low = B::broadcast (kernel.lowHz), high = B::broadcast (kernel.highHz);
    const auto count = B::broadcast ((std::int32_t) kernel.slotCount), lastSlot = B::broadcast ((std::int32_t) (kernel.slotCount - 1));
    const auto head = B::broadcast ((std::int32_t) kernel.head);
    const auto numRows = B::broadcast ((std::int32_t) kernel.rows), oneInt = B::broadcast ((std::int32_t) 1);
    const auto scaleLow = B::broadcast (kernel.scaleLow), step = B::broadcast (kernel.tableStep);
    const auto lastPoint = B::broadcast (kernel.lastPoint), zero = B::zero(), one = B::broadcast (1.0f);
    const auto lastRow = B::broadcast (kernel.lastRow);
    const auto firstBucket = B::broadcast ((std::int32_t) LevelCodeTable::firstBucket);
    const auto numBuckets = B::broadcast ((std::int32_t) LevelCodeTable::numBuckets);
    const auto mixed = B::broadcast ((std::int32_t) LevelCodeTable::mixed), lowHalf = B::broadcast ((std::int32_t) 0xffff);
    const auto silence = B::broadcast (LevelCodeTable::silenceDb);
    const auto floorDb = B::broadcast (estimate.floorDb), levelScale = B::broadcast (estimate.scale);
    const auto guard = B::broadcast (estimate.guard), topGuard = B::broadcast (255.0f + estimate.guard);
    const auto halfGuard = B::broadcast (0.5f - estimate.guard), topCode = B::broadcast (255.0f);
    const auto largest = B::broadcast (largestFinite);

    alignas (64) std::int32_t codes[width];
    alignas (64) float lanes[width], frequencies[width];

    // Unplaced lanes name spare cells, a different one per lane (so that their updates do not wait on each other).
    const auto sparesFor = [&kernel] (int bin) noexcept { return B::addInt (B::broadcast (kernel.spareCell (bin & (16 - width))), B::laneIndices()); };

    if constexpr (B::prefetches)
    {
        // The first lines at once (the loop asks for the later ones as it goes).
        for (int ahead = j; ahead < std::min (numBins, j + prefetchDistance); ahead += 16)
        {
            B::prefetch (magnitudesIn + ahead);
            B::prefetch (timeOffsetsIn + ahead);
            B::prefetch (frequencyOffsetsIn + ahead);
        }
    }

    for (; B::masksTail ? j < numBins : j + width <= numBins; j += width)
    {
        // The lanes inside the frame; DC (bin 0) is never placed.
        M live = B::allLanes();
        M passes;

        if constexpr (B::prefetches)
        {
            // The frame usually comes from memory (the analysis streams it past the
            // caches): its lines are asked for well before they are needed.
            B::prefetch (magnitudesIn + j + prefetchDistance);
            B::prefetch (timeOffsetsIn + j + prefetchDistance);
            B::prefetch (frequencyOffsetsIn + j + prefetchDistance);
        }

        if constexpr (B::masksTail)
        {
            live = B::lanesBelow (numBins - j);
            if (j == 0)
                live = B::both (live, B::withoutFirstLane());
        }

        const auto m = B::load (live, magnitudesIn + j);
        const auto t = B::load (live, timeOffsetsIn + j);
        const auto offset = B::load (live, frequencyOffsetsIn + j);

        if constexpr (B::masksTail)
            passes = B::andGreater (live, m, threshold);
        else
            passes = j == 0 ? B::both (B::greater (m, threshold), B::withoutFirstLane()) : B::greater (m, threshold);

        passes = B::andGreaterOrEqual (passes, t, negativeHalfLength);
        passes = B::andLessOrEqual (passes, t, halfLength);
        passes = B::andGreater (passes, offset, negativeBinHz);
        passes = B::andLess (passes, offset, binHz);

        const auto slot = B::round (B::div (B::add (halfLength, t), hop));
        passes = B::andWithin (passes, slot, count);

        const auto f = B::add (B::load (live, centresIn + j), offset);
        passes = B::andGreater (passes, f, low);
        passes = B::andLess (passes, f, high);

        if (B::laneBits (passes) == 0)
        {
            if constexpr (B::listsEveryBin)
            {
                B::storeSpares (list, listed, sparesFor (j));
                listed += width;
            }
            continue; // nothing to place here (silence, or every bin out of bounds)
        }

        I row;

        if (B::usesRowSteps && groupsIn != nullptr && groupsIn[j / BinRowSteps::groupSize] != 0)
        {
            // The base row, one less for each step the frequency reached.
            row = B::loadInt (baseRowsIn + j);
            row = B::decrementWhere (B::greaterOrEqual (f, B::load (firstStepsIn + j)), row);
            row = B::decrementWhere (B::greaterOrEqual (f, B::load (secondStepsIn + j)), row);
        }
        else
        {
            // Position through the scale's table (as FrequencyScale::State::frequencyToPosition).
            const auto x = B::mul (B::sub (f, scaleLow), step);
            const auto inTable = B::andLess (B::greaterOrEqual (x, zero), x, lastPoint); // false for NaN
            const auto xi = B::keep (inTable, x);
            const auto i = B::truncate (xi);
            const auto fraction = B::sub (xi, B::toFloat (i));
            F ea, eb;
            B::loadPairs (tableIn, i, ea, eb); // each lane's two neighbouring entries
            auto position = B::add (ea, B::mul (fraction, B::sub (eb, ea)));

            if (const auto outside = B::laneBits (B::andNot (inTable, passes)); outside != 0) // rare: the range's ends
            {
                B::storeAligned (lanes, position);
                B::storeAligned (frequencies, f);
                for (int lane = 0; lane < width; ++lane)
                    if ((outside >> lane) & 1)
                        lanes[lane] = scale->frequencyToPosition (frequencies[lane], scaleType);
                position = B::loadAligned (lanes);
            }

            row = B::round (B::mul (lastRow, B::sub (one, position)));
        }

        // Only rows inside the slot: with masks, before the codes (fewer lanes to convert
        // exactly); with vectors, after them (the codes then need not wait for the rows).
        if constexpr (! B::listsEveryBin)
            passes = B::andWithin (passes, row, numRows);

        I codesHere;
        M exact; // lanes whose code is converted exactly

        if (estimated)
        {
            if constexpr (B::fusedEstimate)
            {
                // The code from the estimated level, where it lies clear of a step.
                const auto db = B::max (estimateDb<B> (m), silence);
                const auto v = B::mul (B::sub (db, floorDb), levelScale);
                const auto nearest = B::roundToNearest (v);
                codesHere = B::keep (B::greater (v, zero), B::addInt (B::truncate (B::min (nearest, topCode)), oneInt));

                const auto nearZero = B::lessOrEqual (B::abs (v), guard);
                const auto nearHalf = B::andGreaterOrEqual (B::andLess (B::greater (v, guard), v, topGuard),
                                                            B::abs (B::sub (v, nearest)), halfGuard);
                const auto infinite = B::greater (m, largest);
                exact = B::both (passes, B::either (B::either (nearZero, nearHalf), infinite));
            }
        }
        else
        {
            // Codes through the level table's buckets (as LevelCodeTable::fromMagnitude).
            const auto bucket = B::subInt (B::template shiftRight<LevelCodeTable::bucketShift> (B::bits (m)), firstBucket);
            const auto inBuckets = B::within (bucket, numBuckets);
            F thresholds, codeHalves; // per lane: threshold (32 bits), the codes below and above it (16 bits each)
            B::loadPairs (bucketsIn, B::template shiftLeft<1> (B::keep (inBuckets, bucket)), thresholds, codeHalves);
            const auto codePairs = B::bits (codeHalves);
            const auto below = B::andInt (codePairs, lowHalf);
            const auto above = B::template shiftRight<16> (codePairs);
            codesHere = B::select (B::greaterOrEqual (m, thresholds), above, below);

            const auto tableHolds = B::andNotEqual (inBuckets, below, mixed);
            exact = B::andNot (tableHolds, passes);
        }

        if (const auto exactLanes = B::laneBits (exact); exactLanes != 0) // rare
        {
            B::storeAligned (codes, codesHere);
            for (int lane = 0; lane < width; ++lane)
                if ((exactLanes >> lane) & 1)
                    codes[lane] = levels->fromMagnitude (magnitudesIn[j + lane]);
            codesHere = B::loadAligned (codes);
        }

        auto placed = B::andNotEqual (passes, codesHere, B::zeroInt());
        if constexpr (B::listsEveryBin)
            placed = B::andWithin (placed, row, numRows);

        // Slot s lies at ((head + s) mod count) x rows.
        auto s = slot;
        if constexpr (B::listsEveryBin)
            s = B::keep (placed, s);
        s = B::addInt (s, head);
        s = B::subtractWhere (B::greaterInt (s, lastSlot), s, count);
        const auto cells = B::addInt (B::mulInt (s, numRows), row);

        const auto placements = B::orInt (B::template shiftLeft<PlacementKernel::cellBits> (codesHere), cells);
        listed = B::append (list, listed, placed, placements, sparesFor (j));
    }

    kernel.numPlacements = listed;
    return std::min (j, numBins);
}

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
