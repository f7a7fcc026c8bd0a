#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vk::pluginCore
{
/** What typed text sets a float parameter to, in the plug-in's fields and in a host's value
    field alike: the number the text starts with (NumberText::findLeadingNumber: the same in every
    locale, a comma ends it), limited to what a float holds, so never NaN or an infinity; 0 when
    the text starts with no number. Any thread. */
float floatFromTypedText (const juce::String& text);

/** Float parameter attributes that show the value with numDecimals decimal
    places (0: rounded to a whole number) and read typed text as floatFromTypedText
    does. Any thread. */
juce::AudioParameterFloatAttributes getFloatParameterAttributesWithNDecimals (int numDecimals);
} // namespace vk::pluginCore
