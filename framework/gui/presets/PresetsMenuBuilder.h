#pragma once

#include "framework/PresetsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vk::pluginCore
{
/** Builds a presets menu from the preset folders as they are on disk: "save" and "save as",
    the init preset, the preset files, and the folders holding presets as submenus, in natural
    order ignoring case (folders and files mixed). The presets bar and a plug-in's own presets
    menu both build theirs here; what differs between them is said in Options.

    Preset files take the item IDs from Options::firstPresetItemId on, depth-first in the order
    shown, and their full paths are listed in the same order, so the file of item ID i is entry
    i - firstPresetItemId. Folder links are followed, but never into a folder already on the way
    down and never deeper than maxFolderDepth, so a link loop cannot make the menu endless.
    A sub-folder that holds presets none of which the menu lists (hidden ones, the init preset,
    presets only behind a link loop or the depth bound) is listed all the same, greyed.

    Message thread (it reads the disk). The presets manager must outlive the builder.
*/
class PresetsMenuBuilder
{
public:
    /** The items every presets menu starts with. */
    enum ItemIds
    {
        saveItemId = 1,
        saveAsItemId = 2,
        initItemId = 3
    };

    /** A further fixed item: its ID and its text as shown. */
    struct Item
    {
        int id = 0;
        juce::String text;
    };

    /** Which preset folders the menu lists, and how. */
    enum class PresetFolders
    {
        /** The user, factory and designer folders in this order, each one that holds presets under
            a section header ("User Presets", "Vaskor Presets", "Designer Presets", translated). */
        everyFolderUnderAHeader,
        /** Only the user folder, when it holds presets, as one submenu named userSubMenuName,
            greyed when it lists nothing. */
        userFolderAsSubMenu
    };

    struct Options
    {
        /** The texts of items 1 and 2 as shown (already translated). */
        juce::String saveText, saveAsText;
        /** An item right after "Init" (or after the separator when there is no init preset). */
        std::optional<Item> itemAfterInit;
        PresetFolders presetFolders = PresetFolders::everyFolderUnderAHeader;
        juce::String userSubMenuName;
        int firstPresetItemId = 5;
        /** An item at the end, after a separator. */
        std::optional<Item> closingItem;
    };

    /** How many folder levels below a presets folder the menu shows at most. */
    static constexpr int maxFolderDepth = 16;

    PresetsMenuBuilder (const PresetsManager& manager, Options options);

    /** Clears menu and presetFiles, then fills them. */
    void build (juce::PopupMenu& menu, juce::StringArray& presetFiles) const;

    /** Adds a folder's presets and preset folders to menu, with the item IDs from nextItemId on,
        appending each preset's full path to presetFiles. */
    void addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int& nextItemId,
                                juce::StringArray& presetFiles) const;

    /** The current preset is a user preset whose file can be written. */
    bool canSaveCurrentPreset() const;

    /** The init preset file when it is a preset file (absolute path, existing, not hidden, with
        the preset extension); otherwise an empty file. */
    juce::File getInitPresetFile() const;

    const Options& getOptions() const noexcept { return options; }

private:
    void addPresetFolder (juce::PopupMenu& menu, const juce::File& folder, int& nextItemId, juce::StringArray& presetFiles,
                          juce::StringArray& foldersOnPath) const;

    const PresetsManager& manager;
    Options options;
};
} // namespace vk::pluginCore
