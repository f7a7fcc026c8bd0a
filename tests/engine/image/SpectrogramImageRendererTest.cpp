/*
 * Renders test signals through SpectrogramImageRenderer and checks the pictures it makes. Tones
 * must land on the rows that a separate FrequencyScale with the same range and type predicts, and
 * a linear sweep must climb steadily. Enhanced lines must be at most half as wide as classic ones,
 * silence must be black (or the map's last colour when the floor is above the ceiling), and test
 * signal descriptions must parse or be rejected. Small pictures must match stored references
 * within a tolerance. Every test goes through renderSignal, so a rejected description gives an
 * invalid picture that the callers' isValid assertions stop on.
 */
#include "engine/image/SpectrogramImageRenderer.h"
#include "engine/colour/ColourMap.h"
#include "engine/image/FrequencyScale.h"
#include "tests/support/GoldenImage.h"
#include "tools/render/TestSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using vk::nure::ColourMap;
using vk::nure::FrequencyScale;
using vk::nure::SpectrogramImageRenderer;

namespace
{
using Options = SpectrogramImageRenderer::Options;

// Uses options.sampleRate for the signal. On a rejected description it records a non-fatal failure
// with the parser's error and returns a null image, so the caller's ASSERT_TRUE (isValid) ends the
// test there.
juce::Image renderSignal (const juce::String& description, const Options& options, double seconds)
{
    std::vector<float> samples;
    juce::String error;
    if (! vk::nure::makeTestSignal (description, options.sampleRate, seconds, samples, error))
    {
        ADD_FAILURE() << error;
        return {};
    }
    return SpectrogramImageRenderer::render (samples.data(), (int) samples.size(), options);
}

/** Level of a pixel of the gray map: the index of the nearest lookup entry, over 255. */
float grayLevel (const juce::Image& image, int x, int y)
{
    // Static, so the gray map's lookup table is built once for all calls.
    static const ColourMap gray (0);
    // Only the red channel is read, so the level is recovered from red alone.
    const auto v = (int) image.getPixelAt (x, y).getRed();
    int best = 0;
    // A linear search for the entry whose red is nearest. The strict comparison keeps the lower
    // index on a tie, so if entries 10 and 11 are equally near, the result is 10 / 255.
    for (int i = 0; i < 256; ++i)
        if (std::abs ((int) gray.lookupTable[i].getRed() - v) < std::abs ((int) gray.lookupTable[best].getRed() - v))
            best = i;
    return (float) best / 255.0f;
}

// A fresh scale gets the same range and type as the picture, and row 0 is the top. For example, a
// position p of 0.25 at height 300 gives round (299 x 0.75) = round (224.25) = row 224.
int expectedRow (float hz, float lo, float hi, int type, int height)
{
    FrequencyScale scale;
    scale.setRange (lo, hi);
    scale.setScaleType (type);
    return juce::roundToInt ((float) (height - 1) * (1.0f - scale.frequencyToPosition (hz)));
}

int brightestRowNear (const juce::Image& image, int x, int row, int reach)
{
    // The starting row is clamped into the image, so a row outside it still reads a real pixel.
    // The strict comparison keeps the topmost row when brightness ties.
    int best = juce::jlimit (0, image.getHeight() - 1, row);
    // The search window is clipped to rows 0 to height - 1.
    for (int y = std::max (0, row - reach); y <= std::min (image.getHeight() - 1, row + reach); ++y)
        if (image.getPixelAt (x, y).getBrightness() > image.getPixelAt (x, best).getBrightness())
            best = y;
    return best;
}

int brightestRow (const juce::Image& image, int x)
{
    // A reach of the full height from the middle row covers the whole column.
    return brightestRowNear (image, x, image.getHeight() / 2, image.getHeight());
}
} // namespace

TEST (SpectrogramPicture, TonePairLandsOnItsRowsOnBothScales)
{
    struct Case
    {
        int scaleType;
        float maxPercent;
        bool enhanced;
    };
    // The linear cases show only the lowest 20 percent of the range, so the tones spread over more
    // rows; the log cases show all of it.
    const Case cases[] = { { 0, 20.0f, false }, { 0, 20.0f, true }, { 1, 100.0f, false }, { 1, 100.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scaleType == 0 ? "linear" : "log") + (c.enhanced ? " enhanced" : " classic"));
        Options o;
        o.width = 300;
        o.height = 300;
        o.scaleType = c.scaleType;
        o.maxFreqPercent = c.maxPercent;
        o.enhanced = c.enhanced;
        o.fftSize = 4096;
        const auto picture = renderSignal ("tones:440,1000", o, 2.0);
        ASSERT_TRUE (picture.isValid());

        // The top in Hz is maxPercent of 24000 Hz, half of the 48 kHz rate the test takes the
        // default options to use. At 20 percent that is 4800 Hz.
        const auto hi = 24000.0f * c.maxPercent * 0.01f;
        for (float hz : { 440.0f, 1000.0f })
        {
            const auto row = expectedRow (hz, 0.0f, hi, c.scaleType, 300);
            // Two columns well past the start. The brightest row within 4 of the predicted row
            // must be at most 1 row away from it.
            for (int x : { 150, 250 })
                EXPECT_NEAR (brightestRowNear (picture, x, row, 4), row, 1) << hz << " Hz, column " << x;
        }

        // Between the tones the picture is much darker than on them.
        const auto between = expectedRow (700.0f, 0.0f, hi, c.scaleType, 300);
        // Brightness at 700 Hz must stay below half the brightness on the 1000 Hz tone, plus a
        // 0.05 margin.
        EXPECT_LT (picture.getPixelAt (150, between).getBrightness(),
                   0.5f * picture.getPixelAt (150, expectedRow (1000.0f, 0.0f, hi, c.scaleType, 300)).getBrightness() + 0.05f);
    }
}

TEST (SpectrogramPicture, LinearSweepDrawsAMonotoneLine)
{
    for (bool enhanced : { false, true })
    {
        SCOPED_TRACE (enhanced ? "enhanced" : "classic");
        Options o;
        o.width = 400;
        o.height = 200;
        o.scaleType = 0;
        o.enhanced = enhanced;
        // 1.5 s at speed 60 is about 326 columns: the sweep fits in the visible half.
        const auto picture = renderSignal ("sweep:500-20000", o, 1.5);
        ASSERT_TRUE (picture.isValid());

        // Rows count downward from the top, so a rising sweep means falling row numbers. Starting
        // at the height lets the first column always pass.
        int previous = picture.getHeight();
        int first = -1, last = -1;
        for (int x = 10; x < 310; ++x)
        {
            const auto row = brightestRow (picture, x);
            // Allows one row of downward jitter from one column to the next.
            EXPECT_LE (row, previous + 1) << "column " << x;
            previous = row;
            if (first < 0)
                first = row;
            last = row;
        }
        // Between the first and the last checked column, the line must rise more than 120 of the
        // 200 rows.
        EXPECT_GT (first - last, 120); // it really climbs across most of the height
    }
}

TEST (SpectrogramPicture, EnhancedLinesAreAtLeastTwiceAsThinAsClassic)
{
    // For 12 columns (60 to 170 in steps of 10), counts the rows brighter than half of that
    // column's peak gray level, then returns the mean count.
    auto lineWidth = [] (bool enhanced) {
        Options o;
        o.width = 200;
        o.height = 480;
        o.scaleType = 0;
        o.maxFreqPercent = 10.0f; // 0 to 2400 Hz: 5 Hz per row
        o.enhanced = enhanced;
        o.fftSize = 2048;
        const auto picture = renderSignal ("sine:1000", o, 1.0);

        float total = 0.0f;
        for (int x = 60; x < 180; x += 10)
        {
            const auto centre = brightestRow (picture, x);
            const auto peak = grayLevel (picture, x, centre);
            int rows = 0;
            for (int y = 0; y < picture.getHeight(); ++y)
                rows += grayLevel (picture, x, y) > 0.5f * peak ? 1 : 0;
            total += (float) rows;
        }
        return total / 12.0f;
    };

    const auto classic = lineWidth (false);
    const auto enhanced = lineWidth (true);
    // Makes sure the classic line is wide enough for the ratio to mean something.
    EXPECT_GT (classic, 2.0f);
    EXPECT_LE (enhanced * 2.0f, classic) << "enhanced " << enhanced << " rows, classic " << classic;
}

TEST (SpectrogramPicture, SilenceIsBlackAndInvertedLevelsShowTheLastColour)
{
    Options o;
    o.width = 100;
    o.height = 50;
    // Map 2, whose last colour the inverted case compares against.
    o.mapIndex = 2;
    const auto silent = renderSignal ("silence", o, 0.3); // about 65 columns
    ASSERT_TRUE (silent.isValid());
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (silent.getPixelAt (x, y), juce::Colour (0xFF000000)) << x << "," << y;

    // With the floor above the ceiling, pixels at level zero take the map's last colour instead of
    // black.
    o.floorDb = 0.0f;
    o.ceilingDb = -100.0f;
    const auto inverted = renderSignal ("silence", o, 0.3);
    const ColourMap viridis (2);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (inverted.getPixelAt (x, y), viridis.lookupTable.getLast()) << x << "," << y;
}

TEST (SpectrogramPicture, TestSignalDescriptions)
{
    std::vector<float> s;
    juce::String error;
    EXPECT_TRUE (vk::nure::makeTestSignal ("tones:100,2000,3000", 48000.0, 0.5, s, error));
    // 0.5 s at 48000 Hz is 24000 samples.
    EXPECT_EQ (s.size(), 24000u);
    EXPECT_TRUE (vk::nure::makeTestSignal ("impulses:10", 48000.0, 1.0, s, error));
    // Each impulse is one sample of 0.5, so exactly 10 of them appear.
    EXPECT_EQ (std::count (s.begin(), s.end(), 0.5f), 10);

    // Each rejected description must also leave an error message.
    for (auto bad : { "sine:", "sine:abc", "sine:30000", "tones:", "sweep:100", "sweep:-5-100", "impulses:0",
                      "noise:3", "square:100", "", "sine:1,2" })
    {
        EXPECT_FALSE (vk::nure::makeTestSignal (bad, 48000.0, 1.0, s, error)) << bad;
        EXPECT_TRUE (error.isNotEmpty());
    }
    // A zero sample rate and a negative duration are rejected too.
    EXPECT_FALSE (vk::nure::makeTestSignal ("noise", 0.0, 1.0, s, error));
    EXPECT_FALSE (vk::nure::makeTestSignal ("noise", 48000.0, -1.0, s, error));
}

//==============================================================================
// Small reference pictures (see golden/README.md). Compared with a tolerance, so
// that rounding differences of another FFT library or compiler do not matter.
namespace
{
struct Golden
{
    const char* name;
    const char* signal;
    double seconds;
    Options options;
};

std::vector<Golden> goldenCases()
{
    std::vector<Golden> cases;

    // Default options apart from the size; the other two cases copy these and change a few fields.
    Options tones;
    tones.width = 160;
    tones.height = 96;
    cases.push_back ({ "tones_enhanced_log", "tones:440,1000", 1.0, tones });

    Options sweep = tones;
    sweep.enhanced = false;
    sweep.scaleType = 0;
    sweep.mapIndex = 2;
    sweep.fftSize = 1024;
    cases.push_back ({ "sweep_classic_linear", "sweep:100-20000", 1.0, sweep });

    Options impulses = tones;
    impulses.scroll = true;
    impulses.mapIndex = 31;
    impulses.speed = 80.0f;
    cases.push_back ({ "impulses_scroll", "impulses:8", 1.0, impulses });

    return cases;
}

juce::File goldenFolder()
{
    // The references are in a folder named golden next to this source file, found through
    // __FILE__.
    return juce::File (__FILE__).getSiblingFile ("golden");
}
} // namespace

TEST (SpectrogramPicture, MatchesTheGoldenPictures)
{
    // Rewriting the references compares nothing: the test then says so by skipping.
    const auto update = vk::test::updatingGoldenImages();

    for (const auto& g : goldenCases())
    {
        SCOPED_TRACE (g.name);
        const auto picture = renderSignal (g.signal, g.options, g.seconds);
        ASSERT_TRUE (picture.isValid());
        const auto file = goldenFolder().getChildFile (juce::String (g.name) + ".png");

        if (update)
        {
            // In update mode the picture is written as the new reference and nothing is compared.
            ASSERT_TRUE (vk::test::writeGoldenImage (picture, file)) << file.getFullPathName();
            continue;
        }

        const auto golden = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (golden.isValid()) << file.getFullPathName();
        ASSERT_EQ (golden.getWidth(), picture.getWidth());
        ASSERT_EQ (golden.getHeight(), picture.getHeight());

        int different = 0;
        for (int y = 0; y < golden.getHeight(); ++y)
            for (int x = 0; x < golden.getWidth(); ++x)
            {
                const auto a = golden.getPixelAt (x, y), b = picture.getPixelAt (x, y);
                // The largest difference over red, green and blue; alpha is ignored.
                const auto d = std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                                           std::abs ((int) a.getGreen() - (int) b.getGreen()),
                                           std::abs ((int) a.getBlue() - (int) b.getBlue()) });
                // A pixel counts as different only when some channel is off by more than 24.
                different += d > 24 ? 1 : 0;
            }

        // Up to 1 percent of the pixels may differ; at 160 x 96 that is 15360 / 100 = 153.
        EXPECT_LE (different, golden.getWidth() * golden.getHeight() / 100) << different << " pixels differ";
    }

    // Skipped only after the loop, so every reference is rewritten first.
    if (update)
        GTEST_SKIP() << "reference pictures rewritten (NURE_UPDATE_GOLDEN), nothing compared";
}
