#pragma once

#include "editor/AudioPluginAudioProcessorEditor.h"
#include "framework/GlobalSettingsIDs.h"
#include "framework/PluginGlobalSettings.h"
#include "plugin/PluginEditorFactory.h"

#include <memory>

namespace vk::test
{
/** The plug-in's processor as its factory makes it (its window's factory installed first), with
    the automatic update check switched off so that no window opened on it goes to the network.
    Message thread. */
inline std::unique_ptr<vk::nure::AudioPluginAudioProcessor> makeOfflineProcessor()
{
    vk::nure::installPluginEditorFactory();

    {
        vk::pluginCore::PluginGlobalSettings settings;
        settings.getTree().setProperty (vk::pluginCore::GlobalSettingsIDs::checkForUpdates, "0", nullptr);
    }

    auto processor = std::make_unique<vk::nure::AudioPluginAudioProcessor>();
    processor->initialise();
    return processor;
}

/** Sets a parameter in its own range, notifying the host, on the calling thread. */
inline void setParameter (vk::nure::AudioPluginAudioProcessor& p, const juce::ParameterID& id, float value)
{
    auto* parameter = p.apvts.getParameter (id.getParamID());
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Opens the plug-in's window as a host does (createEditorIfNeeded) and closes it as a host does
    (editorBeingDeleted, then delete). Message thread. */
struct OpenEditor
{
    explicit OpenEditor (vk::nure::AudioPluginAudioProcessor& p)
        : processor (p), editor (dynamic_cast<vk::nure::AudioPluginAudioProcessorEditor*> (p.createEditorIfNeeded()))
    {
    }

    ~OpenEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    vk::nure::AudioPluginAudioProcessorEditor* operator->() const { return editor.get(); }
    vk::nure::AudioPluginAudioProcessorEditor& operator*() const { return *editor; }

    vk::nure::AudioPluginAudioProcessor& processor;
    std::unique_ptr<vk::nure::AudioPluginAudioProcessorEditor> editor;
};
} // namespace vk::test
