/*
 * Turns typed text into a float parameter's value, and builds attributes that show a value with a
 * set count of decimals and read text back through that same conversion.
 */
#include "framework/FloatParameterAttributes.h"

#include "framework/NumberText.h"

#include <limits>

namespace vk::pluginCore
{
float floatFromTypedText (const juce::String& text)
{
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    // A reading beyond float's range, such as an infinity, becomes the largest float of its sign.
    return (float) juce::jlimit (-largest, largest, NumberText::readLeadingNumber (text));
}

juce::AudioParameterFloatAttributes getFloatParameterAttributesWithNDecimals (int numDecimals)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([numDecimals] (float value, int maximumStringLength) {
            if (numDecimals == 0)
                return juce::String (juce::roundToInt (value));

            // A positive length shorter than the decimals wanted caps them: length 3 with 4
            // decimals shows 3.
            const int decimals = (maximumStringLength > 0 && maximumStringLength < numDecimals)
                                     ? maximumStringLength
                                     : numDecimals;
            return juce::String (value, decimals);
        })
        .withValueFromStringFunction (floatFromTypedText);
}
} // namespace vk::pluginCore
