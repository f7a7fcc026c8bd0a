#pragma once

#include "engine/EngineSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vk::nure
{
/** Typed handles on the thirteen parameters of a processor's tree: made once, right after
    the tree is built from Params::createParameterLayout, and passed to whoever needs a
    parameter, so nothing else looks one up by its ID. The parameters belong to the tree
    and live as long as it does.

    The handles never change. Reading or writing a parameter through them is what the
    parameter itself allows on a thread (its value is an atomic).
*/
struct ParameterSet
{
    /** While the processor is built (on whichever thread the host builds it, see
        PluginProcessor). The tree must hold the thirteen parameters of the layout, each of
        its type: a tree without one of them is a programming error, which throws
        std::logic_error naming the parameter. */
    explicit ParameterSet (juce::AudioProcessorValueTreeState& tree);

    juce::AudioParameterChoice& mode;
    juce::AudioParameterChoice& fftSize;
    juce::AudioParameterChoice& hiDPI;
    juce::AudioParameterBool& freeze;
    juce::AudioParameterChoice& drawMode;
    juce::AudioParameterFloat& floor;
    juce::AudioParameterFloat& ceiling;
    juce::AudioParameterFloat& minFreq;
    juce::AudioParameterFloat& maxFreq;
    juce::AudioParameterFloat& speed;
    juce::AudioParameterBool& ruler;
    juce::AudioParameterChoice& freqScale;
    juce::AudioParameterChoice& colourMap;

    /** Any thread: each parameter's own value (in its units), which is current before any
        of its listeners hears of a change. */
    EngineSettings::Parameters getValues() const;

    JUCE_DECLARE_NON_COPYABLE (ParameterSet)
};
} // namespace vk::nure
