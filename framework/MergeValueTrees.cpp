/*
 * Brings a target value tree to a source's content recursively. Children of each type are grouped
 * in document order by type name. Surplus target children of each type are removed first; then,
 * for each source type in turn, children at the same position are merged and the extra source
 * children are appended as copies. Example: target A1 B1 A2, source a1 c1: A2 and B1 are removed,
 * a1 is merged into A1, and a copy of c1 is appended.
 */
#include "framework/MergeValueTrees.h"

#include <map>
#include <vector>

namespace vk::pluginCore
{
namespace
{
using ChildrenByType = std::map<juce::String, std::vector<juce::ValueTree>>;

// Type names are compared character by character, case-sensitively.
ChildrenByType groupChildrenByType (const juce::ValueTree& tree)
{
    ChildrenByType groups;
    for (const auto& child : tree)
        groups[child.getType().toString()].push_back (child);
    return groups;
}
} // namespace

void mergeValueTrees (const juce::ValueTree& source, juce::ValueTree target, juce::UndoManager* undoManager)
{
    // An invalid source clears every property, and since its type groups are empty, every child is
    // removed as well.
    if (! target.isValid() || source == target)
        return;

    if (source.isValid())
        target.copyPropertiesFrom (source, undoManager);
    else
        target.removeAllProperties (undoManager);

    const auto sourceGroups = groupChildrenByType (source);
    const auto targetGroups = groupChildrenByType (target);

    for (const auto& [type, targetChildren] : targetGroups)
    {
        const auto found = sourceGroups.find (type);
        const size_t keep = found != sourceGroups.end() ? found->second.size() : 0;

        // Removes from the last child of the type backwards, so the remaining positions still
        // match the source's.
        for (size_t i = targetChildren.size(); i > keep; --i)
            target.removeChild (targetChildren[i - 1], undoManager);
    }

    for (const auto& [type, sourceChildren] : sourceGroups)
    {
        const auto found = targetGroups.find (type);
        const size_t existing = found != targetGroups.end() ? found->second.size() : 0;

        for (size_t i = 0; i < sourceChildren.size(); ++i)
        {
            if (i < existing)
                mergeValueTrees (sourceChildren[i], found->second[i], undoManager);
            else
                target.appendChild (sourceChildren[i].createCopy(), undoManager);
        }
    }
}
} // namespace vk::pluginCore
