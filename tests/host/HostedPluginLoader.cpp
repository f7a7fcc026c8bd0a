/*
 * Turns a hosted format into the instance a host would make: the VST3 bundle is named directly,
 * the LV2 folder is searched for plug-in URIs, and the first description the format finds for that
 * file or URI is instantiated.
 */
#include "tests/host/HostedPluginLoader.h"

namespace vk::test
{
std::string hostedFormatName (HostedFormat format)
{
    return format == HostedFormat::vst3 ? "VST3" : "LV2";
}

std::unique_ptr<juce::AudioPluginInstance> loadHostedPlugin (HostedFormat format, double sampleRate, int blockSize,
                                                             juce::String& error, juce::PluginDescription* descriptionOut)
{
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::String fileOrIdentifier;

    if (format == HostedFormat::vst3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        fileOrIdentifier = NURE_TEST_VST3_BUNDLE;
    }
    else
    {
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
        // The last URI containing "nure", in any case, wins; when none matches, fileOrIdentifier
        // stays empty, and an empty scan then reports the LV2 folder in the error.
        for (const auto& uri : pluginFormat->searchPathsForPlugins (juce::FileSearchPath (NURE_TEST_LV2_FOLDER), true, false))
            if (uri.containsIgnoreCase ("nure"))
                fileOrIdentifier = uri;
    }

    juce::OwnedArray<juce::PluginDescription> types;
    pluginFormat->findAllTypesForFile (types, fileOrIdentifier);

    if (types.isEmpty())
    {
        error = "no plug-in found in " + (fileOrIdentifier.isEmpty() ? juce::String (NURE_TEST_LV2_FOLDER) : fileOrIdentifier);
        return nullptr;
    }

    if (descriptionOut != nullptr)
        *descriptionOut = *types[0];

    return pluginFormat->createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}
} // namespace vk::test
