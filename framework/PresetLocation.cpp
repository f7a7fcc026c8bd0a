#include "framework/PresetLocation.h"

#include "framework/PresetsManager.h"

namespace vk::pluginCore
{
PresetLocation::PresetLocation (PresetsManager& managerToUse, const juce::File& presetFile)
    : manager (managerToUse), roots (managerToUse.getPresetRoots())
{
    for (int i = 0; i < (int) roots.size(); ++i)
    {
        const auto& root = roots[(size_t) i];

        // A root with an empty path is the file system's root on some systems: it would
        // claim every file.
        if (root == juce::File() || ! presetFile.isAChildOf (root))
            continue;

        rootIndex = i;
        relativePath = presetFile.getRelativePathFrom (root).replaceCharacter ('\\', '/');
        break;
    }
}

void PresetLocation::writeToXml (juce::XmlElement& xml) const
{
    if (rootIndex >= factory && rootIndex <= designer)
        xml.setAttribute ("root", getRootName (rootIndex));

    xml.setAttribute ("path", relativePath);
}

juce::String PresetLocation::getRootName (int index)
{
    switch (index)
    {
        case factory: return "FACTORY";
        case user: return "USER";
        case designer: return "DESIGNER";
        default: break;
    }

    return {};
}

juce::File PresetLocation::resolve (const PresetsManager& manager, const juce::String& rootName,
                                    const juce::String& relativePath)
{
    const auto roots = manager.getPresetRoots();

    int index = none;
    for (int i = factory; i <= designer; ++i)
        if (rootName == getRootName (i))
            index = i;

    if (index == none || relativePath.isEmpty())
        return {};

    const auto& root = roots[(size_t) index];
    if (root == juce::File())
        return {};

    // The path comes from a host state, which anyone can hand to the plug-in: it must not
    // name a file outside the preset folders, or a later "save" would overwrite it.
    const auto path = relativePath.replaceCharacter ('\\', '/');
    if (juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
        return {};

    const auto candidate = root.getChildFile (path);
    const auto& extension = manager.getFolders().presetExtension;
    if (! candidate.isAChildOf (root) || extension.isEmpty() || ! candidate.hasFileExtension (extension))
        return {};

    return candidate;
}
} // namespace vk::pluginCore
