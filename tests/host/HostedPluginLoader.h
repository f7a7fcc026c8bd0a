#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

namespace vk::test
{
/** The two plug-in formats the host tests load the built bundles in. */
enum class HostedFormat
{
    vst3,
    lv2
};

std::string hostedFormatName (HostedFormat format);

/** Loads the built bundle the way a host does (scan, describe, instantiate) on the message
    thread; null when the bundle cannot be found or instantiated (error says why). The
    description the scan found is copied to descriptionOut when one is given. */
std::unique_ptr<juce::AudioPluginInstance> loadHostedPlugin (HostedFormat format, double sampleRate, int blockSize,
                                                             juce::String& error,
                                                             juce::PluginDescription* descriptionOut = nullptr);
} // namespace vk::test
