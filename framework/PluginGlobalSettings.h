#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vk::pluginCore
{
/** A handle to the per-user settings tree that all plug-in instances of the module share.

    The first handle in the process opens the store and reads the settings file; further
    handles (and copies) share the same in-memory tree; when the last handle goes, the tree is
    written back to the file. Nothing is written while handles exist, and changes made to the
    file by another process while the store is open are not seen until the store is reopened.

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

        /** Writes the tree back under the "settings" key, keeping every other key as the
            file holds it at this moment, and replacing the file in one step. A file that
            cannot be written is left as it was; the changes are then lost, silently.
            Runs on whichever thread releases the last handle (normally the message thread). */
        ~InnerData();

        juce::PropertiesFile propertiesFile;
        juce::ValueTree tree;

        JUCE_DECLARE_NON_COPYABLE (InnerData)
    };

    /** Shares the process-wide store, opening it (and reading the file) if no handle exists.
        Any thread may construct a handle, but the file is read on that thread. */
    PluginGlobalSettings();

    /** The shared settings tree. It has no lock: read and write it on the message thread only. */
    juce::ValueTree& getTree() const noexcept;

private:
    std::shared_ptr<InnerData> data;
};
} // namespace vk::pluginCore
