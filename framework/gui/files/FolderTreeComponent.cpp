/*
 * Shows the folders below a root folder in a framed FileTreeComponent and listens to its
 * selection. An existing folder the user selects is opened in the tree, stored, then passed to
 * every listener.
 */
#include "framework/gui/files/FolderTreeComponent.h"

namespace vk::pluginCore
{
FolderTreeComponent::FolderTreeComponent (const juce::File& rootFolder, juce::TimeSliceThread& thread)
    : contentsList (&folderFilter, thread), tree (contentsList)
{
    tree.addListener (this);
    addAndMakeVisible (tree);
    setRootFolder (rootFolder);
}

FolderTreeComponent::~FolderTreeComponent()
{
    tree.removeListener (this);
}

void FolderTreeComponent::addListener (Listener* listener)
{
    listeners.add (listener);
}

void FolderTreeComponent::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void FolderTreeComponent::setRootFolder (const juce::File& rootFolder)
{
    rootPath = rootFolder.getFullPathName();
    contentsList.setDirectory (rootFolder, true, false);
}

void FolderTreeComponent::resized()
{
    // The tree is inset one pixel on every side, and clamped so a component under 2 pixels gets an
    // empty tree; for example, 100 x 50 gives (1, 1, 98, 48).
    tree.setBounds (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2));
}

void FolderTreeComponent::selectionChanged()
{
    const auto folder = tree.getSelectedFile (0);

    // An empty path or a folder gone from disk is ignored, keeping the previous choice and telling
    // no listener.
    if (folder.getFullPathName().isEmpty() || ! folder.exists())
        return;

    if (auto* item = tree.getSelectedItem (0))
        item->setOpen (true);

    selectedFolder = folder;
    listeners.call ([this, &folder] (Listener& l) { l.folderChosen (*this, folder); });
}
} // namespace vk::pluginCore
