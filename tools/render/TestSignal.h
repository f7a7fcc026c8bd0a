#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vk::nure
{
/** Any thread. Builds a test signal of amplitude 0.5 from a description:
    "sine:F", "tones:F1,F2[,...]", "sweep:F1-F2" (linear), "impulses:PER_SECOND",
    "noise" (uniform white, fixed seed), "silence". Returns false with a message
    in error when the description is not understood. */
bool makeTestSignal (const juce::String& description, double sampleRate, double seconds, std::vector<float>& out,
                     juce::String& error);
} // namespace vk::nure
