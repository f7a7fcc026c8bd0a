#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace vk::pluginCore
{
/** Where the per-user settings file lives, how it is opened, how it is written safely, and
    where damaged settings files are kept.

    The file is JUCE's property-file XML: a root "PROPERTIES" with one "VALUE" element per key
    (attribute "name"; the value is either the attribute "val" or, when it is XML itself, a
    child element). It lies in the per-user application-data folder, sub-folder
    "Vaskor/Nure", and is named "Nure.settings".
*/
struct GlobalSettingsFile
{
    /** The options the settings file is opened with: application "Nure", folder
        "Vaskor/Nure", suffix "settings", per user, case-sensitive keys, XML, no
        inter-process lock of JUCE's (the store takes its own, InterProcessFileLock, and
        never lets juce::PropertiesFile save). */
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

    /** How long a closing store waits for the lock on the settings file (InterProcessFileLock)
        that another store, in this process or another, holds while it reads, merges and
        replaces the file: long enough for any number of such closings one after the other,
        short enough never to hang a host's close. */
    static constexpr int lockTimeoutMs = 2000;

    /** The most copies of damaged settings files kept beside the file. */
    static constexpr int maximumDamagedCopies = 3;

    /** Where the copy number (1 to maximumDamagedCopies) of a damaged settings file is kept:
        beside it, its name followed by ".damaged" for the first ("Nure.settings.damaged"),
        ".damaged-2" and ".damaged-3" for the later ones. Any thread. */
    static juce::File getDamagedCopyLocation (const juce::File& file, int number = 1);

    /** What keepDamagedCopy did. */
    struct KeptCopy
    {
        enum class Outcome
        {
            nothingToKeep, ///< no file, an empty one, a folder
            kept,          ///< copied to copy
            alreadyKept,   ///< copy holds the same bytes already
            noRoomLeft,    ///< every copy holds another damaged file: nothing copied
            failed         ///< the file, or a copy to compare it with, could not be read, or the copy not written
        };

        Outcome outcome = Outcome::nothingToKeep;
        juce::File copy;
        juce::String problem; ///< for failed: why
    };

    /** Keeps a damaged settings file beside it before a sound one replaces it. The first copy
        is what the user really had, so a later damage never replaces an earlier copy: the
        copies are looked at in order (getDamagedCopyLocation 1, 2, 3); one with the same bytes
        means the file is kept already; the first free name takes a copy, written as
        FileReplacer writes; when all of them hold other damaged files, the earliest stay and
        nothing is copied (the number of copies stays bounded). Something at a copy's name that
        is not a readable file (a folder, no access) ends the search as failed: the caller must
        then leave the file as it is. Callers hold the settings lock, so that two stores never
        take the same name. Any thread. */
    static KeptCopy keepDamagedCopy (const juce::File& file);

    /** Writes the keys and values to file as FileReplacer replaces a file: all or nothing, a
        link stays a link (and one that leads nowhere is not written), a read-only file is not
        replaced, the folder is created when missing. The result says why it failed. Any
        thread may call this; writers in other threads or processes each replace the file
        whole, and the last rename wins: a writer that merges with what the file holds takes
        the lock first (InterProcessFileLock, as the settings store does).
    */
    static juce::Result write (const juce::StringPairArray& properties, const juce::File& file);
};
} // namespace vk::pluginCore
