#pragma once

#include "framework/PresetsFolders.h"

#include <juce_core/juce_core.h>

namespace vk::nure
{
/** The plug-in's preset folders and the system folders they live in.

    On Linux the per-user application-data folder is $XDG_CONFIG_HOME (else ~/.config) and
    the all-users one the first folder of $XDG_DATA_DIRS (else /usr/local/share).
    A system folder that cannot be found is an empty File; every folder derived from it is
    then empty too and nothing is created (never a folder below the file system's root).
    Folders that are "created when missing" are created with their parents; failures (no
    right to write the all-users folder) are ignored.

    Any thread but the audio thread (they touch the disk): the processor's constructor uses
    them, on whichever thread the host constructs it.
*/
struct PresetsFolderSetup
{
    /** The per-user application-data folder (not created). */
    static juce::File getUserAppDataFolder();

    /** The all-users application-data folder (not created). */
    static juce::File getCommonAppDataFolder();

    /** user application data / company / product, created when missing. */
    static juce::File getUserDataFolder (const juce::String& company, const juce::String& product);

    /** all-users application data / company / product, created when missing. */
    static juce::File getCommonDataFolder (const juce::String& company, const juce::String& product);

    /** getCommonDataFolder / "presets", created when missing. */
    static juce::File getFactoryPresetsFolder (const juce::String& company, const juce::String& product);

    /** getUserDataFolder / "presets", created when missing. */
    static juce::File getUserPresetsFolder (const juce::String& company, const juce::String& product);

    /** getCommonDataFolder / "DesignersPresets", created when missing. */
    static juce::File getDesignerPresetsFolder (const juce::String& company, const juce::String& product);
};

/** The folders for "Vaskor" / "Nure", the init preset file (factory folder / "Init.vkpreset",
    not created) and the extension ".vkpreset". Creates the folders when missing. */
pluginCore::PresetsFolders makePresetsFolders();

/** The same below the given per-user and all-users application-data folders; an empty base
    leaves its folders (and the init preset file) empty and creates nothing there. */
pluginCore::PresetsFolders makePresetsFolders (const juce::File& userAppDataFolder, const juce::File& commonAppDataFolder);
} // namespace vk::nure
