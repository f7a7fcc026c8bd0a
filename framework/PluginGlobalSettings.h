#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vk::pluginCore
{
/** A handle to the per-user settings tree that all plug-in instances of the module share.

    The first handle in the process opens the store and reads the settings file; further
    handles (and copies) share the same in-memory tree; when the last handle goes, the settings
    this store changed are written to the file. Nothing is written while handles exist, and
    changes made to the file by another process (or by the other build of the plug-in in this
    one, whose module has a store of its own) while the store is open are not seen until the
    store is reopened; they are not undone by its closing either.

    Keys and defaults: see GlobalSettingsIDs. The file: see GlobalSettingsFile.
*/
class PluginGlobalSettings
{
public:
    /** The shared store behind every handle: the settings file and the tree read from it. */
    struct InnerData
    {
        /** Opens the settings file and builds the tree from its "settings" key. A missing,
            empty or corrupt file, or a key that is not XML, gives an empty tree of type
            "settings"; nothing fails. */
        InnerData();

        /** Writes what this store changed (set, changed or removed settings, compared with
            treeAsOpened) over the settings tree the file holds at this moment, keeping every
            other setting and every other key as the file has them, and replaces the file in
            one step (FileReplacer). Reading, merging and writing happen under the lock on the
            file between processes (InterProcessFileLock), so that stores closing at the same
            moment, in any processes, each add their changes to the others'; the lock is waited
            for at most GlobalSettingsFile::lockTimeoutMs, and after that the file is written
            without it. When the file holds no readable tree now (missing, damaged), the whole
            tree is written; a damaged file is first kept beside it
            (GlobalSettingsFile::keepDamagedCopy), and left as it is when that fails. A file
            the user made read-only (FileReplacer::isReadOnly) is left as it is. What goes
            wrong (a read-only or damaged file, a write that fails, a write without the lock)
            is said in a line of JUCE's log (juce::Logger, standard error unless the host set a
            logger); the changes of a write that fails are lost, and the next opening reads the
            old file. Runs on whichever thread releases the last handle (normally the message
            thread), never the audio thread. */
        ~InnerData();

        juce::PropertiesFile propertiesFile;
        juce::ValueTree tree;
        juce::ValueTree treeAsOpened; ///< a copy of tree as the file gave it

        JUCE_DECLARE_NON_COPYABLE (InnerData)
    };

    /** Shares the process-wide store, opening it (and reading the file) if no handle exists.
        Any thread may construct a handle, but the file is read on that thread. */
    PluginGlobalSettings();

    /** The shared settings tree. It has no lock: read and write it on the message thread only
        (a processor also reads it in initialise, on the thread that constructs it), never on
        the audio thread. */
    juce::ValueTree& getTree() const noexcept;

private:
    std::shared_ptr<InnerData> data;
};
} // namespace vk::pluginCore
