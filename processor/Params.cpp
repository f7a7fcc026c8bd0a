#include "processor/Params.h"

#include "framework/FloatParameterAttributes.h"
#include "framework/NumberText.h"

namespace vk::nure::Params
{
juce::AudioParameterFloatAttributes getGainParameterAttributes()
{
    return pluginCore::getFloatParameterAttributesWithNDecimals (0)
        .withLabel (" dB")
        .withValueFromStringFunction ([] (const juce::String& text) {
            const auto value = (float) pluginCore::NumberText::readLeadingNumber (text);
            return value > 0.0f ? -value : value;
        });
}

juce::AudioParameterFloatAttributes getSpeedParameterAttributes()
{
    return pluginCore::getFloatParameterAttributesWithNDecimals (0).withLabel (" % ");
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace juce;

    auto withBlanks = [] (StringArray names, int count) {
        while (names.size() < count)
            names.add ({});
        return names;
    };

    const NormalisableRange<float> gainRange { -140.0f, 0.0f, 0.0f, 1.0f, false };
    const NormalisableRange<float> freqRange { 0.0f, 100.0f, 0.0f, 0.30102998f, false };
    const NormalisableRange<float> speedRange { 0.0f, 100.0f, 0.0f, 1.0f, false };

    AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<AudioParameterChoice> (ParameterIDs::mode, "Mode", StringArray { "Classic", "Enhanced" }, 1));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterIDs::fftSize, "FFT Size",
                                                        withBlanks ({ "256", "512", "1024", "2048", "4096", "8192" }, 10), 3));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterIDs::hiDPI, "HiDPI", StringArray { "Normal", "2x" }, 0));
    layout.add (std::make_unique<AudioParameterBool> (ParameterIDs::freeze, "Freeze", false));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterIDs::drawMode, "Draw Mode", StringArray { "Static", "Scroll" }, 0));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterIDs::floor, "Floor Gain", gainRange, -100.0f, getGainParameterAttributes()));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterIDs::ceiling, "Ceiling Gain", gainRange, 0.0f, getGainParameterAttributes()));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterIDs::minFreq, "Min Freq", freqRange, 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterIDs::maxFreq, "Max Freq", freqRange, 100.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterIDs::speed, "Speed", speedRange, 60.0f, getSpeedParameterAttributes()));
    layout.add (std::make_unique<AudioParameterBool> (ParameterIDs::ruler, "Show Ruler", false));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterIDs::freqScale, "Freq Scale",
                                                        withBlanks ({ "Linear", "Log" }, 6), 1));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterIDs::colourMap, "Colour Map",
                                                        withBlanks (getColourMapNames(), 128), 0));
    return layout;
}
} // namespace vk::nure::Params
