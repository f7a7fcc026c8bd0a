#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vk::nure::data
{
/** The view state's tree type and property names. */
namespace UIViewIDs
{
inline const juce::Identifier uiView { "UIVIEW" };
inline const juce::Identifier cleanViewMode { "CLEAN_VIEW_MODE" };
inline const juce::Identifier cleanBounds { "CLEAN_BOUNDS" };
inline const juce::Identifier normalBounds { "NORMAL_BOUNDS" };
} // namespace UIViewIDs

/** Which editor view (standard or clean) is active and the editor's bounds in each, kept in
    the "UIVIEW" child of the processor's "Settings" tree: the host saves it with the
    plug-in's state, presets do not carry it. Absent properties read as false, "" and "".

    Message thread only (the editor reads and writes it), except that it is made with the
    processor and state restores update it, both on whichever thread the host uses for them
    (see PluginProcessor).
*/
class UIView : public juce::ValueTree::Listener
{
public:
    /** Binds the cached values to the tree's properties, without an undo manager: view
        changes are not undoable (the argument is kept for callers that pass one). */
    UIView (juce::ValueTree tree, juce::UndoManager* undoManager);
    ~UIView() override;

    juce::CachedValue<bool> cleanViewMode;
    juce::CachedValue<juce::String> cleanBounds;
    juce::CachedValue<juce::String> normalBounds;
    juce::ValueTree state;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIView)
};

/** Any thread but the audio thread (the processor's construction): appends a new, empty
    "UIVIEW" tree as the last child of settings (no undo manager). The processor hands this to
    its base to build the default "Settings" tree. */
void addDefaultUIView (juce::ValueTree& settings, juce::UndoManager* undoManager);
} // namespace vk::nure::data
