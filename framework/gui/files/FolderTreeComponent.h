#pragma once

#include "framework/gui/files/FileTreeComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore
{
/** A framed tree of the folders below a root folder (hidden ones left out) that tells its
    listeners each folder the user chooses; a chosen folder also opens in the tree.

    Message thread only. The time-slice thread that reads the folders must outlive the component.
*/
class FolderTreeComponent : public juce::Component,
                            public juce::FileBrowserListener
{
public:
    /** Told about each newly chosen folder, on the message thread. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void folderChosen (FolderTreeComponent& tree, const juce::File& folder) = 0;
    };

    FolderTreeComponent (const juce::File& rootFolder, juce::TimeSliceThread& thread);
    ~FolderTreeComponent() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Shows the folders below another root. */
    void setRootFolder (const juce::File& rootFolder);
    juce::File getRootFolder() const { return juce::File (rootPath); }

    /** The folder chosen last; empty before the first choice. */
    juce::File getSelectedFolder() const { return selectedFolder; }

    FileTreeComponent& getTree() noexcept { return tree; }

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;

    // juce::FileBrowserListener
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

private:
    juce::ListenerList<Listener> listeners;
    juce::WildcardFileFilter folderFilter { "*", "*", "Folders" };
    juce::DirectoryContentsList contentsList;
    juce::File selectedFolder;
    juce::String rootPath;
    FileTreeComponent tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderTreeComponent)
};
} // namespace vk::pluginCore
