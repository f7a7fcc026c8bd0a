#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vk::pluginCore
{
class TableLabel;

/** A table of the files of a juce::DirectoryContentsList, one row per entry. Subclasses decide
    the columns (createHeader) and what each cell says (getCellText), and set onFileChosen.

    A left click or a double click on a cell selects its row and reports its file; selection
    changes and the return key report the selected row's file. A right click opens a menu with
    "Reveal in the explorer", which opens the file's folder in the file manager.

    Message thread only. The contents list must outlive the component.
*/
class FileTableComponent : public juce::Component,
                           public juce::TableListBoxModel,
                           public juce::DirectoryContentsDisplayComponent,
                           public juce::ChangeListener
{
public:
    /** A look-and-feel may draw the rows' backgrounds itself. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        virtual void drawFileTableRowBackground (FileTableComponent&, juce::Graphics&, int rowNumber, int width,
                                                 int height, bool rowIsSelected) = 0;
    };

    explicit FileTableComponent (juce::DirectoryContentsList& listToShow);
    ~FileTableComponent() override;

    /** The table's header, made afresh on every resize. */
    virtual std::unique_ptr<juce::TableHeaderComponent> createHeader() = 0;

    /** The text of one cell. */
    virtual juce::String getCellText (const juce::File& file, const juce::DirectoryContentsList::FileInfo& info,
                                      int columnId) = 0;

    /** Called with the file of a clicked, double-clicked or newly selected row (an empty file
        for a row outside the list, such as -1 when nothing is selected). */
    std::function<void (const juce::File&)> onFileChosen;

    juce::TableListBox& getTable() noexcept { return table; }

    //==============================================================================
    // juce::Component
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override {}

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;

    // juce::DirectoryContentsDisplayComponent
    int getNumSelectedFiles() const override;
    juce::File getSelectedFile (int index) const override;
    void deselectAllFiles() override;
    void scrollToTop() override;
    void setSelectedFile (const juce::File&) override;

    // juce::ChangeListener: the contents list has changed
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The context menu of the last right click (kept for the life of the component). */
    const juce::PopupMenu& getContextMenu() const noexcept { return contextMenu; }

private:
    void reportFileAtRow (int row);
    void chooseRowOfLabel (const TableLabel& label, const juce::MouseEvent& e);

    juce::TableListBox table;
    juce::PopupMenu contextMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileTableComponent)
};
} // namespace vk::pluginCore
