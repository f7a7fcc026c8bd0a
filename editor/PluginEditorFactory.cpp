#include "editor/AudioPluginAudioProcessorEditor.h"

namespace vk::nure
{
// The processor lives in the engine library, which knows nothing of windows; its window is
// made here, on the editor side.
pluginCore::PluginEditor* AudioPluginAudioProcessor::createPluginEditor()
{
    return new AudioPluginAudioProcessorEditor (*this);
}
} // namespace vk::nure
