#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace vk::pluginCore
{
/** Where the per-user settings file lives, how it is opened, and how it is written safely.

    The file is JUCE's property-file XML: a root "PROPERTIES" with one "VALUE" element per key
    (attribute "name"; the value is either the attribute "val" or, when it is XML itself, a
    child element). It lies in the per-user application-data folder, sub-folder
    "Vaskor/Nure", and is named "Nure.settings".
*/
struct GlobalSettingsFile
{
    /** The options the settings file is opened with: application "Nure", folder
        "Vaskor/Nure", suffix "settings", per user, case-sensitive keys, XML, no
        inter-process lock. */
    static juce::PropertiesFile::Options getOptions();

    /** The settings file for the current user; computed on every call from the environment
        (see PlatformFolders). Any thread may call this. */
    static juce::File getLocation();

    /** The keys and values the file holds now, read as juce::PropertiesFile reads them (a
        file that is not there holds none); nothing when the file is there but cannot be read
        as a settings file (damaged or cut short, a folder, no access). Any thread. */
    static std::optional<juce::StringPairArray> read (const juce::File& file);

    /** The file's text for a set of keys and values, in JUCE's property-file XML format
        (XML header, line length 60, "\r\n" line ends). */
    static juce::String createDocumentText (const juce::StringPairArray& properties);

    /** Where a damaged settings file is kept when a sound one replaces it: beside it, its name
        followed by ".damaged" ("Nure.settings.damaged"). Any thread. */
    static juce::File getDamagedCopyLocation (const juce::File& file);

    /** Copies a damaged settings file to getDamagedCopyLocation, replacing an earlier copy
        (one copy only: the latest damaged file), as safely as write writes. True when the copy
        was made, or when there is nothing to keep (no file, an empty one, a folder); false
        when a file with content could not be copied, in which case the caller must not
        replace it. Any thread. */
    static bool keepDamagedCopy (const juce::File& file);

    /** Writes the keys and values to file so that a failure at any point leaves the previous
        file untouched: the text goes to a hidden temporary file in the same folder, which is
        synced, checked for its full length, and then renamed over the file. A file that is a
        symbolic link stays one: the file it leads to is written (PlatformLinks::getWriteTarget;
        a link that leads nowhere is not written). Creates the folder when missing. Returns
        false, leaving no temporary file behind, when anything fails. Any thread may call this;
        writers in other threads or processes each replace the file whole, and the last rename
        wins.
    */
    static bool write (const juce::StringPairArray& properties, const juce::File& file);
};
} // namespace vk::pluginCore
