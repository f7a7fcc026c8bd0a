#include "plugin/PluginEditorFactory.h"
#include "processor/AudioPluginAudioProcessor.h"

// The factory that JUCE's plug-in wrappers call. The processor's 128-byte
// alignment is part of its type, so this aligned new and the wrapper's plain
// delete use matching allocation functions; a throwing constructor releases
// the block before the exception passes on. The window's factory is installed
// first, so every processor the host gets can open its window.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    vk::nure::installPluginEditorFactory();
    auto* processor = new vk::nure::AudioPluginAudioProcessor();
    processor->initialise();
    return processor;
}
