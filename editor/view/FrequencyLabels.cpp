/*
 * Formats frequencies for the readout and the ruler, and picks the ruler's tick values.
 */
#include "editor/view/FrequencyLabels.h"

#include <algorithm>
#include <cmath>

namespace vk::nure
{
namespace
{
const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
} // namespace

juce::String frequencyToReadoutText (double hz)
{
    auto text = juce::String (hz, 2) + "Hz ";

    // Note names are shown only between 20 Hz and 10 kHz; a NaN fails this test too.
    if (! (hz > 20.0 && hz < 10000.0))
        return text;

    // 69 is the MIDI note number of 440 Hz, so 261.63 Hz gives about 60.0, which is shown as C4.
    const auto note = 12.0 * std::log2 (hz / 440.0) + 69.0;
    const auto n = juce::roundToInt (note);
    const auto cents = (int) std::round ((note - n) * 100.0);

    text << "(" << noteNames[n % 12] << juce::String (n / 12 - 1);

    if (cents != 0)
        text << (juce::String (cents < 0 ? "-" : "+") + juce::String (std::abs (cents))).paddedLeft (' ', 3) << "cents";

    return text << ")";
}

juce::String frequencyToTickLabel (float hz)
{
    // 1000 gives "1k", 1500 gives "1.5k", and 995 rounds to "1k".
    if (hz < 995.0f)
        return juce::String ((juce::int64) std::round ((double) hz));

    const auto k = (double) hz * 0.001;
    const auto r = std::round (k);

    if (std::abs (k - r) < 0.05)
        return juce::String (juce::roundToInt (k)) + "k";

    return juce::String (k, 1) + "k";
}

std::vector<float> computeRulerTicks (float lo, float hi)
{
    std::vector<float> ticks;

    if (! (lo < hi))
        return ticks;

    ticks.push_back (lo);
    ticks.push_back (hi);

    // For lo 20 and hi 20000 the decades run from 1 to 5, and this keeps 50, 100, 200, 500, 1000,
    // 2000, 5000 and 10000. A lo below 1 starts at the 1 Hz decade.
    const auto eHi = (int) std::ceil (std::log10 (hi));
    const auto eLo = (int) std::floor (std::log10 (std::max (lo, 1.0f)));

    for (int e = eLo; e <= eHi; ++e)
        for (const auto k : { 1.0f, 2.0f, 5.0f })
        {
            const auto f = k * std::pow (10.0f, (float) e);

            if (lo < f && f < hi)
                ticks.push_back (f);
        }

    std::sort (ticks.begin(), ticks.end());
    ticks.erase (std::unique (ticks.begin(), ticks.end()), ticks.end());
    return ticks;
}
} // namespace vk::nure
