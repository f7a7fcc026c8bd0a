#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vk::pluginCore
{
/** Makes target equal in content to source while keeping target's existing tree objects,
    so that values and listeners bound to them stay attached.

    Properties become exactly source's. Children are matched by type and position within
    their type: matched pairs are merged recursively, surplus target children are removed,
    further source children are appended (as deep copies) at the end, grouped by type in
    ascending type-name order. target's own type is never changed. target shares its data
    with the caller's tree, so the caller's tree is the one changed.

    It sends value-tree change messages on the calling thread: the message thread, or the
    host's thread of a state restore (see PluginProcessor::setStateFromXml).
*/
void mergeValueTrees (const juce::ValueTree& source, juce::ValueTree target, juce::UndoManager* undoManager);
} // namespace vk::pluginCore
