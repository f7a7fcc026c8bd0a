/*
 * Checks the text FrequencyLabels gives a frequency and the ruler's tick list, each test passing a
 * table of inputs to a free function and comparing the exact output. The readout tests fix the
 * note name and cents format, with no note at all for 0, 20 and 10000 Hz (only the trailing
 * space), while 20.01 and 9999.99 Hz still get one. The tick tests fix where labels switch to
 * kilohertz and which round values fall between a range's ends.
 */
#include "editor/view/FrequencyLabels.h"

#include <gtest/gtest.h>

using namespace vk::nure;

TEST (FrequencyLabels, ReadoutTextNamesTheNearestNoteAndItsCents)
{
    // Cents are shown signed, and a single-digit positive count is padded with a space (441 Hz is
    // 12 log2 (441 / 440) = 0.039 of a semitone, about +4 cents, printed " +4cents"). A pitch that
    // rounds to no cents, such as 440 or 261.63 Hz, shows the note name alone.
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

    // Each case streams its input frequency, so a failure names the case that broke.
    for (const auto& [hz, expected] : cases)
        EXPECT_EQ (frequencyToReadoutText (hz), juce::String (expected)) << hz;
}

TEST (FrequencyLabels, ReadoutNamesEachOfTheTwelveNotes)
{
    // Each name at an equal-tempered pitch, 440 x 2^((n - 69) / 12) for the MIDI note n, given to
    // the hundredth of a hertz (within half a cent of it, so no cents are shown); the octave is
    // n / 12 - 1. Then each name detuned: n is the nearest note to 12 log2 (hz / 440) + 69 and the
    // cents are 100 times the rest, e.g. 128 Hz is note 47.624, so C3 (not B2) less 38 cents.
    struct Case
    {
        double hz;
        const char* expected;
    };

    const Case cases[] = {
        // In tune: n = 24, 61, 74, 51, 64, 89, 42, 103, 32, 117, 58, 107.
        { 32.70, "32.70Hz (C1)" },
        { 277.18, "277.18Hz (C#4)" },
        { 587.33, "587.33Hz (D5)" },
        { 155.56, "155.56Hz (D#3)" },
        { 329.63, "329.63Hz (E4)" },
        { 1396.91, "1396.91Hz (F6)" },
        { 92.50, "92.50Hz (F#2)" },
        { 3135.96, "3135.96Hz (G7)" },
        { 51.91, "51.91Hz (G#1)" },
        { 7040.0, "7040.00Hz (A8)" },
        { 233.08, "233.08Hz (A#3)" },
        { 3951.07, "3951.07Hz (B7)" },
        // Detuned (note numbers 47.624, 49.175, 62.370, 86.860, 75.755, 16.332, 77.038, 29.526,
        // 67.350, 80.400, 93.389, 69.770, 34.506, 83.213, 121.252).
        { 128.0, "128.00Hz (C3-38cents)" },
        { 140.0, "140.00Hz (C#3+18cents)" },
        { 300.0, "300.00Hz (D4+37cents)" },
        { 1234.5, "1234.50Hz (D#6-14cents)" },
        { 650.0, "650.00Hz (E5-24cents)" },
        { 21.0, "21.00Hz (E0+33cents)" },
        { 700.0, "700.00Hz (F5 +4cents)" },
        { 45.0, "45.00Hz (F#1-47cents)" },
        { 400.0, "400.00Hz (G4+35cents)" },
        { 850.0, "850.00Hz (G#5+40cents)" },
        { 1800.0, "1800.00Hz (A6+39cents)" },
        { 460.0, "460.00Hz (A#4-23cents)" },
        { 60.0, "60.00Hz (B1-49cents)" },
        { 1000.0, "1000.00Hz (B5+21cents)" },
        { 9000.0, "9000.00Hz (C#9+25cents)" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (frequencyToReadoutText (c.hz), juce::String (c.expected)) << c.hz;
}

TEST (FrequencyLabels, TickLabelsSwitchToKilohertzAt995)
{
    // From 995 Hz on, labels are kilohertz to one decimal with a trailing ".0" dropped: 1049 is
    // 1.049k and prints "1k", 1051 prints "1.1k". Below that, hertz are rounded to whole numbers:
    // 20.5 gives "21" and 994.4 gives "994".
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

    // Between the ends, ticks follow the 1, 2, 5 steps of each decade. An end that is itself a
    // round value appears only once (20 in 20..20000). A span with no round value inside keeps
    // just its ends (300..450). An equal or reversed range gives no ticks.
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
        // The size is asserted first so that indexing c.expected in the loop below stays in range.
        ASSERT_EQ (ticks.size(), c.expected.size()) << c.lo << ".." << c.hi;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_FLOAT_EQ (ticks[i], c.expected[i]) << c.lo << ".." << c.hi << " tick " << i;
    }
}
