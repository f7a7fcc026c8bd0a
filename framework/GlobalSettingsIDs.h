#pragma once

#include <juce_core/juce_core.h>

namespace vk::pluginCore
{
/** Names in the per-user settings store (see PluginGlobalSettings).

    Every value in the settings tree is kept as text; a key that is absent reads as the
    default noted here. Readers use juce::ValueTree::getProperty with that default and convert
    the text themselves; writers use setProperty without an undo manager.
*/
namespace GlobalSettingsIDs
{
/** The key of the settings tree in the settings file, and the type of a fresh tree. */
inline const juce::Identifier settings { "settings" };

/** Exactly "1" turns automatic update checks on; any other text turns them off. Default "1". */
inline const juce::Identifier checkForUpdates { "checkForUpdates" };

/** Time of the last answered version check, milliseconds since 1970. Default empty (0). */
inline const juce::Identifier lastVersionCheck { "lastVersionCheck" };

/** Time the change log was last fetched, milliseconds since 1970. Default empty (0). */
inline const juce::Identifier lastChangeLogTime { "lastChangeLogTime" };

/** Width in pixels a new editor opens with when it is at least 1. Default "-1". */
inline const juce::Identifier defaultWidth { "defaultWidth" };

/** Height in pixels a new editor opens with when it is at least 1. Default "-1". */
inline const juce::Identifier defaultHeight { "defaultHeight" };

// The plug-in's own keys.

/** The last chosen colour map's index plus one (absent: none chosen yet). */
inline const juce::Identifier preferedMap { "preferedMap" };

/** The clean view's last editor size, "0 0 W H". */
inline const juce::Identifier latestCleanViewBounds { "latestCleanViewBounds" };

/** The path of the last exported picture. */
inline const juce::Identifier lastExportFile { "lastExportFile" };
} // namespace GlobalSettingsIDs
} // namespace vk::pluginCore
