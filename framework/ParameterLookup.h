#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vk::pluginCore
{
/** The tree's parameter with this ID as a Type (juce::AudioParameterChoice, ...Float,
    ...Bool); null when the tree has no parameter of that ID or it is of another type.

    The one place a parameter is looked up by its ID and type: a plug-in makes its typed
    handles with it once, right after its tree is built, and passes those on; controls that
    are bound to a tree by an ID use it when they are made. Any thread (a tree's parameters
    never change after it is built). */
template <typename Type>
Type* findParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID)
{
    return dynamic_cast<Type*> (tree.getParameter (parameterID));
}
} // namespace vk::pluginCore
