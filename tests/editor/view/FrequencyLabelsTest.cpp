#include "editor/view/FrequencyLabels.h"

#include <gtest/gtest.h>

using namespace vk::nure;

TEST (FrequencyLabels, ReadoutTextNamesTheNearestNoteAndItsCents)
{
    const std::pair<double, const char*> cases[] = {
        { 445.0, "445.00Hz (A4+20cents)" },
        { 441.0, "441.00Hz (A4 +4cents)" },
        { 440.0, "440.00Hz (A4)" },
        { 435.0, "435.00Hz (A4-20cents)" },
        { 261.63, "261.63Hz (C4)" },
        { 30.0, "30.00Hz (B0-49cents)" },
        { 20.01, "20.01Hz (D#0+50cents)" },
        { 20.0, "20.00Hz " },
        { 9999.99, "9999.99Hz (D#9 +8cents)" },
        { 10000.0, "10000.00Hz " },
        { 0.0, "0.00Hz " },
        { 27.5, "27.50Hz (A0)" },
        { 4186.01, "4186.01Hz (C8)" },
        { 436.0, "436.00Hz (A4-16cents)" },
    };

    for (const auto& [hz, expected] : cases)
        EXPECT_EQ (frequencyToReadoutText (hz), juce::String (expected)) << hz;
}

TEST (FrequencyLabels, TickLabelsSwitchToKilohertzAt995)
{
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "0" },
        { 20.0f, "20" },
        { 20.5f, "21" },
        { 994.4f, "994" },
        { 995.0f, "1k" },
        { 996.0f, "1k" },
        { 999.4f, "1k" },
        { 1000.0f, "1k" },
        { 1500.0f, "1.5k" },
        { 3300.0f, "3.3k" },
        { 20000.0f, "20k" },
        { 22050.0f, "22.1k" },
        { 1049.0f, "1k" },
        { 1051.0f, "1.1k" },
        { 24000.0f, "24k" },
    };

    for (const auto& [hz, expected] : cases)
        EXPECT_EQ (frequencyToTickLabel (hz), juce::String (expected)) << hz;
}

TEST (FrequencyLabels, RulerTicksKeepBothEndsAndRoundValuesBetween)
{
    struct Case
    {
        float lo, hi;
        std::vector<float> expected;
    };

    const Case cases[] = {
        { 0.0f, 22050.0f, { 0, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 22050 } },
        { 20.0f, 20000.0f, { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 } },
        { 300.0f, 450.0f, { 300, 450 } },
        { 1000.0f, 1000.0f, {} },
        { 5000.0f, 100.0f, {} },
    };

    for (const auto& c : cases)
    {
        const auto ticks = computeRulerTicks (c.lo, c.hi);
        ASSERT_EQ (ticks.size(), c.expected.size()) << c.lo << ".." << c.hi;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_FLOAT_EQ (ticks[i], c.expected[i]) << c.lo << ".." << c.hi << " tick " << i;
    }
}
