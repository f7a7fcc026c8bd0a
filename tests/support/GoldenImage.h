#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vk::test
{
/** Whether the run should rewrite the reference pictures (NURE_UPDATE_GOLDEN is set) instead
    of comparing with them. A test that rewrites skips itself: it asserts nothing. */
inline bool updatingGoldenImages()
{
    return std::getenv ("NURE_UPDATE_GOLDEN") != nullptr;
}

/** Writes picture as a PNG file, replacing it. */
inline bool writeGoldenImage (const juce::Image& picture, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out);
}

/** Compares picture with the PNG reference file (when they differ, the picture is written to
    the temporary folder and its path reported). A pixel differs when any channel (alpha
    included) differs by more than channelTolerance; at most maxDifferentFraction of the pixels
    may differ, so that font rasterisation or rounding on another machine does not matter while
    a wrong colour, offset or shape does. */
inline testing::AssertionResult matchesGoldenImage (const juce::Image& picture, const juce::File& file,
                                                    int channelTolerance = 24, double maxDifferentFraction = 0.01)
{
    const auto golden = juce::ImageFileFormat::loadFrom (file);

    if (! golden.isValid())
        return testing::AssertionFailure() << "no reference picture " << file.getFullPathName();

    if (golden.getBounds() != picture.getBounds())
        return testing::AssertionFailure() << "size " << picture.getWidth() << "x" << picture.getHeight()
                                           << ", reference " << golden.getWidth() << "x" << golden.getHeight();

    int different = 0;
    for (int y = 0; y < golden.getHeight(); ++y)
        for (int x = 0; x < golden.getWidth(); ++x)
        {
            const auto a = golden.getPixelAt (x, y), b = picture.getPixelAt (x, y);
            const auto d = std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                                       std::abs ((int) a.getBlue() - (int) b.getBlue()),
                                       std::abs ((int) a.getAlpha() - (int) b.getAlpha()) });
            different += d > channelTolerance ? 1 : 0;
        }

    const auto allowed = (int) std::floor (maxDifferentFraction * golden.getWidth() * golden.getHeight());

    if (different > allowed)
    {
        // The picture drawn is kept for a look at what went wrong.
        const auto drawn = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile (file.getFileNameWithoutExtension() + "-drawn.png");
        writeGoldenImage (picture, drawn);
        return testing::AssertionFailure() << different << " pixels differ from " << file.getFileName()
                                           << " (at most " << allowed << " may); drawn: " << drawn.getFullPathName();
    }

    return testing::AssertionSuccess();
}
} // namespace vk::test
