// The image builder's colours checked against the level rules written out
// plainly (one logarithm per value, the row mapping computed per row), over
// floors and ceilings of every kind and magnitudes on and around every step
// of the colour map.
#include "engine/analysis/FFTProcessor.h"
#include "engine/image/SpectrogramImageBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using vk::nure::ColourMap;
using vk::nure::FFTProcessor;
using vk::nure::FrequencyScale;
using vk::nure::SpectralFrame;
using vk::nure::SpectrogramImageBuilder;

namespace
{
struct LevelRange
{
    float floorDb, ceilingDb;
};

[[maybe_unused]] void PrintTo (const LevelRange& r, std::ostream* os)
{
    *os << "floor " << r.floorDb << " dB, ceiling " << r.ceilingDb << " dB";
}

/** The colour of a magnitude, as the builder's rules define it. */
juce::Colour referenceColour (float magnitude, float floorDb, float ceilingDb, const ColourMap& map)
{
    auto db = -140.0f;
    if (magnitude > 0.0f)
        db = std::max (20.0f * std::log10 (magnitude), -140.0f);

    auto level = (db - floorDb) / (ceilingDb - floorDb);
    level = std::isnan (level) ? 0.0f : juce::jlimit (0.0f, 1.0f, level);

    if (level > 0.0f)
        return map.lookupTable[juce::roundToInt (255.0f * std::min (level, 1.0f))];

    return floorDb > ceilingDb ? map.lookupTable.getLast() : juce::Colour (0xFF000000);
}

/** Magnitudes on, just below and just above the dB value of every colour step, and a spread of others. */
std::vector<float> testMagnitudes (float floorDb, float ceilingDb, int count)
{
    std::vector<float> m;
    std::mt19937 random (99);
    std::uniform_real_distribution<float> anyDb (-160.0f, 30.0f);

    for (int i = 0; (int) m.size() < count; ++i)
    {
        float value;

        if (i % 4 == 3)
        {
            value = std::pow (10.0f, anyDb (random) * 0.05f);
        }
        else
        {
            const auto step = (float) ((i / 4) % 257) - 0.5f; // the dB value where the colour index steps
            const auto db = floorDb + (ceilingDb - floorDb) * step / 255.0f;
            value = std::pow (10.0f, db * 0.05f);
            if (i % 4 == 1) value = std::nextafter (value, 0.0f);
            if (i % 4 == 2) value = std::nextafter (value, 1.0e30f);
        }

        m.push_back (value);
    }

    return m;
}

struct Levels : ::testing::TestWithParam<LevelRange>
{
    Levels() { analysis.stopThread (1000); }

    FFTProcessor analysis;
    SpectrogramImageBuilder builder { analysis };
    const ColourMap map { 2 }; // its level-0 colour is not black
};
} // namespace

TEST_P (Levels, EnhancedBinsGetTheColourOfTheirOwnLevel)
{
    const auto range = GetParam();
    const int fftSize = 512, height = 1000;
    builder.setColourMap (std::make_unique<ColourMap> (2));
    builder.setFloorDb (range.floorDb);
    builder.setCeilingDb (range.ceilingDb);
    builder.setMinFrequency (0.0f);
    builder.setMaxFrequency (1.0f);
    builder.setFrequencyScaleType (FrequencyScale::linear);
    builder.setImageSize (16, height);

    // Every bin at the start of the window (this frame's column) and on its centre
    // frequency: with 1000 rows for 256 bins each bin has a row of its own.
    SpectralFrame frame;
    frame.bins.resize ((size_t) (fftSize / 2 + 1));
    frame.fftSize = fftSize;
    frame.windowLength = fftSize - 1;
    frame.hopSize = 128;
    frame.sampleRate = 48000.0;
    frame.enhanced = true;

    const auto magnitudes = testMagnitudes (range.floorDb, range.ceilingDb, 8 * fftSize);
    const auto halfL = (float) (frame.windowLength / 2);
    size_t next = 0;

    for (int column = 0; column < 8; ++column)
    {
        for (size_t j = 1; j < frame.bins.size(); ++j)
            frame.bins[j] = { magnitudes[next++], -halfL, 0.0f };

        builder.processFrames (&frame, 1);
        const auto& ring = builder.getRingImage();
        const auto& scale = builder.getFrequencyScale();

        for (size_t j = 1; j + 1 < frame.bins.size(); ++j)
        {
            const auto hz = (float) ((double) j * 48000.0 / (double) fftSize);
            const auto row = juce::roundToInt ((float) (height - 1) * (1.0f - scale.frequencyToPosition (hz)));
            const auto m = frame.bins[j].magnitude;
            // Magnitudes at or below 1e-7 leave no mark: the column keeps its zero colour.
            const auto zeroColour = range.floorDb > range.ceilingDb ? map.lookupTable.getLast() : juce::Colour (0xFF000000);
            const auto expected = m > 1.0e-7f ? referenceColour (m, range.floorDb, range.ceilingDb, map) : zeroColour;
            ASSERT_EQ (ring.getPixelAt (column, row), expected)
                << "bin " << j << " magnitude " << m << " column " << column;
        }
    }
}

TEST_P (Levels, ClassicRowsFollowTheInterpolationRuleThroughScaleAndRangeChanges)
{
    const auto range = GetParam();
    const int fftSize = 1024, height = 301;
    const double rate = 44100.0;
    builder.setColourMap (std::make_unique<ColourMap> (2));
    builder.setFloorDb (range.floorDb);
    builder.setCeilingDb (range.ceilingDb);
    builder.setMaxFrequency (0.9f);
    builder.setImageSize (16, height);

    SpectralFrame frame;
    frame.bins.resize ((size_t) (fftSize / 2 + 1));
    frame.fftSize = fftSize;
    frame.windowLength = fftSize - 1;
    frame.hopSize = 256;
    frame.sampleRate = rate;

    const auto magnitudes = testMagnitudes (range.floorDb, range.ceilingDb, 8 * fftSize);
    size_t next = 0;

    // The scale type and the range change between columns: the rows must follow at once.
    const struct
    {
        int type;
        float minFraction;
    } columns[] = { { 1, 0.0f }, { 1, 0.0f }, { 0, 0.0f }, { 0, 0.05f }, { 1, 0.05f }, { 1, 0.0f }, { 0, 0.0f }, { 1, 0.3f } };

    for (int column = 0; column < 8; ++column)
    {
        builder.setFrequencyScaleType (columns[column].type);
        builder.setMinFrequency (columns[column].minFraction);

        for (auto& bin : frame.bins)
            bin.magnitude = magnitudes[next++];

        builder.processFrames (&frame, 1);
        const auto& ring = builder.getRingImage();
        const auto scale = builder.getFrequencyScale().getState();
        const auto type = builder.getFrequencyScale().getScaleType();
        const auto binHz = (float) (rate / fftSize);
        const auto nyquistBin = fftSize / 2;
        auto magnitudeOf = [&] (int k) { return k >= 0 && k <= nyquistBin ? frame.bins[(size_t) k].magnitude : 0.0f; };

        for (int y = 0; y < height; ++y)
        {
            const auto f = scale->positionToFrequency (1.0f - (float) y * (1.0f / (float) (height - 1)), type);
            auto x = f * (1.0f / binHz);
            if (! (x >= 0.0f))
                x = 0.0f;
            x = std::min (x, (float) (nyquistBin + 1));
            const auto k = (int) std::floor (x);
            const auto t = x - (float) k;
            const auto w = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::pi * t));
            auto m = w * magnitudeOf (std::min (k + 1, nyquistBin));
            if (k != 0)
                m += (1.0f - w) * magnitudeOf (k);

            ASSERT_EQ (ring.getPixelAt (column, y), referenceColour (m, range.floorDb, range.ceilingDb, map))
                << "row " << y << " column " << column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SpectrogramImageFloorsAndCeilings, Levels,
                          ::testing::Values (LevelRange { -100.0f, 0.0f },     // the usual range
                                             LevelRange { -120.3f, 3.7f },     // above 0 dB, odd steps
                                             LevelRange { 0.0f, -80.0f },      // inverted
                                             LevelRange { -50.0f, -50.0f },    // a single step
                                             LevelRange { -60.0f, -59.5f },    // many colour steps per table bucket
                                             LevelRange { -200.0f, 100.0f })); // wider than the magnitudes

TEST (SpectrogramImageTimeSlots, AChangeOfTheSlotCountKeepsPendingEnergyInOrder)
{
    FFTProcessor analysis;
    analysis.stopThread (1000);
    SpectrogramImageBuilder builder (analysis);
    builder.setFloorDb (-100.0f);
    builder.setCeilingDb (0.0f);
    builder.setMaxFrequency (1.0f);
    builder.setScrollMode (false);
    builder.setImageSize (16, 64);

    SpectralFrame frame;
    frame.bins.resize (513);
    frame.fftSize = 1024;
    frame.windowLength = 1023;
    frame.hopSize = 256; // 5 slots
    frame.sampleRate = 48000.0;
    frame.enhanced = true;
    frame.bins[200] = { 1.0f, 511.0f, 0.0f }; // end of the window: slot 4, shown 4 columns later
    builder.processFrames (&frame, 1);

    // Then frames with a smaller hop (9 slots): the pending energy keeps its place in time.
    frame.bins[200] = {};
    frame.hopSize = 128;
    for (int i = 0; i < 6; ++i)
        builder.processFrames (&frame, 1);

    const auto& ring = builder.getRingImage();
    const auto row = juce::roundToInt (63.0f * (1.0f - builder.getFrequencyScale().frequencyToPosition (200.0f * 46.875f)));
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ (ring.getPixelAt (column, row) == juce::Colour (0xFF000000), column != 4) << column;
}
