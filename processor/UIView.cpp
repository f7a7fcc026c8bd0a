/*
 * Ties UIView's cached view values to the "UIVIEW" tree and appends an empty such tree to default
 * settings; neither passes an undo manager.
 */
#include "processor/UIView.h"

#include "framework/ThreadRules.h"

namespace vk::nure::data
{
UIView::UIView (juce::ValueTree tree, juce::UndoManager*)
    : state (std::move (tree))
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    state.addListener (this);
    // With no undo manager, view changes never enter undo history; the defaults apply while a
    // property is absent.
    cleanViewMode.referTo (state, UIViewIDs::cleanViewMode, nullptr, false);
    cleanBounds.referTo (state, UIViewIDs::cleanBounds, nullptr, juce::String());
    normalBounds.referTo (state, UIViewIDs::normalBounds, nullptr, juce::String());
}

UIView::~UIView()
{
    // The tree stops calling this object before it is destroyed.
    state.removeListener (this);
}

void addDefaultUIView (juce::ValueTree& settings, juce::UndoManager*)
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    settings.appendChild (juce::ValueTree (UIViewIDs::uiView), nullptr);
}
} // namespace vk::nure::data
