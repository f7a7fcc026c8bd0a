#include "editor/AudioPluginAudioProcessorEditor.h"

#include "framework/ThreadRules.h"

namespace vk::nure
{
// The processor lives in the engine library, which knows nothing of windows; its window is
// made here, on the editor side.
pluginCore::PluginEditor* AudioPluginAudioProcessor::createPluginEditor()
{
    NURE_ASSERT_MESSAGE_THREAD();
    return new AudioPluginAudioProcessorEditor (*this);
}
} // namespace vk::nure
