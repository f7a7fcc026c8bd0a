#include "engine/vector/PlacementKernel.h"

// The plain rule rounds as the vector code does: no product is fused with a sum
// behind its back.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#endif

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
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
    return _mm_cvtss_si32 (_mm_set_ss (value));
#else
    return juce::roundToInt (value);
#endif
}
} // namespace

void PlacementKernel::updateFor (int j) noexcept
{
    const auto magnitude = magnitudes[j];
    const auto t = timeOffsets[j];
    const auto offset = frequencyOffsets[j];

    auto passes = magnitude > magnitudeThreshold;
    passes &= (t >= -halfLength) & (t <= halfLength);
    const auto slot = roundFloatToInt ((halfLength + t) / hopLength);
    passes &= (slot >= 0) & (slot < slotCount);
    passes &= (offset > -binHz) & (offset < binHz);
    const auto f = centres[j] + offset;
    passes &= (f > lowHz) & (f < highHz);

    if (! passes)
        return;

    const auto level = levels->fromMagnitude (magnitude);
    const auto row = roundFloatToInt (lastRow * (1.0f - scale->frequencyToPosition (f, scaleType)));

    if (level != 0 && row >= 0 && row < rows)
        placements[numPlacements++] = placement (((head + slot) % slotCount) * rows + row, level);
}
} // namespace vk::nure
