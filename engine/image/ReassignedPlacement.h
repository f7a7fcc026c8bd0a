#pragma once

#include "engine/analysis/SpectralFrameView.h"
#include "engine/image/BinRowSteps.h"
#include "engine/image/LevelCodeTable.h"
#include "engine/image/PictureGeometry.h"
#include "engine/vector/CpuFeatures.h"

#include <cstdint>
#include <vector>

namespace vk::nure
{
struct PlacementKernel;

/** The pending columns ("time slots") of the picture and mode "Enhanced", the
    reassigned placement of a frame's bins into them.

    Slot 0 is the column that goes out next. Each frame first moves the slots
    on by one column (advance), then places its bins: a bin whose reassigned
    time lies at the start of the analysis window lands in slot 0, one at the
    window's end count - 1 slots later. Classic frames write slot 0 directly.

    For bin j from 1 on (DC never counts), with L the window length, halfL =
    L / 2 (integer division) and hop the frame's hop: the bin is placed when
    its magnitude is above 1e-7, its time offset t lies in [-halfL, halfL], its
    slot roundToInt ((halfL + t) / hop) lies in [0, count), its frequency
    offset lies strictly within +-binHz, its frequency f = j x rate / N + offset
    lies strictly within the shown range, its level code is above 0, and its
    row roundToInt ((h - 1) x (1 - position (f))) lies within the slot. The
    cell takes the maximum of its code and the bin's.

    place() is vector code; placeScalar() is its plain twin, the rule as
    written above, which the tests compare it with: both give the same slots.
    The thread that owns the placement ("ima") only.
*/
class ReassignedPlacement
{
public:
    using Code = LevelCodeTable::Code;

    /** The most slots a frame can need: ceil (L / hop) + 1 for the longest window the
        analysis makes (8191 samples) at a hop of one sample. Larger counts come only from
        frames no analysis made, and are limited to this. */
    static constexpr int maximumSlots = 8192;

    struct Job
    {
        SpectralFrameView frame; ///< an Enhanced frame, offsets included
        PictureGeometry geometry;
        const LevelCodeTable* levels = nullptr;
    };

    /** Drops everything pending (the slots start again empty). */
    void reset() noexcept { slotCount = 0; }

    /** Moves on by one column: count slots of rows values each, resized when
        either changed (keeping, in order, what the remaining slots hold), slot
        0 dropped and a new empty last slot added. */
    void advance (int count, int rows);

    /** Slot 0: the column that goes out next (rows values). */
    Code* getCurrentSlot() noexcept { return slotCount > 0 ? values.data() + (size_t) head * (size_t) rows : nullptr; }
    int getNumSlots() const noexcept { return slotCount; }
    int getNumRows() const noexcept { return rows; }

    /** Slot s (0 = next out), for tests. */
    const Code* getSlot (int s) const noexcept { return values.data() + (size_t) ((head + s) % slotCount) * (size_t) rows; }

    /** The ways place() can run: vector code for the processor's instruction
        set (SSE2, AVX2 with FMA, or AVX-512 where the processor has them), or
        one bin at a time. */
    using Implementation = VectorImplementation;

    static Implementation getFastestImplementation() noexcept;
    static bool isAvailable (Implementation implementation) noexcept;

    /** The frame's bins into the slots, with the fastest implementation. */
    void place (const Job& job);
    void place (const Job& job, Implementation implementation);

    /** The rule as written above, for the tests. */
    void placeScalar (const Job& job);

    /** The rows of the last frame placed with AVX2 or AVX-512, for inspection. */
    const BinRowSteps& getRowSteps() const noexcept { return rowSteps; }

private:
    // place(), step by step: the kernel's view of the frame and the slots, the list of
    // the cells the bins update (vector code first, then the plain rule for the rest),
    // and the updates themselves.
    void setUpKernel (PlacementKernel& k, const Job& job);
    void listPlacements (PlacementKernel& k, const Job& job, Implementation implementation);
    void updateRowSteps (PlacementKernel& k, const Job& job);
    void applyPlacements (const PlacementKernel& k) noexcept;

    std::vector<Code> values; // slotCount x rows, then a few cells that absorb unplaced bins
    int slotCount = 0, rows = 0, head = 0;

    // In place(): the cells the frame's bins update, with their codes.
    std::vector<std::uint32_t> placements;
    BinRowSteps rowSteps;
};
} // namespace vk::nure
