#include "framework/FloatParameterAttributes.h"

#include "framework/NumberText.h"

namespace vk::pluginCore
{
juce::AudioParameterFloatAttributes getFloatParameterAttributesWithNDecimals (int numDecimals)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([numDecimals] (float value, int maximumStringLength) {
            if (numDecimals == 0)
                return juce::String (juce::roundToInt (value));

            const int decimals = (maximumStringLength > 0 && maximumStringLength < numDecimals)
                                     ? maximumStringLength
                                     : numDecimals;
            return juce::String (value, decimals);
        })
        .withValueFromStringFunction ([] (const juce::String& text) {
            return (float) NumberText::readLeadingNumber (text);
        });
}
} // namespace vk::pluginCore
