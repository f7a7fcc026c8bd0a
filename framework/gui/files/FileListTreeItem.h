#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vk::pluginCore
{
class FileTreeComponent;

/** One file or folder of a FileTreeComponent: drawn as a file-browser row with its icon, size
    and date, and reporting clicks, double clicks and selection to the tree's listeners.

    A folder item offers an expander only in a tree of folders (a tree that also lists files
    never shows one), only when the tree's filter accepts the folder, and only when the folder
    holds a sub-folder (links to folders count).

    Message thread, except that the icon is loaded on the contents list's time-slice thread
    (guarded by a lock) and the repaint that follows is posted back.
*/
class FileListTreeItem : public juce::TreeViewItem,
                         private juce::TimeSliceClient,
                         private juce::AsyncUpdater
{
public:
    FileListTreeItem (FileTreeComponent& owner, const juce::File& file, juce::TimeSliceThread& thread);
    ~FileListTreeItem() override;

    /** Takes the size, date and folder flag of a fresh directory reading. */
    void update (const juce::DirectoryContentsList::FileInfo& fileInfo);

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    int getItemHeight() const override;
    juce::var getDragSourceDescription() override;
    void itemOpennessChanged (bool isNowOpen) override;
    void paintItem (juce::Graphics&, int width, int height) override;
    juce::String getAccessibilityName() override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemDoubleClicked (const juce::MouseEvent&) override;
    void itemSelectionChanged (bool isNowSelected) override;

    const juce::File file;

    /** Called with the item's file when it opens (true) or closes (false). */
    std::function<void (const juce::File&, bool)> onOpennessChanged;

private:
    int useTimeSlice() override;
    void handleAsyncUpdate() override;
    void updateIcon (bool onlyUpdateIfCached);

    FileTreeComponent& owner;
    bool isDirectory = false;
    juce::TimeSliceThread& thread;
    juce::CriticalSection iconLock;
    juce::Image icon;
    juce::String fileSize, modTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileListTreeItem)
};
} // namespace vk::pluginCore
