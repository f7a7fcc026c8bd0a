// The rows that bins take from their steps, against the row rule itself for
// every frequency a bin can have (all of them where there are few enough).
#include "engine/image/BinRowSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>

using vk::nure::BinRowSteps;
using vk::nure::FrequencyScale;
using vk::nure::PictureGeometry;

namespace
{
struct Layout
{
    const char* name;
    int fftSize, height, scaleType;
    float lowFraction, highFraction;
    double minimumShareWithSteps; ///< of all groups
};

const Layout layouts[] = {
    { "largest: 8192, 2000 rows, log", 8192, 2000, 1, 0.0f, 1.0f, 0.85 },
    { "default: 2048, 1000 rows, log", 2048, 1000, 1, 0.0f, 1.0f, 0.75 },
    { "linear, 2000 rows", 8192, 2000, 0, 0.0f, 1.0f, 0.95 },
    { "log, part of the range", 4096, 777, 1, 0.05f, 0.7f, 0.5 },
    { "small transform, tall picture", 256, 4096, 1, 0.0f, 1.0f, 0.0 },
};

constexpr double rate = 48000.0;

/** The bins' centres and the picture for a layout, as the placement makes them. */
struct BinSetup
{
    BinSetup (const Layout& l, std::shared_ptr<const FrequencyScale::State> state)
        : bins (l.fftSize / 2 + 1), fftSize (l.fftSize), binHz ((float) (rate / l.fftSize))
    {
        const auto nyquist = (float) rate * 0.5f;
        lowHz = l.lowFraction * nyquist;
        highHz = l.highFraction * nyquist;

        for (int j = 0; j < bins; ++j)
            centres.push_back ((float) ((double) j * rate / (double) l.fftSize));

        geometry.scale = std::move (state);
        geometry.scaleType = l.scaleType;
        geometry.binCentres = centres.data();
        geometry.binHz = binHz;
        geometry.lowHz = lowHz;
        geometry.highHz = highHz;
        geometry.rows = l.height;
    }

    void updateSteps (BinRowSteps& steps) const { steps.update (geometry, fftSize, rate, bins); }

    int bins, fftSize;
    float binHz, lowHz = 0.0f, highHz = 0.0f;
    std::vector<float> centres;
    PictureGeometry geometry;
};

/** Every group marked as taking its rows from steps gives the rule's row for
    every frequency its bins can be placed at (all floats of a bin's interval
    where there are at most 5000 of them, else its ends, the floats around its
    steps and 2000 others). Returns the number of groups with steps. */
int checkStepsAgainstTheRule (const BinSetup& setup, const FrequencyScale::State& state, const BinRowSteps& steps, int scaleType)
{
    std::mt19937 rng (5);
    const auto lastRow = setup.geometry.getLastRow();
    const auto lowest = std::nextafter (-setup.binHz, 0.0f), highest = std::nextafter (setup.binHz, 0.0f);
    const auto* groups = steps.getGroupsWithSteps();
    int withSteps = 0;

    for (int g = 0; g * BinRowSteps::groupSize < setup.bins; ++g)
    {
        if (groups[g] == 0)
            continue;

        ++withSteps;

        for (int j = std::max (1, g * BinRowSteps::groupSize); j < std::min (setup.bins, (g + 1) * BinRowSteps::groupSize); ++j)
        {
            const auto fLow = std::max (setup.centres[(size_t) j] + lowest, std::nextafter (setup.lowHz, 1.0e30f));
            const auto fHigh = std::min (setup.centres[(size_t) j] + highest, std::nextafter (setup.highHz, -1.0e30f));

            if (! (fLow <= fHigh))
                continue;

            const auto base = steps.getBaseRows()[j];
            const auto first = steps.getFirstSteps()[j], second = steps.getSecondSteps()[j];
            const auto rowFromSteps = [&] (float f) { return base - (f >= first ? 1 : 0) - (f >= second ? 1 : 0); };

            std::vector<float> frequencies;
            const auto lowBits = std::bit_cast<std::uint32_t> (fLow), highBits = std::bit_cast<std::uint32_t> (fHigh);

            if (highBits - lowBits <= 5000)
            {
                for (auto bits = lowBits; bits <= highBits; ++bits)
                    frequencies.push_back (std::bit_cast<float> (bits));
            }
            else
            {
                frequencies = { fLow, fHigh };
                for (const auto step : { first, second })
                    if (std::isfinite (step))
                        for (auto bits = std::bit_cast<std::uint32_t> (step) - 3; bits <= std::bit_cast<std::uint32_t> (step) + 3; ++bits)
                            frequencies.push_back (std::bit_cast<float> (bits));
                for (int i = 0; i < 2000; ++i)
                    frequencies.push_back (std::bit_cast<float> (lowBits + (std::uint32_t) (rng() % (highBits - lowBits + 1))));
            }

            for (const auto f : frequencies)
            {
                if (f < fLow || f > fHigh)
                    continue;

                const auto expected = BinRowSteps::rowFor (state, scaleType, lastRow, f);
                EXPECT_EQ (rowFromSteps (f), expected) << "bin " << j << " at " << f << " Hz";
                if (rowFromSteps (f) != expected)
                    return withSteps;
            }
        }
    }

    return withSteps;
}
} // namespace

TEST (BinRowSteps, StepsGiveTheRowRuleForEveryFrequencyABinCanHave)
{
    for (const auto& l : layouts)
    {
        SCOPED_TRACE (l.name);
        const auto nyquist = (float) rate * 0.5f;
        FrequencyScale scale;
        scale.setRange (l.lowFraction * nyquist, l.highFraction * nyquist);
        const auto state = scale.getState();

        const BinSetup setup (l, state);
        BinRowSteps steps;
        setup.updateSteps (steps);

        const auto groups = (setup.bins + BinRowSteps::groupSize - 1) / BinRowSteps::groupSize;
        const auto withSteps = checkStepsAgainstTheRule (setup, *state, steps, l.scaleType);
        EXPECT_EQ (withSteps, steps.getNumGroupsWithSteps());
        EXPECT_GE ((double) withSteps, l.minimumShareWithSteps * groups);

        // DC is never placed: its row lies outside every picture.
        EXPECT_EQ (steps.getBaseRows()[0], -1);
    }
}

TEST (BinRowSteps, ACellOfTheTableOutOfOrderSendsItsBinsBackToTheTable)
{
    // The largest layout, with one cell of the logarithmic table made to fall: the
    // bins whose frequencies reach that cell can no longer use steps.
    const auto& l = layouts[0];
    FrequencyScale scale;
    scale.setRange (0.0f, (float) rate * 0.5f);
    auto state = *scale.getState();

    const auto cell = 15000; // 15 kHz: one table point per hertz
    std::swap (state.logTable[(size_t) cell], state.logTable[(size_t) cell + 1]);

    const BinSetup setup (l, std::make_shared<const FrequencyScale::State> (state));
    BinRowSteps steps;
    setup.updateSteps (steps);

    const auto group = (int) std::lround (15000.0f / setup.binHz) / BinRowSteps::groupSize;
    EXPECT_EQ (steps.getGroupsWithSteps()[group], 0);
    EXPECT_NE (steps.getGroupsWithSteps()[group - 2], 0);
    EXPECT_NE (steps.getGroupsWithSteps()[group + 2], 0);
    checkStepsAgainstTheRule (setup, state, steps, l.scaleType);
}

TEST (BinRowSteps, ALayoutChangeRebuildsTheSteps)
{
    const auto& l = layouts[1];
    FrequencyScale scale;
    scale.setRange (0.0f, (float) rate * 0.5f);
    auto state = scale.getState();

    BinSetup setup (l, state);
    BinRowSteps steps;
    setup.updateSteps (steps);
    const auto before = steps.getBaseRows()[300];

    // Half the height: every row halves; a new range: the scale's table changes.
    setup.geometry.rows = l.height / 2;
    setup.updateSteps (steps);
    EXPECT_NE (steps.getBaseRows()[300], before);
    checkStepsAgainstTheRule (setup, *state, steps, l.scaleType);

    scale.setRange (1000.0f, 12000.0f);
    state = scale.getState();
    setup.geometry.scale = state;
    setup.geometry.lowHz = 1000.0f;
    setup.geometry.highHz = 12000.0f;
    setup.lowHz = 1000.0f;
    setup.highHz = 12000.0f;
    setup.updateSteps (steps);
    EXPECT_EQ (steps.getBaseRows()[10], -1); // 234 Hz: below the shown range
    checkStepsAgainstTheRule (setup, *state, steps, l.scaleType);
}
