/*
 * Tests the framework icon outlines. Each listed icon must be non-empty, use non-zero winding, and
 * have a width-to-height ratio inside its range. At two sizes its render must split into the
 * expected number of ink shapes and background pieces. Further tests check that the gear has a
 * hole and the arrow points right. Renders are compared with PNG files kept beside this source,
 * and those files are rewritten instead when golden-image updating is on.
 */
#include "framework/gui/look/FrameworkIcons.h"
#include "tests/framework/gui/look/IconTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vk::pluginCore;

namespace
{
struct IconCase
{
    const char* name;
    juce::Path (*build)();
    float minAspect, maxAspect; // width / height of the outline's bounds
    // These are counts of separate ink regions and separate background regions in a render. For
    // the gear, the outside and the hole make two background pieces.
    int shapes, backgroundPieces;
};

const IconCase iconCases[] = {
    { "gear", createGearIcon, 0.95f, 1.05f, 1, 2 }, // a wheel; outside and the hole
    { "arrow", createArrowIcon, 0.4f, 0.7f, 1, 1 }, // one chevron
};

juce::File goldenFolder()
{
    // __FILE__ is this source's path at build time, so the golden folder is found beside the
    // source and not relative to the working directory.
    return juce::File (__FILE__).getSiblingFile ("golden");
}
} // namespace

TEST (FrameworkIcons, AreNonEmptyOutlinesOfTheirShape)
{
    for (const auto& c : iconCases)
    {
        SCOPED_TRACE (c.name);
        const auto path = c.build();
        const auto bounds = path.getBounds();

        ASSERT_FALSE (path.isEmpty());
        EXPECT_TRUE (path.isUsingNonZeroWinding());
        ASSERT_GT (bounds.getHeight(), 1.0f);

        const auto aspect = bounds.getWidth() / bounds.getHeight();
        EXPECT_GE (aspect, c.minAspect);
        EXPECT_LE (aspect, c.maxAspect);

        for (const auto size : { 34, 68 })
        {
            SCOPED_TRACE (size);
            // The canvas is 8 pixels larger than the icon size in each direction.
            const auto regions = vk::test::findIconRegions (vk::test::renderIcon (path, size + 8, size + 8, 4));
            EXPECT_EQ ((int) regions.shapes.size(), c.shapes);
            EXPECT_EQ (regions.backgroundPieces, c.backgroundPieces);
        }
    }
}

TEST (FrameworkIcons, GearHasAnOpenHoleInASolidWheel)
{
    const auto gear = createGearIcon();
    const auto centre = gear.getBounds().getCentre();
    const auto radius = gear.getBounds().getWidth() * 0.5f;

    // The bounds centre falls in the hole. Points 0.55 of the half-width to the right and upward
    // land on the solid wheel.
    EXPECT_FALSE (gear.contains (centre));
    EXPECT_TRUE (gear.contains (centre.translated (radius * 0.55f, 0.0f)));
    EXPECT_TRUE (gear.contains (centre.translated (0.0f, -radius * 0.55f)));
}

TEST (FrameworkIcons, ArrowPointsRight)
{
    // The tip is the rightmost ink, at half height; on the left the two arm ends leave the
    // middle open.
    const auto picture = vk::test::renderIcon (createArrowIcon(), 34, 34);
    const auto inkInColumn = [&picture] (int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            if (vk::test::isInk (picture, x, y))
                return true;
        return false;
    };

    // These start past each other, so if no column has ink the ASSERT_LT below fails.
    int right = 0, left = picture.getWidth();
    for (int x = 0; x < picture.getWidth(); ++x)
        if (inkInColumn (x, 0, picture.getHeight() - 1))
        {
            left = std::min (left, x);
            right = std::max (right, x);
        }

    ASSERT_LT (left, right);
    // On the 34-pixel picture, rows 15 to 18 straddle the middle row 17.
    EXPECT_TRUE (inkInColumn (right, 15, 18));
    EXPECT_FALSE (inkInColumn (right, 0, 8));
    EXPECT_FALSE (inkInColumn (right, 25, 33));
    EXPECT_TRUE (inkInColumn (left, 0, 4));
    EXPECT_TRUE (inkInColumn (left, 29, 33));
    // The gap between the two arm ends leaves the middle of the leftmost ink column empty.
    EXPECT_FALSE (inkInColumn (left, 10, 23));
}

TEST (FrameworkIcons, MatchTheGoldenPictures)
{
    const auto folder = goldenFolder();

    for (const auto& c : iconCases)
        for (const auto size : { 34, 68 })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (size));
            const auto picture = vk::test::renderIcon (c.build(), size, size);
            const auto file = folder.getChildFile (juce::String (c.name) + "_" + juce::String (size) + ".png");

            // In update mode the folder is created and each picture is written rather than
            // compared.
            if (vk::test::updatingGoldenImages())
                ASSERT_TRUE (folder.createDirectory() && vk::test::writeGoldenImage (picture, file));
            else
                EXPECT_TRUE (vk::test::matchesGoldenImage (picture, file));
        }

    // The test is then skipped, so a rewriting run is not reported as a passing comparison.
    if (vk::test::updatingGoldenImages())
        GTEST_SKIP() << "reference pictures rewritten in " << folder.getFullPathName();
}
