/*
 * Implements one tree row. update stores display strings from a directory reading, paintItem draws
 * the row through the look-and-feel, and clicks and selection go to the owning tree. Painting only
 * looks up the icon in the image cache. On a miss, the item registers with the time-slice thread,
 * whose useTimeSlice builds the platform icon, caches it under a path-based hash and posts an
 * async repaint of the tree.
 */
#include "framework/gui/files/FileListTreeItem.h"

#include "framework/PresetsManager.h"
#include "framework/gui/files/FileTreeComponent.h"

namespace juce
{
// The platform's icon for a file, as JUCE's own file lists draw it (defined in the windowing
// code of juce_gui_basics; an empty image where the platform offers none).
Image juce_createIconForFile (const File& file);
} // namespace juce

namespace vk::pluginCore
{
FileListTreeItem::FileListTreeItem (FileTreeComponent& ownerToUse, const juce::File& fileToShow,
                                    juce::TimeSliceThread& threadToUse)
    : file (fileToShow), owner (ownerToUse), thread (threadToUse)
{
}

FileListTreeItem::~FileListTreeItem()
{
    // Leaving the thread and cancelling the async update come first, so neither a time slice nor a
    // pending repaint reaches an item being destroyed.
    thread.removeTimeSliceClient (this);
    cancelPendingUpdate();
    clearSubItems();
}

void FileListTreeItem::update (const juce::DirectoryContentsList::FileInfo& fileInfo)
{
    fileSize = juce::File::descriptionOfSizeInBytes (fileInfo.fileSize);
    // The format gives the day, abbreviated month, two-digit year and 24-hour time.
    modTime = fileInfo.modificationTime.formatted ("%d %b '%y %H:%M");
    isDirectory = fileInfo.isDirectory;
    repaintItem();
}

bool FileListTreeItem::mightContainSubItems()
{
    const auto& list = owner.directoryContentsList;

    // A folder the tree's filter rejects never offers an expander.
    if (const auto* filter = list.getFilter(); filter != nullptr && ! filter->isDirectorySuitable (file))
        return false;

    // A tree that lists files is browsed flat: no item offers an expander.
    if (list.isFindingFiles())
        return false;

    return folderContainsFiles (file, juce::File::findDirectories, true, "*");
}

juce::String FileListTreeItem::getUniqueName() const
{
    return file.getFullPathName();
}

int FileListTreeItem::getItemHeight() const
{
    return owner.getItemHeight();
}

juce::var FileListTreeItem::getDragSourceDescription()
{
    return owner.getDragAndDropDescription();
}

void FileListTreeItem::itemOpennessChanged (bool isNowOpen)
{
    if (onOpennessChanged != nullptr)
        onOpennessChanged (file, isNowOpen);
}

void FileListTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    // The lock is held while painting, so the thread cannot swap the icon mid-draw.
    // juce::CriticalSection is re-entrant, so updateIcon can take it again inside.
    const juce::ScopedLock lock (iconLock);

    // An item with an empty file is drawn without any icon lookup.
    if (file != juce::File())
    {
        updateIcon (true);

        // A cache miss: the thread will call useTimeSlice to build the icon.
        if (icon.isNull())
            thread.addTimeSliceClient (this);
    }

    owner.getLookAndFeel().drawFileBrowserRow (g, width, height, file, file.getFileName(), &icon, fileSize, modTime,
                                               isDirectory, isSelected(), getIndexInParent(), owner);
}

juce::String FileListTreeItem::getAccessibilityName()
{
    return file.getFileName();
}

void FileListTreeItem::itemClicked (const juce::MouseEvent& e)
{
    owner.sendMouseClickMessage (file, e);
}

void FileListTreeItem::itemDoubleClicked (const juce::MouseEvent& e)
{
    juce::TreeViewItem::itemDoubleClicked (e);
    owner.sendDoubleClickMessage (file);
}

void FileListTreeItem::itemSelectionChanged (bool)
{
    owner.sendSelectionChangeMessage();
}

int FileListTreeItem::useTimeSlice()
{
    updateIcon (false);
    // Returning -1 makes the thread drop this client, so each registration builds the icon at most
    // once.
    return -1;
}

void FileListTreeItem::handleAsyncUpdate()
{
    owner.repaint();
}

void FileListTreeItem::updateIcon (bool onlyUpdateIfCached)
{
    if (! icon.isNull())
        return;

    // The key depends only on the path, so every item for the same file, even in a rebuilt tree,
    // shares one cached icon.
    const auto hashCode = (juce::int64) (file.getFullPathName() + "_iconCacheSalt").hashCode();
    auto image = juce::ImageCache::getFromHashCode (hashCode);

    // From paint only the cache is consulted; the platform icon is made only on the time-slice
    // thread.
    if (image.isNull() && ! onlyUpdateIfCached)
    {
        image = juce::juce_createIconForFile (file);

        if (image.isValid())
            juce::ImageCache::addImageToCache (image, hashCode);
    }

    if (image.isValid())
    {
        {
            const juce::ScopedLock lock (iconLock);
            icon = image;
        }

        // Posted rather than repainted directly, because this may run on the time-slice thread;
        // handleAsyncUpdate repaints the whole tree on the message thread.
        triggerAsyncUpdate();
    }
}
} // namespace vk::pluginCore
