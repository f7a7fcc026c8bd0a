// The ring's columns copied into a published (opaque, row by row) picture:
// every pixel where it belongs, nothing written outside the columns asked for.
#include "engine/analysis/SpectrogramImage.h"

#include <gtest/gtest.h>

#include <random>

using vk::nure::SpectrogramImage;

// Six heights and seventeen column counts, on and either side of 4, 8, 16 and 64, are tried
// against a 300-column ring of random words.
TEST (SpectrogramImage, ColumnsCopiedIntoAnOpaquePictureLandExactlyWhereAskedFor)
{
    std::mt19937 rng (3);
    const int heights[] = { 1, 5, 8, 12, 37, 128 };
    const int counts[] = { 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 63, 64, 65, 100, 129 };

    for (const auto height : heights)
    {
        SpectrogramImage ring;
        ring.create (300, height, juce::SoftwareImageType());

        // Any bytes at all, alpha included (the picture drops it).
        for (int x = 0; x < ring.getWidth(); ++x)
            for (int y = 0; y < height; ++y)
                ring.getColumnWords (x)[y] = (juce::uint32) rng();

        for (const auto count : counts)
        {
            SCOPED_TRACE (testing::Message() << height << " rows, " << count << " columns");
            // sourceX runs from 0 to 300 - count, so the copied columns stay inside the ring. The
            // picture is 11 columns wider than count and destX runs from 0 to 11, so untouched
            // pixels usually remain on both sides.
            const auto sourceX = (int) (rng() % (unsigned) (ring.getWidth() - count + 1));
            const auto width = count + 11;
            const auto destX = (int) (rng() % 12u);

            juce::Image picture (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
            const juce::Colour untouched (0xff123456);
            // Every pixel starts as untouched, so any write outside the columns asked for shows as
            // a changed pixel.
            picture.clear (picture.getBounds(), untouched);

            ring.copyColumnsTo (sourceX, picture, destX, count);

            for (int y = 0; y < height; ++y)
            {
                for (int x = 0; x < width; ++x)
                {
                    auto expected = untouched;

                    if (x >= destX && x < destX + count)
                    {
                        const auto p = ring.getColumnWords (sourceX + x - destX)[y];
                        // Bits 16 to 23 give red, 8 to 15 green and 0 to 7 blue; the top byte
                        // plays no part in the expected colour.
                        expected = juce::Colour ((juce::uint8) (p >> 16), (juce::uint8) (p >> 8), (juce::uint8) p);
                    }

                    ASSERT_EQ (picture.getPixelAt (x, y), expected) << "pixel " << x << "," << y;
                }
            }
        }
    }
}
