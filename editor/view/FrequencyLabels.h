#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vk::nure
{
/** The frequency and note under the mouse, e.g. "445.00Hz (A4+20cents)", "441.00Hz (A4 +4cents)",
    "440.00Hz (A4)"; outside 20 to 10000 Hz (exclusive) only the frequency ("20.00Hz "). The
    note is the nearest equal-tempered one (A4 = 440 Hz, MIDI 60 = C4), the cents rounded half
    away from zero. Any thread (pure function). */
juce::String frequencyToReadoutText (double hz);

/** A ruler label: below 995 Hz the rounded integer ("20"); above, kilohertz: a whole number when
    within 0.05 of one ("1k", "20k"), else one decimal ("1.5k", "22.1k"). Any thread. */
juce::String frequencyToTickLabel (float hz);

/** The ruler's tick frequencies for the visible range lo..hi: both ends, plus 1, 2 and 5 times
    each power of ten strictly between them; ascending, without duplicates. Empty when lo >= hi.
    Any thread. */
std::vector<float> computeRulerTicks (float lo, float hi);
} // namespace vk::nure
