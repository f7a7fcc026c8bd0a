/*
 * Checks the plug-in's entry point, createPluginFilter. The processor it returns lies on a
 * 128-byte boundary and carries the plug-in's name. Each of two instances it makes creates an
 * editor of the plug-in's own editor type, bound to that same instance.
 */
#include "editor/AudioPluginAudioProcessorEditor.h"
#include "framework/GlobalSettingsIDs.h"
#include "framework/PluginGlobalSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

using vk::nure::AudioPluginAudioProcessor;
using vk::nure::AudioPluginAudioProcessorEditor;

TEST (PluginEntry, FactoryAlignsTheProcessorTo128Bytes)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    // The address is a multiple of 128 only when the allocation honoured the type's alignment.
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (p.get()) % 128, 0u);
    EXPECT_EQ (alignof (AudioPluginAudioProcessor), 128u);
    EXPECT_EQ (p->getName(), "Nure");
}

TEST (PluginEntry, EveryProcessorItMakesOpensThePluginsWindow)
{
    {
        // The settings object is scoped so it is destroyed before either processor is made.
        vk::pluginCore::PluginGlobalSettings settings; // no update check from a test
        settings.getTree().setProperty (vk::pluginCore::GlobalSettingsIDs::checkForUpdates, "0", nullptr);
    }

    // Two instances, as a host loads them: each window belongs to its own processor.
    std::unique_ptr<juce::AudioProcessor> first (createPluginFilter());
    std::unique_ptr<juce::AudioProcessor> second (createPluginFilter());

    for (auto* p : { first.get(), second.get() })
    {
        ASSERT_TRUE (p->hasEditor());
        std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
        const auto* window = dynamic_cast<const AudioPluginAudioProcessorEditor*> (editor.get());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getAudioProcessor(), p);
        // The processor is told of the editor's deletion before unique_ptr deletes it at the end
        // of the iteration.
        p->editorBeingDeleted (editor.get());
    }
}
