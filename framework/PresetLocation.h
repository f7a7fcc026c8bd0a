#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace vk::pluginCore
{
class PresetsManager;

/** A preset file named relative to one of the three preset folders, so that a host state
    still finds it when the folders move (another user, another machine).

    Used by the host's state calls: any thread but the audio thread (see
    PluginProcessor::setStateInformation).
*/
struct PresetLocation
{
    enum RootIndex
    {
        none = -1,
        factory = 0,
        user = 1,
        designer = 2
    };

    /** Finds the first of the factory, user and designer folders that holds presetFile. */
    PresetLocation (PresetsManager& manager, const juce::File& presetFile);

    /** Sets "root" (when a folder holds the file) and always "path". */
    void writeToXml (juce::XmlElement& xml) const;

    /** The preset file that a "root"/"path" pair names among the manager's preset folders, or
        an empty File when the pair names no preset file strictly inside one of them: an unknown
        or missing root, an empty path, an absolute path or one that climbs out of its root
        with "..", a name without the preset extension (a later "Save" writes over the file). */
    static juce::File resolve (const PresetsManager& manager, const juce::String& rootName,
                               const juce::String& relativePath);

    /** "FACTORY", "USER" or "DESIGNER"; empty for none. */
    static juce::String getRootName (int index);

    PresetsManager& manager;
    std::array<juce::File, 3> roots;
    int rootIndex = none;
    juce::String relativePath;
};
} // namespace vk::pluginCore
