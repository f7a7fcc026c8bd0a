#pragma once

#include <juce_core/juce_core.h>

namespace vk::pluginCore
{
/** Where a plug-in keeps its presets: filled by the plug-in, copied by the presets manager.
    Every folder is a full path; any of them may be empty when the system folder it is
    based on could not be found. */
struct PresetsFolders
{
    juce::String factoryPresetsFolder;
    juce::String userPresetsFolder;
    juce::String designerPresetsFolder;
    juce::String initPresetFile;
    juce::String presetExtension; ///< with its dot, e.g. ".vkpreset"
};
} // namespace vk::pluginCore
