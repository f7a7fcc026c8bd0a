#include "plugin/PluginEditorFactory.h"

#include "editor/AudioPluginAudioProcessorEditor.h"

namespace vk::nure
{
namespace
{
// The processor knows no window; its window is made here, the one place that knows both.
pluginCore::PluginEditor* createEditorFor (AudioPluginAudioProcessor& processor)
{
    return new AudioPluginAudioProcessorEditor (processor);
}
} // namespace

void installPluginEditorFactory() noexcept
{
    AudioPluginAudioProcessor::setEditorFactory (&createEditorFor);
}
} // namespace vk::nure
