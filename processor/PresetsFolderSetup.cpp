/*
 * Derives the plug-in's preset folders from the system's per-user and all-users application-data
 * folders and creates each missing level on the way. Each helper passes emptiness along.
 * absoluteOrNothing and childOf turn an empty or relative path into an empty File, and
 * createdWhenMissing skips an empty File. A failed system lookup therefore ends in empty paths and
 * creates nothing. The static getters build one folder each, while makePresetsFolders builds all
 * three plus the init preset path.
 */
#include "processor/PresetsFolderSetup.h"

#include "framework/platform/PlatformFolders.h"

namespace vk::nure
{
namespace
{
// A failed system lookup must not turn "Vaskor/Nure/presets" into a folder below the
// file system's root (or the working folder): an empty or relative base gives nothing.
juce::File childOf (const juce::File& base, const juce::String& name)
{
    // Example: base "/home/u/.config" and name "Vaskor" give "/home/u/.config/Vaskor". An empty
    // base, a base "Vaskor" or an empty name gives an empty File.
    const auto path = base.getFullPathName();
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || name.isEmpty())
        return {};

    return base.getChildFile (name);
}

juce::File createdWhenMissing (const juce::File& folder)
{
    // The empty-File test keeps createDirectory from being asked to make a folder with no path.
    if (folder != juce::File() && ! folder.exists())
        folder.createDirectory(); // the result is not examined: the presets manager copes

    return folder;
}

juce::File absoluteOrNothing (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    // Unlike childOf this appends nothing; it only filters the base, so an empty or relative
    // system folder becomes an empty File.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? folder : juce::File();
}

// base / company / product, each level created when missing.
juce::File dataFolderBelow (const juce::File& base, const juce::String& company, const juce::String& product)
{
    // The inner call creates base/company before the outer one creates base/company/product. If
    // the company level is empty, the product level is empty too.
    return createdWhenMissing (childOf (createdWhenMissing (childOf (base, company)), product));
}
} // namespace

juce::File PresetsFolderSetup::getUserAppDataFolder()
{
    return absoluteOrNothing (pluginCore::PlatformFolders::getUserApplicationDataFolder());
}

juce::File PresetsFolderSetup::getCommonAppDataFolder()
{
    return absoluteOrNothing (pluginCore::PlatformFolders::getAllUsersApplicationDataFolder());
}

juce::File PresetsFolderSetup::getUserDataFolder (const juce::String& company, const juce::String& product)
{
    return dataFolderBelow (getUserAppDataFolder(), company, product);
}

juce::File PresetsFolderSetup::getCommonDataFolder (const juce::String& company, const juce::String& product)
{
    return dataFolderBelow (getCommonAppDataFolder(), company, product);
}

juce::File PresetsFolderSetup::getFactoryPresetsFolder (const juce::String& company, const juce::String& product)
{
    return createdWhenMissing (childOf (getCommonDataFolder (company, product), "presets"));
}

juce::File PresetsFolderSetup::getUserPresetsFolder (const juce::String& company, const juce::String& product)
{
    return createdWhenMissing (childOf (getUserDataFolder (company, product), "presets"));
}

juce::File PresetsFolderSetup::getDesignerPresetsFolder (const juce::String& company, const juce::String& product)
{
    return createdWhenMissing (childOf (getCommonDataFolder (company, product), "DesignersPresets"));
}

pluginCore::PresetsFolders makePresetsFolders()
{
    // Both bases are passed unchanged; the overload below filters them again, so this call and a
    // direct one with the same folders agree.
    return makePresetsFolders (PresetsFolderSetup::getUserAppDataFolder(), PresetsFolderSetup::getCommonAppDataFolder());
}

pluginCore::PresetsFolders makePresetsFolders (const juce::File& userAppDataFolder, const juce::File& commonAppDataFolder)
{
    const juce::String company ("Vaskor"), product ("Nure");
    // The bases are filtered here as well, because callers of this overload may hand in relative
    // or empty folders.
    const auto userBase = absoluteOrNothing (userAppDataFolder);
    const auto commonBase = absoluteOrNothing (commonAppDataFolder);

    // In the order factory, user, designer, as each level is created when missing.
    const auto factory = createdWhenMissing (childOf (dataFolderBelow (commonBase, company, product), "presets"));
    // The user tree is built from its own base, so an empty per-user folder leaves only user empty
    // while factory and designer still get paths.
    const auto user = createdWhenMissing (childOf (dataFolderBelow (userBase, company, product), "presets"));
    // dataFolderBelow runs a second time on the common base; this time company/product already
    // exist, so only DesignersPresets may be created.
    const auto designer = createdWhenMissing (childOf (dataFolderBelow (commonBase, company, product), "DesignersPresets"));

    pluginCore::PresetsFolders folders;
    // An empty File's full path is an empty string, so a missing base shows up as an empty folder
    // string here.
    folders.factoryPresetsFolder = factory.getFullPathName();
    folders.userPresetsFolder = user.getFullPathName();
    folders.designerPresetsFolder = designer.getFullPathName();
    // Only the path is built, and no file is created. An empty factory folder makes childOf return
    // an empty File, so the init preset path is empty too.
    folders.initPresetFile = childOf (factory, "Init.vkpreset").getFullPathName();
    folders.presetExtension = ".vkpreset";
    return folders;
}
} // namespace vk::nure
