// The reassigned placement's vector code against its plain twin (the rule as
// written out), on random frames with the awkward values a frame can hold.
#include "engine/analysis/ReassignedPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using vk::nure::FrequencyScale;
using vk::nure::LevelCodeTable;
using vk::nure::ReassignedPlacement;

namespace
{
// One parameter set: transform size, hop in samples, number of rows, and scale type (0 linear, 1
// log, as the case names show). It also holds the shown range as fractions of Nyquist and the
// level floor and ceiling in dB passed to LevelCodeTable.
struct Case
{
    const char* name;
    int fftSize, hop, height, scaleType;
    float lowFraction, highFraction, floorDb, ceilingDb;
};

// The cases cover the largest and default sizes, part of the range on a linear scale, a floor
// above the ceiling, a floor equal to the ceiling and a half-dB span over 500 rows. They also
// cover a NaN floor, low equal to high, and a single row. Only the NaN floor and the empty range
// must mark nothing.
const Case cases[] = {
    { "largest: 8192, hop 60, 2000 rows, log", 8192, 60, 2000, 1, 0.0f, 1.0f, -100.0f, 0.0f },
    { "default: 2048, hop 216, 1000 rows, log", 2048, 216, 1000, 1, 0.0f, 1.0f, -100.0f, 0.0f },
    { "linear, part of the range", 1024, 128, 301, 0, 0.05f, 0.7f, -80.0f, -10.0f },
    { "inverted levels, few rows", 512, 64, 7, 1, 0.0f, 1.0f, 0.0f, -90.0f },
    { "a single level step", 256, 32, 64, 0, 0.0f, 1.0f, -50.0f, -50.0f },
    { "many code steps per bucket", 1024, 256, 500, 1, 0.1f, 0.9f, -60.0f, -59.5f },
    { "no level table (floor not a number)", 1024, 256, 120, 1, 0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f },
    { "empty range", 1024, 256, 120, 0, 0.5f, 0.5f, -100.0f, 0.0f },
    { "one row", 2048, 512, 1, 1, 0.0f, 1.0f, -100.0f, 0.0f },
};

/** A random frame, with awkward values mixed in: bins exactly on every bound
    (magnitude threshold, half window, slot boundaries, one bin's width, the
    shown range's ends), and values that are not numbers, infinite, denormal or
    negative. */
struct Frame
{
    // halfL is (fftSize - 1) / 2 in integer division, 1023 for 2048. binHz is rate / fftSize,
    // 23.4375 Hz for 2048 at 48 kHz. Offsets spread to 1.2 times these, so some fall past the half
    // window or past one bin.
    Frame (const Case& c, std::mt19937& rng, double rate)
    {
        const int bins = c.fftSize / 2 + 1;
        const auto halfL = (float) ((c.fftSize - 1) / 2);
        const auto binHz = (float) (rate / c.fftSize);
        const auto nyquist = (float) rate * 0.5f;
        std::uniform_real_distribution<float> spread (-1.2f, 1.2f);
        std::normal_distribution<float> level (-60.0f, 30.0f);

        magnitudes.resize ((size_t) bins);
        timeOffsets.resize ((size_t) bins);
        frequencyOffsets.resize ((size_t) bins);

        const float awkward[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), 1.0e-40f, -0.0f, -1.0f, 3.0e38f };

        for (int j = 0; j < bins; ++j)
        {
            // Levels drawn in dB around -60 with spread 30 become magnitudes by 10^(dB/20), so the
            // 1.0e-7 of case 5 is -140 dB.
            magnitudes[(size_t) j] = std::pow (10.0f, level (rng) * 0.05f);
            timeOffsets[(size_t) j] = spread (rng) * halfL;
            frequencyOffsets[(size_t) j] = spread (rng) * binHz;

            // Each of the seven special cases hits a bin with chance 1/24; the other 17 remainders
            // keep the random draw.
            switch (rng() % 24)
            {
                case 0: magnitudes[(size_t) j] = awkward[rng() % 7]; break;
                case 1: timeOffsets[(size_t) j] = awkward[rng() % 7]; break;
                case 2: frequencyOffsets[(size_t) j] = awkward[rng() % 7]; break;
                case 3: timeOffsets[(size_t) j] = (rng() % 2 == 0 ? 1.0f : -1.0f) * halfL; break;
                case 4: frequencyOffsets[(size_t) j] = (rng() % 2 == 0 ? 1.0f : -1.0f) * binHz; break;
                case 5: magnitudes[(size_t) j] = 1.0e-7f; break;
                case 6: // exactly on a slot boundary
                    // The time offset is k + 0.5 hops minus halfL, for k from 0 to 7; with hop 216
                    // and halfL 1023, k = 0 gives -915.
                    timeOffsets[(size_t) j] = ((float) (rng() % 8) + 0.5f) * (float) c.hop - halfL;
                    break;
                default: break;
            }
        }

        // Bins whose frequency lies exactly on the ends of the shown range, or one step inside.
        for (const auto edge : { c.lowFraction * nyquist, c.highFraction * nyquist })
        {
            // The bin nearest each range end, kept within 1 to bins - 1, and its two neighbours
            // get magnitude 0.5, no time offset and a frequency offset that lands them on that
            // end.
            const auto nearest = juce::jlimit (1, bins - 1, (int) std::lround (edge / binHz));
            for (int j = std::max (1, nearest - 1); j <= std::min (bins - 1, nearest + 1); ++j)
            {
                const auto centre = (float) ((double) j * rate / c.fftSize);
                auto offset = edge - centre;
                while (centre + offset < edge) offset = std::nextafter (offset, 1.0e30f);
                while (centre + offset > edge) offset = std::nextafter (offset, -1.0e30f);
                // The two loops leave centre + offset at most edge in float, and equal to it where
                // that sum can be reached. A third of the time the offset moves one more float
                // step: down for ends above a quarter of the rate, up for the others.
                if (rng() % 3 == 0)
                    offset = std::nextafter (offset, edge > nyquist * 0.5f ? -1.0e30f : 1.0e30f);
                frequencyOffsets[(size_t) j] = offset;
                timeOffsets[(size_t) j] = 0.0f;
                magnitudes[(size_t) j] = 0.5f;
            }
        }
    }

    std::vector<float> magnitudes, timeOffsets, frequencyOffsets;
};
} // namespace

TEST (ReassignedPlacement, VectorCodeMatchesThePlainRuleOnRandomFrames)
{
    constexpr double rate = 48000.0;
    std::mt19937 rng (2024);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto nyquist = (float) rate * 0.5f;
        // Both ends are clamped to 0 to Nyquist with high never below low, so fractions 0.5 and
        // 0.5 give an empty range at 12000 Hz.
        const auto lowHz = juce::jlimit (0.0f, nyquist, c.lowFraction * nyquist);
        const auto highHz = juce::jlimit (lowHz, nyquist, c.highFraction * nyquist);

        FrequencyScale scale;
        scale.setRange (lowHz, highHz);
        scale.setScaleType (c.scaleType);
        const auto state = scale.getState();

        LevelCodeTable levels;
        levels.update (c.floorDb, c.ceilingDb);

        // Bin j's centre is j * rate / fftSize, so bin 1 at size 2048 is 23.4375 Hz.
        std::vector<float> centres ((size_t) c.fftSize / 2 + 1);
        for (size_t j = 0; j < centres.size(); ++j)
            centres[j] = (float) ((double) j * rate / (double) c.fftSize);

        // Slot count is ceil((fftSize - 1) / hop) + 1: 8192 with hop 60 gives 137 + 1 = 138, and
        // 2048 with hop 216 gives 10 + 1 = 11.
        const auto count = (int) std::ceil ((float) (c.fftSize - 1) / (float) c.hop) + 1;
        const ReassignedPlacement::Implementation implementations[] = { ReassignedPlacement::Implementation::plain,
                                                                        ReassignedPlacement::Implementation::sse2,
                                                                        ReassignedPlacement::Implementation::avx2 };
        // The scalar twin is the reference. Each vector implementation has its own object, which
        // receives the same advance and place calls as the twin on every frame.
        ReassignedPlacement twin, vector[3];

        for (int f = 0; f < 6; ++f)
        {
            const Frame frame (c, rng, rate);

            ReassignedPlacement::Job job;
            job.frame.numBins = c.fftSize / 2 + 1;
            job.frame.fftSize = c.fftSize;
            job.frame.windowLength = c.fftSize - 1;
            job.frame.hopSize = c.hop;
            job.frame.sampleRate = rate;
            job.frame.enhanced = true;
            job.frame.magnitudes = frame.magnitudes.data();
            job.frame.timeOffsets = frame.timeOffsets.data();
            job.frame.frequencyOffsets = frame.frequencyOffsets.data();
            job.scale = state.get();
            job.scaleType = c.scaleType;
            job.levels = &levels;
            job.binCentres = centres.data();
            job.binHz = (float) (rate / c.fftSize);
            job.lowHz = lowHz;
            job.highHz = highHz;
            job.height = c.height;

            twin.advance (count, c.height);
            twin.placeScalar (job);

            for (int i = 0; i < 3; ++i)
            {
                // An implementation that isAvailable rejects is skipped, and its slots are never
                // compared.
                if (! ReassignedPlacement::isAvailable (implementations[i]))
                    continue;

                vector[i].advance (count, c.height);
                vector[i].place (job, implementations[i]);

                // Every slot and row is compared after each frame, so a difference carried over
                // from an earlier frame is caught as well.
                for (int s = 0; s < count; ++s)
                    for (int row = 0; row < c.height; ++row)
                        ASSERT_EQ (vector[i].getSlot (s)[row], twin.getSlot (s)[row])
                            << "implementation " << i << " frame " << f << " slot " << s << " row " << row;
            }
        }

        // The frames really placed something (or, for the empty range and the
        // missing table, nothing could be placed).
        int marked = 0;
        // Marks are counted in the twin's slots as they stand after the last frame.
        for (int s = 0; s < count; ++s)
            for (int row = 0; row < c.height; ++row)
                marked += twin.getSlot (s)[row] != 0 ? 1 : 0;

        if (std::isnan (c.floorDb) || c.lowFraction == c.highFraction)
            EXPECT_EQ (marked, 0);
        else
            EXPECT_GT (marked, 0);
    }
}
