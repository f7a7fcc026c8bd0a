/*
 * Builds a TreeView of files from a DirectoryScanner. The Controller listens to the scanner and
 * creates, updates, removes and sorts FileListTreeItems as each contents list reports.
 * treeItemForFile maps each file to its item, so a report can find its parent and a selection
 * request its target. Opening an item opens a scanner list for its folder; closing or removing one
 * closes the lists of that item and all items below it. A selection requested before its file is
 * listed waits in pendingFileSelection until a report brings the item, or every list finishes
 * without it.
 */
#include "framework/gui/files/FileTreeComponent.h"

#include "framework/gui/files/FileListTreeItem.h"

#include <set>

namespace vk::pluginCore
{
namespace
{
// Visits an item and everything below it depth-first, calling back only for FileListTreeItems; a
// null item does nothing.
template <typename Callback>
void forEachItemRecursive (juce::TreeViewItem* item, Callback&& callback)
{
    if (item == nullptr)
        return;

    if (auto* fileItem = dynamic_cast<FileListTreeItem*> (item))
        callback (fileItem);

    for (int i = 0; i < item->getNumSubItems(); ++i)
        forEachItemRecursive (item->getSubItem (i), callback);
}

struct ItemsByFile
{
    // Orders items by File's operator<; an item that is not a FileListTreeItem ranks equal to
    // anything.
    static int compareElements (juce::TreeViewItem* first, juce::TreeViewItem* second)
    {
        auto* a = dynamic_cast<FileListTreeItem*> (first);
        auto* b = dynamic_cast<FileListTreeItem*> (second);

        if (a == nullptr || b == nullptr)
            return 0;

        if (a->file < b->file)
            return -1;

        return b->file < a->file ? 1 : 0;
    }
};
} // namespace

//==============================================================================
FileTreeComponent::Controller::Controller (FileTreeComponent& ownerToUse)
    : owner (ownerToUse), scanner (owner.directoryContentsList, *this)
{
    // Asks the root list to read; its report then builds the root item through rootChanged.
    refresh();
}

FileTreeComponent::Controller::~Controller()
{
    // The root item is deleted before the scanner member goes, as every item's openness callback
    // uses this controller's scanner.
    owner.deleteRootItem();
}

void FileTreeComponent::Controller::refresh()
{
    scanner.refresh();
}

void FileTreeComponent::Controller::selectFile (const juce::File& target)
{
    pendingFileSelection.emplace (target);
    tryResolvePendingFileSelection();
}

void FileTreeComponent::Controller::rootChanged()
{
    owner.deleteRootItem();
    // The map's pointers refer to the deleted items, so it is emptied as well.
    treeItemForFile.clear();
    // The hidden root item has the root folder as its file, so the root list's reports find it in
    // the map as their parent.
    owner.setRootItem (createNewItem (scanner.getRootDirectory()).release());
}

void FileTreeComponent::Controller::directoryChanged (const juce::DirectoryContentsList& contentsList)
{
    const auto parent = treeItemForFile.find (contentsList.getDirectory());
    if (parent == treeItemForFile.end())
        return; // a list whose folder has been closed in the meantime

    auto* parentItem = parent->second;

    for (int i = 0; i < contentsList.getNumFiles(); ++i)
    {
        const auto file = contentsList.getFile (i);

        juce::DirectoryContentsList::FileInfo fileInfo;
        contentsList.getFileInfo (i, fileInfo);

        FileListTreeItem* item = nullptr;

        // The map spans the whole tree, so a re-read folder updates its existing items instead of
        // adding duplicate rows.
        if (const auto existing = treeItemForFile.find (file); existing != treeItemForFile.end())
        {
            item = existing->second;
        }
        else
        {
            item = createNewItem (file).release();
            parentItem->addSubItem (item);
        }

        // An item left open from before has its folder list opened again, which makes that list
        // read afresh.
        if (item->isOpen() && fileInfo.isDirectory)
            scanner.open (item->file);

        item->update (fileInfo);
    }

    // Removal and sorting wait until the list has finished, because a list still reading has
    // reported only part of its folder.
    if (contentsList.isStillLoading())
        return;

    std::set<juce::File> listed;
    for (int i = 0; i < contentsList.getNumFiles(); ++i)
        listed.insert (contentsList.getFile (i));

    // i advances only when nothing was removed, since removeSubItem shifts the following items
    // down.
    for (int i = 0; i < parentItem->getNumSubItems();)
    {
        auto* child = dynamic_cast<FileListTreeItem*> (parentItem->getSubItem (i));

        if (child != nullptr && listed.count (child->file) == 0)
        {
            // The item and all items below it lose their lists and map entries before
            // removeSubItem deletes them, so the map never points at a deleted item.
            forEachItemRecursive (child, [this] (FileListTreeItem* gone) {
                scanner.close (gone->file);
                treeItemForFile.erase (gone->file);
            });

            parentItem->removeSubItem (i);
        }
        else
        {
            ++i;
        }
    }

    ItemsByFile order;
    // Sorting after every finished report puts newly appended items into file order.
    parentItem->sortSubItems (order);
    tryResolvePendingFileSelection();
}

std::unique_ptr<FileListTreeItem> FileTreeComponent::Controller::createNewItem (const juce::File& file)
{
    auto item = std::make_unique<FileListTreeItem> (owner, file, owner.directoryContentsList.getTimeSliceThread());

    // Rows paint from the tree's left edge, so a row's background is not cut at its indent.
    item->setDrawsInLeftMargin (true);

    // The raw pointer is enough: the callback is stored in the item itself, so it runs only while
    // the item exists.
    item->onOpennessChanged = [this, itemPtr = item.get()] (const juce::File& folder, bool isOpen) {
        if (isOpen)
            scanner.open (folder);
        else
            forEachItemRecursive (itemPtr, [this] (FileListTreeItem* closed) { scanner.close (closed->file); });
    };

    // Registered before any report, so the lists of this item's folder find it as their parent.
    treeItemForFile[file] = item.get();
    return item;
}

void FileTreeComponent::Controller::tryResolvePendingFileSelection()
{
    if (! pendingFileSelection.has_value())
        return;

    if (const auto item = treeItemForFile.find (*pendingFileSelection); item != treeItemForFile.end())
    {
        // The second argument deselects every other item.
        item->second->setSelected (true, true);
        pendingFileSelection.reset();
        return;
    }

    // A list that has just finished reading may not have reported yet: a file it holds gets
    // its item when the report arrives, and is selected then.
    if (owner.directoryContentsList.isStillLoading() || scanner.isStillLoading() || scanner.contains (*pendingFileSelection))
        return;

    // Every list has finished and none holds the file, so the request is dropped and the tree's
    // selection cleared.
    pendingFileSelection.reset();
    owner.clearSelectedItems();
}

//==============================================================================
FileTreeComponent::FileTreeComponent (juce::DirectoryContentsList& listToShow)
    : juce::DirectoryContentsDisplayComponent (listToShow)
{
    controller = std::make_unique<Controller> (*this);
    // The root item stands for the root folder itself; hiding it puts the folder's entries at the
    // top level.
    setRootItemVisible (false);
    refresh();
}

FileTreeComponent::~FileTreeComponent()
{
    // Items are deleted while the controller still exists; the controller's own destructor then
    // finds no root to delete.
    deleteRootItem();
}

void FileTreeComponent::refresh()
{
    controller->refresh();
}

juce::File FileTreeComponent::getSelectedFile (int index) const
{
    if (auto* item = dynamic_cast<const FileListTreeItem*> (getSelectedItem (index)))
        return item->file;

    // No item at that index, or one that is not a file item, gives an empty file.
    return {};
}

void FileTreeComponent::deselectAllFiles()
{
    clearSelectedItems();
}

void FileTreeComponent::scrollToTop()
{
    getViewport()->getVerticalScrollBar().setCurrentRangeStart (0);
}

void FileTreeComponent::setSelectedFile (const juce::File& target)
{
    controller->selectFile (target);
}

void FileTreeComponent::setDragAndDropDescription (const juce::String& description)
{
    dragAndDropDescription = description;
}

void FileTreeComponent::setItemHeight (int newHeight)
{
    if (itemHeight == newHeight)
        return;

    itemHeight = newHeight;

    // treeHasChanged makes the tree lay out its items again, and they read the new height through
    // getItemHeight.
    if (auto* root = getRootItem())
        root->treeHasChanged();
}
} // namespace vk::pluginCore
