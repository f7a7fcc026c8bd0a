/*
 * Checks the list of colour-map names: its length matches numColourMaps and is 46, chosen indices
 * carry fixed names, no name repeats or is empty, and every index has a non-empty table in
 * ColourMapTables.
 */
#include "engine/colour/ColourMapNames.h"
#include "engine/colour/ColourMapTables.h"

#include <gtest/gtest.h>

namespace
{
using vk::nure::getColourMapNames;

TEST (ColourMapNames, HoldsEveryMapOnceInIndexOrder)
{
    const auto names = getColourMapNames();
    ASSERT_EQ (names.size(), vk::nure::numColourMaps);
    ASSERT_EQ (names.size(), 46);

    // Indices are stored in hosts' sessions and in the settings file, so positions matter.
    const std::pair<int, const char*> expected[] = {
        { 0, "gray" },
        { 1, "cubehelix" },
        { 5, "magma" },
        { 9, "turbo" },
        { 10, "amber" },
        { 25, "ghostlight" },
        { 31, "neon" },
        { 39, "sunburst" },
        { 44, "tropical" },
        { 45, "voltage" },
    };

    for (const auto& [index, name] : expected)
        EXPECT_EQ (names[index], juce::String (name)) << "index " << index;

    auto unique = names;
    // The false argument makes the comparison case-sensitive; any repeated name shrinks the copy,
    // so its size no longer matches.
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), names.size());
    EXPECT_FALSE (names.contains (""));
}

TEST (ColourMapNames, EveryNameHasATable)
{
    // The loop is bounded by the name count, so a name with no table shows up as an empty table at
    // that index.
    for (int i = 0; i < getColourMapNames().size(); ++i)
        EXPECT_FALSE (vk::nure::ColourMapTables::getTable (i).empty()) << "index " << i;
}

} // namespace
