#pragma once

namespace vk::nure
{
/** Makes the plug-in's window (AudioPluginAudioProcessorEditor) the editor of every processor
    (AudioPluginAudioProcessor::setEditorFactory). Any thread, before the first editor is asked
    for: createPluginFilter calls it before it makes a processor; a program that makes processors
    itself and opens their windows calls it at start. Calling it again changes nothing. */
void installPluginEditorFactory() noexcept;
} // namespace vk::nure
