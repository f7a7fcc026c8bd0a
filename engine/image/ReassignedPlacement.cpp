/*
 * Keeps a ring of pending picture columns (time slots), each holding one level code per row, and
 * places a reassigned frame's bins into the slot and row that their corrected time and frequency
 * point to. Each cell keeps the largest code placed into it. advance() turns the ring by moving
 * head and emptying the slot that left, so it must run before a frame is placed. place() fills a
 * PlacementKernel with the frame and ring values. Vector kernels, then the plain per-bin rule,
 * write packed cell-and-code words that applyPlacements() writes into the ring in one pass;
 * placeScalar() applies the same tests directly to the cells.
 */
#include "engine/image/ReassignedPlacement.h"

#include "engine/vector/PlacementKernel.h"
#include "engine/vector/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vk::nure
{
namespace
{
constexpr float magnitudeThreshold = PlacementKernel::magnitudeThreshold;
constexpr int spareCells = PlacementKernel::spareCells;

/** What every bin of one frame shares. */
struct FrameConstants
{
    explicit FrameConstants (const ReassignedPlacement::Job& job) noexcept
        : halfLength ((float) (job.frame.windowLength / 2)),
          hopLength ((float) job.frame.hopSize),
          lastRow (job.geometry.getLastRow()),
          usableBins (std::min (job.frame.numBins, job.frame.fftSize / 2 + 1))
    {
    }

    float halfLength, hopLength, lastRow;
    int usableBins;
};
} // namespace

void ReassignedPlacement::advance (int count, int numRows)
{
    // At least one slot, so the modulo by slotCount below never divides by zero.
    count = std::max (1, count);
    numRows = std::max (0, numRows);

    // Resizing keeps slots in their logical order. With slotCount 3, head 2 and a new count of 2,
    // new slot 0 takes old storage slot 2 and new slot 1 takes storage slot 0. Each kept slot
    // keeps only its first min(old, new) rows. After reset() no slot is copied, because the loop
    // bound is 0.
    if (count != slotCount || numRows != rows)
    {
        // Keep what the slots that remain hold (as far as their rows remain), in order.
        std::vector<Code> resized ((size_t) count * (size_t) numRows + spareCells, 0);
        const auto keptRows = (size_t) std::min (numRows, rows);

        for (int s = 0; s < std::min (count, slotCount); ++s)
        {
            const auto* from = values.data() + (size_t) ((head + s) % slotCount) * (size_t) rows;
            std::copy (from, from + keptRows, resized.data() + (size_t) s * (size_t) numRows);
        }

        values = std::move (resized);
        slotCount = count;
        rows = numRows;
        head = 0;
    }

    // Slot 0 (the column that went out last) becomes the last slot, emptied.
    auto* leaving = values.data() + (size_t) head * (size_t) rows;
    // Clearing the leaving slot and then stepping head turns it into the last slot, (head +
    // slotCount - 1) % slotCount.
    std::fill (leaving, leaving + rows, (Code) 0);
    head = (head + 1) % slotCount;
}

void ReassignedPlacement::placeScalar (const Job& job)
{
    if (slotCount <= 0 || rows <= 0 || job.frame.timeOffsets == nullptr || job.frame.frequencyOffsets == nullptr)
        return;

    const FrameConstants k (job);
    const auto& frame = job.frame;
    const auto& geometry = job.geometry;
    const auto floor = job.levels->getFloorDb();
    const auto ceiling = job.levels->getCeilingDb();

    for (int j = 1; j < k.usableBins; ++j)
    {
        const auto magnitude = frame.magnitudes[j];
        const auto t = frame.timeOffsets[j];
        const auto offset = frame.frequencyOffsets[j];

        // The tests are written negated so that a NaN magnitude or offset fails them and is
        // skipped.
        if (! (magnitude > magnitudeThreshold) || ! (t >= -k.halfLength && t <= k.halfLength))
            continue;

        // With halfLength 1024 and hop 256, t = -1024 gives slot 0, t = 0 gives slot 4 and t =
        // 1024 gives slot 8.
        const auto slot = juce::roundToInt ((k.halfLength + t) / k.hopLength);
        if (slot < 0 || slot >= slotCount || ! (offset > -geometry.binHz && offset < geometry.binHz))
            continue;

        const auto f = geometry.binCentres[j] + offset;
        if (! (f > geometry.lowHz && f < geometry.highHz))
            continue;

        const auto code = LevelCodeTable::codeForMagnitude (magnitude, floor, ceiling);
        if (code == 0)
            continue;

        // Position 1 (the top of the scale) maps to row 0, and position 0 maps to lastRow.
        const auto row = juce::roundToInt (k.lastRow * (1.0f - geometry.scale->frequencyToPosition (f, geometry.scaleType)));
        if (row < 0 || row >= rows)
            continue;

        // Same layout as getSlot(): the physical slot is (head + slot) % slotCount, with rows
        // codes per slot.
        auto& cell = values[(size_t) ((head + slot) % slotCount) * (size_t) rows + (size_t) row];
        cell = std::max (cell, code);
    }
}

ReassignedPlacement::Implementation ReassignedPlacement::getFastestImplementation() noexcept
{
    return CpuFeatures::getFastestImplementation();
}

bool ReassignedPlacement::isAvailable (Implementation implementation) noexcept
{
    return CpuFeatures::isAvailable (implementation);
}

void ReassignedPlacement::place (const Job& job)
{
    place (job, getFastestImplementation());
}

void ReassignedPlacement::place (const Job& job, Implementation implementation)
{
    if (slotCount <= 0 || rows <= 0 || job.frame.timeOffsets == nullptr || job.frame.frequencyOffsets == nullptr)
        return;

    // Cell indices and codes share one 32-bit word, so every cell index, spare cells included,
    // must fit within cellMask.
    if ((std::uint64_t) slotCount * (std::uint64_t) rows + spareCells > PlacementKernel::cellMask)
    {
        placeScalar (job); // more cells than a placement can name (no picture is that large)
        return;
    }

    // An implementation the processor lacks falls back to the plain per-bin code.
    if (! isAvailable (implementation))
        implementation = Implementation::plain;

    // First the list of the cells that the frame's bins update (without jumps:
    // with noise every test is a coin toss), then the updates themselves, whose
    // memory reads can all overlap.
    PlacementKernel k;
    setUpKernel (k, job);
    listPlacements (k, job, implementation);
    applyPlacements (k);
}

void ReassignedPlacement::setUpKernel (PlacementKernel& k, const Job& job)
{
    const FrameConstants constants (job);
    const auto& geometry = job.geometry;
    const auto& scale = *geometry.scale;
    // A negative usable bin count becomes 0. The extra 16 entries let a vector kernel store a
    // whole vector past the last bin's placement.
    const auto bins = std::max (0, constants.usableBins);
    // One placement per bin at most, and room for a whole vector written past the last.
    placements.resize ((size_t) bins + 16);

    k.magnitudes = job.frame.magnitudes;
    k.timeOffsets = job.frame.timeOffsets;
    k.frequencyOffsets = job.frame.frequencyOffsets;
    k.centres = geometry.binCentres;
    k.halfLength = constants.halfLength;
    k.hopLength = constants.hopLength;
    k.binHz = geometry.binHz;
    k.lowHz = geometry.lowHz;
    k.highHz = geometry.highHz;
    k.lastRow = constants.lastRow;
    k.slotCount = slotCount;
    k.rows = rows;
    k.head = head;
    k.bins = bins;
    // This is the index of the first spare cell, just past all slots.
    k.spare = slotCount * rows;
    k.table = geometry.getTable();
    k.scaleLow = scale.minFrequency;
    k.lastPoint = (float) (scale.tableSize - 1);
    // This converts Hz to table points. For a table of 1025 points over 20 to 20020 Hz, it is 1024
    // / 20000 points per Hz.
    k.tableStep = k.lastPoint / (scale.maxFrequency - scale.minFrequency);
    k.buckets = job.levels->getBuckets();
    k.scale = &scale;
    k.scaleType = geometry.scaleType;
    k.levels = job.levels;
    k.placements = placements.data();
}

void ReassignedPlacement::listPlacements (PlacementKernel& k, const Job& job, Implementation implementation)
{
    const auto tablesUsable = job.geometry.hasUsableTable() && k.buckets != nullptr;
    int j = 1;

    // The vector kernels are used only when the geometry has a usable table and the level table
    // supplies buckets.
    const auto* const kernels = tablesUsable ? VectorKernels::find (implementation) : nullptr;

    // Kernels 8 or more bins wide need the per-bin row steps and start at bin 0. The max below
    // still makes later passes skip DC.
    if (kernels != nullptr && kernels->width >= 8)
    {
        updateRowSteps (k, job);
        j = kernels->place (k, 0);
    }

    j = std::max (j, 1);

    // What the wider vectors left, four bins at a time.
    if (kernels != nullptr)
        j = VectorKernels::find (Implementation::sse2)->place (k, j);

    for (; j < k.bins; ++j)
        k.updateFor (j);
}

void ReassignedPlacement::updateRowSteps (PlacementKernel& k, const Job& job)
{
    rowSteps.update (job.geometry, job.frame.fftSize, job.frame.sampleRate, k.bins);

    k.baseRows = rowSteps.getBaseRows();
    k.firstSteps = rowSteps.getFirstSteps();
    k.secondSteps = rowSteps.getSecondSteps();
    k.groupsWithSteps = rowSteps.getGroupsWithSteps();
    k.levelEstimate = job.levels->getEstimate();
}

void ReassignedPlacement::applyPlacements (const PlacementKernel& k) noexcept
{
    auto* __restrict cells = values.data();
    const auto* __restrict list = k.placements;
    // Each word holds a cell index in its low cellBits bits and a code above them. The update
    // keeps the larger of the cell's code and that code.
    const auto update = [cells] (std::uint32_t p) {
        auto& value = cells[p & PlacementKernel::cellMask];
        value = std::max (value, (Code) (p >> PlacementKernel::cellBits));
    };

    int i = 0;
    // Groups of four let the reads proceed together. With 10 placements, two groups run and the
    // tail loop takes the last 2.
    for (; i + 4 <= k.numPlacements; i += 4)
    {
        update (list[i]);
        update (list[i + 1]);
        update (list[i + 2]);
        update (list[i + 3]);
    }

    for (; i < k.numPlacements; ++i)
        update (list[i]);
}
} // namespace vk::nure
