/*
 * Accumulates reassigned spectrogram bins into a ring of time slots by frequency rows of level
 * codes. Each bin's slot comes from its time offset divided by the hop, its row from its corrected
 * frequency through the FrequencyScale, and its code from the LevelCodeTable; a cell keeps the
 * largest code it receives. advance rotates the ring and may resize it, keeping what it holds, and
 * place does nothing until the ring has slots and rows. place works in two passes: first it works
 * out every bin's cell and code (AVX2, then SSE2, then a scalar tail), then it applies the
 * updates. Bins that are not placed write code 0 to spare cells after the grid. placeScalar does
 * the same work in one direct pass.
 */
#include "engine/analysis/ReassignedPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
 #include <immintrin.h>
 // Selects the SSE2 and AVX2 paths below, and the processor check.
 #define NURE_PLACEMENT_X86 1
#else
 #define NURE_PLACEMENT_X86 0
#endif

namespace vk::nure
{
namespace
{
// Bins at or below this magnitude are skipped, and the comparisons used also skip NaN.
constexpr float magnitudeThreshold = 1.0e-7f;
// These cells come after the grid in values, and spareCell indexes them with a mask, so the count
// has to be a power of two.
constexpr int spareCells = 16; // for bins that are not placed, so that their updates do not wait on each other

/** juce::roundToInt for a float (the nearest integer, halves to the even one):
    one conversion instruction where the processor has it. Only used on values
    that fit an int. */
inline int roundFloatToInt (float value) noexcept
{
   #if NURE_PLACEMENT_X86
    return _mm_cvtss_si32 (_mm_set_ss (value));
   #else
    return juce::roundToInt (value);
   #endif
}

/** What every bin of one frame shares. */
struct FrameConstants
{
    // The window length is halved in integers before the conversion. usableBins is at most fftSize
    // / 2 + 1, the number of non-negative frequency bins.
    explicit FrameConstants (const ReassignedPlacement::Job& job) noexcept
        : halfLength ((float) (job.frame.windowLength / 2)),
          hopLength ((float) job.frame.hopSize),
          lastRow ((float) (job.height - 1)),
          usableBins (std::min (job.frame.numBins, job.frame.fftSize / 2 + 1))
    {
    }

    float halfLength, hopLength, lastRow;
    int usableBins;
};

/** Everything the vector loops read, for one frame. */
struct Kernel
{
    const float* magnitudes;
    const float* timeOffsets;
    const float* frequencyOffsets;
    const float* centres;
    float halfLength, hopLength, binHz, lowHz, highHz, lastRow;
    int slotCount, rows, head, bins;
    // This is slotCount * rows, the first index past the grid.
    std::int32_t spare; // first spare cell

    // The scale's table and the level table's buckets (null: the vector loops do not run).
    const float* table;
    // A bin's table index is (f - scaleLow) * tableStep, and lastPoint is the last valid index.
    float scaleLow, tableStep, lastPoint;
    const LevelCodeTable::Bucket* buckets;
    const FrequencyScale::State* scale;
    int scaleType;
    const LevelCodeTable* levels;

    // Per bin: the cell it updates and its code (a spare cell and 0 when it is not placed).
    std::int32_t* cell;
    std::int32_t* code;

    // The mask cycles the bins through the 16 spare cells, so neighbouring bins that are not
    // placed write to different cells.
    std::int32_t spareCell (int j) const noexcept { return spare + (j & (spareCells - 1)); }

    /** One bin, as the vector loops treat it. */
    void updateFor (int j) const noexcept
    {
        // Set before the tests, so every early return leaves a spare cell and code 0.
        cell[j] = spareCell (j);
        code[j] = 0;

        const auto magnitude = magnitudes[j];
        const auto t = timeOffsets[j];
        const auto offset = frequencyOffsets[j];

        // Uses & instead of && so that every test runs without branches. Any NaN fails its
        // comparison.
        auto passes = magnitude > magnitudeThreshold;
        passes &= (t >= -halfLength) & (t <= halfLength);
        // With halfLength = 1024, hop = 256 and t = -300, (1024 - 300) / 256 = 2.83, which rounds
        // to slot 3.
        const auto slot = roundFloatToInt ((halfLength + t) / hopLength);
        passes &= (slot >= 0) & (slot < slotCount);
        passes &= (offset > -binHz) & (offset < binHz);
        const auto f = centres[j] + offset;
        passes &= (f > lowHz) & (f < highHz);

        if (! passes)
            return;

        const auto level = levels->fromMagnitude (magnitude);
        // Position 1 maps to row 0 and position 0 to lastRow: with lastRow = 99, position 0.25
        // gives 74.25, which rounds to row 74.
        const auto row = roundFloatToInt (lastRow * (1.0f - scale->frequencyToPosition (f, scaleType)));

        // Level 0 means nothing to draw, so the bin stays on its spare cell.
        if (level != 0 && row >= 0 && row < rows)
        {
            // Logical slot s lives at physical column (head + s) mod slotCount: head 5, 8 slots
            // and slot 4 give column 1.
            cell[j] = ((head + slot) % slotCount) * rows + row;
            code[j] = level;
        }
    }
};

#if NURE_PLACEMENT_X86
/** Bins from j on, four at a time; returns the first bin not done. */
int placeSse2 (const Kernel& k, int j) noexcept
{
    // Local copies: the stores below could otherwise alias the kernel's fields,
    // which would then be read again for every group of bins.
    const auto* const magnitudes = k.magnitudes;
    const auto* const timeOffsets = k.timeOffsets;
    const auto* const frequencyOffsets = k.frequencyOffsets;
    const auto* const centres = k.centres;
    const auto* const table = k.table;
    const auto* const buckets = reinterpret_cast<const float*> (k.buckets);
    auto* const cellOf = k.cell;
    auto* const codeOf = k.code;
    const auto bins = k.bins;

    const auto threshold4 = _mm_set1_ps (magnitudeThreshold);
    const auto halfLength4 = _mm_set1_ps (k.halfLength), negativeHalfLength4 = _mm_set1_ps (-k.halfLength);
    const auto hop4 = _mm_set1_ps (k.hopLength);
    const auto binHz4 = _mm_set1_ps (k.binHz), negativeBinHz4 = _mm_set1_ps (-k.binHz);
    const auto low4 = _mm_set1_ps (k.lowHz), high4 = _mm_set1_ps (k.highHz);
    const auto count4 = _mm_set1_epi32 (k.slotCount), lastSlot4 = _mm_set1_epi32 (k.slotCount - 1);
    const auto head4 = _mm_set1_epi32 (k.head);
    const auto rowsF4 = _mm_set1_ps ((float) k.rows);
    const auto numRows4 = _mm_set1_epi32 (k.rows), minusOne4 = _mm_set1_epi32 (-1);
    const auto scaleLow4 = _mm_set1_ps (k.scaleLow), step4 = _mm_set1_ps (k.tableStep);
    const auto lastPoint4 = _mm_set1_ps (k.lastPoint), zero4 = _mm_setzero_ps(), one4 = _mm_set1_ps (1.0f);
    const auto lastRow4 = _mm_set1_ps (k.lastRow);
    const auto firstBucket4 = _mm_set1_epi32 ((int) LevelCodeTable::firstBucket);
    const auto numBuckets4 = _mm_set1_epi32 ((int) LevelCodeTable::numBuckets);
    const auto mixed4 = _mm_set1_epi32 (LevelCodeTable::mixed), lowHalf4 = _mm_set1_epi32 (0xffff);
    const auto spareLanes4 = _mm_setr_epi32 (0, 1, 2, 3);

    alignas (16) std::int32_t index[4], codes[4];
    alignas (16) float lanes[4], frequencies[4];

    // Leftover bins, fewer than four, are left to the caller through the returned j.
    for (; j + 4 <= bins; j += 4)
    {
        // j & 12 picks one of four blocks of four spare cells, so consecutive groups use different
        // cells: j = 1 uses spare + 0 to 3, and j = 5 uses spare + 4 to 7.
        const auto spareCell = _mm_add_epi32 (_mm_set1_epi32 (k.spareCell (j & 12)), spareLanes4);
        const auto m = _mm_loadu_ps (magnitudes + j);
        const auto t = _mm_loadu_ps (timeOffsets + j);
        const auto offset = _mm_loadu_ps (frequencyOffsets + j);

        auto passes = _mm_cmpgt_ps (m, threshold4);
        passes = _mm_and_ps (passes, _mm_and_ps (_mm_cmpge_ps (t, negativeHalfLength4), _mm_cmple_ps (t, halfLength4)));
        passes = _mm_and_ps (passes, _mm_and_ps (_mm_cmpgt_ps (offset, negativeBinHz4), _mm_cmplt_ps (offset, binHz4)));

        // Rounds to nearest in the default mode, like roundFloatToInt. An unrepresentable result
        // comes out negative, so it fails the slot test.
        const auto slot = _mm_cvtps_epi32 (_mm_div_ps (_mm_add_ps (halfLength4, t), hop4));
        const auto slotInside = _mm_and_si128 (_mm_cmpgt_epi32 (slot, minusOne4), _mm_cmplt_epi32 (slot, count4));
        passes = _mm_and_ps (passes, _mm_castsi128_ps (slotInside));

        const auto f = _mm_add_ps (_mm_loadu_ps (centres + j), offset);
        passes = _mm_and_ps (passes, _mm_and_ps (_mm_cmpgt_ps (f, low4), _mm_cmplt_ps (f, high4)));

        // When no lane passes, the spare cells and zero codes are written at once and the table
        // lookups are skipped.
        if (_mm_movemask_ps (passes) == 0)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (cellOf + j), spareCell);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (codeOf + j), _mm_setzero_si128());
            continue; // nothing to place here (silence, or every bin out of bounds)
        }

        // Position through the scale's table (as FrequencyScale::State::frequencyToPosition).
        const auto x = _mm_mul_ps (_mm_sub_ps (f, scaleLow4), step4);
        const auto inTable = _mm_and_ps (_mm_cmpge_ps (x, zero4), _mm_cmplt_ps (x, lastPoint4)); // false for NaN
        // Lanes outside the table are zeroed, so their loads read index 0, which stays in bounds.
        // The correction below overwrites them, or the placed mask discards them.
        const auto xi = _mm_and_ps (x, inTable);
        const auto i = _mm_cvttps_epi32 (xi);
        const auto fraction = _mm_sub_ps (xi, _mm_cvtepi32_ps (i));
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), i);

        // Each lane's two neighbouring table entries in one 8-byte load.
        const auto p01 = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (table + index[0])),
                                             _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (table + index[1])));
        const auto p23 = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (table + index[2])),
                                             _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (table + index[3])));
        // Even floats of each 8-byte pair are the entries at each lane's index (ea), and odd
        // floats are the next entries (eb). Because x < lastPoint, index + 1 is still within the
        // table.
        const auto ea = _mm_shuffle_ps (_mm_castsi128_ps (p01), _mm_castsi128_ps (p23), _MM_SHUFFLE (2, 0, 2, 0));
        const auto eb = _mm_shuffle_ps (_mm_castsi128_ps (p01), _mm_castsi128_ps (p23), _MM_SHUFFLE (3, 1, 3, 1));
        // Linear interpolation: entries 0.40 and 0.42 with fraction 0.25 give 0.405.
        auto position = _mm_add_ps (ea, _mm_mul_ps (fraction, _mm_sub_ps (eb, ea)));

        if (const auto outside = _mm_movemask_ps (_mm_andnot_ps (inTable, passes)); outside != 0) // rare: the range's ends
        {
            _mm_store_ps (lanes, position);
            _mm_store_ps (frequencies, f);
            for (int lane = 0; lane < 4; ++lane)
                if ((outside >> lane) & 1)
                    lanes[lane] = k.scale->frequencyToPosition (frequencies[lane], k.scaleType);
            position = _mm_load_ps (lanes);
        }

        // Same row formula as updateFor, with the same rounding.
        const auto row = _mm_cvtps_epi32 (_mm_mul_ps (lastRow4, _mm_sub_ps (one4, position)));

        // Codes through the level table's buckets (as LevelCodeTable::fromMagnitude).
        const auto bucket = _mm_sub_epi32 (_mm_srli_epi32 (_mm_castps_si128 (m), LevelCodeTable::bucketShift), firstBucket4);
        // Positive magnitudes have a clear sign bit, so the shifted bits order the buckets by
        // size. Buckets outside the table's range are flagged here.
        const auto inBuckets = _mm_and_si128 (_mm_cmpgt_epi32 (bucket, minusOne4), _mm_cmplt_epi32 (bucket, numBuckets4));
        // Out-of-range buckets read bucket 0, which stays in bounds; those lanes are recomputed
        // below.
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), _mm_and_si128 (bucket, inBuckets));

        const auto b01 = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (buckets + 2 * index[0])),
                                             _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (buckets + 2 * index[1])));
        // Each bucket is two floats, which is why the index is doubled.
        const auto b23 = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (buckets + 2 * index[2])),
                                             _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (buckets + 2 * index[3])));
        // Per lane: threshold (32 bits), below and above (16 bits each).
        const auto thresholds = _mm_shuffle_ps (_mm_castsi128_ps (b01), _mm_castsi128_ps (b23), _MM_SHUFFLE (2, 0, 2, 0));
        const auto codePairs = _mm_castps_si128 (_mm_shuffle_ps (_mm_castsi128_ps (b01), _mm_castsi128_ps (b23), _MM_SHUFFLE (3, 1, 3, 1)));
        const auto below = _mm_and_si128 (codePairs, lowHalf4);
        const auto above = _mm_srli_epi32 (codePairs, 16);
        // A magnitude at or above the bucket's threshold takes the above code, and otherwise the
        // below code.
        const auto reaches = _mm_castps_si128 (_mm_cmpge_ps (m, thresholds));
        auto code = _mm_or_si128 (_mm_and_si128 (reaches, above), _mm_andnot_si128 (reaches, below));

        // A bucket whose below code is mixed, or that lies out of range, cannot give the code from
        // the table alone. Passing lanes with such buckets take the exact scalar call.
        const auto tableHolds = _mm_andnot_si128 (_mm_cmpeq_epi32 (below, mixed4), inBuckets);
        if (const auto exact = _mm_movemask_ps (_mm_andnot_ps (_mm_castsi128_ps (tableHolds), passes)); exact != 0) // rare
        {
            _mm_store_si128 (reinterpret_cast<__m128i*> (codes), code);
            for (int lane = 0; lane < 4; ++lane)
                if ((exact >> lane) & 1)
                    codes[lane] = k.levels->fromMagnitude (magnitudes[j + lane]);
            code = _mm_load_si128 (reinterpret_cast<const __m128i*> (codes));
        }

        const auto rowInside = _mm_and_si128 (_mm_cmpgt_epi32 (row, minusOne4), _mm_cmplt_epi32 (row, numRows4));
        // A lane is placed only if it passed every test, its row is inside and its code is not 0.
        // The andnot with all ones inverts the code == 0 mask.
        const auto placed = _mm_and_si128 (_mm_and_si128 (_mm_castps_si128 (passes), rowInside),
                                           _mm_andnot_si128 (_mm_cmpeq_epi32 (code, _mm_setzero_si128()), minusOne4));

        // Slot s lies at ((head + s) mod count) x rows (exact in floats: below 2^24).
        auto s = _mm_add_epi32 (_mm_and_si128 (slot, placed), head4);
        s = _mm_sub_epi32 (s, _mm_and_si128 (_mm_cmpgt_epi32 (s, lastSlot4), count4));
        const auto cell = _mm_add_epi32 (_mm_cvttps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (s), rowsF4)), row);

        // Lanes that are not placed take their spare cell.
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (cellOf + j),
                          _mm_or_si128 (_mm_and_si128 (placed, cell), _mm_andnot_si128 (placed, spareCell)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (codeOf + j), _mm_and_si128 (placed, code));
    }

    return j;
}

/** For eight lanes: first[lane] = base[index[lane]], second[lane] = base[index[lane] + 1].
    Eight 8-byte loads: on some processors (AMD's among them) much faster than
    the processor's own gather instructions. */
__attribute__ ((target ("avx2"))) inline void loadPairs (const float* base, __m256i index, __m256& first, __m256& second) noexcept
{
    alignas (32) std::int32_t i[8];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (i), index);

    // One 8-byte load brings base[at] and base[at + 1] together.
    auto pair = [base] (std::int32_t at) { return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (base + at))); };
    const auto p01 = _mm_movelh_ps (pair (i[0]), pair (i[1]));
    const auto p23 = _mm_movelh_ps (pair (i[2]), pair (i[3]));
    const auto p45 = _mm_movelh_ps (pair (i[4]), pair (i[5]));
    const auto p67 = _mm_movelh_ps (pair (i[6]), pair (i[7]));
    const auto lowHalf = _mm256_insertf128_ps (_mm256_castps128_ps256 (p01), p45, 1);  // lanes 0, 1 | 4, 5
    const auto highHalf = _mm256_insertf128_ps (_mm256_castps128_ps256 (p23), p67, 1); // lanes 2, 3 | 6, 7
    // The shuffles work within each 128-bit half, so the even and odd floats come out in lane
    // order 0 to 7.
    first = _mm256_shuffle_ps (lowHalf, highHalf, _MM_SHUFFLE (2, 0, 2, 0));
    second = _mm256_shuffle_ps (lowHalf, highHalf, _MM_SHUFFLE (3, 1, 3, 1));
}

/** The same as placeSse2, eight at a time. */
__attribute__ ((target ("avx2"))) int placeAvx2 (const Kernel& k, int j) noexcept
{
    // Local copies: the stores below could otherwise alias the kernel's fields,
    // which would then be read again for every group of bins.
    const auto* const magnitudes = k.magnitudes;
    const auto* const timeOffsets = k.timeOffsets;
    const auto* const frequencyOffsets = k.frequencyOffsets;
    const auto* const centres = k.centres;
    const auto* const table = k.table;
    const auto* const buckets = reinterpret_cast<const float*> (k.buckets);
    auto* const cellOf = k.cell;
    auto* const codeOf = k.code;
    const auto bins = k.bins;

    const auto threshold8 = _mm256_set1_ps (magnitudeThreshold);
    const auto halfLength8 = _mm256_set1_ps (k.halfLength), negativeHalfLength8 = _mm256_set1_ps (-k.halfLength);
    const auto hop8 = _mm256_set1_ps (k.hopLength);
    const auto binHz8 = _mm256_set1_ps (k.binHz), negativeBinHz8 = _mm256_set1_ps (-k.binHz);
    const auto low8 = _mm256_set1_ps (k.lowHz), high8 = _mm256_set1_ps (k.highHz);
    const auto count8 = _mm256_set1_epi32 (k.slotCount), lastSlot8 = _mm256_set1_epi32 (k.slotCount - 1);
    const auto head8 = _mm256_set1_epi32 (k.head);
    const auto rowsF8 = _mm256_set1_ps ((float) k.rows);
    const auto numRows8 = _mm256_set1_epi32 (k.rows), minusOne8 = _mm256_set1_epi32 (-1);
    const auto scaleLow8 = _mm256_set1_ps (k.scaleLow), step8 = _mm256_set1_ps (k.tableStep);
    const auto lastPoint8 = _mm256_set1_ps (k.lastPoint), zero8 = _mm256_setzero_ps(), one8 = _mm256_set1_ps (1.0f);
    const auto lastRow8 = _mm256_set1_ps (k.lastRow);
    const auto firstBucket8 = _mm256_set1_epi32 ((int) LevelCodeTable::firstBucket);
    const auto numBuckets8 = _mm256_set1_epi32 ((int) LevelCodeTable::numBuckets);
    const auto mixed8 = _mm256_set1_epi32 (LevelCodeTable::mixed), lowHalf8 = _mm256_set1_epi32 (0xffff);
    const auto spareLanes8 = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);

    alignas (32) std::int32_t codes[8];
    alignas (32) float lanes[8], frequencies[8];

    for (; j + 8 <= bins; j += 8)
    {
        // j & 8 alternates groups between the two halves of the spare cells: j = 1 uses spare + 0
        // to 7, and j = 9 uses spare + 8 to 15.
        const auto spareCell = _mm256_add_epi32 (_mm256_set1_epi32 (k.spareCell (j & 8)), spareLanes8);
        const auto m = _mm256_loadu_ps (magnitudes + j);
        const auto t = _mm256_loadu_ps (timeOffsets + j);
        const auto offset = _mm256_loadu_ps (frequencyOffsets + j);

        auto passes = _mm256_cmp_ps (m, threshold8, _CMP_GT_OQ);
        passes = _mm256_and_ps (passes, _mm256_and_ps (_mm256_cmp_ps (t, negativeHalfLength8, _CMP_GE_OQ),
                                                       _mm256_cmp_ps (t, halfLength8, _CMP_LE_OQ)));
        passes = _mm256_and_ps (passes, _mm256_and_ps (_mm256_cmp_ps (offset, negativeBinHz8, _CMP_GT_OQ),
                                                       _mm256_cmp_ps (offset, binHz8, _CMP_LT_OQ)));

        const auto slot = _mm256_cvtps_epi32 (_mm256_div_ps (_mm256_add_ps (halfLength8, t), hop8));
        // AVX2 has only a greater-than integer compare, so slot < count is written as count >
        // slot.
        const auto slotInside = _mm256_and_si256 (_mm256_cmpgt_epi32 (slot, minusOne8), _mm256_cmpgt_epi32 (count8, slot));
        passes = _mm256_and_ps (passes, _mm256_castsi256_ps (slotInside));

        const auto f = _mm256_add_ps (_mm256_loadu_ps (centres + j), offset);
        passes = _mm256_and_ps (passes, _mm256_and_ps (_mm256_cmp_ps (f, low8, _CMP_GT_OQ), _mm256_cmp_ps (f, high8, _CMP_LT_OQ)));

        if (_mm256_movemask_ps (passes) == 0)
        {
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (cellOf + j), spareCell);
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (codeOf + j), _mm256_setzero_si256());
            continue; // nothing to place here (silence, or every bin out of bounds)
        }

        // Position through the scale's table (as FrequencyScale::State::frequencyToPosition).
        const auto x = _mm256_mul_ps (_mm256_sub_ps (f, scaleLow8), step8);
        const auto inTable = _mm256_and_ps (_mm256_cmp_ps (x, zero8, _CMP_GE_OQ), _mm256_cmp_ps (x, lastPoint8, _CMP_LT_OQ));
        const auto xi = _mm256_and_ps (x, inTable);
        const auto i = _mm256_cvttps_epi32 (xi);
        const auto fraction = _mm256_sub_ps (xi, _mm256_cvtepi32_ps (i));
        __m256 ea, eb;
        loadPairs (table, i, ea, eb);
        auto position = _mm256_add_ps (ea, _mm256_mul_ps (fraction, _mm256_sub_ps (eb, ea)));

        if (const auto outside = _mm256_movemask_ps (_mm256_andnot_ps (inTable, passes)); outside != 0) // rare: the range's ends
        {
            _mm256_store_ps (lanes, position);
            _mm256_store_ps (frequencies, f);
            for (int lane = 0; lane < 8; ++lane)
                if ((outside >> lane) & 1)
                    lanes[lane] = k.scale->frequencyToPosition (frequencies[lane], k.scaleType);
            position = _mm256_load_ps (lanes);
        }

        const auto row = _mm256_cvtps_epi32 (_mm256_mul_ps (lastRow8, _mm256_sub_ps (one8, position)));

        // Codes through the level table's buckets (as LevelCodeTable::fromMagnitude).
        const auto bucket = _mm256_sub_epi32 (_mm256_srli_epi32 (_mm256_castps_si256 (m), LevelCodeTable::bucketShift), firstBucket8);
        const auto inBuckets = _mm256_and_si256 (_mm256_cmpgt_epi32 (bucket, minusOne8), _mm256_cmpgt_epi32 (numBuckets8, bucket));
        __m256 thresholds, codeHalves;
        // The index is doubled because each bucket holds two floats.
        loadPairs (buckets, _mm256_slli_epi32 (_mm256_and_si256 (bucket, inBuckets), 1),
                   thresholds, codeHalves);
        const auto codePairs = _mm256_castps_si256 (codeHalves);
        const auto below = _mm256_and_si256 (codePairs, lowHalf8);
        const auto above = _mm256_srli_epi32 (codePairs, 16);
        // Every mask lane is all ones or all zeros, so the byte blend selects whole lanes.
        auto code = _mm256_blendv_epi8 (below, above, _mm256_castps_si256 (_mm256_cmp_ps (m, thresholds, _CMP_GE_OQ)));

        const auto tableHolds = _mm256_andnot_si256 (_mm256_cmpeq_epi32 (below, mixed8), inBuckets);
        if (const auto exact = _mm256_movemask_ps (_mm256_andnot_ps (_mm256_castsi256_ps (tableHolds), passes)); exact != 0) // rare
        {
            _mm256_store_si256 (reinterpret_cast<__m256i*> (codes), code);
            for (int lane = 0; lane < 8; ++lane)
                if ((exact >> lane) & 1)
                    codes[lane] = k.levels->fromMagnitude (magnitudes[j + lane]);
            code = _mm256_load_si256 (reinterpret_cast<const __m256i*> (codes));
        }

        const auto rowInside = _mm256_and_si256 (_mm256_cmpgt_epi32 (row, minusOne8), _mm256_cmpgt_epi32 (numRows8, row));
        // Keeps lanes that passed every test and have their row inside, minus those with code 0.
        const auto placed = _mm256_andnot_si256 (_mm256_cmpeq_epi32 (code, _mm256_setzero_si256()),
                                                 _mm256_and_si256 (_mm256_castps_si256 (passes), rowInside));

        // Slot s lies at ((head + s) mod count) x rows (exact in floats: below 2^24).
        auto s = _mm256_add_epi32 (_mm256_and_si256 (slot, placed), head8);
        s = _mm256_sub_epi32 (s, _mm256_and_si256 (_mm256_cmpgt_epi32 (s, lastSlot8), count8));
        const auto cell = _mm256_add_epi32 (_mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_cvtepi32_ps (s), rowsF8)), row);

        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (cellOf + j), _mm256_blendv_epi8 (spareCell, cell, placed));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (codeOf + j), _mm256_and_si256 (placed, code));
    }

    return j;
}

bool hasAvx2() noexcept
{
    // The static local asks the processor once, and its first use initialises it in a thread-safe
    // way.
    static const bool available = __builtin_cpu_supports ("avx2");
    return available;
}
#endif
} // namespace

void ReassignedPlacement::advance (int count, int numRows)
{
    // There is always at least one slot, and the row count is never negative.
    count = std::max (1, count);
    numRows = std::max (0, numRows);

    if (count != slotCount || numRows != rows)
    {
        // Keep what the slots that remain hold (as far as their rows remain), in order.
        std::vector<Code> resized ((size_t) count * (size_t) numRows + spareCells, 0);
        const auto keptRows = (size_t) std::min (numRows, rows);

        // Copies the slots in logical order, so slot s becomes column s and head can restart at 0.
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
    // Clears logical slot 0, which then becomes the last slot: with 4 slots and head 1, column 1
    // is emptied, head becomes 2, and column 1 is now slot 3.
    std::fill (leaving, leaving + rows, (Code) 0);
    head = (head + 1) % slotCount;
}

void ReassignedPlacement::placeScalar (const Job& job)
{
    if (slotCount <= 0 || rows <= 0 || job.frame.timeOffsets == nullptr || job.frame.frequencyOffsets == nullptr)
        return;

    const FrameConstants k (job);
    const auto& frame = job.frame;
    const auto floor = job.levels->getFloorDb();
    const auto ceiling = job.levels->getCeilingDb();

    // Bin 0 is never placed, here or in place.
    for (int j = 1; j < k.usableBins; ++j)
    {
        const auto magnitude = frame.magnitudes[j];
        const auto t = frame.timeOffsets[j];
        const auto offset = frame.frequencyOffsets[j];

        if (! (magnitude > magnitudeThreshold) || ! (t >= -k.halfLength && t <= k.halfLength))
            continue;

        const auto slot = juce::roundToInt ((k.halfLength + t) / k.hopLength);
        if (slot < 0 || slot >= slotCount || ! (offset > -job.binHz && offset < job.binHz))
            continue;

        const auto f = job.binCentres[j] + offset;
        if (! (f > job.lowHz && f < job.highHz))
            continue;

        // Works out the code from the floor and ceiling directly, without the level table's
        // buckets.
        const auto code = LevelCodeTable::codeForMagnitude (magnitude, floor, ceiling);
        if (code == 0)
            continue;

        const auto row = juce::roundToInt (k.lastRow * (1.0f - job.scale->frequencyToPosition (f, job.scaleType)));
        if (row < 0 || row >= rows)
            continue;

        auto& cell = values[(size_t) ((head + slot) % slotCount) * (size_t) rows + (size_t) row];
        // Several bins can land in one cell, and the cell keeps the largest code among them.
        cell = std::max (cell, code);
    }
}

ReassignedPlacement::Implementation ReassignedPlacement::getFastestImplementation() noexcept
{
   #if NURE_PLACEMENT_X86
    // AVX2 support is checked at run time, while the x86 choice is made at compile time.
    return hasAvx2() ? Implementation::avx2 : Implementation::sse2;
   #else
    return Implementation::plain;
   #endif
}

bool ReassignedPlacement::isAvailable (Implementation implementation) noexcept
{
   #if NURE_PLACEMENT_X86
    return implementation != Implementation::avx2 || hasAvx2();
   #else
    return implementation == Implementation::plain;
   #endif
}

void ReassignedPlacement::place (const Job& job)
{
    place (job, getFastestImplementation());
}

void ReassignedPlacement::place (const Job& job, Implementation implementation)
{
    if (slotCount <= 0 || rows <= 0 || job.frame.timeOffsets == nullptr || job.frame.frequencyOffsets == nullptr)
        return;

    const FrameConstants constants (job);
    const auto& scale = *job.scale;
    // The buffers are members, so their memory is reused from frame to frame.
    cellOfBin.resize ((size_t) std::max (0, constants.usableBins));
    codeOfBin.resize ((size_t) std::max (0, constants.usableBins));

    Kernel k;
    k.magnitudes = job.frame.magnitudes;
    k.timeOffsets = job.frame.timeOffsets;
    k.frequencyOffsets = job.frame.frequencyOffsets;
    k.centres = job.binCentres;
    k.halfLength = constants.halfLength;
    k.hopLength = constants.hopLength;
    k.binHz = job.binHz;
    k.lowHz = job.lowHz;
    k.highHz = job.highHz;
    k.lastRow = constants.lastRow;
    k.slotCount = slotCount;
    k.rows = rows;
    k.head = head;
    k.bins = constants.usableBins;
    // Matches the spare cells that advance allocates after slotCount * rows grid cells.
    k.spare = slotCount * rows;
    // Other scale types get no table, so the vector loops do not run and updateFor asks the scale
    // directly.
    k.table = job.scaleType == FrequencyScale::linear        ? scale.linearTable.data()
            : job.scaleType == FrequencyScale::logarithmic ? scale.logTable.data()
                                                            : nullptr;
    k.scaleLow = scale.minFrequency;
    k.lastPoint = (float) (scale.tableSize - 1);
    // Converts Hz to a table index: with a range of 0 to 20000 Hz and 20001 entries, lastPoint is
    // 20000 and the step is 1.
    k.tableStep = k.lastPoint / (scale.maxFrequency - scale.minFrequency);
    k.buckets = job.levels->getBuckets();
    k.scale = &scale;
    k.scaleType = job.scaleType;
    k.levels = job.levels;
    k.cell = cellOfBin.data();
    k.code = codeOfBin.data();

    // First the update of every bin's cell (a bin that is not placed updates a
    // spare cell with code 0: no jumps, as with noise every test is a coin toss),
    // then the updates themselves, whose memory reads can all overlap.
    int j = 1;

   #if NURE_PLACEMENT_X86
    // With at least two entries and a positive range, tableStep is finite and index + 1 exists.
    const auto tablesUsable = k.table != nullptr && k.buckets != nullptr
                           && scale.maxFrequency > scale.minFrequency && scale.tableSize >= 2;

    // AVX2 takes groups of eight, SSE2 then takes groups of four from where it stopped, and the
    // scalar loop finishes. With 20 usable bins, AVX2 does bins 1 to 16 and the loop does 17 to
    // 19.
    if (tablesUsable && implementation == Implementation::avx2 && hasAvx2())
        j = placeAvx2 (k, j);

    if (tablesUsable && implementation != Implementation::plain)
        j = placeSse2 (k, j);
   #else
    juce::ignoreUnused (implementation);
   #endif

    // This also handles every bin when the vector loops do not run.
    for (; j < k.bins; ++j)
        k.updateFor (j);

    // __restrict declares that these arrays do not overlap, so the loads of the loop can overlap
    // one another.
    auto* __restrict cells = values.data();
    const auto* __restrict cellOf = k.cell;
    const auto* __restrict codeOf = k.code;

    for (j = 1; j < k.bins; ++j)
    {
        // Bins that are not placed hit spare cells with code 0, which never raises a cell's value.
        auto& value = cells[cellOf[j]];
        value = std::max (value, (Code) codeOf[j]);
    }
}
} // namespace vk::nure
