// Opaque pictures whose pixels take a 32-bit word each behave as any RGB image: what is drawn
// into them, what they show when drawn and what is read or written from them match JUCE's own
// RGB images pixel for pixel.
#include "engine/image/PaddedRGBImageType.h"

#include <gtest/gtest.h>

#include <random>

using vk::nure::PaddedRGBImageType;

namespace
{
// makePadded and makePlain differ only in the image type. Both give a cleared RGB image of the
// same size, so any pixel difference between them comes from the padded layout.
juce::Image makePadded (int w, int h) { return juce::Image (juce::Image::RGB, w, h, true, PaddedRGBImageType()); }
juce::Image makePlain (int w, int h) { return juce::Image (juce::Image::RGB, w, h, true, juce::SoftwareImageType()); }

/** Random opaque pixels, the same in any image of the same size. */
void fillRandomly (juce::Image& image, unsigned seed)
{
    // Seeding with the same value gives the same sequence of colours in any image of the same
    // size. OR-ing in 0xff000000 sets alpha to full, so every pixel is opaque and an RGB image can
    // hold it exactly.
    std::mt19937 rng (seed);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) rng() | 0xff000000u));
}

/** A drawing with text, a gradient, a path and a semi-transparent image: the renderer's
    ordinary work on a window. */
void drawScene (juce::Graphics& g, int w, int h)
{
    // Fractional coordinates (3.5, 2.25), a gradient ending at half alpha and a 0.7-alpha line
    // make the renderer blend anti-aliased edges with what is already in the destination, rather
    // than only overwriting it.
    g.fillAll (juce::Colour (0xff203040));
    g.setGradientFill (juce::ColourGradient (juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue.withAlpha (0.5f), (float) w, (float) h, false));
    g.fillEllipse (3.5f, 2.25f, (float) w * 0.6f, (float) h * 0.7f);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawLine (0.0f, (float) h, (float) w, 0.0f, 2.5f);
    g.setFont (13.0f);
    g.drawText ("445.00Hz (A4+20cents)", 0, 0, w, h / 2, juce::Justification::centred);

    // The overlay is clear except for a half-transparent orange rectangle (alpha 0x80). It is
    // drawn once at an integer offset and once scaled by 1.7 with a fractional translation, so
    // both the plain copy and the resampling paths blend into the target.
    juce::Image overlay (juce::Image::ARGB, 17, 9, true, juce::SoftwareImageType());
    overlay.clear ({ 2, 1, 12, 6 }, juce::Colour (0x80ff8000));
    g.drawImageAt (overlay, 5, 7);
    g.drawImageTransformed (overlay, juce::AffineTransform::scale (1.7f).translated (20.3f, 11.1f));
}

void expectSamePixels (const juce::Image& a, const juce::Image& b)
{
    // ASSERT_EQ leaves only this helper, on the first mismatch. A bad image therefore reports one
    // pixel instead of thousands, and the calling test is still marked failed.
    ASSERT_EQ (a.getBounds(), b.getBounds());
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << "pixel " << x << "," << y;
}
} // namespace

TEST (PaddedRGBImageType, MakesOpaqueRGBImagesWithOneWordPerPixelAndOrdinaryImagesOtherwise)
{
    const auto padded = makePadded (37, 5);
    EXPECT_EQ (padded.getFormat(), juce::Image::RGB);
    EXPECT_FALSE (padded.hasAlphaChannel());

    const juce::Image::BitmapData data (padded, juce::Image::BitmapData::readOnly);
    EXPECT_EQ (data.pixelStride, 4);
    // At 37 pixels the row is 148 bytes, exactly one 4-byte word per pixel with nothing added at
    // the row's end.
    EXPECT_EQ (data.lineStride, 37 * 4);
    EXPECT_EQ (padded.getPixelAt (36, 4), juce::Colours::black) << "a cleared picture is black";

    // Only RGB gets the padded layout. ARGB keeps its usual 4 bytes and SingleChannel its 1 byte
    // per pixel.
    const juce::Image argb (juce::Image::ARGB, 3, 3, true, PaddedRGBImageType());
    EXPECT_EQ (juce::Image::BitmapData (argb, juce::Image::BitmapData::readOnly).pixelStride, 4);
    const juce::Image alpha (juce::Image::SingleChannel, 3, 3, true, PaddedRGBImageType());
    EXPECT_EQ (juce::Image::BitmapData (alpha, juce::Image::BitmapData::readOnly).pixelStride, 1);
}

TEST (PaddedRGBImageType, DrawingIntoItGivesWhatAnRGBImageGets)
{
    // The second size, 93 x 31, has an odd width and height, unlike 64 x 40.
    for (const auto& [w, h] : { std::pair { 64, 40 }, std::pair { 93, 31 } })
    {
        auto padded = makePadded (w, h);
        auto plain = makePlain (w, h);
        {
            juce::Graphics g (padded);
            drawScene (g, w, h);
        }
        {
            juce::Graphics g (plain);
            drawScene (g, w, h);
        }
        expectSamePixels (padded, plain);
    }
}

TEST (PaddedRGBImageType, DrawnUnscaledOrScaledItShowsWhatAnRGBImageShows)
{
    auto padded = makePadded (50, 30);
    auto plain = makePlain (50, 30);
    // Seed 9 goes to both images, and the first check confirms the sources match before anything
    // is drawn from them.
    fillRandomly (padded, 9);
    fillRandomly (plain, 9);
    expectSamePixels (padded, plain);

    // Into each kind of destination, at an integer offset (the copy of each row), at a
    // fractional one and scaled down (resampled), as the view draws a picture at double resolution.
    const std::function<juce::Image()> destinations[] = {
        [] { return makePadded (61, 43); },
        [] { return makePlain (61, 43); },
        [] { return juce::Image (juce::Image::ARGB, 61, 43, true, juce::SoftwareImageType()); },
    };

    for (const auto& makeDestination : destinations)
    {
        // The four transforms are a whole offset, a whole offset that pushes the left columns out
        // of the destination, a fractional offset, and a halving that draws 50 x 30 as 25 x 15.
        for (const auto& transform : { juce::AffineTransform::translation (7.0f, 5.0f),
                                       juce::AffineTransform::translation (-3.0f, 2.0f),
                                       juce::AffineTransform::translation (3.4f, 2.6f),
                                       juce::AffineTransform::scale (0.5f).translated (1.0f, 1.0f) })
        {
            // Each destination pair is drawn twice, at low and then at high quality. The second
            // draw lands on the first, so both sides need the same history to match.
            auto fromPadded = makeDestination();
            auto fromPlain = makeDestination();
            for (const auto quality : { juce::Graphics::lowResamplingQuality, juce::Graphics::highResamplingQuality })
            {
                {
                    juce::Graphics g (fromPadded);
                    g.setImageResamplingQuality (quality);
                    g.drawImageTransformed (padded, transform);
                }
                {
                    juce::Graphics g (fromPlain);
                    g.setImageResamplingQuality (quality);
                    g.drawImageTransformed (plain, transform);
                }
                expectSamePixels (fromPadded, fromPlain);
            }
        }
    }
}

TEST (PaddedRGBImageType, CopiesAndPngFilesHoldTheSamePixels)
{
    auto padded = makePadded (23, 11);
    fillRandomly (padded, 4);

    auto copy = padded.createCopy();
    expectSamePixels (copy, padded);
    copy.setPixelAt (0, 0, juce::Colours::white);
    // Writing to the copy must not show through in the original.
    EXPECT_NE (padded.getPixelAt (0, 0), juce::Colours::white) << "a copy has pixels of its own";

    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (padded, png));
    // false means the stream reads png's own buffer, which lives until the end of the test.
    juce::MemoryInputStream in (png.getData(), png.getDataSize(), false);
    const auto loaded = juce::PNGImageFormat().decodeImage (in);
    ASSERT_TRUE (loaded.isValid());
    // The decoded image is converted to RGB before comparing, because the comparison starts by
    // checking bounds and then compares colours pixel by pixel.
    expectSamePixels (loaded.convertedToFormat (juce::Image::RGB), padded);
}
