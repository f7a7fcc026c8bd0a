#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace vk::test
{
/** How much of the stress scenarios to run: NURE_STRESS_SCALE, a factor between 0.05 and 1
    (default 1) applied to their durations and repetition counts, so that slower builds
    (sanitizers) run them shortened. Any thread. */
inline double stressScale()
{
    const auto* text = std::getenv ("NURE_STRESS_SCALE");
    const auto value = text != nullptr && *text != 0 ? juce::String (text).getDoubleValue() : 1.0;
    return value > 0.0 ? juce::jlimit (0.05, 1.0, value) : 1.0;
}

/** A count or duration of the full run, scaled, and never below minimum. */
inline int scaledForStress (int fullRun, int minimum = 1)
{
    return juce::jmax (minimum, juce::roundToInt ((double) fullRun * stressScale()));
}
} // namespace vk::test
