// The ring's columns copied into a published picture (stored row by row, in any of the
// layouts a picture may have): every pixel where it belongs, nothing written outside the
// columns asked for.
#include "engine/image/SpectrogramImage.h"

#include "engine/image/PaddedRGBImageType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

using vk::nure::SpectrogramImage;

namespace
{
// One layout a destination picture may have, with a function that makes an uninitialised picture
// of it.
struct PictureKind
{
    const char* name;
    juce::Image::PixelFormat format;
    std::function<juce::Image (int, int)> make;
    int bytesPerPixel; // of the ring's word (blue, green, red, alpha) that the picture keeps
};
} // namespace

TEST (SpectrogramImage, ColumnsCopiedIntoAPictureLandExactlyWhereAskedFor)
{
    // Packed 3-byte RGB, RGB padded to a 4-byte stride by PaddedRGBImageType, and ARGB. The stride
    // is asserted against bytesPerPixel below.
    const PictureKind kinds[] = {
        { "RGB, 3 bytes a pixel", juce::Image::RGB, [] (int w, int h) { return juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType()); }, 3 },
        { "RGB padded to 4 bytes", juce::Image::RGB, [] (int w, int h) { return juce::Image (juce::Image::RGB, w, h, false, vk::nure::PaddedRGBImageType()); }, 4 },
        { "ARGB", juce::Image::ARGB, [] (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType()); }, 4 },
    };

    // A fixed seed makes the ring contents and offsets the same on every run.
    std::mt19937 rng (3);
    const int heights[] = { 1, 5, 8, 12, 37, 128 };
    // The counts sit on and around 4, 8, 16 and 64, plus a few odd sizes.
    const int counts[] = { 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 63, 64, 65, 100, 129 };

    for (const auto& kind : kinds)
    {
        for (const auto height : heights)
        {
            SpectrogramImage ring;
            ring.create (300, height, juce::SoftwareImageType());

            // Any bytes at all, alpha included (a picture without alpha drops it).
            for (int x = 0; x < ring.getWidth(); ++x)
                for (int y = 0; y < height; ++y)
                    ring.getColumnWords (x)[y] = (juce::uint32) rng();

            for (const auto count : counts)
            {
                SCOPED_TRACE (testing::Message() << kind.name << ", " << height << " rows, " << count << " columns");
                // sourceX lies in 0 to 300 - count, so every source column exists in the ring.
                const auto sourceX = (int) (rng() % (unsigned) (ring.getWidth() - count + 1));
                // The 11 spare columns and a destX of 0 to 11 keep destX + count within the width,
                // which leaves untouched columns on either side.
                const auto width = count + 11;
                const auto destX = (int) (rng() % 12u);

                auto picture = kind.make (width, height);
                ASSERT_EQ (picture.getFormat(), kind.format);
                // Every byte of the picture is filled with this pattern first, so any write
                // outside the asked-for columns shows up.
                const juce::uint8 untouched[4] = { 0x56, 0x34, 0x12, 0xff };

                {
                    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
                    ASSERT_EQ (data.pixelStride, kind.bytesPerPixel);
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            std::memcpy (data.getPixelPointer (x, y), untouched, (size_t) kind.bytesPerPixel);
                }

                ring.copyColumnsTo (sourceX, picture, destX, count);

                const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);

                for (int y = 0; y < height; ++y)
                {
                    for (int x = 0; x < width; ++x)
                    {
                        juce::uint8 expected[4];
                        std::memcpy (expected, untouched, 4);

                        // Pixels outside the destination columns must still hold the pattern.
                        if (x >= destX && x < destX + count)
                        {
                            // The ring's word, least significant byte (blue) first.
                            const auto p = ring.getColumnWords (sourceX + x - destX)[y];
                            for (int i = 0; i < 4; ++i)
                                expected[i] = (juce::uint8) (p >> (8 * i));
                        }

                        // Only bytesPerPixel bytes are compared, so packed RGB is checked without
                        // the ring's alpha byte.
                        ASSERT_EQ (std::memcmp (data.getPixelPointer (x, y), expected, (size_t) kind.bytesPerPixel), 0)
                            << "pixel " << x << "," << y;
                    }
                }
            }
        }
    }
}
