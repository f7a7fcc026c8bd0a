/*
 * Tests the UIVIEW child of the processor's settings tree, which the processor's uiView values
 * read and write. It checks that writes skip the undo manager, and that saving and restoring state
 * keeps those values and the same tree object. The helpers wrap getStateInformation and
 * setStateInformation. blobWithText turns XML text into the binary form that setStateInformation
 * takes, so a test can restore a hand-edited state. The last test checks that save, restore and
 * save again gives the same bytes, and that freeze stays in lockedParams.
 */
#include "processor/AudioPluginAudioProcessor.h"

#include <gtest/gtest.h>

namespace vk::nure
{
namespace
{
juce::MemoryBlock saveState (AudioPluginAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restoreState (AudioPluginAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Precondition: the text must be well-formed XML, because the parsed result is dereferenced
// without a check.
juce::MemoryBlock blobWithText (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}
} // namespace

TEST (UIView, NewProcessorHasOneEmptyViewStateReadingDefaults)
{
    AudioPluginAudioProcessor processor;

    ASSERT_EQ (processor.settingsTree.getNumChildren(), 1);
    const auto view = processor.settingsTree.getChild (0);
    EXPECT_EQ (view.getType().toString(), "UIVIEW");
    EXPECT_EQ (view.getNumProperties(), 0);
    EXPECT_EQ (processor.uiView.state, view);

    EXPECT_FALSE (processor.uiView.cleanViewMode.get());
    EXPECT_EQ (processor.uiView.cleanBounds.get(), "");
    EXPECT_EQ (processor.uiView.normalBounds.get(), "");
}

TEST (UIView, WritesGoToTheTreeWithoutUndo)
{
    AudioPluginAudioProcessor processor;
    processor.undoManager.clearUndoHistory();

    processor.uiView.cleanViewMode = true;
    processor.uiView.normalBounds = "0 0 1050 900";

    const auto view = processor.settingsTree.getChildWithName ("UIVIEW");
    EXPECT_TRUE ((bool) view.getProperty ("CLEAN_VIEW_MODE"));
    EXPECT_EQ (view.getProperty ("NORMAL_BOUNDS").toString(), "0 0 1050 900");
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST (UIView, RestoredStateReachesTheCachedValuesAtOnce)
{
    AudioPluginAudioProcessor source;
    source.uiView.cleanViewMode = true;
    source.uiView.cleanBounds = "0 0 800 440";
    const auto state = saveState (source);

    AudioPluginAudioProcessor target;
    const auto liveView = target.uiView.state;
    // The tree object taken before the restore must still be the UIVIEW child afterwards.
    // ValueTree equality compares the shared object, so the restore has to keep the live view in
    // place instead of replacing it.
    restoreState (target, state);

    EXPECT_TRUE (target.uiView.cleanViewMode.get());
    EXPECT_EQ (target.uiView.cleanBounds.get(), "0 0 800 440");
    EXPECT_EQ (target.settingsTree.getChildWithName ("UIVIEW"), liveView);
}

TEST (UIView, StateWithoutViewStateKeepsTheViewAttached)
{
    AudioPluginAudioProcessor processor;
    // Reads the saved blob's XML text past the header that copyXmlToBinary puts in front of it.
    // This lets the Settings element be emptied and the state restored with no UIVIEW child at
    // all.
    auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (saveState (processor).getData()) + 8));
    ASSERT_NE (xml, nullptr);
    xml->getChildByName ("Settings")->deleteAllChildElements();
    restoreState (processor, blobWithText (xml->toString()));

    // A write after that restore must still land in the tree that gets saved, which both the
    // parent check and the saved text show.
    processor.uiView.cleanViewMode = true;
    EXPECT_TRUE (processor.uiView.state.getParent() == processor.settingsTree);
    EXPECT_TRUE (juce::String::fromUTF8 (static_cast<const char*> (saveState (processor).getData()) + 8)
                     .contains ("CLEAN_VIEW_MODE=\"1\""));
}

TEST (UIView, AddDefaultUIViewAppendsAnEmptyLastChild)
{
    juce::ValueTree settings ("Settings");
    settings.appendChild (juce::ValueTree ("Other"), nullptr);

    data::addDefaultUIView (settings, nullptr);

    ASSERT_EQ (settings.getNumChildren(), 2);
    EXPECT_EQ (settings.getChild (1).getType().toString(), "UIVIEW");
    EXPECT_EQ (settings.getChild (1).getNumProperties(), 0);
}

TEST (PluginProcessorState, SaveRestoreSaveIsByteEqualAndFreezeIsLocked)
{
    AudioPluginAudioProcessor source;
    source.initialise();
    // Every parameter is moved off its default, to 0.37 normalised, so a restore that drops any
    // value would change the bytes saved next.
    for (auto* p : source.getParameters())
        p->setValueNotifyingHost (0.37f);
    source.uiView.cleanViewMode = true;
    source.editorWidth = 1200;
    const auto first = saveState (source);

    AudioPluginAudioProcessor target;
    target.initialise();
    EXPECT_TRUE (target.lockedParams.contains ("freeze"));
    // Clearing lockedParams first shows that the restore itself puts freeze back, not only
    // initialise.
    target.lockedParams.clear();
    restoreState (target, first);

    EXPECT_EQ (saveState (target), first);
    EXPECT_TRUE (target.lockedParams.contains ("freeze"));
}
} // namespace vk::nure
