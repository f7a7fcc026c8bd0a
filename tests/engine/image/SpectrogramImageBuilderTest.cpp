#include "engine/image/SpectrogramImageBuilder.h"
#include "engine/analysis/FFTProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using vk::nure::ColourMap;
using vk::nure::FFTProcessor;
using vk::nure::FrequencyScale;
using vk::nure::SpectralFrame;
using vk::nure::SpectrogramImageBuilder;

namespace
{
const juce::Colour black (0xFF000000);
const juce::Colour white (0xFFFFFFFF);

SpectralFrame makeFrame (int fftSize = 1024, double sampleRate = 48000.0, bool enhanced = false, int hop = 256)
{
    SpectralFrame f;
    f.bins.resize ((size_t) (fftSize / 2 + 1));
    f.fftSize = fftSize;
    f.windowLength = fftSize - 1;
    f.hopSize = hop;
    f.sampleRate = sampleRate;
    f.enhanced = enhanced;
    return f;
}

SpectralFrame loudFrame (int fftSize = 1024)
{
    auto f = makeFrame (fftSize);
    for (auto& b : f.bins)
        b.magnitude = 1.0f;
    return f;
}

/** The builder with a stopped analysis thread; the test drives both. */
struct Builder : ::testing::Test
{
    Builder() { analysis.stopThread (1000); }

    void push (const SpectralFrame& f, int count = 1)
    {
        std::vector<SpectralFrame> frames ((size_t) count, f);
        builder.processFrames (frames.data(), count);
    }

    /** Scroll or Static, d = 1, gray map, image V x H, and one pass so the size applies. */
    void prepare (int visibleWidth, int height, bool scroll)
    {
        builder.setScrollMode (scroll);
        builder.setFloorDb (-100.0f);
        builder.setCeilingDb (0.0f);
        builder.setMinFrequency (0.0f);
        builder.setMaxFrequency (1.0f);
        builder.setImageSize (visibleWidth, height);
    }

    std::set<int> columnsWithColour (const juce::Image& image, juce::Colour c) const
    {
        std::set<int> result;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, 0) == c)
                result.insert (x);
        return result;
    }

    FFTProcessor analysis;
    SpectrogramImageBuilder builder { analysis };
};

std::set<int> range (int from, int to)
{
    std::set<int> s;
    for (int i = from; i < to; ++i)
        s.insert (i);
    return s;
}

::testing::AssertionResult sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return ::testing::AssertionFailure() << "sizes " << a.getWidth() << "x" << a.getHeight() << " and "
                                             << b.getWidth() << "x" << b.getHeight();

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y;

    return ::testing::AssertionSuccess();
}

/** The part of the ring that the view should see: V columns from start, wrapping. */
juce::Image ringWindow (const juce::Image& ring, int start)
{
    const auto w = ring.getWidth(), v = w / 2;
    juce::Image out (juce::Image::ARGB, v, ring.getHeight(), true);
    for (int x = 0; x < v; ++x)
        for (int y = 0; y < ring.getHeight(); ++y)
            out.setPixelAt (x, y, ring.getPixelAt ((start + x) % w, y));
    return out;
}
} // namespace

//==============================================================================
TEST_F (Builder, ClassicRowOnABinGetsThatBinsLevelAndHalfwayGetsTheMean)
{
    prepare (4, 2049, false);
    builder.setFrequencyScaleType (FrequencyScale::linear);
    builder.setColourMap (std::make_unique<ColourMap> (9)); // "turbo": neighbouring entries differ

    // 48 kHz, N = 1024: bins every 46.875 Hz; row y of 2049 shows 11.71875 x (2048 - y) Hz,
    // a quarter of a bin per row. Row 1536 lies on bin 128; rows 1535, 1534 and 1533 lie a
    // quarter, a half and three quarters of the way to bin 129.
    auto f = makeFrame();
    f.bins[128].magnitude = 0.1f;  // -20 dB
    f.bins[129].magnitude = 0.01f; // -40 dB
    push (f);

    // The rows' levels by the rule: the magnitudes mixed with the raised-cosine weight of the
    // way t from bin 128 to 129, then in dB between the floor (-100) and the ceiling (0).
    // Worked out: 0.8, 0.7877, 0.7481 (the mean magnitude 0.055) and 0.6730.
    const ColourMap turbo (9);
    auto expected = [&turbo] (double t) {
        const auto w = 0.5 * (1.0 - std::cos (juce::MathConstants<double>::pi * t));
        const auto level = (20.0 * std::log10 (w * 0.01 + (1.0 - w) * 0.1) + 100.0) / 100.0;
        return turbo.lookupTable[juce::roundToInt (255.0 * level)];
    };

    const auto& ring = builder.getRingImage();
    EXPECT_EQ (ring.getPixelAt (0, 1536), expected (0.0));
    EXPECT_EQ (ring.getPixelAt (0, 1535), expected (0.25));
    EXPECT_EQ (ring.getPixelAt (0, 1534), expected (0.5));
    EXPECT_EQ (ring.getPixelAt (0, 1534), turbo.lookupTable[juce::roundToInt (255.0 * (20.0 * std::log10 (0.055) + 100.0) / 100.0)]);
    EXPECT_EQ (ring.getPixelAt (0, 1533), expected (0.75));
    EXPECT_EQ (ring.getPixelAt (0, 0), black);    // 24000 Hz: bin 512 is silent
    EXPECT_EQ (ring.getPixelAt (0, 2048), black); // 0 Hz: the DC bin never contributes
}

TEST_F (Builder, SilenceIsBlackAndInvertedLevelsShowTheMapsLastColour)
{
    prepare (8, 16, false);
    builder.setColourMap (std::make_unique<ColourMap> (2)); // its level-0 colour is not black
    const auto silent = makeFrame();

    push (silent, 8);
    EXPECT_EQ (builder.getRingImage().getPixelAt (3, 7), black);

    builder.setFloorDb (0.0f);
    builder.setCeilingDb (-100.0f);
    push (silent, 8);

    const ColourMap viridis (2);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 16; ++y)
            ASSERT_EQ (builder.getRingImage().getPixelAt (x, y), viridis.lookupTable.getLast()) << x << "," << y;
}

TEST_F (Builder, FloorEqualToCeilingIsAStep)
{
    prepare (4, 11, false);
    builder.setFloorDb (-20.0f);
    builder.setCeilingDb (-20.0f);

    auto f = makeFrame();
    for (auto& b : f.bins)
        b.magnitude = 0.5f;        // -6 dB: above the floor
    f.bins[256].magnitude = 0.01f; // -40 dB: below it
    push (f);

    const auto& ring = builder.getRingImage();
    EXPECT_EQ (ring.getPixelAt (0, 2), white);
    EXPECT_EQ (ring.getPixelAt (0, 5), black); // 12 kHz = bin 256
}

TEST_F (Builder, ScrollRingPositions)
{
    prepare (400, 4, true);
    push (makeFrame(), 790);
    ASSERT_EQ (builder.getWritePosition(), 790);

    push (loudFrame(), 20);
    EXPECT_EQ (builder.getWritePosition(), 10);

    auto expected = range (790, 800);
    for (auto x : range (0, 10))
        expected.insert (x);
    EXPECT_EQ (columnsWithColour (builder.getRingImage(), white), expected);

    builder.publishPending();
    EXPECT_EQ (builder.getLastWindowStart(), 410);
    const auto picture = builder.getNewestImage();
    ASSERT_EQ (picture.getWidth(), 400);
    EXPECT_EQ (columnsWithColour (picture, white), range (380, 400)); // newest at the right edge
}

TEST_F (Builder, StaticRingPositions)
{
    prepare (400, 4, false);
    push (makeFrame(), 395);
    push (loudFrame(), 10);

    EXPECT_EQ (builder.getWritePosition(), 5);
    auto expected = range (395, 400);
    for (auto x : range (0, 5))
        expected.insert (x);
    EXPECT_EQ (columnsWithColour (builder.getRingImage(), white), expected);

    builder.publishPending();
    EXPECT_EQ (builder.getLastWindowStart(), 0);
    EXPECT_EQ (columnsWithColour (builder.getNewestImage(), white), expected);
}

TEST_F (Builder, EachPublicationTellsTheViewWhatChanged)
{
    prepare (400, 4, false);
    auto& buffer = builder.getImageBuffer();
    const auto changedInNewest = [&] {
        EXPECT_TRUE (buffer.acquireNewest());
        return buffer.getConsumerSlot().changedArea;
    };

    push (makeFrame(), 10);
    builder.publishPending();
    EXPECT_EQ (changedInNewest(), juce::Rectangle<int> (0, 0, 400, 4)) << "a first picture is new everywhere";

    push (loudFrame(), 3);
    builder.publishPending();
    EXPECT_EQ (changedInNewest(), juce::Rectangle<int> (10, 0, 3, 4)) << "Static: only the new columns";

    // A picture the view never took still counts: its change is carried into the next one.
    push (loudFrame(), 2);
    builder.publishPending();
    push (loudFrame(), 4);
    builder.publishPending();
    EXPECT_EQ (changedInNewest(), juce::Rectangle<int> (13, 0, 6, 4));

    // Writing past the end of the picture starts it again at the left: drawn whole.
    push (loudFrame(), 390);
    builder.publishPending();
    EXPECT_EQ (changedInNewest(), juce::Rectangle<int> (0, 0, 400, 4));

    // Scroll mode moves every column.
    builder.setScrollMode (true);
    push (loudFrame(), 2);
    builder.publishPending();
    EXPECT_EQ (changedInNewest(), juce::Rectangle<int> (0, 0, 400, 4));
    push (loudFrame(), 2);
    builder.publishPending();
    EXPECT_EQ (changedInNewest(), juce::Rectangle<int> (0, 0, 400, 4));
}

TEST_F (Builder, ScrollToStaticClearsTheRingAndStartsTheHalf)
{
    prepare (400, 4, true);
    push (loudFrame(), 600);
    builder.setScrollMode (false);
    push (makeFrame());

    EXPECT_EQ (builder.getWritePosition(), 401);
    EXPECT_TRUE (columnsWithColour (builder.getRingImage(), white).empty());
}

TEST_F (Builder, ScrollResizeWithTheWritePositionBeyondTheNewRingContinuesAfterTheRedrawnContent)
{
    prepare (400, 4, true);
    push (loudFrame(), 700);
    builder.setImageSize (300, 4);
    push (makeFrame()); // applies the size, then writes one silent column
    EXPECT_EQ (builder.getWritePosition(), 0);
    // The silent column went right after the redrawn content (ring column 599).
    EXPECT_EQ (builder.getRingImage().getPixelAt (599, 0), black);
    EXPECT_EQ (builder.getRingImage().getPixelAt (598, 0), white);
}

TEST_F (Builder, StaticDoubledWidthStretchesTheSweptColumns)
{
    prepare (100, 4, false);
    push (loudFrame(), 30);
    builder.setImageSize (200, 8);
    push (makeFrame());

    EXPECT_EQ (builder.getWritePosition(), 61);
    EXPECT_EQ (columnsWithColour (builder.getRingImage(), white), range (0, 60));
}

// Where the old columns land when the visible width doubles or halves (double resolution
// switched on or off), worked out from the resize drawings: white runs of old columns, the
// new ring's white columns. In Scroll mode the next column follows the newest redrawn one
// (the write position stays inside the new ring); in Static mode the swept half is carried
// over while the write position lies inside the new ring.
namespace
{
struct ResizeCase
{
    const char* name;
    bool scroll;
    std::vector<std::pair<int, bool>> runs; // columns written before: count, white
    int newVisibleWidth, newHeight;
    std::set<int> expectedWhite;
    int expectedPositionAfterOneColumn;
};

std::set<int> join (std::initializer_list<std::set<int>> sets)
{
    std::set<int> all;
    for (const auto& s : sets)
        all.insert (s.begin(), s.end());
    return all;
}

class RingResize : public Builder, public ::testing::WithParamInterface<ResizeCase>
{
};
} // namespace

TEST_P (RingResize, OldColumnsLandWhereTheDrawingsPutThem)
{
    const auto& c = GetParam();
    prepare (100, 4, c.scroll);

    for (const auto& [count, white] : c.runs)
        push (white ? loudFrame() : makeFrame(), count);

    builder.setImageSize (c.newVisibleWidth, c.newHeight);
    push (makeFrame()); // applies the size, then writes one black column

    EXPECT_EQ (builder.getRingImage().getWidth(), 2 * c.newVisibleWidth);
    EXPECT_EQ (columnsWithColour (builder.getRingImage(), white), c.expectedWhite);
    EXPECT_EQ (builder.getWritePosition(), c.expectedPositionAfterOneColumn);
}

// Old ring 200 columns (V = 100); Scroll cases written up to p = 150 with white at [0, 10)
// and [130, 150).
// Doubled (400 columns): [0, 150) from [75, 150), [250, 400) from [0, 75), [150, 250) from [150, 200).
// Halved (100 columns): b = 99, a = 75: [24, 99) from [0, 150), [0, 24) from [150, 200).
// Same width: [0, 150) from [0, 150), [150, 200) from [150, 200).
// Static: doubled [0, 2p) from [0, p); halved [0, p/2) from [0, 2 (p/2)) while p lies in the
// new ring, else nothing.
INSTANTIATE_TEST_SUITE_P (, RingResize, ::testing::Values (ResizeCase { "scrollDoubled", true, { { 10, true }, { 120, false }, { 20, true } }, 200, 4, join ({ range (110, 150), range (250, 270) }), 151 }, ResizeCase { "scrollHalved", true, { { 10, true }, { 120, false }, { 20, true } }, 50, 4, join ({ range (24, 29), range (89, 99) }), 0 }, ResizeCase { "scrollTaller", true, { { 10, true }, { 120, false }, { 20, true } }, 100, 8, join ({ range (0, 10), range (130, 150) }), 151 }, ResizeCase { "staticDoubled", false, { { 10, true }, { 20, false } }, 200, 4, range (0, 20), 61 }, ResizeCase { "staticHalved", false, { { 10, true }, { 30, false }, { 20, true } }, 50, 4, join ({ range (0, 5), range (20, 30) }), 31 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (Builder, StaticHalvedWithTheSweepInTheSecondHalfStartsAgainOnBlack)
{
    prepare (100, 4, true);
    push (makeFrame(), 150);
    builder.setScrollMode (false); // the sweep continues in the second half, from column 100
    push (loudFrame(), 20);
    ASSERT_EQ (columnsWithColour (builder.getRingImage(), white), range (100, 120));

    builder.setImageSize (50, 4); // position 120 lies beyond the new ring of 100 columns
    push (makeFrame());
    EXPECT_TRUE (columnsWithColour (builder.getRingImage(), white).empty());
    EXPECT_EQ (builder.getWritePosition(), 1);
}

TEST_F (Builder, FramesPerColumnCarriesFramesAcrossPasses)
{
    prepare (20, 101, false);
    builder.setFramesPerColumn (3);

    auto a = makeFrame(), b = makeFrame();
    a.bins[128].magnitude = 1.0f; // row 75
    b.bins[256].magnitude = 1.0f; // 12000 Hz: row 50

    std::vector<SpectralFrame> first (6, makeFrame());
    first.push_back (a);
    builder.processFrames (first.data(), (int) first.size());
    EXPECT_EQ (builder.getWritePosition(), 2);
    EXPECT_EQ (builder.getPendingFrameCount(), 1);

    std::vector<SpectralFrame> second { b, b };
    builder.processFrames (second.data(), 2);
    EXPECT_EQ (builder.getWritePosition(), 3);
    EXPECT_EQ (builder.getPendingFrameCount(), 0);

    const auto& ring = builder.getRingImage();
    EXPECT_EQ (ring.getPixelAt (2, 75), white); // from the frame of the first pass
    EXPECT_EQ (ring.getPixelAt (2, 50), white); // from the frames of the second
    EXPECT_EQ (ring.getPixelAt (1, 75), black);
}

// Frames merged into one column, and bins placed on one cell, keep the largest level: not
// the sum, not the last one. With floor -100 dB and ceiling 0 dB, 0.01 is level 0.6 (colour
// entry 153) and 10^-3.75 level 0.25 (entry 64): their sum would be entry 217, the later one 64.
TEST_F (Builder, MergedFramesAndPlacedBinsKeepTheLargestLevel)
{
    prepare (8, 101, false);
    builder.setFrequencyScaleType (FrequencyScale::linear);
    builder.setColourMap (std::make_unique<ColourMap> (9)); // "turbo": every entry differs
    const ColourMap turbo (9);
    const auto largest = turbo.lookupTable[153];
    const auto high = 0.01f, low = std::pow (10.0f, -3.75f);

    // Two frames per column, the louder first; row 75 shows 6000 Hz, bin 128.
    builder.setFramesPerColumn (2);
    std::vector<SpectralFrame> pair { makeFrame(), makeFrame() };
    pair[0].bins[128].magnitude = high;
    pair[1].bins[128].magnitude = low;
    builder.processFrames (pair.data(), 2);

    // Enhanced, one frame per column (48 kHz, L = 1023, hop 256: a time offset of -511 is
    // this frame's column, -255 the next one).
    builder.setFramesPerColumn (1);
    auto first = makeFrame (1024, 48000.0, true, 256);
    first.bins[128] = { high, -511.0f, 0.0f };  // 6000 Hz: row 75
    first.bins[129] = { low, -511.0f, -40.0f }; // 6006.875 Hz: row 75 too, the same cell
    first.bins[200] = { high, -255.0f, 0.0f };  // 9375 Hz: row 61, the next column
    auto second = makeFrame (1024, 48000.0, true, 256);
    second.bins[200] = { low, -511.0f, 0.0f }; // row 61, this column: the cell the first filled
    std::vector<SpectralFrame> enhanced { first, second, makeFrame (1024, 48000.0, true, 256) };
    builder.processFrames (enhanced.data(), 3);

    const auto& ring = builder.getRingImage();
    EXPECT_EQ (ring.getPixelAt (0, 75), largest) << "frames merged into a column";
    EXPECT_EQ (ring.getPixelAt (1, 75), largest) << "two bins of one frame on one cell";
    EXPECT_EQ (ring.getPixelAt (2, 61), largest) << "a later frame on a cell an earlier one filled";
}

TEST_F (Builder, FramesAreDrawnWithTheirOwnRateAndSize)
{
    prepare (4, 1001, false);
    builder.setFrequencyScaleType (FrequencyScale::logarithmic);
    analysis.sampleRate = 48000.0; // the analysis has moved on to another rate and size

    auto f = makeFrame (4096, 44100.0);
    const auto bin = 93; // 1001.3 Hz at 44.1 kHz with N = 4096
    f.bins[(size_t) bin].magnitude = 1.0f;
    push (f);

    // The shown range follows the frame's Nyquist frequency.
    EXPECT_FLOAT_EQ (builder.getFrequencyScale().getMaxFrequency(), 22050.0f);

    FrequencyScale expectedScale;
    expectedScale.setRange (0.0f, 22050.0f);
    expectedScale.setScaleType (FrequencyScale::logarithmic);
    const auto hz = (float) bin * 44100.0f / 4096.0f;
    const auto expectedRow = juce::roundToInt (1000.0f * (1.0f - expectedScale.frequencyToPosition (hz)));

    int brightest = 0;
    for (int y = 0; y < 1001; ++y)
        if (builder.getRingImage().getPixelAt (0, y).getBrightness() > builder.getRingImage().getPixelAt (0, brightest).getBrightness())
            brightest = y;
    EXPECT_NEAR (brightest, expectedRow, 1);
}

TEST_F (Builder, EnhancedPlacesReassignedBinsAndSkipsImplausibleOnes)
{
    prepare (8, 201, false);
    builder.setFrequencyScaleType (FrequencyScale::linear);

    // 48 kHz, N = 1024, L = 1023, hop 256: 5 time slots; rows every 120 Hz.
    auto f = makeFrame (1024, 48000.0, true, 256);
    auto& good = f.bins[128]; // 6000 Hz
    good.magnitude = 1.0f;
    good.frequencyOffset = 12.0f; // -> 6012 Hz, row 200 x (1 - 6012/24000) = 149.9 -> 150
    good.timeOffset = -511.0f;    // start of the window: this column

    auto& late = f.bins[256]; // 12000 Hz, row 100
    late.magnitude = 1.0f;
    late.timeOffset = 511.0f; // end of the window: 4 columns later

    f.bins[300].magnitude = 1.0f;
    f.bins[300].frequencyOffset = 50.0f; // beyond one bin: no mark
    f.bins[320].magnitude = 1.0f;
    f.bins[320].timeOffset = 600.0f; // beyond half a window: no mark
    f.bins[340].magnitude = 5.0e-8f; // too weak: no mark
    f.bins[360].magnitude = NAN;
    f.bins[380].magnitude = 1.0f;
    f.bins[380].timeOffset = NAN;

    push (f);
    push (makeFrame (1024, 48000.0, true, 256), 4);

    const auto& ring = builder.getRingImage();
    EXPECT_EQ (ring.getPixelAt (0, 150), white);
    EXPECT_EQ (ring.getPixelAt (4, 100), white);
    EXPECT_EQ (ring.getPixelAt (0, 100), black);

    int marks = 0;
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 201; ++y)
            marks += ring.getPixelAt (x, y) != black ? 1 : 0;
    EXPECT_EQ (marks, 2);
}

// The longest window at the shortest hops: FFT 8192 (L = 8191), Enhanced, speed 100 with
// double resolution gives 0.0025 s x rate / 2 samples per column, and the hop is that many
// samples (14 at 11.025 kHz, 10 at 8 kHz). Energy at the window's end belongs to slot
// roundToInt ((4095 + 4095) / hop) of ceil (8191 / hop) + 1 slots, and shows that many
// columns later.
TEST_F (Builder, EnhancedEnergyAtTheEndOfTheLongestWindowShowsAsLateAsItBelongs)
{
    static_assert (SpectrogramImageBuilder::maximumTimeSlots >= FFTProcessor::maximumWindowLength + 1,
                   "the longest window at a hop of one sample fits");

    struct Case
    {
        double rate;
        int hop;
        int expectedColumn;
    };

    for (const auto& c : { Case { 11025.0, 14, 585 }, Case { 8000.0, 10, 819 } })
    {
        FFTProcessor otherAnalysis;
        otherAnalysis.stopThread (1000);
        SpectrogramImageBuilder b (otherAnalysis);
        b.setScrollMode (false);
        b.setFloorDb (-100.0f);
        b.setCeilingDb (0.0f);
        b.setMaxFrequency (1.0f);
        b.setImageSize (1000, 32);

        auto marked = makeFrame (8192, c.rate, true, c.hop);
        marked.bins[1000] = { 1.0f, 4095.0f, 0.0f };
        const auto empty = makeFrame (8192, c.rate, true, c.hop);

        b.processFrames (&marked, 1);
        for (int i = 0; i < c.expectedColumn; ++i)
            b.processFrames (&empty, 1);

        std::set<int> markedColumns;
        const auto& ring = b.getRingImage();
        for (int x = 0; x <= c.expectedColumn; ++x)
            for (int y = 0; y < ring.getHeight(); ++y)
                if (ring.getPixelAt (x, y) != black)
                    markedColumns.insert (x);

        EXPECT_EQ (markedColumns, std::set<int> { c.expectedColumn }) << c.rate << " Hz";
    }
}

//==============================================================================
// Bad input: nothing crashes, every pixel is black or a colour of the map.
TEST_F (Builder, OddImageSizesAndHostileFrames)
{
    struct Size
    {
        int w, h;
    };
    const Size sizes[] = { { 0, 0 }, { 1, 1 }, { 1, 300 }, { 300, 1 }, { 0, 50 }, { 50, 0 }, { -5, -5 }, { 8000, 4000 } };

    auto hostile = makeFrame (2048, 48000.0, true, 128);
    for (size_t k = 1; k < hostile.bins.size(); ++k)
    {
        auto& b = hostile.bins[k];
        b.magnitude = (k % 3 == 0) ? INFINITY : (k % 3 == 1 ? NAN : 0.5f);
        b.timeOffset = (k % 5 == 0) ? -INFINITY : 3.0f;
        b.frequencyOffset = (k % 7 == 0) ? NAN : 1.0f;
    }

    auto shortFrame = makeFrame (1024);
    shortFrame.bins.resize (10, { 1.0f, 0.0f, 0.0f }); // fewer bins than its size
    auto longFrame = makeFrame (256);
    longFrame.bins.resize (3000, { 1.0f, 0.0f, 0.0f }); // more bins than its size
    auto bare = SpectralFrame();                        // nothing known about it
    bare.bins.resize (513, { 0.5f, 0.0f, 0.0f });

    for (const auto& s : sizes)
    {
        SCOPED_TRACE (juce::String (s.w) + "x" + juce::String (s.h));
        FFTProcessor a;
        a.stopThread (1000);
        SpectrogramImageBuilder b (a);
        b.setImageSize (s.w, s.h);
        b.setFloorDb (-100.0f);
        b.setCeilingDb (0.0f);
        b.setMaxFrequency (1.0f);

        for (int mode = 0; mode < 2; ++mode)
        {
            b.setScrollMode (mode == 1);
            hostile.enhanced = mode == 1;
            const SpectralFrame frames[] = { hostile, shortFrame, longFrame, bare, loudFrame() };
            b.processFrames (frames, 5);
        }

        b.publishPending();
        const auto picture = b.getNewestImage();
        const auto w = juce::jlimit (0, SpectrogramImageBuilder::maximumImageWidth, s.w);
        const auto h = juce::jlimit (0, SpectrogramImageBuilder::maximumImageHeight, s.h);

        if (w <= 0 || h <= 0)
        {
            EXPECT_FALSE (picture.isValid());
            continue;
        }

        ASSERT_EQ (picture.getWidth(), w);
        ASSERT_EQ (picture.getHeight(), h);

        const ColourMap gray (0);
        std::set<juce::uint32> allowed { black.getARGB() };
        for (const auto& c : gray.lookupTable)
            allowed.insert (c.getARGB());

        const auto stepX = std::max (1, w / 97), stepY = std::max (1, h / 89);
        for (int y = 0; y < h; y += stepY)
            for (int x = 0; x < w; x += stepX)
                ASSERT_TRUE (allowed.count (picture.getPixelAt (x, y).getARGB()) == 1) << x << "," << y;
    }
}

TEST_F (Builder, RangesAndColourMapsOutOfTheOrdinary)
{
    struct Case
    {
        float minFraction, maxFraction, floor, ceiling;
        int map;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, -100.0f, 0.0f, -1 },
        { 0.8f, 0.2f, -100.0f, 0.0f, 46 },    // min above max
        { 0.5f, 0.5f, -100.0f, 0.0f, 127 },   // zero width
        { 0.0f, 0.0f, 0.0f, -100.0f, 0 },     // zero width at 0, inverted levels
        { NAN, INFINITY, -50.0f, -50.0f, 3 }, // nonsense fractions, floor equals ceiling
        { -2.0f, 7.0f, 10.0f, -200.0f, 9 },
    };

    for (const auto& c : cases)
        for (int type : { 0, 1 })
            for (bool enhanced : { false, true })
            {
                SCOPED_TRACE (juce::String (c.minFraction) + " " + juce::String (c.maxFraction) + " map " + juce::String (c.map));
                prepare (16, 64, false);
                builder.setMinFrequency (c.minFraction);
                builder.setMaxFrequency (c.maxFraction);
                builder.setFloorDb (c.floor);
                builder.setCeilingDb (c.ceiling);
                builder.setFrequencyScaleType (type);
                builder.setColourMap (std::make_unique<ColourMap> (c.map));

                auto f = makeFrame (1024, 48000.0, enhanced, 128);
                for (size_t k = 0; k < f.bins.size(); ++k)
                    f.bins[k].magnitude = (float) (k % 17) * 0.05f;
                push (f, 3);
                builder.publishPending();

                const auto picture = builder.getNewestImage();
                ASSERT_TRUE (picture.isValid());
                const auto lastColumn = (builder.getWritePosition() + 15) % 16; // Static, V = 16: window starts at 0
                const ColourMap map (c.map);
                for (int y = 0; y < 64; ++y)
                    ASSERT_TRUE (picture.getPixelAt (lastColumn, y) == black
                                 || map.lookupTable.contains (picture.getPixelAt (lastColumn, y)))
                        << y;
            }
}

// No frame comes while no audio runs (a project just opened, a host stopped, freeze): the
// range asked for still reaches the frequency scale, which the ruler and the readout read, with
// the next pass that finds no frames, at the rate the analysis has: fraction x rate / 2.
TEST_F (Builder, APassWithoutFramesShowsTheRangeAskedForAtTheAnalysisRate)
{
    struct Case
    {
        double rate;
        float minFraction, maxFraction, lowHz, highHz;
    };

    for (const auto& c : { Case { 48000.0, 0.0f, 0.5f, 0.0f, 12000.0f }, Case { 44100.0, 0.1f, 0.25f, 2205.0f, 5512.5f },
                           Case { 96000.0, 0.0f, 1.0f, 0.0f, 48000.0f }, Case { 44100.0, 0.75f, 0.5f, 16537.5f, 16537.5f } })
    {
        analysis.sampleRate = c.rate;
        builder.setMinFrequency (c.minFraction);
        builder.setMaxFrequency (c.maxFraction);
        builder.processPass();

        const auto& scale = builder.getFrequencyScale();
        EXPECT_NEAR (scale.getMinFrequency(), c.lowHz, 0.01f) << c.rate << " Hz, " << c.minFraction << " to " << c.maxFraction;
        EXPECT_NEAR (scale.getMaxFrequency(), c.highHz, 0.01f) << c.rate << " Hz, " << c.minFraction << " to " << c.maxFraction;
    }
}

TEST_F (Builder, ResizingEveryFewColumnsKeepsThePublishedPictureComplete)
{
    prepare (64, 32, true);
    auto f = makeFrame (1024, 48000.0, true, 256);
    for (size_t k = 1; k < f.bins.size(); ++k)
        f.bins[k] = { 0.3f, (float) ((int) k % 500) - 250.0f, 3.0f };

    const int sizes[][2] = { { 64, 32 }, { 128, 32 }, { 64, 64 }, { 32, 16 }, { 33, 17 }, { 1, 1 }, { 200, 3 }, { 0, 0 }, { 64, 32 } };

    for (int round = 0; round < 3; ++round)
        for (const auto& s : sizes)
        {
            builder.setScrollMode ((round % 2) == 0);
            builder.setImageSize (s[0], s[1]);
            push (f, 3);
            builder.publishPending();

            const auto picture = builder.getNewestImage();
            if (s[0] > 0 && s[1] > 0)
            {
                ASSERT_EQ (picture.getWidth(), s[0]);
                ASSERT_EQ (picture.getHeight(), s[1]);
                EXPECT_TRUE (sameImages (picture, ringWindow (builder.getRingImage(), builder.getLastWindowStart())));
            }
        }
}

//==============================================================================
// Publishing copies only what changed into each slot; the picture must still
// always equal the ring's visible window, in both modes, with pictures skipped
// by the consumer and with the picture sliding through the slot.
TEST_F (Builder, IncrementalPublishingAlwaysShowsTheCurrentWindow)
{
    for (bool scroll : { true, false })
    {
        SCOPED_TRACE (scroll ? "scroll" : "static");
        prepare (40, 6, scroll);
        juce::Random random (7);

        for (int i = 0; i < 300; ++i)
        {
            auto f = makeFrame();
            for (auto& b : f.bins)
                b.magnitude = random.nextFloat();
            push (f, 1 + random.nextInt (7));
            builder.publishPending();

            if (random.nextInt (3) != 0) // the view sometimes misses pictures
            {
                const auto picture = builder.getNewestImage();
                ASSERT_TRUE (sameImages (picture, ringWindow (builder.getRingImage(), builder.getLastWindowStart()))) << "step " << i;
            }
        }
    }
}

TEST_F (Builder, ColumnsWrittenAfterTheLastPublicationArriveWhenFramesStop)
{
    // The builder runs on the test's clock, so "within 8 ms" holds however slowly the
    // machine runs, and the idle pass is the only road the newer columns can take.
    static double nowMs;
    nowMs = 1000.0;
    builder.setClock ([]() noexcept { return nowMs; });

    prepare (16, 4, false);
    push (loudFrame(), 2); // publishes at once: the last publication is long ago
    EXPECT_EQ (columnsWithColour (builder.getNewestImage(), white), range (0, 2));

    nowMs += 3.0;
    push (loudFrame(), 3); // within 8 ms: not yet published
    EXPECT_EQ (columnsWithColour (builder.getNewestImage(), white), range (0, 2));

    nowMs += 4.9;
    builder.processPass(); // idle, but the interval has not passed yet
    EXPECT_EQ (columnsWithColour (builder.getNewestImage(), white), range (0, 2));

    nowMs += 0.1;
    builder.processPass(); // no frames ready: an idle pass publishes the newer picture
    EXPECT_EQ (columnsWithColour (builder.getNewestImage(), white), range (0, 5));
    EXPECT_FALSE (builder.publishPending()); // nothing newer left
}

TEST_F (Builder, NoRingYetWritesNothing)
{
    // No size requested: frames are consumed, nothing is drawn or published.
    push (loudFrame(), 5);
    EXPECT_FALSE (builder.getRingImage().isValid());
    EXPECT_FALSE (builder.publishPending());
    EXPECT_FALSE (builder.getNewestImage().isValid());
}

TEST_F (Builder, NullColourMapIsIgnored)
{
    builder.setColourMap (nullptr);
    ASSERT_NE (builder.getColourMap(), nullptr);
    EXPECT_EQ (builder.getColourMap()->mapIndex, 0);
}

TEST (ImageTripleBuffer, TwoPublicationsBeforeATakeShowOnlyTheSecond)
{
    vk::nure::ImageTripleBuffer buffer;
    EXPECT_FALSE (buffer.acquireNewest());
    EXPECT_FALSE (buffer.getConsumerImage().isValid());

    auto fill = [&] (juce::Colour c) {
        auto& slot = buffer.getProducerSlot();
        slot.image = juce::Image (juce::Image::ARGB, 2, 2, true);
        slot.image.clear (slot.image.getBounds(), c);
        slot.pictureArea = slot.image.getBounds();
        buffer.publish();
    };

    fill (juce::Colours::red);
    fill (juce::Colours::blue);
    EXPECT_TRUE (buffer.acquireNewest());
    EXPECT_EQ (buffer.getConsumerImage().getPixelAt (0, 0), juce::Colours::blue);

    EXPECT_FALSE (buffer.acquireNewest()); // nothing fresh: the same picture again
    EXPECT_EQ (buffer.getConsumerImage().getPixelAt (1, 1), juce::Colours::blue);

    fill (juce::Colours::green);
    EXPECT_TRUE (buffer.acquireNewest());
    EXPECT_EQ (buffer.getConsumerImage().getPixelAt (0, 0), juce::Colours::green);
}
