#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace vk::pluginCore
{
/** Watches the folders of a file tree: the root contents list it is given, plus one contents
    list of its own for every folder the tree has opened. Each list reads its folder on the
    root list's time-slice thread; the scanner passes every change on to its listener.

    The sub-folder lists use the root list's file filter and its choice of files and/or folders,
    so a folder tree stays a folder tree at every depth.

    Message thread only (construction, calls and the change messages it receives).
*/
class DirectoryScanner : public juce::ChangeListener
{
public:
    /** Told about changes, on the message thread. */
    struct Listener
    {
        virtual ~Listener() = default;

        /** The root list now shows another folder: every opened sub-folder list was dropped. */
        virtual void rootChanged() = 0;

        /** A list (the root one or a sub-folder's) has read more of its folder, or finished. */
        virtual void directoryChanged (const juce::DirectoryContentsList& contentsList) = 0;
    };

    /** The root list must outlive the scanner. */
    DirectoryScanner (juce::DirectoryContentsList& root, Listener& listener);
    ~DirectoryScanner() override;

    /** Reads the root folder again; the open sub-folders follow once it has reported. */
    void refresh();

    /** Starts (or restarts) reading a sub-folder. Opening the root folder itself does nothing:
        the root list already covers it. */
    void open (const juce::File& folder);

    /** Stops watching a sub-folder and drops its list. */
    void close (const juce::File& folder);

    juce::File getRootDirectory() const;

    /** Whether any opened sub-folder list is still reading. */
    bool isStillLoading() const;

    /** Whether the root list or an opened sub-folder list holds this file. A list reads on
        another thread and reports by message, so it may hold a file it has not reported yet. */
    bool contains (const juce::File& file) const;

    /** Number of sub-folder lists currently open. */
    int getNumOpenFolders() const noexcept { return (int) contentsLists.size(); }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    juce::DirectoryContentsList& root;
    Listener& listener;
    juce::File lastDirectory;
    std::map<juce::File, std::unique_ptr<juce::DirectoryContentsList>> contentsLists;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectoryScanner)
};
} // namespace vk::pluginCore
