#pragma once

#include "engine/colour/ColourMapNames.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vk::nure
{
/** The thirteen parameter IDs, with their version hints. */
namespace ParameterIDs
{
inline const juce::ParameterID mode { "mode", 1 };
inline const juce::ParameterID fftSize { "fftSize", 1 };
inline const juce::ParameterID freeze { "freeze", 1 };
inline const juce::ParameterID drawMode { "drawMode", 1 };
inline const juce::ParameterID freqScale { "freqScale", 1 };
inline const juce::ParameterID floor { "floor", 1 };
inline const juce::ParameterID ceiling { "ceiling", 2 };
inline const juce::ParameterID colourMap { "colourMap", 1 };
inline const juce::ParameterID hiDPI { "hiDPI", 1 };
inline const juce::ParameterID minFreq { "minFreq", 2 };
inline const juce::ParameterID maxFreq { "maxFreq", 2 };
inline const juce::ParameterID speed { "speed", 2 };
inline const juce::ParameterID ruler { "ruler", 2 };
} // namespace ParameterIDs

namespace Params
{
/** The thirteen parameters in host order. Once per processor, on the thread that constructs it. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Whole decibels with the label " dB"; typed positive numbers are taken as attenuation. */
juce::AudioParameterFloatAttributes getGainParameterAttributes();

/** Whole percent with the label " % ". */
juce::AudioParameterFloatAttributes getSpeedParameterAttributes();

/** JUCE's own text for the value (the settings panel shows these in hertz itself); typed text
    is read as every parameter reads it, never as NaN or an infinity. */
juce::AudioParameterFloatAttributes getFrequencyParameterAttributes();
} // namespace Params
} // namespace vk::nure
