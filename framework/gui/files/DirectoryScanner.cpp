/*
 * Keeps one contents list per opened sub-folder alongside the root list and routes every change
 * message to the listener. A report from the root list means one of two things. If the root shows
 * a new folder, all sub-folder lists are dropped. If it re-read the same folder, every open
 * sub-folder list reads again.
 */
#include "framework/gui/files/DirectoryScanner.h"

namespace vk::pluginCore
{
DirectoryScanner::DirectoryScanner (juce::DirectoryContentsList& rootToUse, Listener& listenerToUse)
    : root (rootToUse), listener (listenerToUse)
{
    root.addChangeListener (this);
}

DirectoryScanner::~DirectoryScanner()
{
    root.removeChangeListener (this);
}

void DirectoryScanner::refresh()
{
    root.refresh();
}

void DirectoryScanner::open (const juce::File& folder)
{
    // The root folder is already covered by the root list.
    if (folder == root.getDirectory())
        return;

    // operator[] inserts an empty entry for a new folder, so a list is made only on the first
    // open; later opens reuse and re-read it.
    auto& list = contentsLists[folder];

    if (list == nullptr)
    {
        list = std::make_unique<juce::DirectoryContentsList> (root.getFilter(), root.getTimeSliceThread());
        list->setIgnoresHiddenFiles (root.ignoresHiddenFiles());
        list->addChangeListener (this);
    }

    list->setDirectory (folder, root.isFindingDirectories(), root.isFindingFiles());
    list->refresh();
}

void DirectoryScanner::close (const juce::File& folder)
{
    // Erasing destroys the list; closing a folder that was never opened changes nothing.
    contentsLists.erase (folder);
}

juce::File DirectoryScanner::getRootDirectory() const
{
    return root.getDirectory();
}

bool DirectoryScanner::isStillLoading() const
{
    for (const auto& entry : contentsLists)
        if (entry.second->isStillLoading())
            return true;

    return false;
}

bool DirectoryScanner::contains (const juce::File& file) const
{
    if (root.contains (file))
        return true;

    for (const auto& entry : contentsLists)
        if (entry.second->contains (file))
            return true;

    return false;
}

void DirectoryScanner::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* list = dynamic_cast<juce::DirectoryContentsList*> (source);
    if (list == nullptr)
        return;

    if (list == &root)
    {
        // std::exchange stores the root's folder and returns the previous one. lastDirectory
        // starts as an empty file, so the first report of a real folder counts as a root change.
        if (std::exchange (lastDirectory, root.getDirectory()) != root.getDirectory())
        {
            contentsLists.clear();
            listener.rootChanged();
        }
        else
        {
            for (auto& entry : contentsLists)
                entry.second->refresh();
        }
    }

    // Every list is reported here, the root one included, also right after rootChanged.
    listener.directoryChanged (*list);
}
} // namespace vk::pluginCore
