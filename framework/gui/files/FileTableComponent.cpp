/*
 * Shows a directory contents list in a TableListBox whose model is this component. Each cell is a
 * TableLabel that the table reuses across refreshes. The labels take the mouse, so this component
 * listens to each of them: mouseDown and mouseDoubleClick select rows and report files, and a
 * right click builds the context menu. Changes of the contents list trigger updateContent, and
 * every file report passes through reportFileAtRow to onFileChosen.
 */
#include "framework/gui/files/FileTableComponent.h"

#include "framework/gui/files/TableLabel.h"
#include "framework/platform/PlatformLauncher.h"

namespace vk::pluginCore
{
FileTableComponent::FileTableComponent (juce::DirectoryContentsList& listToShow)
    : juce::DirectoryContentsDisplayComponent (listToShow)
{
    table.setModel (this);
    addAndMakeVisible (table);
    directoryContentsList.addChangeListener (this);
}

FileTableComponent::~FileTableComponent()
{
    directoryContentsList.removeChangeListener (this);
    // The model is cleared so the table, destroyed after this body, keeps no pointer back to this
    // component.
    table.setModel (nullptr);
}

//==============================================================================
void FileTableComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ListBox::backgroundColourId));
}

void FileTableComponent::resized()
{
    table.setBounds (getLocalBounds());
    // setHeader takes ownership of the subclass's fresh header, replacing the previous one.
    table.setHeader (createHeader());

    // The header keeps its place and width and takes a tenth of the height; setHeaderHeight
    // then lets the table lay itself out.
    table.setHeaderHeight ((int) (getHeight() * 0.1));
}

void FileTableComponent::lookAndFeelChanged()
{
    // The popup menu follows the component's look-and-feel, so it is drawn in the same style.
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void FileTableComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    table.updateContent();
}

//==============================================================================
int FileTableComponent::getNumRows()
{
    return directoryContentsList.getNumFiles();
}

void FileTableComponent::paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected)
{
    // A look-and-feel implementing LookAndFeelMethods draws the whole background; otherwise the
    // row is filled plainly, and a selected row gets a brighter rounded highlight.
    if (auto* look = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
    {
        look->drawFileTableRowBackground (*this, g, rowNumber, width, height, rowIsSelected);
        return;
    }

    const auto background = findColour (juce::ListBox::backgroundColourId);
    g.setColour (background);
    g.fillRect (0, 0, width, height);

    if (rowIsSelected)
    {
        g.setColour (background.brighter (0.1f));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, (float) height * 0.25f);
    }
}

juce::Component* FileTableComponent::refreshComponentForCell (int rowNumber, int columnId, bool,
                                                              juce::Component* existingComponentToUpdate)
{
    // Anything the table hands back that is not a TableLabel is deleted and replaced; the table
    // keeps the returned component.
    auto* label = dynamic_cast<TableLabel*> (existingComponentToUpdate);

    if (label == nullptr)
    {
        delete existingComponentToUpdate;
        label = new TableLabel();

        // The label covers its cell, so the table's row never sees the mouse: this component
        // handles the label's clicks instead.
        label->addMouseListener (this, false);
    }

    // Row and column are set on every refresh because the table reuses a label for other rows as
    // it scrolls.
    label->row = rowNumber;
    label->column = columnId;

    juce::DirectoryContentsList::FileInfo info;
    // A row whose info cannot be read shows empty text.
    const auto text = directoryContentsList.getFileInfo (rowNumber, info)
                          ? getCellText (directoryContentsList.getFile (rowNumber), info, columnId)
                          : juce::String();

    label->setText (text, juce::dontSendNotification);
    return label;
}

void FileTableComponent::reportFileAtRow (int row)
{
    // getFile answers an empty file for a row outside the list.
    if (onFileChosen != nullptr)
        onFileChosen (directoryContentsList.getFile (row));
}

void FileTableComponent::cellClicked (int rowNumber, int, const juce::MouseEvent&)
{
    reportFileAtRow (rowNumber);
}

void FileTableComponent::cellDoubleClicked (int rowNumber, int, const juce::MouseEvent&)
{
    reportFileAtRow (rowNumber);
}

void FileTableComponent::selectedRowsChanged (int lastRowSelected)
{
    reportFileAtRow (lastRowSelected);
}

void FileTableComponent::returnKeyPressed (int lastRowSelected)
{
    reportFileAtRow (lastRowSelected);
}

//==============================================================================
void FileTableComponent::mouseDown (const juce::MouseEvent& e)
{
    auto* label = dynamic_cast<TableLabel*> (e.eventComponent);
    if (label == nullptr || ! table.isParentOf (label))
        return;

    // Any click but a right click selects and reports the row.
    if (! e.mods.isRightButtonDown())
    {
        chooseRowOfLabel (*label, e);
        return;
    }

    // The file is captured by value, so the menu action does not depend on the row still holding
    // it.
    const auto file = directoryContentsList.getFile (label->row);

    // The one menu is cleared and rebuilt on each right click.
    contextMenu.clear();
    contextMenu.addItem (juce::translate ("Reveal in the explorer"), [file] {
        // The file manager is started with the folder as its one argument, never through a
        // shell, so no character of a file name can change what runs.
        PlatformLauncher::openFolder (file.isDirectory() ? file : file.getParentDirectory());
    });

    contextMenu.showMenuAsync (juce::PopupMenu::Options()
                                   .withMousePosition()
                                   .withStandardItemHeight (juce::roundToInt (table.getRowHeight() * 0.75)));
}

void FileTableComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* label = dynamic_cast<TableLabel*> (e.eventComponent); label != nullptr && table.isParentOf (label))
        chooseRowOfLabel (*label, e);
}

void FileTableComponent::chooseRowOfLabel (const TableLabel& label, const juce::MouseEvent& e)
{
    // The row is selected, and the event passed to the table in its own coordinates, only when it
    // is not already the first selected row. The file is reported either way.
    if (table.getSelectedRow (0) != label.row)
    {
        table.selectRow (label.row, false, true);
        table.mouseDown (e.getEventRelativeTo (&table));
    }

    reportFileAtRow (label.row);
}

//==============================================================================
int FileTableComponent::getNumSelectedFiles() const
{
    return table.getNumSelectedRows();
}

juce::File FileTableComponent::getSelectedFile (int index) const
{
    // An index past the selection gives row -1, and so an empty file.
    return directoryContentsList.getFile (table.getSelectedRow (index));
}

void FileTableComponent::deselectAllFiles()
{
    table.deselectAllRows();
}

void FileTableComponent::scrollToTop()
{
    table.getVerticalScrollBar().setCurrentRangeStart (0);
}

void FileTableComponent::setSelectedFile (const juce::File& file)
{
    // While the list is still loading the request is ignored, not kept for later.
    if (directoryContentsList.isStillLoading())
        return;

    // Counts down from the last row; the first matching row found is selected.
    for (int i = directoryContentsList.getNumFiles(); --i >= 0;)
    {
        if (directoryContentsList.getFile (i) == file)
        {
            // updateContent brings the table's row count in line with the list, so row i exists
            // before it is selected.
            table.updateContent();
            table.selectRow (i);
            return;
        }
    }
}
} // namespace vk::pluginCore
