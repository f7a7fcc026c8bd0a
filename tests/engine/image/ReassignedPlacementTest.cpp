// The reassigned placement's vector code against its plain twin (the rule as
// written out), on random frames with the awkward values a frame can hold.
#include "engine/image/ReassignedPlacement.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using vk::nure::FrequencyScale;
using vk::nure::LevelCodeTable;
using vk::nure::ReassignedPlacement;

namespace
{
// scaleType goes straight to FrequencyScale::setScaleType, where the case names use 1 for log and
// 0 for linear. lowFraction and highFraction are fractions of Nyquist, and floorDb and ceilingDb
// go to LevelCodeTable::update.
struct Case
{
    const char* name;
    int fftSize, hop, height, scaleType;
    float lowFraction, highFraction, floorDb, ceilingDb;
};

// "empty range" makes both ends 0.5 x 24000 = 12000 Hz, and the NaN floor leaves no level table.
// Both are expected to mark nothing, which the end of the test checks.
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
    Frame (const Case& c, std::mt19937& rng, double rate)
    {
        // Bins run from 0 to Nyquist inclusive; for example 2048 gives 1025 bins.
        const int bins = c.fftSize / 2 + 1;
        // Integer division: 2047 / 2 = 1023 for a 2048 transform, which is half of the window
        // length fftSize - 1 given to the job.
        const auto halfL = (float) ((c.fftSize - 1) / 2);
        const auto binHz = (float) (rate / c.fftSize);
        const auto nyquist = (float) rate * 0.5f;
        // ±1.2 reaches 20 % past the half window and past one bin's width, so some offsets fall
        // outside the bounds the placement works within.
        std::uniform_real_distribution<float> spread (-1.2f, 1.2f);
        // Levels in dB become magnitudes through 10^(dB/20), so the mean of -60 dB gives 0.001.
        std::normal_distribution<float> level (-60.0f, 30.0f);

        magnitudes.resize ((size_t) bins);
        timeOffsets.resize ((size_t) bins);
        frequencyOffsets.resize ((size_t) bins);

        const float awkward[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), 1.0e-40f, -0.0f, -1.0f, 3.0e38f };

        for (int j = 0; j < bins; ++j)
        {
            magnitudes[(size_t) j] = std::pow (10.0f, level (rng) * 0.05f);
            timeOffsets[(size_t) j] = spread (rng) * halfL;
            frequencyOffsets[(size_t) j] = spread (rng) * binHz;

            // Each of cases 0 to 6 hits about one bin in 24; the rest keep their random values.
            switch (rng() % 24)
            {
                case 0: magnitudes[(size_t) j] = awkward[rng() % 7]; break;
                case 1: timeOffsets[(size_t) j] = awkward[rng() % 7]; break;
                case 2: frequencyOffsets[(size_t) j] = awkward[rng() % 7]; break;
                case 3: timeOffsets[(size_t) j] = (rng() % 2 == 0 ? 1.0f : -1.0f) * halfL; break;
                case 4: frequencyOffsets[(size_t) j] = (rng() % 2 == 0 ? 1.0f : -1.0f) * binHz; break;
                // 1.0e-7 is the magnitude that levelStepMagnitudes also treats as the lower bound.
                case 5: magnitudes[(size_t) j] = 1.0e-7f; break;
                case 6: // exactly on a slot boundary
                    // For k from 0 to 7 this is (k + 0.5) x hop counted from -halfL. For example,
                    // hop 216 and halfL 1023 give -915 for k = 0.
                    timeOffsets[(size_t) j] = ((float) (rng() % 8) + 0.5f) * (float) c.hop - halfL;
                    break;
                default: break;
            }
        }

        // Bins whose frequency lies exactly on the ends of the shown range, or one step inside.
        for (const auto edge : { c.lowFraction * nyquist, c.highFraction * nyquist })
        {
            // nearest is clamped to 1 .. bins-1, so bin 0 is never rewritten. The loop then covers
            // that bin and its neighbours within the same range.
            const auto nearest = juce::jlimit (1, bins - 1, (int) std::lround (edge / binHz));
            for (int j = std::max (1, nearest - 1); j <= std::min (bins - 1, nearest + 1); ++j)
            {
                const auto centre = (float) ((double) j * rate / c.fftSize);
                // The two loops nudge the offset one float at a time until centre + offset,
                // rounded in float, equals the edge exactly.
                auto offset = edge - centre;
                while (centre + offset < edge) offset = std::nextafter (offset, 1.0e30f);
                while (centre + offset > edge) offset = std::nextafter (offset, -1.0e30f);
                // One time in three the offset moves one more float toward the middle of the
                // spectrum: down for an edge above 12000 Hz, up otherwise.
                if (rng() % 3 == 0)
                    offset = std::nextafter (offset, edge > nyquist * 0.5f ? -1.0e30f : 1.0e30f);
                frequencyOffsets[(size_t) j] = offset;
                // A zero time offset and magnitude 0.5 give these bins a plain time and a finite
                // magnitude, leaving the frequency as their only awkward value.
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
    // A fixed seed makes a failing frame repeat on every run.
    std::mt19937 rng (2024);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto nyquist = (float) rate * 0.5f;
        const auto lowHz = juce::jlimit (0.0f, nyquist, c.lowFraction * nyquist);
        // highHz is clamped to at least lowHz, so the empty range gives lowHz == highHz rather
        // than an inverted range.
        const auto highHz = juce::jlimit (lowHz, nyquist, c.highFraction * nyquist);

        FrequencyScale scale;
        scale.setRange (lowHz, highHz);
        scale.setScaleType (c.scaleType);
        const auto state = scale.getState();

        LevelCodeTable levels;
        levels.update (c.floorDb, c.ceilingDb);

        std::vector<float> centres ((size_t) c.fftSize / 2 + 1);
        for (size_t j = 0; j < centres.size(); ++j)
            centres[j] = (float) ((double) j * rate / (double) c.fftSize);

        // For example, 2047 / 216 = 9.48 rounds up to 10, plus one gives 11 slots for the default
        // case; the largest case gets 8191 / 60 = 136.5, giving 137 + 1 = 138.
        const auto count = (int) std::ceil ((float) (c.fftSize - 1) / (float) c.hop) + 1;
        const ReassignedPlacement::Implementation implementations[] = { ReassignedPlacement::Implementation::plain,
                                                                        ReassignedPlacement::Implementation::sse2,
                                                                        ReassignedPlacement::Implementation::avx2 };
        // twin runs only placeScalar, and vector[i] runs the matching entry of implementations.
        // Each keeps its own slots.
        ReassignedPlacement twin, vector[3];

        // Every placement gets the same advance before each of the six frames, so their slots stay
        // comparable frame after frame.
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
            job.geometry.scale = state;
            job.geometry.scaleType = c.scaleType;
            job.levels = &levels;
            job.geometry.binCentres = centres.data();
            job.geometry.binHz = (float) (rate / c.fftSize);
            job.geometry.lowHz = lowHz;
            job.geometry.highHz = highHz;
            job.geometry.rows = c.height;

            twin.advance (count, c.height);
            twin.placeScalar (job);

            for (int i = 0; i < 3; ++i)
            {
                // An implementation the processor lacks is skipped, and its vector entry stays
                // untouched.
                if (! ReassignedPlacement::isAvailable (implementations[i]))
                    continue;

                vector[i].advance (count, c.height);
                vector[i].place (job, implementations[i]);

                // Every row of every slot is compared, not only the rows this frame touched.
                for (int s = 0; s < count; ++s)
                    for (int row = 0; row < c.height; ++row)
                        ASSERT_EQ (vector[i].getSlot (s)[row], twin.getSlot (s)[row])
                            << "implementation " << i << " frame " << f << " slot " << s << " row " << row;
            }
        }

        // The frames really placed something (or, for the empty range and the
        // missing table, nothing could be placed).
        int marked = 0;
        for (int s = 0; s < count; ++s)
            for (int row = 0; row < c.height; ++row)
                marked += twin.getSlot (s)[row] != 0 ? 1 : 0;

        // A NaN floor or an empty range must mark no cell in any slot; every other case must mark
        // at least one.
        if (std::isnan (c.floorDb) || c.lowFraction == c.highFraction)
            EXPECT_EQ (marked, 0);
        else
            EXPECT_GT (marked, 0);
    }
}

//==============================================================================
namespace
{
struct StepCase
{
    const char* name;
    int fftSize, hop, height, scaleType;
    float lowFraction, highFraction, floorDb, ceilingDb;
    // This flag is checked against getNumGroupsWithSteps of the AVX2 or AVX-512 placement after
    // the random frame.
    bool rowsFromSteps;   ///< some groups of bins take their rows from steps, not from the table
    // This flag is checked against levels.getEstimate().usable right after update.
    bool levelsEstimated; ///< codes are computed, not looked up
};

const StepCase stepCases[] = {
    { "largest: 8192, hop 60, 2000 rows, log", 8192, 60, 2000, 1, 0.0f, 1.0f, -100.0f, 0.0f, true, true },
    { "default: 2048, hop 216, 1000 rows, log", 2048, 216, 1000, 1, 0.0f, 1.0f, -100.0f, 0.0f, true, true },
    { "linear, part of the range, odd levels", 1024, 128, 301, 0, 0.05f, 0.7f, -80.3f, -10.1f, true, true },
    { "inverted levels", 4096, 512, 777, 1, 0.0f, 1.0f, 0.0f, -90.0f, true, true },
    { "levels wider than the magnitudes", 2048, 256, 500, 1, 0.1f, 0.9f, -200.0f, 100.0f, true, true },
    { "many code steps per bucket: looked up", 1024, 256, 500, 1, 0.1f, 0.9f, -60.0f, -59.5f, true, false },
    { "a single level step: looked up", 256, 32, 64, 0, 0.0f, 1.0f, -50.0f, -50.0f, true, false },
    { "tall picture, small transform: rows from the table", 256, 64, 4096, 1, 0.0f, 1.0f, -100.0f, 0.0f, false, true },
    { "one row", 2048, 512, 1, 1, 0.0f, 1.0f, -100.0f, 0.0f, true, true },
};

/** Magnitudes where the code steps (the first magnitude of the new code and the
    last of the old one), and a few floats around them. */
std::vector<float> levelStepMagnitudes (float floorDb, float ceilingDb)
{
    std::vector<float> result;
    // code reads the bit pattern as a float and returns the level code for that magnitude.
    const auto code = [=] (std::uint32_t bits) { return LevelCodeTable::codeForMagnitude (std::bit_cast<float> (bits), floorDb, ceilingDb); };

    for (int k = -1; k < 256; ++k)
    {
        // The level where 255 x level crosses k + 1/2 (k = -1: where the level leaves 0).
        const auto level = k < 0 ? 0.0f : ((float) k + 0.5f) / 255.0f;
        // For example, floor -100 and ceiling 0 with k = 127 give level 0.5, so -50 dB and a
        // magnitude near 0.00316.
        const auto db = floorDb + level * (ceilingDb - floorDb);
        const auto m = std::pow (10.0f, db / 20.0f);

        // Magnitudes that are infinite, NaN or at or below 1.0e-7 are skipped. For example, a
        // floor of -200 dB gives 1.0e-10 for k = -1.
        if (! std::isfinite (m) || m <= 1.0e-7f)
            continue;

        // Positive floats order like their bit patterns, so bisecting the integers between m x
        // 0.999 and m x 1.001 bisects the magnitudes.
        auto lo = std::bit_cast<std::uint32_t> (m * 0.999f), hi = std::bit_cast<std::uint32_t> (m * 1.001f);
        // If the code is the same at both ends of the bracket, there is no step to find here.
        if (code (lo) == code (hi))
            continue;

        // The loop keeps lo on the old code and hi on another. It ends with hi as the first float
        // of the new code and lo = hi - 1 as the last of the old.
        while (hi - lo > 1)
        {
            const auto mid = lo + (hi - lo) / 2;
            (code (mid) == code (lo) ? lo : hi) = mid;
        }

        // Six floats are kept, from three below hi to two above it, so both sides of the step are
        // covered.
        for (std::uint32_t bits = hi - 3; bits <= hi + 2; ++bits)
            result.push_back (std::bit_cast<float> (bits));
    }

    return result;
}

/** An offset o (strictly within +-binHz when it can be) with centre + o == target in floats. */
float offsetTo (float centre, float target)
{
    // The offset is nudged the same way as at the shown range's edges. The result can land outside
    // ±binHz, which the caller checks.
    auto offset = target - centre;
    while (centre + offset < target) offset = std::nextafter (offset, 1.0e30f);
    while (centre + offset > target) offset = std::nextafter (offset, -1.0e30f);
    return offset;
}
} // namespace

TEST (ReassignedPlacement, EveryImplementationMatchesThePlainRuleOnRowAndLevelSteps)
{
    constexpr double rate = 48000.0;
    std::mt19937 rng (77);
    const ReassignedPlacement::Implementation implementations[] = { ReassignedPlacement::Implementation::plain,
                                                                    ReassignedPlacement::Implementation::sse2,
                                                                    ReassignedPlacement::Implementation::avx2,
                                                                    ReassignedPlacement::Implementation::avx512 };
    constexpr int numImplementations = 4;

    for (const auto& c : stepCases)
    {
        SCOPED_TRACE (c.name);
        const auto nyquist = (float) rate * 0.5f;
        const auto lowHz = juce::jlimit (0.0f, nyquist, c.lowFraction * nyquist);
        const auto highHz = juce::jlimit (lowHz, nyquist, c.highFraction * nyquist);
        const auto binHz = (float) (rate / c.fftSize);
        const int bins = c.fftSize / 2 + 1;

        FrequencyScale scale;
        scale.setRange (lowHz, highHz);
        scale.setScaleType (c.scaleType);
        const auto state = scale.getState();

        LevelCodeTable levels;
        levels.update (c.floorDb, c.ceilingDb);
        EXPECT_EQ (levels.getEstimate().usable, c.levelsEstimated);

        std::vector<float> centres ((size_t) bins);
        for (size_t j = 0; j < centres.size(); ++j)
            centres[j] = (float) ((double) j * rate / (double) c.fftSize);

        const auto count = (int) std::ceil ((float) (c.fftSize - 1) / (float) c.hop) + 1;
        ReassignedPlacement twin, vector[numImplementations];

        // The job is built once, and placeEverywhere swaps only the three data pointers. The
        // vectors passed in must outlive each call.
        ReassignedPlacement::Job job;
        job.frame.numBins = bins;
        job.frame.fftSize = c.fftSize;
        job.frame.windowLength = c.fftSize - 1;
        job.frame.hopSize = c.hop;
        job.frame.sampleRate = rate;
        job.frame.enhanced = true;
        job.geometry.scale = state;
        job.geometry.scaleType = c.scaleType;
        job.levels = &levels;
        job.geometry.binCentres = centres.data();
        job.geometry.binHz = binHz;
        job.geometry.lowHz = lowHz;
        job.geometry.highHz = highHz;
        job.geometry.rows = c.height;

        const auto placeEverywhere = [&] (const std::vector<float>& m, const std::vector<float>& t, const std::vector<float>& o, int f) {
            job.frame.magnitudes = m.data();
            job.frame.timeOffsets = t.data();
            job.frame.frequencyOffsets = o.data();

            twin.advance (count, c.height);
            twin.placeScalar (job);

            for (int i = 0; i < numImplementations; ++i)
            {
                if (! ReassignedPlacement::isAvailable (implementations[i]))
                    continue;

                vector[i].advance (count, c.height);
                vector[i].place (job, implementations[i]);

                for (int s = 0; s < count; ++s)
                    for (int row = 0; row < c.height; ++row)
                        ASSERT_EQ (vector[i].getSlot (s)[row], twin.getSlot (s)[row])
                            << "implementation " << i << " frame " << f << " slot " << s << " row " << row;
            }
        };

        // A random frame first: it also leaves the row steps in place for the frames below.
        const Case randomCase { c.name, c.fftSize, c.hop, c.height, c.scaleType, c.lowFraction, c.highFraction, c.floorDb, c.ceilingDb };
        // Frame reads only the Case fields, so the step case is copied into a Case to reuse it.
        const Frame random (randomCase, rng, rate);
        placeEverywhere (random.magnitudes, random.timeOffsets, random.frequencyOffsets, 0);

        // Which placement made its rows from steps: the AVX-512 one where there is one, else the AVX2 one.
        const ReassignedPlacement* withSteps = nullptr;
        // The loop runs from index 3 (AVX-512) down to 2 (AVX2) and stops at the first available
        // one.
        for (int i = numImplementations - 1; i >= 2 && withSteps == nullptr; --i)
            if (ReassignedPlacement::isAvailable (implementations[i]))
                withSteps = &vector[i];

        // Without either one there are no row steps to read, so the rest of this case is skipped.
        if (withSteps == nullptr)
            continue; // no processor support for the vector code that uses steps

        // The steps come from the random frame and are indexed by bin, like centres.
        const auto& steps = withSteps->getRowSteps();
        if (c.rowsFromSteps)
            EXPECT_GT (steps.getNumGroupsWithSteps(), 0);
        else
            EXPECT_EQ (steps.getNumGroupsWithSteps(), 0);

        const auto magnitudes = levelStepMagnitudes (c.floorDb, c.ceilingDb);
        const auto halfL = (float) ((c.fftSize - 1) / 2);
        std::uniform_real_distribution<float> inside (-0.9f, 0.9f);

        for (int f = 1; f <= 4; ++f)
        {
            // Frequencies on each bin's row steps and one float below them, or anywhere
            // in the bin; magnitudes on and around the code steps.
            std::vector<float> m ((size_t) bins), t ((size_t) bins), o ((size_t) bins);

            for (int j = 0; j < bins; ++j)
            {
                // (j x 7 + f x 13) mod size spreads the step magnitudes differently across bins
                // and frames. An empty list falls back to 0.5.
                m[(size_t) j] = magnitudes.empty() ? 0.5f : magnitudes[(size_t) (j * 7 + f * 13) % magnitudes.size()];
                // r - 0.4 slots from the window start, for r in 0..count-1. r = 0 lands before
                // -halfL, so the clamp puts it on -halfL.
                t[(size_t) j] = ((float) (rng() % (unsigned) count) - 0.4f) * (float) c.hop - halfL;
                t[(size_t) j] = juce::jlimit (-halfL, halfL, t[(size_t) j]);
                o[(size_t) j] = inside (rng) * binHz;

                // Odd frames aim at the first steps and even frames at the second. Frames 1 and 2
                // hit them exactly, and frames 3 and 4 hit one float toward zero.
                const auto step = (f % 2 == 1 ? steps.getFirstSteps() : steps.getSecondSteps())[j];
                if (std::isfinite (step))
                {
                    auto target = step;
                    if (f > 2)
                        target = std::nextafter (step, 0.0f);
                    const auto offset = offsetTo (centres[(size_t) j], target);
                    // An offset outside ±binHz would leave the bin, so the random offset is kept
                    // instead.
                    if (offset > -binHz && offset < binHz)
                        o[(size_t) j] = offset;
                }
            }

            placeEverywhere (m, t, o, f);
        }
    }
}
