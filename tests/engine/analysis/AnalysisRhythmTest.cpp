/*
 * Checks how AnalysisRhythm::compute turns a speed, a mode, an FFT size, a sample rate and the
 * HiDPI flag into samples per column, a hop and frames per column. It checks a table of worked
 * values, checks that nearestPowerOfTwo rounds ties upward, and checks that degenerate or
 * out-of-range inputs still give a result.
 */
#include "engine/analysis/AnalysisRhythm.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

using vk::nure::AnalysisRhythm;

// In every Classic row the hop equals the samples per column and each column takes one frame.
// HiDPI roughly halves the samples per column, for example 2205 to 1103.
TEST (AnalysisRhythm, WorkedValues)
{
    struct Case
    {
        double rate;
        float speed;
        bool enhanced;
        int fftSize;
        int samples[2], hop[2], frames[2]; // HiDPI off / on
    };

    const Case cases[] = {
        { 44100, 0, false, 2048, { 2205, 1103 }, { 2205, 1103 }, { 1, 1 } },
        { 44100, 0, true, 2048, { 2205, 1103 }, { 275, 136 }, { 8, 8 } },
        { 44100, 0, true, 8192, { 2205, 1103 }, { 1100, 544 }, { 2, 2 } },
        { 44100, 30, true, 2048, { 733, 367 }, { 364, 176 }, { 2, 2 } },
        { 44100, 60, false, 2048, { 203, 102 }, { 203, 102 }, { 1, 1 } },
        { 48000, 30, true, 2048, { 798, 399 }, { 198, 96 }, { 4, 4 } },
        { 48000, 60, true, 2048, { 221, 111 }, { 216, 96 }, { 1, 1 } },
        { 48000, 100, false, 2048, { 120, 60 }, { 120, 60 }, { 1, 1 } },
        { 48000, 100, true, 2048, { 120, 60 }, { 120, 60 }, { 1, 1 } },
        // Small FFT: the Enhanced hop stays at a multiple of the limit of 64 (m = 15 doubled to 60; HiDPI 3 to 48).
        { 48000, 100, true, 256, { 120, 60 }, { 60, 48 }, { 2, 1 } },
    };

    for (const auto& c : cases)
        for (int hiDPI = 0; hiDPI < 2; ++hiDPI)
        {
            // The HiDPI index selects the expected value from each two-element array.
            const auto r = AnalysisRhythm::compute (c.speed, c.enhanced, c.fftSize, c.rate, hiDPI != 0);
            SCOPED_TRACE (juce::String (c.rate) + " Hz, speed " + juce::String (c.speed) + (c.enhanced ? " enhanced " : " classic ")
                          + juce::String (c.fftSize) + (hiDPI ? " hidpi" : ""));
            EXPECT_EQ (r.samplesPerColumn, c.samples[hiDPI]);
            EXPECT_EQ (r.hopSize, c.hop[hiDPI]);
            EXPECT_EQ (r.framesPerColumn, c.frames[hiDPI]);
        }
}

TEST (AnalysisRhythm, NearestPowerOfTwoTiesGoUp)
{
    // Ties go to the larger power: 3 lies between 2 and 4 and gives 4, 6 gives 8, 12 gives 16, and
    // 384, midway between 256 and 512, gives 512.
    const int cases[][2] = { { 1, 1 }, { 2, 2 }, { 3, 4 }, { 5, 4 }, { 6, 8 }, { 12, 16 }, { 11, 8 }, { 275, 256 }, { 384, 512 } };
    for (const auto& c : cases)
        EXPECT_EQ (AnalysisRhythm::nearestPowerOfTwo (c[0]), c[1]) << c[0];
}

TEST (AnalysisRhythm, DegenerateInputsEndWithoutAHopOrWithASmallOne)
{
    // Very low rate, Enhanced and HiDPI: samples per column / 16 is 0; the doubling must still end.
    const auto low = AnalysisRhythm::compute (100.0f, true, 8192, 8000.0, true);
    EXPECT_EQ (low.samplesPerColumn, 10);
    EXPECT_EQ (low.hopSize, 10);
    EXPECT_EQ (low.framesPerColumn, 1);

    // A zero sample rate gives no hop.
    const auto none = AnalysisRhythm::compute (50.0f, true, 2048, 0.0, false);
    EXPECT_EQ (none.hopSize, 0);

    // NaN speed and rate with an FFT size of 0 also give no hop rather than a garbage value.
    const auto bad = AnalysisRhythm::compute (NAN, false, 0, NAN, false);
    EXPECT_EQ (bad.hopSize, 0);

    const auto beyond = AnalysisRhythm::compute (250.0f, false, 2048, 48000.0, false);
    EXPECT_EQ (beyond.samplesPerColumn, 120); // speeds above 100 act as 100
}
