#include "editor/look/Icons.h"
#include "framework/gui/look/FrameworkIcons.h"
#include "tests/framework/gui/look/IconTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace vk::nure;

namespace
{
struct IconCase
{
    const char* name;
    juce::Path (*build)();
    float minAspect, maxAspect; // width / height of the outline's bounds
    int shapes, backgroundPieces;
    int boxWidthInHeights; // the word-mark is drawn into a wide box, the rest into squares
};

const IconCase iconCases[] = {
    { "snowflake", createSnowflakeIcon, 0.85f, 1.18f, 1, 1, 1 }, // one closed outline
    { "picture", createPictureIcon, 1.1f, 1.5f, 2, 2, 1 },       // frame with landscape, sun; sky
    { "expand", createExpandIcon, 1.0f, 1.0f, 4, 1, 1 },         // four brackets
    { "collapse", createCollapseIcon, 1.0f, 1.0f, 4, 1, 1 },     // four brackets
    { "panel", createPanelIcon, 1.1f, 1.5f, 2, 2, 1 },           // frame and bar; inside
    { "menu", createMenuIcon, 1.2f, 1.8f, 3, 1, 1 },             // three bars
    { "ruler", createRulerIcon, 0.35f, 0.65f, 1, 2, 1 },         // frame with ticks; inside
    { "wordmark", createWordMarkIcon, 2.6f, 3.6f, 4, 2, 4 },     // N U R E; the counter of R
};

juce::File goldenFolder()
{
    return juce::File (__FILE__).getSiblingFile ("golden").getChildFile ("icons");
}

juce::Image renderAtSize (const IconCase& c, int size, int margin = 0)
{
    return vk::test::renderIcon (c.build(), size * c.boxWidthInHeights, size, margin);
}

/** How many pixels of a and b differ by more than tolerance in brightness. */
int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance = 24)
{
    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            different += std::abs ((int) a.getPixelAt (x, y).getRed() - (int) b.getPixelAt (x, y).getRed()) > tolerance;

    return different;
}

juce::Image mirrored (const juce::Image& picture, bool horizontally)
{
    auto copy = picture.createCopy();
    const auto w = picture.getWidth(), h = picture.getHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            copy.setPixelAt (x, y, horizontally ? picture.getPixelAt (w - 1 - x, y) : picture.getPixelAt (x, h - 1 - y));

    return copy;
}
} // namespace

TEST (Icons, AreNonEmptyOutlinesOfTheirShape)
{
    for (const auto& c : iconCases)
    {
        SCOPED_TRACE (c.name);
        const auto path = c.build();
        const auto bounds = path.getBounds();

        ASSERT_FALSE (path.isEmpty());
        EXPECT_TRUE (path.isUsingNonZeroWinding());
        EXPECT_TRUE (std::isfinite (bounds.getX()) && std::isfinite (bounds.getBottom()));
        ASSERT_GT (bounds.getHeight(), 1.0f);

        const auto aspect = bounds.getWidth() / bounds.getHeight();
        EXPECT_GE (aspect, c.minAspect - 1.0e-3f);
        EXPECT_LE (aspect, c.maxAspect + 1.0e-3f);
    }
}

TEST (Icons, SnowflakeIsOneClosedOutline)
{
    int subPaths = 0, closes = 0;
    const auto snowflake = createSnowflakeIcon(); // the iterator keeps a reference: the path must outlive it
    for (juce::Path::Iterator it (snowflake); it.next();)
    {
        subPaths += it.elementType == juce::Path::Iterator::startNewSubPath;
        closes += it.elementType == juce::Path::Iterator::closePath;
    }

    EXPECT_EQ (subPaths, 1);
    EXPECT_EQ (closes, 1);
}

TEST (Icons, KeepTheirShapesAndHolesApartAtBothSizes)
{
    // Counted on the pictures the buttons show (34 pixels and twice that): no piece may run
    // into another, break apart or fill a hole that should stay open.
    for (const auto& c : iconCases)
        for (const auto size : { 34, 68 })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (size));
            const auto regions = vk::test::findIconRegions (renderAtSize (c, size + 8, 4));
            EXPECT_EQ ((int) regions.shapes.size(), c.shapes);
            EXPECT_EQ (regions.backgroundPieces, c.backgroundPieces);
        }
}

TEST (Icons, WordMarkLettersStandSideBySide)
{
    const auto regions = vk::test::findIconRegions (vk::test::renderIcon (createWordMarkIcon(), 200, 40, 3));
    ASSERT_EQ (regions.shapes.size(), 4u);

    auto letters = regions.shapes;
    std::sort (letters.begin(), letters.end(), [] (auto a, auto b) { return a.getX() < b.getX(); });

    for (size_t i = 0; i < letters.size(); ++i)
    {
        SCOPED_TRACE ((int) i);
        EXPECT_NEAR (letters[i].getHeight(), letters[0].getHeight(), 1);
        EXPECT_NEAR (letters[i].getY(), letters[0].getY(), 1);
        EXPECT_GT (letters[i].getWidth(), letters[i].getHeight() / 2);
        if (i > 0)
        {
            EXPECT_GT (letters[i].getX(), letters[i - 1].getRight());
        }
    }
}

TEST (Icons, FullViewBracketsAreSquareAndSymmetric)
{
    for (auto build : { createExpandIcon, createCollapseIcon })
    {
        const auto path = build();
        EXPECT_EQ (path.getBounds(), createExpandIcon().getBounds()); // the two states fill a button alike
        EXPECT_FLOAT_EQ (path.getBounds().getWidth(), path.getBounds().getHeight());

        const auto picture = vk::test::renderIcon (path, 68, 68);
        EXPECT_LE (countDifferentPixels (picture, mirrored (picture, true)), 4);
        EXPECT_LE (countDifferentPixels (picture, mirrored (picture, false)), 4);
    }
}

TEST (Icons, ExpandCornersPointOutwardsCollapseCornersInwards)
{
    const auto expand = vk::test::renderIcon (createExpandIcon(), 68, 68);
    const auto collapse = vk::test::renderIcon (createCollapseIcon(), 68, 68);

    // The square's four corners, and for each a point a third of the way in along its diagonal
    // (where a bracket turned inwards has its corner).
    for (const auto& [x, y, innerX, innerY] : { std::array<int, 4> { 1, 1, 22, 22 }, { 66, 1, 45, 22 }, { 1, 66, 22, 45 }, { 66, 66, 45, 45 } })
    {
        SCOPED_TRACE (juce::String (x) + ", " + juce::String (y));
        EXPECT_TRUE (vk::test::isInk (expand, x, y));
        EXPECT_FALSE (vk::test::isInk (expand, innerX, innerY));
        EXPECT_FALSE (vk::test::isInk (collapse, x, y));
        EXPECT_TRUE (vk::test::isInk (collapse, innerX, innerY));
    }
}

TEST (Icons, MatchTheGoldenPictures)
{
    const auto folder = goldenFolder();

    for (const auto& c : iconCases)
        for (const auto size : { 34, 68 })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (size));
            const auto picture = renderAtSize (c, size);
            const auto file = folder.getChildFile (juce::String (c.name) + "_" + juce::String (size) + ".png");

            if (vk::test::updatingGoldenImages())
                ASSERT_TRUE (folder.createDirectory() && vk::test::writeGoldenImage (picture, file));
            else
                EXPECT_TRUE (vk::test::matchesGoldenImage (picture, file));
        }

    if (vk::test::updatingGoldenImages())
        GTEST_SKIP() << "reference pictures rewritten in " << folder.getFullPathName();
}

TEST (Icons, ContactSheet)
{
    // All icons of the window side by side at both sizes, for a person to look at:
    //   NURE_ICON_SHEET=/tmp/icons.png nure_editor_tests --gtest_filter=Icons.ContactSheet
    const auto* target = std::getenv ("NURE_ICON_SHEET");

    if (target == nullptr)
        GTEST_SKIP() << "set NURE_ICON_SHEET to a PNG path to draw the contact sheet";

    struct Entry
    {
        juce::String name;
        juce::Path path;
        int boxWidthInHeights;
    };

    std::vector<Entry> entries;
    for (const auto& c : iconCases)
        entries.push_back ({ c.name, c.build(), c.boxWidthInHeights });
    entries.push_back ({ "gear", vk::pluginCore::createGearIcon(), 1 });
    entries.push_back ({ "arrow", vk::pluginCore::createArrowIcon(), 1 });

    // One row per icon: its name, the icon at 34 and at 68 pixels, and the 34-pixel picture
    // magnified three times, pixel by pixel.
    constexpr int rowHeight = 110, labelWidth = 90, gap = 8;
    juce::Image sheet (juce::Image::ARGB, labelWidth + (34 + 68 + 102) * 4 + 2 * gap, rowHeight * (int) entries.size(),
                       true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (vk::test::iconBackground.darker (0.5f));
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        const auto y = (int) i * rowHeight + 4;
        const auto small = vk::test::renderIcon (e.path, 34 * e.boxWidthInHeights, 34);
        const auto large = vk::test::renderIcon (e.path, 68 * e.boxWidthInHeights, 68);
        auto x = labelWidth;
        g.setColour (juce::Colours::grey);
        g.drawText (e.name, 4, y, labelWidth - 8, 34, juce::Justification::centredLeft);
        g.drawImageAt (small, x, y);
        x += small.getWidth() + gap;
        g.drawImageAt (large, x, y);
        x += large.getWidth() + gap;
        g.drawImage (small, x, y, small.getWidth() * 3, 102, 0, 0, small.getWidth(), 34);
    }

    ASSERT_TRUE (vk::test::writeGoldenImage (sheet, juce::File (target)));
}
