/*
 * Turns the preset folders into a popup menu and a matching list of preset paths. build clears
 * both outputs, adds the fixed save, save-as, init and optional items, then hands each chosen root
 * to addPresetFolderToMenu, which seeds the path stack that the private addPresetFolder recursion
 * pushes and pops as it goes down. One nextItemId counter, passed by reference through every call,
 * numbers preset items across all roots, so IDs run on without gaps and in the order of
 * presetFiles.
 */
#include "framework/gui/presets/PresetsMenuBuilder.h"

#include "framework/gui/files/FileSorter.h"

namespace vk::pluginCore
{
PresetsMenuBuilder::PresetsMenuBuilder (const PresetsManager& m, Options o)
    : manager (m), options (std::move (o))
{
}

bool PresetsMenuBuilder::canSaveCurrentPreset() const
{
    // Both must hold: any other preset, or a user preset whose file cannot be written, leaves only
    // "Save as" enabled.
    return manager.isCurrentPresetAUserPreset() && PresetsManager::canWritePresetFile (manager.getCurrentPresetFile());
}

juce::File PresetsMenuBuilder::getInitPresetFile() const
{
    const auto& path = manager.getFolders().initPresetFile;

    if (! juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);
    return manager.isPresetFile (file) ? file : juce::File();
}

void PresetsMenuBuilder::build (juce::PopupMenu& menu, juce::StringArray& presetFiles) const
{
    menu.clear();
    presetFiles.clear();

    menu.addItem (saveItemId, options.saveText, canSaveCurrentPreset(), false);
    menu.addItem (saveAsItemId, options.saveAsText, true, false);
    menu.addSeparator();

    // getInitPresetFile gives an empty File when the setting is unusable, so Init appears only for
    // a real preset file.
    if (getInitPresetFile() != juce::File())
        menu.addItem (initItemId, juce::translate ("Init"));

    if (options.itemAfterInit.has_value())
        menu.addItem (options.itemAfterInit->id, options.itemAfterInit->text);

    // Example: with firstPresetItemId 5, two presets in the user root and one in the factory root,
    // the items get 5, 6 and 7 and presetFiles holds their paths at 0, 1 and 2.
    auto nextItemId = options.firstPresetItemId;
    const auto roots = manager.getPresetRoots(); // factory, user, designer

    if (options.presetFolders == PresetFolders::userFolderAsSubMenu)
    {
        if (roots[1] != juce::File() && manager.folderContainsPresets (roots[1]))
        {
            juce::PopupMenu userPresets;
            addPresetFolderToMenu (userPresets, roots[1], nextItemId, presetFiles);
            menu.addSubMenu (options.userSubMenuName, userPresets, userPresets.getNumItems() > 0, nullptr, false);
        }
    }
    else
    {
        const std::pair<juce::File, const char*> sections[] = { { roots[1], "User Presets" },
                                                                { roots[0], "Vaskor Presets" },
                                                                { roots[2], "Designer Presets" } };

        for (const auto& [folder, title] : sections)
        {
            if (folder == juce::File() || ! manager.folderContainsPresets (folder))
                continue;

            menu.addSectionHeader (juce::translate (title));
            addPresetFolderToMenu (menu, folder, nextItemId, presetFiles);
        }
    }

    if (options.closingItem.has_value())
    {
        menu.addSeparator();
        menu.addItem (options.closingItem->id, options.closingItem->text);
    }
}

void PresetsMenuBuilder::addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int& nextItemId,
                                                juce::StringArray& presetFiles) const
{
    juce::StringArray foldersOnPath { canonicalPath (folder) };
    addPresetFolder (menu, folder, nextItemId, presetFiles, foldersOnPath);
}

void PresetsMenuBuilder::addPresetFolder (juce::PopupMenu& menu, const juce::File& folder, int& nextItemId,
                                          juce::StringArray& presetFiles, juce::StringArray& foldersOnPath) const
{
    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*");
    FileSorter sorter (false);
    children.sort (sorter);

    // Both are read once per folder rather than per child; the init preset is kept out of the list
    // because it already has its own Init item.
    const auto initPreset = getInitPresetFile();
    const auto currentPreset = manager.getCurrentPresetFile();

    for (const auto& child : children)
    {
        if (child.isDirectory())
        {
            // A link back into a folder on the way down would repeat the menu without end, and
            // chains of links could still nest it absurdly deep: both are cut off.
            const auto realPath = canonicalPath (child);

            // foldersOnPath holds the root plus one entry per level descended, so a folder 17
            // levels below a root is the first one skipped (size 17 > 16).
            if (foldersOnPath.size() > maxFolderDepth || foldersOnPath.contains (realPath)
                || ! manager.folderContainsPresets (child))
                continue;

            foldersOnPath.add (realPath);
            juce::PopupMenu subMenu;
            addPresetFolder (subMenu, child, nextItemId, presetFiles, foldersOnPath);
            // Popped again so that sibling folders, which are not on this path, may still reach
            // the same real folder.
            foldersOnPath.remove (foldersOnPath.size() - 1);

            // Ticked when the current preset lies anywhere inside this folder; disabled when the
            // recursion added nothing.
            menu.addSubMenu (child.getFileName(), subMenu, subMenu.getNumItems() > 0, nullptr,
                             currentPreset.isAChildOf (child));
            continue;
        }

        // Files are told apart by their full paths, letter case included, as on this system.
        if (! manager.isPresetFile (child) || child == initPreset)
            continue;

        menu.addItem (nextItemId, child.getFileNameWithoutExtension(), true, child == currentPreset);
        presetFiles.add (child.getFullPathName());
        ++nextItemId;
    }
}
} // namespace vk::pluginCore
