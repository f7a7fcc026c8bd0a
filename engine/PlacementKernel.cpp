/*
 * Turns the bins of one analysis frame into a list of packed placements, each a level code shifted
 * up by cellBits over a cell index. The cell is a row within one of slotCount time slots of a ring
 * that starts at head. A bin is placed only if its magnitude passes the threshold, its time offset
 * rounds to a slot in range, its frequency offset stays within one binHz, its corrected frequency
 * lies strictly between lowHz and highHz, its code is nonzero and its row lies inside the slot.
 * updateFor does one bin; placeSse2, placeAvx2 and placeAvx512 run the same tests on 4, 8 and 16
 * bins at a time (the wider two also skip bin 0), append to placements, advance numPlacements and
 * return the first bin they did not handle. Lanes whose position or code the fast arithmetic
 * cannot settle are redone with the scalar scale and level calls.
 */
#include "engine/PlacementKernel.h"

#include "engine/BinRowSteps.h"

// The vector code rounds as the plain rules do: no product is fused with a sum
// behind its back (where the processor can fuse, the compiler otherwise may;
// a fused operation written out, as in an estimate, stays fused).
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC optimize ("fp-contract=off")
#endif

#include <algorithm>
#include <cstdint>
#include <limits>

#if defined(__x86_64__) || defined(_M_X64)
 #include <immintrin.h>
 // Selects the vector paths. Elsewhere, the place functions hand back j untouched and every has
 // function reports false.
 #define NURE_PLACEMENT_X86 1
#else
 #define NURE_PLACEMENT_X86 0
#endif

namespace vk::nure
{
namespace
{
/** juce::roundToInt for a float (the nearest integer, halves to the even one):
    one conversion instruction where the processor has it. Only used on values
    that fit an int. */
inline int roundFloatToInt (float value) noexcept
{
   #if NURE_PLACEMENT_X86
    // cvtss2si rounds by the processor's current mode, which is round to nearest even unless it
    // has been changed.
    return _mm_cvtss_si32 (_mm_set_ss (value));
   #else
    return juce::roundToInt (value);
   #endif
}

// Spare cells are addressed as spareCell (j & 12) or spareCell (j & 8) plus the lane, so a group
// of 16 bins never reaches past spare index 15.
static_assert (BinRowSteps::groupSize == 16, "the vector code takes bins in groups of 16");
static_assert (PlacementKernel::spareCells == 16, "one spare cell per lane of the widest vector");

/** How far ahead (in bins) the vector code asks for the frame's next lines. */
constexpr int prefetchDistance = 256;
} // namespace

void PlacementKernel::updateFor (int j) noexcept
{
    const auto magnitude = magnitudes[j];
    const auto t = timeOffsets[j];
    const auto offset = frequencyOffsets[j];

    // The tests are combined with & rather than &&, so every one is evaluated; the vector paths
    // make the same tests lane by lane.
    auto passes = magnitude > magnitudeThreshold;
    passes &= (t >= -halfLength) & (t <= halfLength);
    // For example, halfLength 1024, hopLength 512 and t = -300 give 724 / 512 = 1.41, which is
    // slot 1. t = 1024 gives slot 4, so slotCount must be above 4 for that bin to pass.
    const auto slot = roundFloatToInt ((halfLength + t) / hopLength);
    passes &= (slot >= 0) & (slot < slotCount);
    passes &= (offset > -binHz) & (offset < binHz);
    // f is the bin centre moved by its frequency offset, which the test above held within one
    // binHz either side.
    const auto f = centres[j] + offset;
    passes &= (f > lowHz) & (f < highHz);

    if (! passes)
        return;

    const auto level = levels->fromMagnitude (magnitude);
    // Position 1 maps to row 0 and position 0 to lastRow, so higher frequencies land in lower
    // rows. For example, lastRow 511 and position 0.25 give 383.25, which is row 383.
    const auto row = roundFloatToInt (lastRow * (1.0f - scale->frequencyToPosition (f, scaleType)));

    // A zero code is never listed. The cell is the slot's place in the ring times rows, plus the
    // row: head 3, slot 2, slotCount 4 and rows 512 give ((3 + 2) % 4) x 512 + row = 512 + row.
    if (level != 0 && row >= 0 && row < rows)
        placements[numPlacements++] = placement (((head + slot) % slotCount) * rows + row, level);
}

#if NURE_PLACEMENT_X86
// GCC 12's AVX-512 intrinsics start many results from a deliberately undefined
// vector, which its own flow analysis then reports as maybe used uninitialised.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace
{
/** For eight lanes: first[lane] = base[index[lane]], second[lane] = base[index[lane] + 1].
    Eight 8-byte loads: on some processors (AMD's among them) much faster than
    the processor's own gather instructions. */
__attribute__ ((target ("avx2"))) inline void loadPairs (const float* base, __m256i index, __m256& first, __m256& second) noexcept
{
    // The indices go through memory so each lane can address its own pair. Every index must have a
    // readable float after it.
    alignas (32) std::int32_t i[8];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (i), index);

    // _mm_loadl_epi64 makes no claim on alignment (a float pair need not sit on 8 bytes).
    auto pair = [base] (std::int32_t at) { return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (base + at))); };
    // Each p holds two lanes' pairs, first value then second: p01 is a0 b0 a1 b1.
    const auto p01 = _mm_movelh_ps (pair (i[0]), pair (i[1]));
    const auto p23 = _mm_movelh_ps (pair (i[2]), pair (i[3]));
    const auto p45 = _mm_movelh_ps (pair (i[4]), pair (i[5]));
    const auto p67 = _mm_movelh_ps (pair (i[6]), pair (i[7]));
    const auto lowHalf = _mm256_insertf128_ps (_mm256_castps128_ps256 (p01), p45, 1);  // lanes 0, 1 | 4, 5
    const auto highHalf = _mm256_insertf128_ps (_mm256_castps128_ps256 (p23), p67, 1); // lanes 2, 3 | 6, 7
    // Within each 128-bit half, this takes elements 0 and 2 of lowHalf, then of highHalf, giving
    // a0 a1 a2 a3 | a4 a5 a6 a7. That is why pairs 4 and 5 sit in lowHalf's upper half. The 3, 1
    // selector picks the b values the same way.
    first = _mm256_shuffle_ps (lowHalf, highHalf, _MM_SHUFFLE (2, 0, 2, 0));
    second = _mm256_shuffle_ps (lowHalf, highHalf, _MM_SHUFFLE (3, 1, 3, 1));
}

/** The same for sixteen lanes. */
__attribute__ ((target ("avx512f"))) inline void loadPairs (const float* base, __m512i index, __m512& first, __m512& second) noexcept
{
    // Two eight-lane loads. The halves are joined as doubles because AVX-512F alone offers a
    // 256-bit insert only for 64-bit elements.
    __m256 first0, second0, first1, second1;
    loadPairs (base, _mm512_castsi512_si256 (index), first0, second0);
    loadPairs (base, _mm512_extracti64x4_epi64 (index, 1), first1, second1);
    first = _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (first0)), _mm256_castps_pd (first1), 1));
    second = _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (second0)), _mm256_castps_pd (second1), 1));
}

/** The dB value of positive, finite, normal magnitudes, 20 log10 (m), within
    LevelCodeTable::maximumDbError x max (|dB|, 1) (checked against the library's
    logarithm for every float from 1e-7 to 1e12: at most 3.7 x 2^-23). With
    m = 2^e x x, x within [sqrt (1/2), sqrt (2)): ln x = 2 atanh (s), s = (x - 1) / (x + 1),
    as its series up to s^9. Other magnitudes give values that mean nothing. */
__attribute__ ((target ("avx2,fma"))) inline __m256 estimateDb (__m256 m) noexcept
{
    const auto bits = _mm256_castps_si256 (m);
    // e is the whole power of two that, taken out of the exponent field, leaves x within the range
    // above. The arithmetic shift keeps e negative for small magnitudes. For example, m = 8 gives
    // e = 3 and x = 1.
    const auto e = _mm256_srai_epi32 (_mm256_sub_epi32 (bits, _mm256_set1_epi32 (0x3f3504f3)), 23);
    // Subtracting e from the exponent field divides by 2^e exactly, which holds only for normal
    // magnitudes.
    const auto x = _mm256_castsi256_ps (_mm256_sub_epi32 (bits, _mm256_slli_epi32 (e, 23)));
    const auto one = _mm256_set1_ps (1.0f);
    // Over that range |s| stays below 0.172, so the short series suffices.
    const auto s = _mm256_div_ps (_mm256_sub_ps (x, one), _mm256_add_ps (x, one));
    const auto s2 = _mm256_mul_ps (s, s);
    // Horner's rule in s^2 for 1 + s^2/3 + s^4/5 + s^6/7 + s^8/9; multiplied by 2s, it gives ln x.
    auto p = _mm256_fmadd_ps (_mm256_set1_ps (1.0f / 9.0f), s2, _mm256_set1_ps (1.0f / 7.0f));
    p = _mm256_fmadd_ps (p, s2, _mm256_set1_ps (1.0f / 5.0f));
    p = _mm256_fmadd_ps (p, s2, _mm256_set1_ps (1.0f / 3.0f));
    p = _mm256_fmadd_ps (p, s2, one);
    const auto lnX = _mm256_mul_ps (_mm256_add_ps (s, s), p);
    // ln m = e ln 2 + ln x. For m = 8, s = 0 and ln m = 3 x 0.693 = 2.079, which gives 18.06 dB.
    const auto ln = _mm256_fmadd_ps (_mm256_cvtepi32_ps (e), _mm256_set1_ps (0.693147180559945f), lnX);
    return _mm256_mul_ps (ln, _mm256_set1_ps (8.68588963806503655f)); // 20 / ln 10
}

/** The same, sixteen at a time (the same operations: the same values). */
__attribute__ ((target ("avx512f"))) inline __m512 estimateDb (__m512 m) noexcept
{
    const auto bits = _mm512_castps_si512 (m);
    const auto e = _mm512_srai_epi32 (_mm512_sub_epi32 (bits, _mm512_set1_epi32 (0x3f3504f3)), 23);
    const auto x = _mm512_castsi512_ps (_mm512_sub_epi32 (bits, _mm512_slli_epi32 (e, 23)));
    const auto one = _mm512_set1_ps (1.0f);
    const auto s = _mm512_div_ps (_mm512_sub_ps (x, one), _mm512_add_ps (x, one));
    const auto s2 = _mm512_mul_ps (s, s);
    auto p = _mm512_fmadd_ps (_mm512_set1_ps (1.0f / 9.0f), s2, _mm512_set1_ps (1.0f / 7.0f));
    p = _mm512_fmadd_ps (p, s2, _mm512_set1_ps (1.0f / 5.0f));
    p = _mm512_fmadd_ps (p, s2, _mm512_set1_ps (1.0f / 3.0f));
    p = _mm512_fmadd_ps (p, s2, one);
    const auto lnX = _mm512_mul_ps (_mm512_add_ps (s, s), p);
    const auto ln = _mm512_fmadd_ps (_mm512_cvtepi32_ps (e), _mm512_set1_ps (0.693147180559945f), lnX);
    return _mm512_mul_ps (ln, _mm512_set1_ps (8.68588963806503655f));
}
} // namespace

// Four bins per step from j until fewer than four remain. Each step appends exactly four entries,
// with spare cells standing in for lanes not placed, so the list needs room for four entries per
// group.
int PlacementKernel::placeSse2 (int j) noexcept
{
    // Local copies: the stores below could otherwise alias the kernel's fields,
    // which would then be read again for every group of bins.
    const auto* const magnitudesIn = magnitudes;
    const auto* const timeOffsetsIn = timeOffsets;
    const auto* const frequencyOffsetsIn = frequencyOffsets;
    const auto* const centresIn = centres;
    const auto* const tableIn = table;
    const auto* const bucketsIn = reinterpret_cast<const float*> (buckets);
    auto* const list = placements;
    auto listed = numPlacements;
    const auto numBins = bins;

    const auto threshold4 = _mm_set1_ps (magnitudeThreshold);
    const auto halfLength4 = _mm_set1_ps (halfLength), negativeHalfLength4 = _mm_set1_ps (-halfLength);
    const auto hop4 = _mm_set1_ps (hopLength);
    const auto binHz4 = _mm_set1_ps (binHz), negativeBinHz4 = _mm_set1_ps (-binHz);
    const auto low4 = _mm_set1_ps (lowHz), high4 = _mm_set1_ps (highHz);
    // lastSlot4 lets the ring wrap with one conditional subtraction instead of a division.
    const auto count4 = _mm_set1_epi32 (slotCount), lastSlot4 = _mm_set1_epi32 (slotCount - 1);
    const auto head4 = _mm_set1_epi32 (head);
    const auto rowsF4 = _mm_set1_ps ((float) rows);
    const auto numRows4 = _mm_set1_epi32 (rows), minusOne4 = _mm_set1_epi32 (-1);
    const auto scaleLow4 = _mm_set1_ps (scaleLow), step4 = _mm_set1_ps (tableStep);
    const auto lastPoint4 = _mm_set1_ps (lastPoint), zero4 = _mm_setzero_ps(), one4 = _mm_set1_ps (1.0f);
    const auto lastRow4 = _mm_set1_ps (lastRow);
    const auto firstBucket4 = _mm_set1_epi32 ((int) LevelCodeTable::firstBucket);
    const auto numBuckets4 = _mm_set1_epi32 ((int) LevelCodeTable::numBuckets);
    const auto mixed4 = _mm_set1_epi32 (LevelCodeTable::mixed), lowHalf4 = _mm_set1_epi32 (0xffff);
    const auto spareLanes4 = _mm_setr_epi32 (0, 1, 2, 3);

    alignas (16) std::int32_t index[4], codes[4];
    alignas (16) float lanes[4], frequencies[4];

    for (; j + 4 <= numBins; j += 4)
    {
        // j & 12 picks which four of the 16 spare cells this group uses: j = 36 gives spareCell
        // (4) + 0..3.
        const auto spareCell4 = _mm_add_epi32 (_mm_set1_epi32 (spareCell (j & 12)), spareLanes4);
        const auto m = _mm_loadu_ps (magnitudesIn + j);
        const auto t = _mm_loadu_ps (timeOffsetsIn + j);
        const auto offset = _mm_loadu_ps (frequencyOffsetsIn + j);

        auto passes = _mm_cmpgt_ps (m, threshold4);
        passes = _mm_and_ps (passes, _mm_and_ps (_mm_cmpge_ps (t, negativeHalfLength4), _mm_cmple_ps (t, halfLength4)));
        passes = _mm_and_ps (passes, _mm_and_ps (_mm_cmpgt_ps (offset, negativeBinHz4), _mm_cmplt_ps (offset, binHz4)));

        // Rounds to nearest, like roundFloatToInt. A quotient too large for an int converts to the
        // most negative int, which the range test then rejects.
        const auto slot = _mm_cvtps_epi32 (_mm_div_ps (_mm_add_ps (halfLength4, t), hop4));
        // Written as slot > -1 and slot < count, since the SSE2 integer compares have no
        // greater-or-equal.
        const auto slotInside = _mm_and_si128 (_mm_cmpgt_epi32 (slot, minusOne4), _mm_cmplt_epi32 (slot, count4));
        passes = _mm_and_ps (passes, _mm_castsi128_ps (slotInside));

        const auto f = _mm_add_ps (_mm_loadu_ps (centresIn + j), offset);
        passes = _mm_and_ps (passes, _mm_and_ps (_mm_cmpgt_ps (f, low4), _mm_cmplt_ps (f, high4)));

        // A group with no passing lane still writes four spare entries, keeping the list's growth
        // a fixed four per group.
        if (_mm_movemask_ps (passes) == 0)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (list + listed), spareCell4);
            listed += 4;
            continue; // nothing to place here (silence, or every bin out of bounds)
        }

        // Position through the scale's table (as FrequencyScale::State::frequencyToPosition).
        const auto x = _mm_mul_ps (_mm_sub_ps (f, scaleLow4), step4);
        const auto inTable = _mm_and_ps (_mm_cmpge_ps (x, zero4), _mm_cmplt_ps (x, lastPoint4)); // false for NaN
        // Lanes off the table are zeroed, so their index 0 keeps the table loads in bounds; such
        // lanes are either rejected or redone below.
        const auto xi = _mm_and_ps (x, inTable);
        const auto i = _mm_cvttps_epi32 (xi);
        const auto fraction = _mm_sub_ps (xi, _mm_cvtepi32_ps (i));
        // The indices go through memory because SSE2 has no gather.
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), i);

        // Each lane's two neighbouring table entries in one 8-byte load.
        const auto p01 = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (tableIn + index[0])),
                                             _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (tableIn + index[1])));
        const auto p23 = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (tableIn + index[2])),
                                             _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (tableIn + index[3])));
        // p01 holds lane 0's two entries then lane 1's, and p23 likewise for lanes 2 and 3. The 2,
        // 0, 2, 0 selector takes each lane's entry; 3, 1, 3, 1 takes the entry after it.
        const auto ea = _mm_shuffle_ps (_mm_castsi128_ps (p01), _mm_castsi128_ps (p23), _MM_SHUFFLE (2, 0, 2, 0));
        const auto eb = _mm_shuffle_ps (_mm_castsi128_ps (p01), _mm_castsi128_ps (p23), _MM_SHUFFLE (3, 1, 3, 1));
        // Linear interpolation: entries 0.4 and 0.5 with fraction 0.25 give 0.425.
        auto position = _mm_add_ps (ea, _mm_mul_ps (fraction, _mm_sub_ps (eb, ea)));

        // Passing lanes off the table, including a frequency exactly at lastPoint, take the scalar
        // scale instead.
        if (const auto outside = _mm_movemask_ps (_mm_andnot_ps (inTable, passes)); outside != 0) // rare: the range's ends
        {
            _mm_store_ps (lanes, position);
            _mm_store_ps (frequencies, f);
            for (int lane = 0; lane < 4; ++lane)
                if ((outside >> lane) & 1)
                    lanes[lane] = scale->frequencyToPosition (frequencies[lane], scaleType);
            position = _mm_load_ps (lanes);
        }

        const auto row = _mm_cvtps_epi32 (_mm_mul_ps (lastRow4, _mm_sub_ps (one4, position)));

        // Codes through the level table's buckets (as LevelCodeTable::fromMagnitude).
        const auto bucket = _mm_sub_epi32 (_mm_srli_epi32 (_mm_castps_si128 (m), LevelCodeTable::bucketShift), firstBucket4);
        // A positive float's bits grow with its value, so the shifted bits name a bucket per range
        // of magnitudes. Lanes outside the buckets load bucket 0 and are converted exactly later.
        const auto inBuckets = _mm_and_si128 (_mm_cmpgt_epi32 (bucket, minusOne4), _mm_cmplt_epi32 (bucket, numBuckets4));
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), _mm_and_si128 (bucket, inBuckets));

        // Each bucket is 8 bytes, so bucket b starts at float 2b: a threshold, then a word of two
        // 16-bit codes.
        const auto b01 = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bucketsIn + 2 * index[0])),
                                             _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bucketsIn + 2 * index[1])));
        const auto b23 = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bucketsIn + 2 * index[2])),
                                             _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bucketsIn + 2 * index[3])));
        // Per lane: threshold (32 bits), below and above (16 bits each).
        const auto thresholds = _mm_shuffle_ps (_mm_castsi128_ps (b01), _mm_castsi128_ps (b23), _MM_SHUFFLE (2, 0, 2, 0));
        const auto codePairs = _mm_castps_si128 (_mm_shuffle_ps (_mm_castsi128_ps (b01), _mm_castsi128_ps (b23), _MM_SHUFFLE (3, 1, 3, 1)));
        const auto below = _mm_and_si128 (codePairs, lowHalf4);
        const auto above = _mm_srli_epi32 (codePairs, 16);
        const auto reaches = _mm_castps_si128 (_mm_cmpge_ps (m, thresholds));
        // Takes the above code where the magnitude reaches the bucket's threshold, and the below
        // code otherwise.
        auto codes4 = _mm_or_si128 (_mm_and_si128 (reaches, above), _mm_andnot_si128 (reaches, below));

        // A lane outside the buckets, or one whose low code is the mixed marker, has no answer in
        // the table; such passing lanes go to fromMagnitude.
        const auto tableHolds = _mm_andnot_si128 (_mm_cmpeq_epi32 (below, mixed4), inBuckets);
        if (const auto exact = _mm_movemask_ps (_mm_andnot_ps (_mm_castsi128_ps (tableHolds), passes)); exact != 0) // rare
        {
            _mm_store_si128 (reinterpret_cast<__m128i*> (codes), codes4);
            for (int lane = 0; lane < 4; ++lane)
                if ((exact >> lane) & 1)
                    codes[lane] = levels->fromMagnitude (magnitudesIn[j + lane]);
            codes4 = _mm_load_si128 (reinterpret_cast<const __m128i*> (codes));
        }

        const auto rowInside = _mm_and_si128 (_mm_cmpgt_epi32 (row, minusOne4), _mm_cmplt_epi32 (row, numRows4));
        // A lane is placed only if it passed, its row lies in 0 .. rows - 1 and its code is not 0.
        const auto placed = _mm_and_si128 (_mm_and_si128 (_mm_castps_si128 (passes), rowInside),
                                           _mm_andnot_si128 (_mm_cmpeq_epi32 (codes4, _mm_setzero_si128()), minusOne4));

        // Slot s lies at ((head + s) mod count) x rows (exact in floats: below 2^24).
        auto s = _mm_add_epi32 (_mm_and_si128 (slot, placed), head4);
        // One subtraction wraps the ring: head 3, slot 2 and count 4 give 5, then 1. This needs
        // head + slot below 2 x count; the slot was zeroed in unplaced lanes.
        s = _mm_sub_epi32 (s, _mm_and_si128 (_mm_cmpgt_epi32 (s, lastSlot4), count4));
        // The product is formed in floats because SSE2 has no 32-bit low multiply; cvttps then
        // truncates an exact whole number.
        const auto cells = _mm_add_epi32 (_mm_cvttps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (s), rowsF4)), row);

        const auto placement4 = _mm_or_si128 (_mm_slli_epi32 (codes4, cellBits), cells);
        // Placed lanes get their placement; the rest get the group's spare cells.
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (list + listed),
                          _mm_or_si128 (_mm_and_si128 (placed, placement4), _mm_andnot_si128 (placed, spareCell4)));
        listed += 4;
    }

    numPlacements = listed;
    // Fewer than four bins remain from the returned index.
    return j;
}

/** Eight bins from j on (j a multiple of 8); bin 0 is left out. */
__attribute__ ((target ("avx2,fma"))) int PlacementKernel::placeAvx2 (int j) noexcept
{
    // Differs from placeSse2 in several ways: it gathers pairs with loadPairs, multiplies in
    // integers and leaves out bin 0. It takes rows from the step tables where a group has them,
    // and when levelEstimate is usable it computes codes from an estimated dB value instead of the
    // bucket table.
    const auto* const magnitudesIn = magnitudes;
    const auto* const timeOffsetsIn = timeOffsets;
    const auto* const frequencyOffsetsIn = frequencyOffsets;
    const auto* const centresIn = centres;
    const auto* const tableIn = table;
    const auto* const bucketsIn = reinterpret_cast<const float*> (buckets);
    const auto* const baseRowsIn = baseRows;
    const auto* const firstStepsIn = firstSteps;
    const auto* const secondStepsIn = secondSteps;
    const auto* const groupsIn = groupsWithSteps;
    auto* const list = placements;
    auto listed = numPlacements;
    const auto numBins = bins;
    const auto estimate = levelEstimate;

    const auto threshold8 = _mm256_set1_ps (magnitudeThreshold);
    const auto halfLength8 = _mm256_set1_ps (halfLength), negativeHalfLength8 = _mm256_set1_ps (-halfLength);
    const auto hop8 = _mm256_set1_ps (hopLength);
    const auto binHz8 = _mm256_set1_ps (binHz), negativeBinHz8 = _mm256_set1_ps (-binHz);
    const auto low8 = _mm256_set1_ps (lowHz), high8 = _mm256_set1_ps (highHz);
    const auto count8 = _mm256_set1_epi32 (slotCount), lastSlot8 = _mm256_set1_epi32 (slotCount - 1);
    const auto head8 = _mm256_set1_epi32 (head);
    const auto numRows8 = _mm256_set1_epi32 (rows), minusOne8 = _mm256_set1_epi32 (-1);
    const auto scaleLow8 = _mm256_set1_ps (scaleLow), step8 = _mm256_set1_ps (tableStep);
    const auto lastPoint8 = _mm256_set1_ps (lastPoint), zero8 = _mm256_setzero_ps(), one8 = _mm256_set1_ps (1.0f);
    const auto lastRow8 = _mm256_set1_ps (lastRow);
    const auto firstBucket8 = _mm256_set1_epi32 ((int) LevelCodeTable::firstBucket);
    const auto numBuckets8 = _mm256_set1_epi32 ((int) LevelCodeTable::numBuckets);
    const auto mixed8 = _mm256_set1_epi32 (LevelCodeTable::mixed), lowHalf8 = _mm256_set1_epi32 (0xffff);
    const auto spareLanes8 = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    // Clears lane 0 when j is 0, so the DC bin is never placed.
    const auto withoutDc = _mm256_castsi256_ps (_mm256_setr_epi32 (0, -1, -1, -1, -1, -1, -1, -1));
    const auto silence8 = _mm256_set1_ps (LevelCodeTable::silenceDb);
    const auto floorDb8 = _mm256_set1_ps (estimate.floorDb), levelScale8 = _mm256_set1_ps (estimate.scale);
    const auto guard8 = _mm256_set1_ps (estimate.guard), topGuard8 = _mm256_set1_ps (255.0f + estimate.guard);
    const auto halfGuard8 = _mm256_set1_ps (0.5f - estimate.guard), topCode8 = _mm256_set1_ps (255.0f);
    const auto largest8 = _mm256_set1_ps (std::numeric_limits<float>::max());
    const auto signBit8 = _mm256_set1_ps (-0.0f);

    alignas (32) std::int32_t codes[8];
    alignas (32) float lanes[8], frequencies[8];

    for (; j + 8 <= numBins; j += 8)
    {
        // j & 8 splits a group of 16 between spare cells 0..7 and 8..15.
        const auto spareCell8 = _mm256_add_epi32 (_mm256_set1_epi32 (spareCell (j & 8)), spareLanes8);
        const auto m = _mm256_loadu_ps (magnitudesIn + j);
        const auto t = _mm256_loadu_ps (timeOffsetsIn + j);
        const auto offset = _mm256_loadu_ps (frequencyOffsetsIn + j);

        auto passes = _mm256_cmp_ps (m, threshold8, _CMP_GT_OQ);
        if (j == 0)
            passes = _mm256_and_ps (passes, withoutDc);
        passes = _mm256_and_ps (passes, _mm256_and_ps (_mm256_cmp_ps (t, negativeHalfLength8, _CMP_GE_OQ),
                                                       _mm256_cmp_ps (t, halfLength8, _CMP_LE_OQ)));
        passes = _mm256_and_ps (passes, _mm256_and_ps (_mm256_cmp_ps (offset, negativeBinHz8, _CMP_GT_OQ),
                                                       _mm256_cmp_ps (offset, binHz8, _CMP_LT_OQ)));

        const auto slot = _mm256_cvtps_epi32 (_mm256_div_ps (_mm256_add_ps (halfLength8, t), hop8));
        // count8 > slot stands in for slot < count, which the AVX2 integer compares lack.
        const auto slotInside = _mm256_and_si256 (_mm256_cmpgt_epi32 (slot, minusOne8), _mm256_cmpgt_epi32 (count8, slot));
        passes = _mm256_and_ps (passes, _mm256_castsi256_ps (slotInside));

        const auto f = _mm256_add_ps (_mm256_loadu_ps (centresIn + j), offset);
        passes = _mm256_and_ps (passes, _mm256_and_ps (_mm256_cmp_ps (f, low8, _CMP_GT_OQ), _mm256_cmp_ps (f, high8, _CMP_LT_OQ)));

        if (_mm256_movemask_ps (passes) == 0)
        {
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (list + listed), spareCell8);
            listed += 8;
            continue; // nothing to place here (silence, or every bin out of bounds)
        }

        __m256i row;

        // groupsWithSteps has one flag per group of 16 bins, so two eight-bin steps read the same
        // flag. A nonzero flag takes the rows from baseRows and the step tables instead of the
        // scale.
        if (groupsIn != nullptr && groupsIn[j / BinRowSteps::groupSize] != 0)
        {
            // The base row, one less for each step the frequency reached.
            row = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (baseRowsIn + j));
            // A true compare is all ones, which is -1, so adding it subtracts one: base row 200
            // with f past both steps gives 198.
            row = _mm256_add_epi32 (row, _mm256_castps_si256 (_mm256_cmp_ps (f, _mm256_loadu_ps (firstStepsIn + j), _CMP_GE_OQ)));
            row = _mm256_add_epi32 (row, _mm256_castps_si256 (_mm256_cmp_ps (f, _mm256_loadu_ps (secondStepsIn + j), _CMP_GE_OQ)));
        }
        else
        {
            // Position through the scale's table (as FrequencyScale::State::frequencyToPosition).
            const auto x = _mm256_mul_ps (_mm256_sub_ps (f, scaleLow8), step8);
            const auto inTable = _mm256_and_ps (_mm256_cmp_ps (x, zero8, _CMP_GE_OQ), _mm256_cmp_ps (x, lastPoint8, _CMP_LT_OQ));
            const auto xi = _mm256_and_ps (x, inTable);
            const auto i = _mm256_cvttps_epi32 (xi);
            const auto fraction = _mm256_sub_ps (xi, _mm256_cvtepi32_ps (i));
            __m256 ea, eb;
            loadPairs (tableIn, i, ea, eb);
            auto position = _mm256_add_ps (ea, _mm256_mul_ps (fraction, _mm256_sub_ps (eb, ea)));

            if (const auto outside = _mm256_movemask_ps (_mm256_andnot_ps (inTable, passes)); outside != 0) // rare: the range's ends
            {
                _mm256_store_ps (lanes, position);
                _mm256_store_ps (frequencies, f);
                for (int lane = 0; lane < 8; ++lane)
                    if ((outside >> lane) & 1)
                        lanes[lane] = scale->frequencyToPosition (frequencies[lane], scaleType);
                position = _mm256_load_ps (lanes);
            }

            row = _mm256_cvtps_epi32 (_mm256_mul_ps (lastRow8, _mm256_sub_ps (one8, position)));
        }

        __m256i codes8;
        int exact = 0; // lanes whose code is converted exactly

        if (estimate.usable)
        {
            // The code from the estimated level, where it lies clear of a step.
            const auto db = _mm256_max_ps (estimateDb (m), silence8);
            // v is the level in code units above floorDb, with db held at silenceDb or more.
            const auto v = _mm256_mul_ps (_mm256_sub_ps (db, floorDb8), levelScale8);
            const auto nearest = _mm256_round_ps (v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            const auto positive = _mm256_cmp_ps (v, zero8, _CMP_GT_OQ);
            // The code is min (round (v), 255) + 1 where v > 0, and 0 elsewhere. For example, v =
            // 3.2 gives 4, v = 300 gives 256 and v = -2 gives 0.
            codes8 = _mm256_and_si256 (_mm256_castps_si256 (positive),
                                       _mm256_sub_epi32 (_mm256_cvttps_epi32 (_mm256_min_ps (nearest, topCode8)), minusOne8));

            // Near 0, the estimate's error could flip the v > 0 test, so these lanes are converted
            // exactly.
            const auto nearZero = _mm256_cmp_ps (_mm256_andnot_ps (signBit8, v), guard8, _CMP_LE_OQ);
            // Inside the code range, a v about halfway between two integers could round either way
            // under the estimate's error. With a guard of 0.01, v = 7.495 lies 0.495 from 7, which
            // is at least 0.49, so it is redone.
            const auto nearHalf = _mm256_and_ps (_mm256_and_ps (_mm256_cmp_ps (v, guard8, _CMP_GT_OQ), _mm256_cmp_ps (v, topGuard8, _CMP_LT_OQ)),
                                                 _mm256_cmp_ps (_mm256_andnot_ps (signBit8, _mm256_sub_ps (v, nearest)), halfGuard8, _CMP_GE_OQ));
            // Only an infinite magnitude exceeds the largest float, and estimateDb gives nothing
            // meaningful for it.
            const auto infinite = _mm256_cmp_ps (m, largest8, _CMP_GT_OQ);
            // Only passing lanes are redone.
            exact = _mm256_movemask_ps (_mm256_and_ps (passes, _mm256_or_ps (_mm256_or_ps (nearZero, nearHalf), infinite)));
        }
        else
        {
            // Codes through the level table's buckets (as LevelCodeTable::fromMagnitude).
            const auto bucket = _mm256_sub_epi32 (_mm256_srli_epi32 (_mm256_castps_si256 (m), LevelCodeTable::bucketShift), firstBucket8);
            const auto inBuckets = _mm256_and_si256 (_mm256_cmpgt_epi32 (bucket, minusOne8), _mm256_cmpgt_epi32 (numBuckets8, bucket));
            __m256 thresholds, codeHalves;
            // Shifting left by one turns bucket b into the float index 2b of its threshold, with
            // the code word following it.
            loadPairs (bucketsIn, _mm256_slli_epi32 (_mm256_and_si256 (bucket, inBuckets), 1), thresholds, codeHalves);
            const auto codePairs = _mm256_castps_si256 (codeHalves);
            const auto below = _mm256_and_si256 (codePairs, lowHalf8);
            const auto above = _mm256_srli_epi32 (codePairs, 16);
            // blendv takes the above code in lanes whose magnitude reaches the threshold, as the
            // SSE2 and/or does.
            codes8 = _mm256_blendv_epi8 (below, above, _mm256_castps_si256 (_mm256_cmp_ps (m, thresholds, _CMP_GE_OQ)));

            const auto tableHolds = _mm256_andnot_si256 (_mm256_cmpeq_epi32 (below, mixed8), inBuckets);
            exact = _mm256_movemask_ps (_mm256_andnot_ps (_mm256_castsi256_ps (tableHolds), passes));
        }

        // Each flagged lane replaces its code, through memory, with the level table's exact
        // conversion.
        if (exact != 0) // rare
        {
            _mm256_store_si256 (reinterpret_cast<__m256i*> (codes), codes8);
            for (int lane = 0; lane < 8; ++lane)
                if ((exact >> lane) & 1)
                    codes[lane] = levels->fromMagnitude (magnitudesIn[j + lane]);
            codes8 = _mm256_load_si256 (reinterpret_cast<const __m256i*> (codes));
        }

        const auto rowInside = _mm256_and_si256 (_mm256_cmpgt_epi32 (row, minusOne8), _mm256_cmpgt_epi32 (numRows8, row));
        const auto placed = _mm256_andnot_si256 (_mm256_cmpeq_epi32 (codes8, _mm256_setzero_si256()),
                                                 _mm256_and_si256 (_mm256_castps_si256 (passes), rowInside));

        // Slot s lies at ((head + s) mod count) x rows.
        auto s = _mm256_add_epi32 (_mm256_and_si256 (slot, placed), head8);
        s = _mm256_sub_epi32 (s, _mm256_and_si256 (_mm256_cmpgt_epi32 (s, lastSlot8), count8));
        // Cell = wrapped slot x rows + row. For example, head 3, slot 2, count 4, rows 512 and row
        // 383 give 512 + 383 = 895.
        const auto cells = _mm256_add_epi32 (_mm256_mullo_epi32 (s, numRows8), row);

        const auto placement8 = _mm256_or_si256 (_mm256_slli_epi32 (codes8, cellBits), cells);
        // Unplaced lanes store the spare cells, so every group still appends eight entries.
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (list + listed), _mm256_blendv_epi8 (spareCell8, placement8, placed));
        listed += 8;
    }

    numPlacements = listed;
    // Fewer than eight bins remain from the returned index.
    return j;
}

/** Sixteen bins from j on (j a multiple of 16), the last group masked; bin 0 is left out. */
__attribute__ ((target ("avx512f"))) int PlacementKernel::placeAvx512 (int j) noexcept
{
    // Runs to the end of the frame: full groups, then a last group in which only the frame's own
    // bins are loaded. It lists placed bins alone, not a fixed count per group.
    const auto* const magnitudesIn = magnitudes;
    const auto* const timeOffsetsIn = timeOffsets;
    const auto* const frequencyOffsetsIn = frequencyOffsets;
    const auto* const centresIn = centres;
    const auto* const tableIn = table;
    const auto* const bucketsIn = reinterpret_cast<const float*> (buckets);
    const auto* const baseRowsIn = baseRows;
    const auto* const firstStepsIn = firstSteps;
    const auto* const secondStepsIn = secondSteps;
    const auto* const groupsIn = groupsWithSteps;
    auto* const list = placements;
    auto listed = numPlacements;
    const auto numBins = bins;
    const auto estimate = levelEstimate;

    const auto threshold16 = _mm512_set1_ps (magnitudeThreshold);
    const auto halfLength16 = _mm512_set1_ps (halfLength), negativeHalfLength16 = _mm512_set1_ps (-halfLength);
    const auto hop16 = _mm512_set1_ps (hopLength);
    const auto binHz16 = _mm512_set1_ps (binHz), negativeBinHz16 = _mm512_set1_ps (-binHz);
    const auto low16 = _mm512_set1_ps (lowHz), high16 = _mm512_set1_ps (highHz);
    const auto count16 = _mm512_set1_epi32 (slotCount), lastSlot16 = _mm512_set1_epi32 (slotCount - 1);
    const auto head16 = _mm512_set1_epi32 (head);
    const auto numRows16 = _mm512_set1_epi32 (rows), minusOne16 = _mm512_set1_epi32 (-1), oneInt16 = _mm512_set1_epi32 (1);
    const auto scaleLow16 = _mm512_set1_ps (scaleLow), step16 = _mm512_set1_ps (tableStep);
    const auto lastPoint16 = _mm512_set1_ps (lastPoint), zero16 = _mm512_setzero_ps(), one16 = _mm512_set1_ps (1.0f);
    const auto lastRow16 = _mm512_set1_ps (lastRow);
    const auto firstBucket16 = _mm512_set1_epi32 ((int) LevelCodeTable::firstBucket);
    const auto numBuckets16 = _mm512_set1_epi32 ((int) LevelCodeTable::numBuckets);
    const auto mixed16 = _mm512_set1_epi32 (LevelCodeTable::mixed), lowHalf16 = _mm512_set1_epi32 (0xffff);
    const auto silence16 = _mm512_set1_ps (LevelCodeTable::silenceDb);
    const auto floorDb16 = _mm512_set1_ps (estimate.floorDb), levelScale16 = _mm512_set1_ps (estimate.scale);
    const auto guard16 = _mm512_set1_ps (estimate.guard), topGuard16 = _mm512_set1_ps (255.0f + estimate.guard);
    const auto halfGuard16 = _mm512_set1_ps (0.5f - estimate.guard), topCode16 = _mm512_set1_ps (255.0f);
    const auto largest16 = _mm512_set1_ps (std::numeric_limits<float>::max());

    alignas (64) std::int32_t codes[16];
    alignas (64) float lanes[16], frequencies[16];

    // The first lines at once (the loop asks for the later ones as it goes).
    for (int ahead = j; ahead < std::min (numBins, j + prefetchDistance); ahead += 16)
    {
        _mm_prefetch (reinterpret_cast<const char*> (magnitudesIn + ahead), _MM_HINT_T0);
        _mm_prefetch (reinterpret_cast<const char*> (timeOffsetsIn + ahead), _MM_HINT_T0);
        _mm_prefetch (reinterpret_cast<const char*> (frequencyOffsetsIn + ahead), _MM_HINT_T0);
    }

    // Whole groups, then the last one masked; DC (bin 0) is never placed.
    const auto lastMask = (__mmask16) ((numBins & 15) == 0 ? 0xffff : (1u << (numBins & 15)) - 1u);
    // With 1000 bins, 1000 & 15 = 8 gives lastMask 0x00ff and lastGroup 62, whose lanes 0..7 are
    // bins 992..999. With 1024 bins the mask is full and lastGroup is 63.
    const auto lastGroup = (numBins - 1) >> 4;

    for (; j < numBins; j += 16)
    {
        const auto group = j >> 4;
        const auto inFrame = group < lastGroup ? (__mmask16) 0xffff : lastMask;
        // Lane 0 of group 0 is the DC bin; it is cleared so it never passes.
        const auto live = (__mmask16) (inFrame & (group == 0 ? 0xfffe : 0xffff));

        // The frame usually comes from memory (the analysis streams it past the
        // caches): its lines are asked for well before they are needed.
        _mm_prefetch (reinterpret_cast<const char*> (magnitudesIn + j + prefetchDistance), _MM_HINT_T0);
        // Prefetch instructions raise no fault, so asking for lines past the frame's end only
        // wastes the request.
        _mm_prefetch (reinterpret_cast<const char*> (timeOffsetsIn + j + prefetchDistance), _MM_HINT_T0);
        _mm_prefetch (reinterpret_cast<const char*> (frequencyOffsetsIn + j + prefetchDistance), _MM_HINT_T0);

        // Masked loads touch no memory outside live and give 0 there, so the last group reads
        // nothing past the frame.
        const auto m = _mm512_maskz_loadu_ps (live, magnitudesIn + j);
        const auto t = _mm512_maskz_loadu_ps (live, timeOffsetsIn + j);
        const auto offset = _mm512_maskz_loadu_ps (live, frequencyOffsetsIn + j);

        // Each masked compare can only clear lanes, so passes ends as the logical and of every
        // test.
        auto passes = _mm512_mask_cmp_ps_mask (live, m, threshold16, _CMP_GT_OQ);
        passes = _mm512_mask_cmp_ps_mask (passes, t, negativeHalfLength16, _CMP_GE_OQ);
        passes = _mm512_mask_cmp_ps_mask (passes, t, halfLength16, _CMP_LE_OQ);
        passes = _mm512_mask_cmp_ps_mask (passes, offset, negativeBinHz16, _CMP_GT_OQ);
        passes = _mm512_mask_cmp_ps_mask (passes, offset, binHz16, _CMP_LT_OQ);

        // Computed in every lane; lanes whose slot is out of range are taken out of passes by the
        // two compares below.
        const auto slot = _mm512_cvtps_epi32 (_mm512_div_ps (_mm512_add_ps (halfLength16, t), hop16));
        passes = _mm512_mask_cmpgt_epi32_mask (passes, slot, minusOne16);
        passes = _mm512_mask_cmplt_epi32_mask (passes, slot, count16);

        const auto f = _mm512_add_ps (_mm512_maskz_loadu_ps (live, centresIn + j), offset);
        passes = _mm512_mask_cmp_ps_mask (passes, f, low16, _CMP_GT_OQ);
        passes = _mm512_mask_cmp_ps_mask (passes, f, high16, _CMP_LT_OQ);

        // Unlike the narrower paths, an empty group appends nothing.
        if (passes == 0)
            continue; // nothing to place here (silence, or every bin out of bounds)

        __m512i row;

        if (groupsIn != nullptr && groupsIn[group] != 0)
        {
            // The base row, one less for each step the frequency reached.
            row = _mm512_loadu_si512 (baseRowsIn + j);
            // mask_sub takes one from the row where f reaches a step, as the AVX2 path adds the -1
            // of its compare.
            row = _mm512_mask_sub_epi32 (row, _mm512_cmp_ps_mask (f, _mm512_loadu_ps (firstStepsIn + j), _CMP_GE_OQ), row, oneInt16);
            row = _mm512_mask_sub_epi32 (row, _mm512_cmp_ps_mask (f, _mm512_loadu_ps (secondStepsIn + j), _CMP_GE_OQ), row, oneInt16);
        }
        else
        {
            // Position through the scale's table (as FrequencyScale::State::frequencyToPosition).
            const auto x = _mm512_mul_ps (_mm512_sub_ps (f, scaleLow16), step16);
            const auto inTable = _mm512_mask_cmp_ps_mask (_mm512_cmp_ps_mask (x, zero16, _CMP_GE_OQ), x, lastPoint16, _CMP_LT_OQ);
            // Off-table lanes are zeroed, so their table index is 0.
            const auto xi = _mm512_maskz_mov_ps (inTable, x);
            const auto i = _mm512_cvttps_epi32 (xi);
            const auto fraction = _mm512_sub_ps (xi, _mm512_cvtepi32_ps (i));
            __m512 ea, eb;
            loadPairs (tableIn, i, ea, eb);
            auto position = _mm512_add_ps (ea, _mm512_mul_ps (fraction, _mm512_sub_ps (eb, ea)));

            if (const auto outside = (unsigned) (passes & ~inTable); outside != 0) // rare: the range's ends
            {
                _mm512_store_ps (lanes, position);
                _mm512_store_ps (frequencies, f);
                for (int lane = 0; lane < 16; ++lane)
                    if ((outside >> lane) & 1)
                        lanes[lane] = scale->frequencyToPosition (frequencies[lane], scaleType);
                position = _mm512_load_ps (lanes);
            }

            row = _mm512_cvtps_epi32 (_mm512_mul_ps (lastRow16, _mm512_sub_ps (one16, position)));
        }

        // Only rows inside the slot (one unsigned comparison takes negative rows out too).
        passes = _mm512_mask_cmplt_epu32_mask (passes, row, numRows16);

        __m512i codes16;
        unsigned exact = 0; // lanes whose code is converted exactly

        if (estimate.usable)
        {
            // The code from the estimated level, where it lies clear of a step.
            const auto db = _mm512_max_ps (estimateDb (m), silence16);
            const auto v = _mm512_mul_ps (_mm512_sub_ps (db, floorDb16), levelScale16);
            const auto nearest = _mm512_roundscale_ps (v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            // The same code as the AVX2 path: min (round (v), 255) + 1 where v > 0, and zero
            // elsewhere.
            codes16 = _mm512_maskz_add_epi32 (_mm512_cmp_ps_mask (v, zero16, _CMP_GT_OQ),
                                              _mm512_cvttps_epi32 (_mm512_min_ps (nearest, topCode16)), oneInt16);

            // The guards test only passing lanes, so exact never holds a lane that will be
            // dropped.
            const auto nearZero = _mm512_mask_cmp_ps_mask (passes, _mm512_abs_ps (v), guard16, _CMP_LE_OQ);
            auto nearHalf = _mm512_mask_cmp_ps_mask (passes, v, guard16, _CMP_GT_OQ);
            nearHalf = _mm512_mask_cmp_ps_mask (nearHalf, v, topGuard16, _CMP_LT_OQ);
            nearHalf = _mm512_mask_cmp_ps_mask (nearHalf, _mm512_abs_ps (_mm512_sub_ps (v, nearest)), halfGuard16, _CMP_GE_OQ);
            const auto infinite = _mm512_mask_cmp_ps_mask (passes, m, largest16, _CMP_GT_OQ);
            exact = (unsigned) (nearZero | nearHalf | infinite);
        }
        else
        {
            // Codes through the level table's buckets (as LevelCodeTable::fromMagnitude).
            const auto bucket = _mm512_sub_epi32 (_mm512_srli_epi32 (_mm512_castps_si512 (m), LevelCodeTable::bucketShift), firstBucket16);
            // An unsigned compare: a bucket below firstBucket wraps to a huge value and counts as
            // outside.
            const auto inBuckets = _mm512_cmplt_epu32_mask (bucket, numBuckets16);
            __m512 thresholds, codeHalves;
            loadPairs (bucketsIn, _mm512_slli_epi32 (_mm512_maskz_mov_epi32 (inBuckets, bucket), 1), thresholds, codeHalves);
            const auto codePairs = _mm512_castps_si512 (codeHalves);
            const auto below = _mm512_and_si512 (codePairs, lowHalf16);
            const auto above = _mm512_srli_epi32 (codePairs, 16);
            codes16 = _mm512_mask_blend_epi32 (_mm512_cmp_ps_mask (m, thresholds, _CMP_GE_OQ), below, above);

            // Inside the buckets and not the mixed marker; any other passing lane goes to
            // fromMagnitude.
            const auto tableHolds = _mm512_mask_cmpneq_epi32_mask (inBuckets, below, mixed16);
            exact = (unsigned) (passes & ~tableHolds);
        }

        if (exact != 0) // rare
        {
            _mm512_store_si512 (codes, codes16);
            for (int lane = 0; lane < 16; ++lane)
                if ((exact >> lane) & 1)
                    codes[lane] = levels->fromMagnitude (magnitudesIn[j + lane]);
            codes16 = _mm512_load_si512 (codes);
        }

        // Placed lanes are those still passing with a nonzero code.
        const auto placed = _mm512_mask_cmpneq_epi32_mask (passes, codes16, _mm512_setzero_si512());

        // Slot s lies at ((head + s) mod count) x rows.
        auto s = _mm512_add_epi32 (slot, head16);
        // The slot is not masked here, since the compress below drops unplaced lanes whatever
        // their cell.
        s = _mm512_mask_sub_epi32 (s, _mm512_cmpgt_epi32_mask (s, lastSlot16), s, count16);
        const auto cells = _mm512_add_epi32 (_mm512_mullo_epi32 (s, numRows16), row);

        // Only the placed lanes, packed to the front (compressed in a register: much
        // faster than a compressing store on some processors).
        const auto placement16 = _mm512_or_si512 (_mm512_slli_epi32 (codes16, cellBits), cells);
        // All 16 lanes are stored, with zeros after the placed ones, so the list needs room for 16
        // entries past listed even when few are placed. The next group overwrites that tail.
        _mm512_storeu_si512 (list + listed, _mm512_maskz_compress_epi32 (placed, placement16));
        // listed grows only by the number of placed lanes.
        listed += __builtin_popcount ((unsigned) placed);
    }

    numPlacements = listed;
    // Every bin was handled, so none is left for the caller.
    return numBins;
}

#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic pop
#endif

bool PlacementKernel::hasSse2() noexcept
{
    // SSE2 is part of every x86-64 processor.
    return true;
}

bool PlacementKernel::hasAvx2() noexcept
{
    // Checked once, on the first call. The AVX2 path also uses FMA in estimateDb, so it needs
    // both.
    static const bool available = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return available;
}

bool PlacementKernel::hasAvx512() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx512f");
    return available;
}
#else
// Without x86 vector code, each place function handles no bins and returns j unchanged.
int PlacementKernel::placeSse2 (int j) noexcept { return j; }
int PlacementKernel::placeAvx2 (int j) noexcept { return j; }
int PlacementKernel::placeAvx512 (int j) noexcept { return j; }
bool PlacementKernel::hasSse2() noexcept { return false; }
bool PlacementKernel::hasAvx2() noexcept { return false; }
bool PlacementKernel::hasAvx512() noexcept { return false; }
#endif
} // namespace vk::nure
