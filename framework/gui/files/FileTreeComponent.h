#pragma once

#include "framework/gui/files/DirectoryScanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <optional>

namespace vk::pluginCore
{
class FileListTreeItem;

/** A tree of the files and/or folders of a juce::DirectoryContentsList: the root list's entries
    at the top level, each opened folder read by a list of its own (see DirectoryScanner). Items
    draw into the tree's left margin, so rows are not clipped at their indentation.

    Clicks, double clicks and selection changes reach the juce::FileBrowserListeners added with
    addListener.

    Message thread only. The contents list must outlive the component.
*/
class FileTreeComponent : public juce::TreeView,
                          public juce::DirectoryContentsDisplayComponent
{
public:
    /** Keeps the tree's items in step with the scanner: one item per listed file, sub-items
        sorted by path, removed when their file disappears; resolves a pending selection once
        the file it names has been listed. Message thread. */
    class Controller : public DirectoryScanner::Listener
    {
    public:
        explicit Controller (FileTreeComponent& owner);
        ~Controller() override;

        void rootChanged() override;
        void directoryChanged (const juce::DirectoryContentsList& contentsList) override;

        void refresh();

        /** Selects the item of the file now, or as soon as it is listed; when every list has
            finished reading without finding it, the selection is cleared. */
        void selectFile (const juce::File& target);

        DirectoryScanner& getScanner() noexcept { return scanner; }

    private:
        std::unique_ptr<FileListTreeItem> createNewItem (const juce::File& file);
        void tryResolvePendingFileSelection();

        FileTreeComponent& owner;
        std::map<juce::File, FileListTreeItem*> treeItemForFile;
        DirectoryScanner scanner;
        std::optional<juce::File> pendingFileSelection;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Controller)
    };

    explicit FileTreeComponent (juce::DirectoryContentsList& listToShow);
    ~FileTreeComponent() override;

    int getNumSelectedFiles() const override { return juce::TreeView::getNumSelectedItems(); }
    juce::File getSelectedFile (int index = 0) const override;
    void deselectAllFiles() override;
    void scrollToTop() override;
    void setSelectedFile (const juce::File&) override;

    /** Reads the root folder again. */
    void refresh();

    /** What a drag of an item carries; empty (the default) makes items not draggable. */
    void setDragAndDropDescription (const juce::String& description);
    const juce::String& getDragAndDropDescription() const noexcept { return dragAndDropDescription; }

    void setItemHeight (int newHeight);
    int getItemHeight() const noexcept { return itemHeight; }

    Controller& getController() noexcept { return *controller; }

private:
    juce::String dragAndDropDescription;
    int itemHeight = 22;
    std::unique_ptr<Controller> controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileTreeComponent)
};
} // namespace vk::pluginCore
