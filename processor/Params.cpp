/*
 * Builds the processor's parameter layout: thirteen parameters, each wrapped in FiniteParameter,
 * plus the text attributes of the gain, speed and frequency parameters. The defaults come from a
 * default-constructed EngineSettings::Parameters, so the engine and the host start from the same
 * values.
 */
#include "processor/Params.h"

#include "engine/EngineSettings.h"
#include "framework/FiniteParameter.h"
#include "framework/FloatParameterAttributes.h"

namespace vk::nure::Params
{
juce::AudioParameterFloatAttributes getGainParameterAttributes()
{
    return pluginCore::getFloatParameterAttributesWithNDecimals (0)
        .withLabel (" dB")
        .withValueFromStringFunction ([] (const juce::String& text) {
            const auto value = pluginCore::floatFromTypedText (text);
            // No gain here is above 0 dB, so a positive typed number is read as its negative:
            // typing 20 gives -20 dB, while typing -20 stays -20.
            return value > 0.0f ? -value : value;
        });
}

juce::AudioParameterFloatAttributes getSpeedParameterAttributes()
{
    // Shows speed as whole numbers with the " % " label, on a range of 0 to 100.
    return pluginCore::getFloatParameterAttributesWithNDecimals (0).withLabel (" % ");
}

juce::AudioParameterFloatAttributes getFrequencyParameterAttributes()
{
    return juce::AudioParameterFloatAttributes().withValueFromStringFunction (pluginCore::floatFromTypedText);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace juce;

    // Each parameter keeps its value when a host hands it one that is not a number.
    using FiniteFloat = pluginCore::FiniteParameter<AudioParameterFloat>;
    using FiniteChoice = pluginCore::FiniteParameter<AudioParameterChoice>;
    using FiniteBool = pluginCore::FiniteParameter<AudioParameterBool>;

    // Pads names with empty strings up to count and leaves longer arrays as they are, so a
    // choice's count, and with it its normalised step, stays fixed. For example, fftSize has 10
    // choices, so index 2 ("1024") sits at 2/9 of the normalised range however many sizes are
    // named.
    auto withBlanks = [] (StringArray names, int count) {
        while (names.size() < count)
            names.add ({});
        return names;
    };

    // Continuous and linear (no step, skew 1), so normalised values map evenly onto -140..0.
    const NormalisableRange<float> gainRange { -140.0f, 0.0f, 0.0f, 1.0f, false };
    // A skew below 1 gives the low end more of the normalised range: normalised 0.5 maps to 100 ×
    // 0.5^(1/0.30102998), which is about 10.
    const NormalisableRange<float> freqRange { 0.0f, 100.0f, 0.0f, 0.30102998f, false };
    const NormalisableRange<float> speedRange { 0.0f, 100.0f, 0.0f, 1.0f, false };

    // The defaults are the engine's: one place holds them for both.
    const EngineSettings::Parameters defaults;

    AudioProcessorValueTreeState::ParameterLayout layout;
    // The engine's defaults are floats, so each choice starts at the nearest index.
    layout.add (std::make_unique<FiniteChoice> (ParameterIDs::mode, "Mode", StringArray { "Classic", "Enhanced" }, roundToInt (defaults.mode)));
    layout.add (std::make_unique<FiniteChoice> (ParameterIDs::fftSize, "FFT Size",
                                                withBlanks ({ "256", "512", "1024", "2048", "4096", "8192" }, 10),
                                                roundToInt (defaults.fftSize)));
    layout.add (std::make_unique<FiniteChoice> (ParameterIDs::hiDPI, "HiDPI", StringArray { "Normal", "2x" }, roundToInt (defaults.hiDPI)));
    layout.add (std::make_unique<FiniteBool> (ParameterIDs::freeze, "Freeze", EngineSettings::isOn (defaults.freeze)));
    layout.add (std::make_unique<FiniteChoice> (ParameterIDs::drawMode, "Draw Mode", StringArray { "Static", "Scroll" },
                                                roundToInt (defaults.drawMode)));
    layout.add (std::make_unique<FiniteFloat> (ParameterIDs::floor, "Floor Gain", gainRange, defaults.floor, getGainParameterAttributes()));
    layout.add (std::make_unique<FiniteFloat> (ParameterIDs::ceiling, "Ceiling Gain", gainRange, defaults.ceiling, getGainParameterAttributes()));
    layout.add (std::make_unique<FiniteFloat> (ParameterIDs::minFreq, "Min Freq", freqRange, defaults.minFreq, getFrequencyParameterAttributes()));
    layout.add (std::make_unique<FiniteFloat> (ParameterIDs::maxFreq, "Max Freq", freqRange, defaults.maxFreq, getFrequencyParameterAttributes()));
    layout.add (std::make_unique<FiniteFloat> (ParameterIDs::speed, "Speed", speedRange, defaults.speed, getSpeedParameterAttributes()));
    layout.add (std::make_unique<FiniteBool> (ParameterIDs::ruler, "Show Ruler", EngineSettings::isOn (defaults.ruler)));
    layout.add (std::make_unique<FiniteChoice> (ParameterIDs::freqScale, "Freq Scale",
                                                withBlanks ({ "Linear", "Log" }, 6), roundToInt (defaults.freqScale)));
    layout.add (std::make_unique<FiniteChoice> (ParameterIDs::colourMap, "Colour Map",
                                                withBlanks (getColourMapNames(), 128), roundToInt (defaults.colourMap)));
    return layout;
}
} // namespace vk::nure::Params
