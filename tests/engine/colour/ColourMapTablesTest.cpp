/*
 * Tests the raw tables from ColourMapTables. It checks their size by index: 2560 entries for index
 * 0, ten for 1 to 8 and 256 for the rest. It checks that alpha is opaque and that indices outside
 * 0 to 45 give empty tables. It checks exact colours at pinned entries, a limit on the step
 * between neighbours, and lightness that rises between pinned entries that rise. Colours are read
 * as 0xAARRGGBB words through small channel helpers, and lightness is compared through sRGB
 * relative luminance.
 */
#include "engine/colour/ColourMapTables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

// Properties of the generated 256-entry and "gray" tables: they pass exactly through the
// entries that are fixed, stay smooth, and get lighter wherever those entries do.
namespace
{
using vk::nure::ColourMapTables;

// The channel helpers assume the 0xAARRGGBB packing that the alpha check (c >> 24) also relies on.
int red (juce::uint32 c) { return (int) ((c >> 16) & 0xff); }
int green (juce::uint32 c) { return (int) ((c >> 8) & 0xff); }
int blue (juce::uint32 c) { return (int) (c & 0xff); }

int largestChannelStep (juce::uint32 a, juce::uint32 b)
{
    // This is the largest absolute difference over red, green and blue. For example, 0xFF102030
    // against 0xFF1A2031 gives max(10, 0, 1) = 10.
    return juce::jmax (std::abs (red (a) - red (b)), std::abs (green (a) - green (b)), std::abs (blue (a) - blue (b)));
}

double linearChannel (int v)
{
    const auto x = v / 255.0;
    // Undoes the sRGB transfer curve: values up to 0.04045 are scaled by 1/12.92 and larger ones
    // go through a 2.4 power, so v = 0 gives 0 and v = 255 gives 1.
    return x <= 0.04045 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
}

// Relative luminance; perceived lightness (CIELAB L*, Oklab L) rises exactly when it does.
double luminance (juce::uint32 c)
{
    // The three weights sum to 1, so white gives luminance 1 and black gives 0.
    return 0.2126 * linearChannel (red (c)) + 0.7152 * linearChannel (green (c)) + 0.0722 * linearChannel (blue (c));
}

// These are the positions where fixedMaps pins colours, and they split the 256 entries into four
// spans: 0-64, 64-128, 128-192 and 192-255.
constexpr int fixedEntries[] = { 0, 64, 128, 192, 255 };

struct FixedMap
{
    int index;
    // entries[k] is the exact colour expected at fixedEntries[k].
    juce::uint32 entries[5];
};

// The list covers indices 9 to 45, which are all the maps with 256 entries.
const FixedMap fixedMaps[] = {
    { 9, { 0xFF30123B, 0xFF28BCEB, 0xFFA4FC3C, 0xFFFB7E21, 0xFF7A0403 } },
    { 10, { 0xFF000000, 0xFF502528, 0xFFA64C27, 0xFFDD9622, 0xFFFBF357 } },
    { 11, { 0xFF000000, 0xFF472665, 0xFF745CE1, 0xFF9AB7D5, 0xFFFFFFFF } },
    { 12, { 0xFF000000, 0xFF69051D, 0xFF9F5F06, 0xFF8AC46D, 0xFFFFFFFF } },
    { 13, { 0xFF000000, 0xFF2F3657, 0xFF3176C6, 0xFF8BBCD0, 0xFFFFFFFF } },
    { 14, { 0xFF072238, 0xFF532FA2, 0xFFAE2DC6, 0xFFE86EA4, 0xFFFCBDA6 } },
    { 15, { 0xFF000000, 0xFF590274, 0xFFBA441E, 0xFF7CC93C, 0xFFFFFFFF } },
    { 16, { 0xFF000000, 0xFF421A6C, 0xFF4B56E5, 0xFF17B1D7, 0xFF5FFDD0 } },
    { 17, { 0xFF000000, 0xFF113534, 0xFF6C5E27, 0xFFE06C41, 0xFFF1BFCA } },
    { 18, { 0xFF000000, 0xFF0F3956, 0xFF567269, 0xFFBEA36A, 0xFFFEF255 } },
    { 19, { 0xFF000000, 0xFF501A3E, 0xFFBA0D34, 0xFFEC7801, 0xFFF1E13E } },
    { 20, { 0xFF000000, 0xFF23371D, 0xFF2E772F, 0xFF29B884, 0xFF77F7EE } },
    { 21, { 0xFF24051D, 0xFF7F1A3B, 0xFFB86315, 0xFFC2BD5E, 0xFFFFFFFF } },
    { 22, { 0xFF000000, 0xFF5F1E0F, 0xFFCD0C5A, 0xFFE397C7, 0xFFFFFFFF } },
    { 23, { 0xFF000000, 0xFF382E69, 0xFF2572E0, 0xFF6FC2D6, 0xFFFFFFFF } },
    { 24, { 0xFF410206, 0xFF79136F, 0xFF884CE8, 0xFF56A5FC, 0xFF44E9EE } },
    { 25, { 0xFF000000, 0xFF43265C, 0xFF7B6566, 0xFF98B270, 0xFFFEF255 } },
    { 26, { 0xFF000000, 0xFF3C2482, 0xFFAD31C5, 0xFFC8A3DC, 0xFFFFFFFF } },
    { 27, { 0xFF0D340B, 0xFF176668, 0xFF5A8FD1, 0xFFC3B9F4, 0xFFFFFFFF } },
    { 28, { 0xFF000000, 0xFF0D4224, 0xFF2C8706, 0xFFA4BC80, 0xFFFFFFFF } },
    { 29, { 0xFF000000, 0xFF47025F, 0xFF3B5C92, 0xFF219F8B, 0xFF77DB46 } },
    { 30, { 0xFF000000, 0xFF1E2D6C, 0xFF82537C, 0xFFB2996D, 0xFF92FB7A } },
    { 31, { 0xFFA70C03, 0xFFC60EBE, 0xFF838FFD, 0xFF0CD5CA, 0xFF8EFE15 } },
    { 32, { 0xFF000000, 0xFF27361F, 0xFF36753B, 0xFF2FBB43, 0xFF97FC1A } },
    { 33, { 0xFF1C0041, 0xFF254A7E, 0xFF388B9C, 0xFF90C7B6, 0xFFFFFFFF } },
    { 34, { 0xFF3E0517, 0xFF7F2109, 0xFF966507, 0xFF90A92A, 0xFF2DF617 } },
    { 35, { 0xFF000000, 0xFF3A2090, 0xFF0E8474, 0xFFB8B91A, 0xFFFFFFFF } },
    { 36, { 0xFF000000, 0xFF2C304A, 0xFF4E62B2, 0xFF76A6C7, 0xFFADEDE8 } },
    { 37, { 0xFF000000, 0xFF0B4039, 0xFF6E7821, 0xFFE3A15E, 0xFFFFFFFF } },
    { 38, { 0xFF000000, 0xFF442A3F, 0xFF905A5B, 0xFFBFA180, 0xFFE4F4DA } },
    { 39, { 0xFF000000, 0xFF601634, 0xFFCB270D, 0xFFE0A360, 0xFFFFFFFF } },
    { 40, { 0xFF000000, 0xFF1C3C4E, 0xFF178467, 0xFF95C07C, 0xFFFFFFFF } },
    { 41, { 0xFF000000, 0xFF2C2497, 0xFFA45087, 0xFFFF8F4F, 0xFFFFFFFF } },
    { 42, { 0xFF000000, 0xFF202F62, 0xFF197569, 0xFF36BA38, 0xFFD9E691 } },
    { 43, { 0xFF000000, 0xFF472305, 0xFF5D642F, 0xFF3FAC60, 0xFF37F611 } },
    { 44, { 0xFF900EA5, 0xFFD2264F, 0xFFCF8203, 0xFF7CD160, 0xFF44FCFC } },
    { 45, { 0xFF000000, 0xFF59145C, 0xFF8252E5, 0xFF7BBBF7, 0xFFFFFFFF } },
};

// These sample every 160th entry of the 2560-entry gray table, plus its last entry, 2559.
const std::pair<int, juce::uint32> graySamples[] = {
    { 0, 0xFF000000 },
    { 160, 0xFF090909 },
    { 320, 0xFF1A1919 },
    { 480, 0xFF292828 },
    { 640, 0xFF373737 },
    { 800, 0xFF454545 },
    { 960, 0xFF545353 },
    { 1120, 0xFF626262 },
    { 1280, 0xFF717171 },
    { 1440, 0xFF808080 },
    { 1600, 0xFF909090 },
    { 1760, 0xFFA1A0A0 },
    { 1920, 0xFFB2B1B1 },
    { 2080, 0xFFC3C3C3 },
    { 2240, 0xFFD6D6D6 },
    { 2400, 0xFFEAEAEA },
    { 2559, 0xFFFFFFFF },
};

//==============================================================================
TEST (ColourMapTables, SizesAndOpaqueEntries)
{
    for (int index = 0; index < ColourMapTables::numMaps; ++index)
    {
        const auto table = ColourMapTables::getTable (index);
        // For example, index 8 expects 10 entries and index 9 expects 256.
        const size_t expectedSize = index == 0 ? 2560 : (index <= 8 ? 10 : 256);
        EXPECT_EQ (table.size(), expectedSize) << "map " << index;

        for (auto c : table)
            ASSERT_EQ (c >> 24, 0xffu) << "map " << index;
    }
}

TEST (ColourMapTables, IndicesOutsideTheListHaveNoTable)
{
    // The values are the neighbours of the valid range on both sides, one index further out, and
    // the int extremes.
    for (int index : { -1, 46, 127, INT_MIN, INT_MAX })
        EXPECT_TRUE (ColourMapTables::getTable (index).empty()) << "index " << index;
}

TEST (ColourMapTables, FixedEntriesAreExact)
{
    for (const auto& m : fixedMaps)
    {
        const auto table = ColourMapTables::getTable (m.index);
        // ASSERT is used because reading entry 255 of a shorter table would run past its end.
        ASSERT_EQ (table.size(), 256u);

        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (table[(size_t) fixedEntries[k]], m.entries[k]) << "map " << m.index << " entry " << fixedEntries[k];
    }

    const auto gray = ColourMapTables::getTable (0);
    for (const auto& [entry, colour] : graySamples)
        EXPECT_EQ (gray[(size_t) entry], colour) << "gray entry " << entry;
}

TEST (ColourMapTables, NeighbouringEntriesDifferByAtMost12)
{
    for (int index = 0; index < ColourMapTables::numMaps; ++index)
    {
        if (index >= 1 && index <= 8)
            continue; // ten stops, blended when used

        const auto table = ColourMapTables::getTable (index);
        // Every adjacent pair is compared, covering 2560 pairs for gray and 256 for the others; a
        // jump above 12 on any one channel fails.
        for (size_t i = 1; i < table.size(); ++i)
            ASSERT_LE (largestChannelStep (table[i - 1], table[i]), 12) << "map " << index << " entry " << i;
    }
}

TEST (ColourMapTables, LighterWhereverTheFixedEntriesGetLighter)
{
    for (const auto& m : fixedMaps)
    {
        if (m.index == 9)
            continue; // turbo is the published table, light in the middle

        const auto table = ColourMapTables::getTable (m.index);

        for (int k = 0; k < 4; ++k)
        {
            // Only spans whose pinned end is strictly brighter than their start must rise. A span
            // that darkens or stays level is not checked.
            if (! (luminance (m.entries[k + 1]) > luminance (m.entries[k])))
                continue;

            // i stops one short of the span's end, so table[i + 1] reaches the pinned end entry.
            // The 1e-12 slack allows for rounding in the luminance sum.
            for (auto i = (size_t) fixedEntries[k]; i < (size_t) fixedEntries[k + 1]; ++i)
                ASSERT_GE (luminance (table[i + 1]), luminance (table[i]) - 1.0e-12) << "map " << m.index << " entry " << i + 1;
        }
    }
}

TEST (ColourMapTables, BlackStartsStayBlack)
{
    for (const auto& m : fixedMaps)
    {
        // Only maps pinned to pure black at entry 0 must keep the black start.
        if (m.entries[0] != 0xFF000000)
            continue;

        const auto table = ColourMapTables::getTable (m.index);
        for (size_t i = 0; i <= 2; ++i)
            EXPECT_EQ (table[i], 0xFF000000u) << "map " << m.index << " entry " << i;

        // ... but only briefly: the darkest levels must still be told apart.
        EXPECT_NE (table[8], 0xFF000000u) << "map " << m.index;
    }

    // "gray": entries 0 to 32 are black, and no other entry is.
    const auto gray = ColourMapTables::getTable (0);
    // Comparing with i <= 32 checks both directions: a non-black entry at or below 32 fails, and
    // so does a black entry above it.
    for (size_t i = 0; i < gray.size(); ++i)
        ASSERT_EQ (gray[i] == 0xFF000000u, i <= 32) << "gray entry " << i;
}

TEST (ColourMapTables, GrayIsNeutralAndNeverDarkens)
{
    const auto gray = ColourMapTables::getTable (0);

    for (size_t i = 0; i < gray.size(); ++i)
    {
        const auto c = gray[i];
        // The spread between the largest and smallest channel may be at most 1, so gray can tint
        // by one step and no more.
        ASSERT_LE (juce::jmax (red (c), green (c), blue (c)) - juce::jmin (red (c), green (c), blue (c)), 1) << "entry " << i;

        if (i > 0)
        {
            const auto p = gray[i - 1];
            // Each channel on its own, not just the luminance, must not fall from one entry to the
            // next.
            ASSERT_TRUE (red (c) >= red (p) && green (c) >= green (p) && blue (c) >= blue (p)) << "entry " << i;
        }
    }
}

} // namespace
