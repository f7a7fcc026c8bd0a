#include "framework/gui/editor/EditorBoundsConstrainer.h"

#include <gtest/gtest.h>

using vk::pluginCore::EditorBoundsConstrainer;

namespace
{
/** The editor's limits (at least 100 x 100) with a ratio and a maximum. */
struct Limited : public EditorBoundsConstrainer
{
    explicit Limited (double ratio, int maxWidth = 10000, int maxHeight = 10000)
    {
        setSizeLimits (100, 100, maxWidth, maxHeight);
        setFixedAspectRatio (ratio);
    }
};

/** What a host's resize (no edge dragged) gives the editor. */
juce::Rectangle<int> imposed (EditorBoundsConstrainer& c, juce::Rectangle<int> previous, int width, int height)
{
    juce::Rectangle<int> bounds (previous.getX(), previous.getY(), width, height);
    c.checkBounds (bounds, previous, {}, false, false, false, false);
    return bounds;
}
} // namespace

TEST (EditorBoundsConstrainer, AnImposedSizeGivesTheLargestEditorOfTheRatioInsideIt)
{
    // Heights follow widths as width / 1.818, rounded; the widths are the largest whose height fits.
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };

    const Case cases[] = {
        { 1550, 700, 1273, 700 }, // wider than the ratio: 1273 / 1.818 = 700.2, 1274 would need 701
        { 1300, 760, 1300, 715 }, // taller: the width stays, 1300 / 1.818 = 715.07
        { 1600, 500, 909, 500 },  // 909 / 1.818 = 500 exactly
        { 900, 700, 900, 495 },   // smaller and taller: 495.05
        { 1050, 578, 1050, 578 }, // the ratio's own size stays as it is
        { 150, 80, 181, 100 },    // below the smallest size (181 / 1.818 = 99.56 rounds to 100)
        { 181, 100, 181, 100 },
    };

    for (const auto& c : cases)
    {
        Limited constrainer (1.818);
        const auto result = imposed (constrainer, { 10, 20, 1050, 578 }, c.width, c.height);
        const auto tag = std::to_string (c.width) + "x" + std::to_string (c.height);

        EXPECT_EQ (result, juce::Rectangle<int> (10, 20, c.expectedWidth, c.expectedHeight)) << tag;
        EXPECT_EQ (constrainer.getFittingSize (c.width, c.height), juce::Rectangle<int> (c.expectedWidth, c.expectedHeight)) << tag;
    }
}

TEST (EditorBoundsConstrainer, TheFitDoesNotDependOnThePreviousSize)
{
    // JUCE's own rule corrects whichever side changed less, so a window the host keeps at
    // 1550 x 700 was given a 1550 x 853 editor after a 1050 x 578 one.
    Limited constrainer (1.818);

    for (const auto previous : { juce::Rectangle<int> (1050, 578), juce::Rectangle<int> (2000, 300), juce::Rectangle<int> (300, 2000) })
        EXPECT_EQ (imposed (constrainer, previous, 1550, 700).getHeight(), 700) << previous.toString();
}

TEST (EditorBoundsConstrainer, LimitsAndTheRatioMeetInTheSmallestAndLargestSize)
{
    Limited constrainer (1.818, 1920, 990);

    EXPECT_EQ (constrainer.getSmallestSize(), juce::Rectangle<int> (181, 100));
    // 1800 / 1.818 = 990.1; 1801 would need 991 rows.
    EXPECT_EQ (constrainer.getLargestSize(), juce::Rectangle<int> (1800, 990));
    EXPECT_EQ (constrainer.getFittingSize (3000, 3000), juce::Rectangle<int> (1800, 990));

    // A free ratio: each side on its own.
    Limited free (0.0, 1920, 990);
    EXPECT_EQ (free.getSmallestSize(), juce::Rectangle<int> (100, 100));
    EXPECT_EQ (free.getLargestSize(), juce::Rectangle<int> (1920, 990));
    EXPECT_EQ (free.getFittingSize (50, 3000), juce::Rectangle<int> (100, 990));
    EXPECT_EQ (free.getFittingSize (1234, 567), juce::Rectangle<int> (1234, 567));

    // Limits that leave no size of the ratio: the smallest size is all there is.
    Limited narrow (1.818, 150, 10000);
    EXPECT_EQ (narrow.getLargestSize(), juce::Rectangle<int> (181, 100));
    EXPECT_EQ (narrow.getFittingSize (1000, 1000), juce::Rectangle<int> (181, 100));
}

TEST (EditorBoundsConstrainer, EdgesReportedAsStretchedFitTooWhenNoResizerIsDragged)
{
    // A stand-alone window resized by the window manager passes the size on as a drag of its
    // bottom-right corner (AudioProcessorEditor::setBoundsConstrained); no mouse drags anything.
    Limited constrainer (1.818);
    juce::Rectangle<int> bounds (1550, 700);

    constrainer.checkBounds (bounds, { 1050, 578 }, {}, false, false, true, true);
    EXPECT_EQ (bounds, juce::Rectangle<int> (1273, 700));
}

TEST (EditorBoundsConstrainer, AFittedSizeFitsAgainUnchanged)
{
    // A host that gives the editor the size it took (the window that holds it) must get the same
    // editor again, or host and editor chase each other. Sizes of every shape around the limits
    // (100 x 100 to 1920 x 990) and the ratio's rounding.
    const juce::Rectangle<int> sizes[] = { { 1, 1 }, { 100, 100 }, { 180, 99 }, { 181, 100 }, { 182, 100 }, { 400, 300 }, { 401, 221 }, { 402, 221 }, { 1001, 551 }, { 1050, 578 }, { 1051, 578 }, { 1273, 700 }, { 1274, 700 }, { 1550, 700 }, { 1800, 990 }, { 1801, 991 }, { 1920, 990 }, { 3000, 3000 }, { 700, 2000 }, { 2000, 150 } };

    for (const auto ratio : { 1.818, 0.0, 1.0, 2.5 })
    {
        Limited constrainer (ratio, 1920, 990);

        for (const auto& size : sizes)
        {
            const auto once = constrainer.getFittingSize (size.getWidth(), size.getHeight());
            const auto twice = constrainer.getFittingSize (once.getWidth(), once.getHeight());
            const auto tag = "ratio " + std::to_string (ratio) + ", " + size.toString().toStdString() + " fitted to " + once.toString().toStdString();

            EXPECT_EQ (twice.toString(), once.toString()) << tag;

            // Never more than asked for, unless below the smallest size.
            if (size.getWidth() >= constrainer.getSmallestSize().getWidth() && size.getHeight() >= constrainer.getSmallestSize().getHeight())
            {
                EXPECT_TRUE (once.getWidth() <= size.getWidth() && once.getHeight() <= size.getHeight()) << tag;
            }
        }
    }
}
