#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vk::pluginCore
{
/** Float parameter attributes that show the value with numDecimals decimal
    places (0: rounded to a whole number) and read typed text as a number
    (text without a number reads 0). Any thread. */
juce::AudioParameterFloatAttributes getFloatParameterAttributesWithNDecimals (int numDecimals);
} // namespace vk::pluginCore
