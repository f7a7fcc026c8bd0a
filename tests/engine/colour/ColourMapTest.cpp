/*
 * Tests ColourMap, which turns a map index into a 256-entry lookup table, a raw colour table and a
 * linear gradient. Maps 1 to 8 are ten given stops blended into 256 entries, and maps 9 onward are
 * copied as they are. Map 0 has a 2560-entry raw table, and its lookup is checked at five points
 * and for brightness that never falls. Indices outside 0 to 45 fall back to map 5 in all three
 * outputs but keep their own mapIndex. Gradients must place each table entry at an evenly spaced
 * position from 0 to 1.
 */
#include "engine/colour/ColourMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace
{
using vk::nure::ColourMap;

// Builds a Colour from a 0xAARRGGBB word, the same packing the stop tables below use.
juce::Colour argb (juce::uint32 value) { return juce::Colour (value); }

::testing::AssertionResult sameColours (const juce::Array<juce::Colour>& a, const juce::Array<juce::Colour>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();

    for (int i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return ::testing::AssertionFailure() << "entry " << i << ": " << a[i].toDisplayString (true)
                                                 << " vs " << b[i].toDisplayString (true);

    return ::testing::AssertionSuccess();
}

struct TenStopMap
{
    // stops holds the ten colours that getColourTable must return for index, in order.
    int index;
    juce::uint32 stops[10];
};

// Indices 1 to 8 are the maps with ten stops.
const TenStopMap tenStopMaps[] = {
    { 1, { 0xFF000000, 0xFF1A1834, 0xFF15454E, 0xFF2B6F39, 0xFF747A32, 0xFFC1796F, 0xFFD38FC5, 0xFFC2C1F2, 0xFFCEEBEF, 0xFFFFFFFF } },
    { 2, { 0xFF440154, 0xFF472777, 0xFF3E4989, 0xFF30678D, 0xFF25828E, 0xFF1E9D88, 0xFF35B778, 0xFF6DCE58, 0xFFB5DD2B, 0xFFFDE724 } },
    { 3, { 0xFF0C0786, 0xFF45039E, 0xFF7200A8, 0xFF9B179E, 0xFFBC3685, 0xFFD7576B, 0xFFEC7853, 0xFFFA9F3A, 0xFFFCC926, 0xFFEFF821 } },
    { 4, { 0xFF000003, 0xFF1A0B40, 0xFF4A0B6A, 0xFF781C6D, 0xFFA42C60, 0xFFCF4446, 0xFFED6825, 0xFFFB9B06, 0xFFF7D13C, 0xFFFCFEA4 } },
    { 5, { 0xFF000003, 0xFF170F3C, 0xFF430F75, 0xFF711F81, 0xFF9E2E7E, 0xFFCD3F70, 0xFFF0605D, 0xFFFD9567, 0xFFFEC98D, 0xFFFBFCBF } },
    { 6, { 0xFF00224D, 0xFF11356F, 0xFF3A486B, 0xFF575D6D, 0xFF6F7073, 0xFF898678, 0xFFA59B73, 0xFFC3B368, 0xFFE1CC54, 0xFFFDE737 } },
    { 7, { 0xFF020419, 0xFF291535, 0xFF541D4E, 0xFF831E5A, 0xFFB31657, 0xFFDC2C45, 0xFFF05F43, 0xFFF5936A, 0xFFF6C09F, 0xFFFAEADC } },
    { 8, { 0xFF0B0305, 0xFF27182E, 0xFF3B2E5C, 0xFF3F488E, 0xFF36699F, 0xFF338AA6, 0xFF38A9AC, 0xFF55C9AC, 0xFFA1DFB9, 0xFFDEF4E4 } },
};

//==============================================================================
TEST (ColourMap, EveryMapHas256OpaqueEntries)
{
    for (int index = 0; index < vk::nure::numColourMaps; ++index)
    {
        const ColourMap map (index);
        EXPECT_EQ (map.mapIndex, index);
        ASSERT_EQ (map.lookupTable.size(), 256) << "map " << index;

        for (const auto& c : map.lookupTable)
            ASSERT_TRUE (c.isOpaque()) << "map " << index;
    }
}

TEST (ColourMap, TenStopTablesAreTheGivenStops)
{
    for (const auto& m : tenStopMaps)
    {
        juce::Array<juce::Colour> expected;
        for (auto s : m.stops)
            expected.add (argb (s));

        EXPECT_TRUE (sameColours (ColourMap::getColourTable (m.index), expected)) << "map " << m.index;
    }
}

TEST (ColourMap, TenStopLookupHitsEveryStopExactly)
{
    // Stop k sits at round(k * 255 / 9). For example, k = 1 gives 28.33, which rounds to 28; k = 2
    // gives 56.67, which rounds to 57; and k = 9 gives 255.
    const int stopEntries[] = { 0, 28, 57, 85, 113, 142, 170, 198, 227, 255 };

    for (const auto& m : tenStopMaps)
    {
        const ColourMap map (m.index);

        for (int stop = 0; stop < 10; ++stop)
            EXPECT_EQ (map.lookupTable[stopEntries[stop]], argb (m.stops[stop]))
                << "map " << m.index << " stop " << stop;
    }
}

TEST (ColourMap, TenStopLookupBlendsBetweenNeighbouringStops)
{
    // Every entry between two stops lies within the two stops' range on each channel and moves
    // steadily from the first towards the second.
    const int stopEntries[] = { 0, 28, 57, 85, 113, 142, 170, 198, 227, 255 };
    using Channel = juce::uint8 (juce::Colour::*)() const noexcept;
    // Pointers to Colour's channel getters let one loop body check red, green and blue in the same
    // way.
    const Channel channels[] = { &juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue };

    for (const auto& m : tenStopMaps)
    {
        const ColourMap map (m.index);

        for (int stop = 0; stop < 9; ++stop)
        {
            for (auto channel : channels)
            {
                const int from = (argb (m.stops[stop]).*channel)();
                const int to = (argb (m.stops[stop + 1]).*channel)();
                // previous starts at the first stop's value, so the first in-between entry is
                // compared against that stop.
                int previous = from;

                // Only entries strictly between two stops are checked here; the stops themselves
                // are covered by the previous test.
                for (int e = stopEntries[stop] + 1; e < stopEntries[stop + 1]; ++e)
                {
                    const int v = (map.lookupTable[e].*channel)();
                    EXPECT_GE (v, juce::jmin (from, to)) << "map " << m.index << " entry " << e;
                    EXPECT_LE (v, juce::jmax (from, to)) << "map " << m.index << " entry " << e;
                    // The direction follows the stops: values must not decrease when the channel
                    // rises and must not increase when it falls. When from == to, the bounds
                    // checks hold the channel at that one value.
                    EXPECT_TRUE (to >= from ? v >= previous : v <= previous) << "map " << m.index << " entry " << e;
                    previous = v;
                }
            }
        }
    }
}

TEST (ColourMap, GrayLookupIsBuiltThroughTheGradient)
{
    const ColourMap map (0);
    // The raw gray table keeps all 2560 entries even though the lookup has 256.
    ASSERT_EQ (ColourMap::getColourTable (0).size(), 2560);

    const std::pair<int, juce::uint32> expected[] = {
        { 0, 0xFF000000 },
        { 64, 0xFF383737 },
        { 128, 0xFF727271 },
        { 192, 0xFFB3B2B2 },
        { 255, 0xFFFFFFFF },
    };

    for (const auto& [entry, colour] : expected)
        EXPECT_EQ (map.lookupTable[entry], argb (colour)) << "entry " << entry;

    // Brightness never falls along the lookup.
    for (int i = 1; i < 256; ++i)
        EXPECT_GE (map.lookupTable[i].getGreen(), map.lookupTable[i - 1].getGreen()) << "entry " << i;
}

TEST (ColourMap, FullTablesAreUsedAsTheyAre)
{
    // The loop starts at 9 because from there on every raw table already has 256 entries, so the
    // lookup must be an exact copy.
    for (int index = 9; index < vk::nure::numColourMaps; ++index)
    {
        const auto table = ColourMap::getColourTable (index);
        ASSERT_EQ (table.size(), 256) << "map " << index;
        EXPECT_TRUE (sameColours (ColourMap (index).lookupTable, table)) << "map " << index;
    }
}

TEST (ColourMap, TurboIsThePublishedTable)
{
    const auto turbo = ColourMap::getColourTable (9);
    ASSERT_EQ (turbo.size(), 256);

    // Entries 0, 64, 128, 192 and 255 repeat turbo's pinned values in the tables test, and entry 1
    // adds one neighbour.
    const std::pair<int, juce::uint32> expected[] = {
        { 0, 0xFF30123B },
        { 1, 0xFF321543 },
        { 64, 0xFF28BCEB },
        { 128, 0xFFA4FC3C },
        { 192, 0xFFFB7E21 },
        { 255, 0xFF7A0403 },
    };

    for (const auto& [entry, colour] : expected)
        EXPECT_EQ (turbo[entry], argb (colour)) << "entry " << entry;
}

//==============================================================================
// Indices from hosts, presets and the settings file are not trusted.
class ColourMapBadIndex : public ::testing::TestWithParam<int>
{};

// Each out-of-range index must give map 5's lookup, raw table and gradient colours, while mapIndex
// still reports the index that was passed in.
TEST_P (ColourMapBadIndex, GetsMagmaAndKeepsItsIndex)
{
    const auto index = GetParam();
    const ColourMap map (index);
    const ColourMap magma (5);

    EXPECT_EQ (map.mapIndex, index);
    EXPECT_TRUE (sameColours (map.lookupTable, magma.lookupTable));
    EXPECT_TRUE (sameColours (ColourMap::getColourTable (index), ColourMap::getColourTable (5)));
    // Gradient stop 1 must equal entry 1 of map 5's table, so the gradient takes the fallback
    // table too.
    EXPECT_EQ (ColourMap::createGradient (index, { 0.0f, 0.0f }, { 10.0f, 0.0f }).getColour (1),
               ColourMap::getColourTable (5)[1]);
}

// These are the same out-of-range values as in the tables test.
INSTANTIATE_TEST_SUITE_P (OutOfRange, ColourMapBadIndex, ::testing::Values (-1, 46, 127, INT_MIN, INT_MAX));

//==============================================================================
// The gradient's constructor puts the last entry at 1 already; adding it again at 1 goes behind
// that stop, so a table of n entries gives n + 1 stops, the last two equal and both at 1.
::testing::AssertionResult runsThrough (const juce::ColourGradient& g, const juce::Array<juce::Colour>& table)
{
    const auto n = table.size();

    // Too few stops fails at once, so the loop below never asks for a stop that isn't there.
    if (g.getNumColours() < n)
        return ::testing::AssertionFailure() << g.getNumColours() << " stops for " << n << " entries";

    for (int i = 0; i < n; ++i)
    {
        if (g.getColour (i) != table[i])
            return ::testing::AssertionFailure() << "stop " << i << " has the wrong colour";

        // Stop i must sit at i / (n - 1). For example, with ten entries stop 3 sits at 0.333333
        // and stop 9 at 1.
        if (std::abs (g.getColourPosition (i) - i / (double) (n - 1)) > 1.0e-6)
            return ::testing::AssertionFailure() << "stop " << i << " at " << g.getColourPosition (i);

        // Positions must strictly increase across the first n stops; two stops at the same
        // position fail.
        if (i > 0 && ! (g.getColourPosition (i) > g.getColourPosition (i - 1)))
            return ::testing::AssertionFailure() << "stop " << i << " is not behind stop " << i - 1;
    }

    // The ends are compared exactly, not within a tolerance.
    if (g.getColourPosition (0) != 0.0 || g.getColourPosition (n - 1) != 1.0)
        return ::testing::AssertionFailure() << "the end stops are not at 0 and 1";

    // Any stops past n must repeat the last entry at position 1.
    for (int i = n; i < g.getNumColours(); ++i)
        if (g.getColourPosition (i) != 1.0 || g.getColour (i) != table.getLast())
            return ::testing::AssertionFailure() << "extra stop " << i << " is not the last entry at 1";

    return ::testing::AssertionSuccess();
}

TEST (ColourMapGradient, TenStopGradientHasEvenlySpacedStops)
{
    // The endpoints are away from the origin so the test can check that the gradient keeps the
    // caller's points.
    const juce::Point<float> start (3.0f, 4.0f), end (30.0f, 40.0f);

    for (const auto& m : tenStopMaps)
    {
        juce::Array<juce::Colour> stops;
        for (auto s : m.stops)
            stops.add (argb (s));

        const auto g = ColourMap::createGradient (m.index, start, end);

        EXPECT_FALSE (g.isRadial);
        EXPECT_EQ (g.point1, start);
        EXPECT_EQ (g.point2, end);
        EXPECT_TRUE (runsThrough (g, stops)) << "map " << m.index;
    }
}

TEST (ColourMapGradient, RunsThroughEveryTableEntry)
{
    // The list covers the 2560-entry gray map, turbo and three other 256-entry maps, so gradients
    // are checked for both table lengths.
    for (int index : { 0, 9, 10, 31, 45 })
        EXPECT_TRUE (runsThrough (ColourMap::createGradient (index, { 0.0f, 0.0f }, { 1.0f, 0.0f }),
                                  ColourMap::getColourTable (index)))
            << "map " << index;
}

} // namespace
