/*
 * Tests the framework's file browser components against a small folder tree built fresh for each
 * test under the test home: FileTreeComponent over a juce::DirectoryContentsList, a two-column
 * FileTableComponent subclass, TableLabel and FolderTreeComponent. The lists read their folders on
 * the fixture's juce::TimeSliceThread and report back by message, so most checks pump messages
 * until the list and the tree have settled instead of asserting at once. The FileTable fixture
 * builds on FolderTree and adds a files-only list of the root that has already loaded its two
 * files. Mouse tests drive a TestWindow through DesktopMouse. The reveal-menu test swaps in its
 * own PlatformLauncher launch function to capture the arguments.
 */
#include "framework/gui/files/FileTableComponent.h"
#include "framework/gui/files/FileTreeComponent.h"
#include "framework/gui/files/FolderTreeComponent.h"
#include "framework/gui/files/TableLabel.h"
#include "framework/platform/PlatformLauncher.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/x11/DesktopMouse.h"
#include "tests/support/x11/TestWindow.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vk::pluginCore;
using vk::test::DesktopMouse;
using vk::test::pumpMessagesUntil;
using vk::test::TestWindow;

namespace
{
/** A small folder tree under the test home:

        Alpha/            Inner/deep.txt, a.txt
        beta/             b.txt                   (files only)
        empty/
        linkOnly/         toAlpha -> ../Alpha     (only a link to a folder)
        .hidden/
        file1.txt         "abc"
        Zed.txt
*/
struct FolderTree : ::testing::Test
{
    void SetUp() override
    {
        // A fresh Uuid in the folder name gives each test its own folder, so entries made by one
        // test never show up in another's listing.
        root = vk::test::getTestHome().getChildFile ("FileBrowser-" + juce::Uuid().toString());
        // createDirectory also makes the missing parent Alpha, so Alpha holds the sub-folder Inner
        // that later tests expect an expander for.
        ASSERT_TRUE (root.getChildFile ("Alpha/Inner").createDirectory());
        ASSERT_TRUE (root.getChildFile ("Alpha/Inner/deep.txt").create());
        ASSERT_TRUE (root.getChildFile ("Alpha/a.txt").create());
        ASSERT_TRUE (root.getChildFile ("beta/b.txt").create());
        ASSERT_TRUE (root.getChildFile ("empty").createDirectory());
        ASSERT_TRUE (root.getChildFile ("linkOnly").createDirectory());
        // A relative target resolves from linkOnly's own folder, so toAlpha points at root/Alpha;
        // ::symlink returns 0 on success. This makes linkOnly a folder whose only entry is a link
        // to a folder.
        ASSERT_EQ (::symlink ("../Alpha", root.getChildFile ("linkOnly/toAlpha").getFullPathName().toRawUTF8()), 0);
        ASSERT_TRUE (root.getChildFile (".hidden").createDirectory());
        // Three bytes of text give file1.txt the size 3 that the table's size column shows;
        // Zed.txt stays empty, with size 0.
        ASSERT_TRUE (root.getChildFile ("file1.txt").replaceWithText ("abc"));
        ASSERT_TRUE (root.getChildFile ("Zed.txt").create());

        // The lists scan on this thread, so it must be running before any test makes a
        // DirectoryContentsList with it.
        thread.startThread();
    }

    void TearDown() override
    {
        // Stopped first, allowing 2000 ms, so that no scan still reads the folder while it is
        // removed. false removes the link toAlpha itself without following it.
        thread.stopThread (2000);
        root.deleteRecursively (false);
    }

    juce::File root;
    juce::TimeSliceThread thread { "file browser test" };
};

// Turns an item's children into bare file names by treating each getUniqueName as a path and
// keeping its last part. A null item yields an empty array, so a comparison against expected names
// fails instead of crashing.
juce::StringArray namesOfSubItems (juce::TreeViewItem* item)
{
    juce::StringArray names;
    if (item != nullptr)
        for (int i = 0; i < item->getNumSubItems(); ++i)
            names.add (juce::File (item->getSubItem (i)->getUniqueName()).getFileName());
    return names;
}

// Returns the first child whose path ends in the given name, or null when the item is null or has
// no such child.
juce::TreeViewItem* subItemNamed (juce::TreeViewItem* item, const juce::String& name)
{
    for (int i = 0; item != nullptr && i < item->getNumSubItems(); ++i)
        if (juce::File (item->getSubItem (i)->getUniqueName()).getFileName() == name)
            return item->getSubItem (i);
    return nullptr;
}

// Pumps messages until the list and the controller's scanner have both stopped loading and the
// parent's children match expected exactly and in order. A null parent means the root item.
// Returns false if this never holds while pumpMessagesUntil waits.
bool treeShows (FileTreeComponent& tree, juce::TreeViewItem* parent, const juce::StringArray& expected)
{
    return pumpMessagesUntil ([&] {
        return ! tree.directoryContentsList.isStillLoading()
               && ! tree.getController().getScanner().isStillLoading()
               && namesOfSubItems (parent != nullptr ? parent : tree.getRootItem()) == expected;
    });
}
} // namespace

//==============================================================================
TEST_F (FolderTree, FolderTreeListsFoldersInPathOrderAndOffersExpandersOnlyWhereSubFoldersAre)
{
    // No filter, so only the list's own flags decide what shows; setDirectory asks for folders and
    // not files.
    juce::DirectoryContentsList list (nullptr, thread);
    list.setDirectory (root, true, false);
    FileTreeComponent tree (list);

    // Folders only, hidden ones left out, in the order of their paths (case matters).
    ASSERT_TRUE (treeShows (tree, nullptr, { "Alpha", "beta", "empty", "linkOnly" }))
        << namesOfSubItems (tree.getRootItem()).joinIntoString (", ");

    struct Case
    {
        const char* folder;
        bool expander;
    };

    // linkOnly holds no real sub-folder, only toAlpha, so its expected expander means a link to a
    // folder counts as a sub-folder.
    for (const auto c : { Case { "Alpha", true }, // holds a sub-folder
                          Case { "beta", false }, // holds only a file
                          Case { "empty", false },
                          Case { "linkOnly", true } }) // its only entry is a link to a folder
    {
        auto* item = subItemNamed (tree.getRootItem(), c.folder);
        ASSERT_NE (item, nullptr) << c.folder;
        // mightContainSubItems decides whether the TreeView draws an open/close button, so this
        // checks the expander.
        EXPECT_EQ (item->mightContainSubItems(), c.expander) << c.folder;
    }
}

TEST_F (FolderTree, RowsPaintIntoTheTreesLeftMargin)
{
    // A look whose rows fill far to the left of their own origin: only an item that may draw
    // into the margin left of its indent shows colour there.
    struct WideRowLook : juce::LookAndFeel_V4
    {
        // Fills from x = -200, so paint lands left of the row's origin only if the row may draw
        // outside its own bounds.
        void drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&, const juce::String&,
                                 juce::Image*, const juce::String&, const juce::String&, bool, bool, int,
                                 juce::DirectoryContentsDisplayComponent&) override
        {
            g.setColour (juce::Colours::red);
            g.fillRect (-200, 0, width + 200, height);
        }
    } look;

    juce::DirectoryContentsList list (nullptr, thread);
    list.setDirectory (root, true, false);
    FileTreeComponent tree (list);
    tree.setLookAndFeel (&look);
    // With a black background, red at x = 1 can only come from a row that painted outside its
    // indent.
    tree.setColour (juce::TreeView::backgroundColourId, juce::Colours::black);
    tree.setBounds (0, 0, 200, 200);
    ASSERT_TRUE (treeShows (tree, nullptr, { "Alpha", "beta", "empty", "linkOnly" }));

    auto* beta = subItemNamed (tree.getRootItem(), "beta");
    // getItemPosition(true) gives the row relative to the tree, so its x is the indent; it must
    // exceed 2 for pixel x = 1 to lie left of the row.
    const auto row = beta->getItemPosition (true);
    ASSERT_GT (row.getX(), 2) << "the row is indented";

    const auto picture = tree.createComponentSnapshot (tree.getLocalBounds());
    // Column 1 at mid-row is left of beta's indent, so red there means the row drew into the
    // margin.
    EXPECT_EQ (picture.getPixelAt (1, row.getCentreY()), juce::Colours::red);
    tree.setLookAndFeel (nullptr);
}

TEST_F (FolderTree, OpeningAFolderListsItsSubFoldersAndClosingDropsTheirLists)
{
    juce::DirectoryContentsList list (nullptr, thread);
    list.setDirectory (root, true, false);
    FileTreeComponent tree (list);
    ASSERT_TRUE (treeShows (tree, nullptr, { "Alpha", "beta", "empty", "linkOnly" }));

    auto* alpha = subItemNamed (tree.getRootItem(), "Alpha");
    // The children appear only after a scan of Alpha, which treeShows waits for through the
    // scanner's loading state.
    alpha->setOpen (true);

    // The sub-folder list keeps to folders, as the root list does: "a.txt" is not shown.
    ASSERT_TRUE (treeShows (tree, alpha, { "Inner" })) << namesOfSubItems (alpha).joinIntoString (", ");
    // Opening Alpha registers exactly one open folder with the scanner.
    EXPECT_EQ (tree.getController().getScanner().getNumOpenFolders(), 1);

    alpha->setOpen (false);
    // Checked at once, without pumping messages, so closing the item releases the folder
    // synchronously.
    EXPECT_EQ (tree.getController().getScanner().getNumOpenFolders(), 0);

    // Opening again finds the same item, not a second one.
    alpha->setOpen (true);
    ASSERT_TRUE (treeShows (tree, alpha, { "Inner" }));
}

TEST_F (FolderTree, TreeThatListsFilesShowsThemAndNoExpanders)
{
    juce::DirectoryContentsList list (nullptr, thread);
    list.setDirectory (root, true, true);
    FileTreeComponent tree (list);

    // With files included, names sort by path with upper case first: Alpha, then Zed.txt, then
    // beta, because 'Z' comes before 'b'.
    ASSERT_TRUE (treeShows (tree, nullptr, { "Alpha", "Zed.txt", "beta", "empty", "file1.txt", "linkOnly" }))
        << namesOfSubItems (tree.getRootItem()).joinIntoString (", ");

    // The test expects no item to offer an expander when files are listed, not even Alpha with its
    // sub-folder.
    for (int i = 0; i < tree.getRootItem()->getNumSubItems(); ++i)
        EXPECT_FALSE (tree.getRootItem()->getSubItem (i)->mightContainSubItems())
            << tree.getRootItem()->getSubItem (i)->getUniqueName();
}

TEST_F (FolderTree, FolderThatTheFilterRejectsOffersNoExpander)
{
    // The filter's verdict on "Alpha" is switched after the folder was listed, as a filter
    // that depends on user settings would be.
    struct SwitchableFilter : juce::FileFilter
    {
        SwitchableFilter() : juce::FileFilter ("switchable") {}
        bool isFileSuitable (const juce::File&) const override { return true; }
        // Rejects only Alpha, and only once rejectAlpha is set; files always pass.
        bool isDirectorySuitable (const juce::File& f) const override { return ! (rejectAlpha && f.getFileName() == "Alpha"); }
        bool rejectAlpha = false;
    } filter;

    juce::DirectoryContentsList list (&filter, thread);
    list.setDirectory (root, true, false);
    FileTreeComponent tree (list);
    ASSERT_TRUE (treeShows (tree, nullptr, { "Alpha", "beta", "empty", "linkOnly" }));

    auto* alpha = subItemNamed (tree.getRootItem(), "Alpha");
    EXPECT_TRUE (alpha->mightContainSubItems());

    // No rescan happens between the two checks, so the test expects the item to ask the filter
    // again each time.
    filter.rejectAlpha = true;
    EXPECT_FALSE (alpha->mightContainSubItems());
    // linkOnly keeps its expander even though its link leads to Alpha, so the folder-level
    // rejection does not reach it here.
    EXPECT_TRUE (subItemNamed (tree.getRootItem(), "linkOnly")->mightContainSubItems());

    // Read again, the list leaves the folder out altogether.
    tree.refresh();
    EXPECT_TRUE (treeShows (tree, nullptr, { "beta", "empty", "linkOnly" }));
}

TEST_F (FolderTree, TreeFollowsTheFolderOnDiskAndANewRoot)
{
    juce::DirectoryContentsList list (nullptr, thread);
    list.setDirectory (root, true, false);
    FileTreeComponent tree (list);
    ASSERT_TRUE (treeShows (tree, nullptr, { "Alpha", "beta", "empty", "linkOnly" }));

    // One folder removed and one added on disk; the list sees neither until refresh rescans.
    ASSERT_TRUE (root.getChildFile ("empty").deleteRecursively());
    ASSERT_TRUE (root.getChildFile ("Added").createDirectory());
    tree.refresh();
    // Added sorts before Alpha: both start with upper case A, and 'd' comes before 'l'.
    ASSERT_TRUE (treeShows (tree, nullptr, { "Added", "Alpha", "beta", "linkOnly" }))
        << namesOfSubItems (tree.getRootItem()).joinIntoString (", ");

    // Only the list's directory changes, with no call on the tree, and that alone makes the tree
    // rebuild from the new root.
    list.setDirectory (root.getChildFile ("Alpha"), true, false);
    ASSERT_TRUE (treeShows (tree, nullptr, { "Inner" }));
}

TEST_F (FolderTree, SelectingAFileSelectsItsItemOrClearsTheSelection)
{
    juce::DirectoryContentsList list (nullptr, thread);
    list.setDirectory (root, true, false);
    FileTreeComponent tree (list);

    // Asked before the folder was read: resolved once the item exists.
    tree.setSelectedFile (root.getChildFile ("beta"));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tree.getNumSelectedFiles() == 1; }));
    EXPECT_EQ (tree.getSelectedFile (0), root.getChildFile ("beta"));

    // A file the list lacks clears the selection, and getSelectedFile(0) with nothing selected
    // returns a default juce::File.
    tree.setSelectedFile (root.getChildFile ("nowhere"));
    EXPECT_EQ (tree.getNumSelectedFiles(), 0);
    EXPECT_EQ (tree.getSelectedFile (0), juce::File());

    tree.setSelectedFile (root.getChildFile ("empty"));
    tree.deselectAllFiles();
    EXPECT_EQ (tree.getNumSelectedFiles(), 0);
}

TEST_F (FolderTree, SelectingAFileTheListHasReadButNotYetReportedWaitsForTheReport)
{
    // The list reads its folder on another thread and reports by message: asked in between,
    // a file it holds is selected once the report arrives; a file it lacks clears the selection.
    struct Case
    {
        const char* name;
        int selected;
    };
    for (const auto c : { Case { "beta", 1 }, Case { "nowhere", 0 } })
    {
        juce::DirectoryContentsList list (nullptr, thread);
        list.setDirectory (root, true, false);
        FileTreeComponent tree (list);

        // Waits up to 5000 ms without pumping messages, so the list finishes reading while its
        // report to the tree is still queued.
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while (list.isStillLoading() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (1); // no messages: the report waits
        // If the scan outlasts the wait, the in-between state this test checks can't be reached,
        // so the test stops here.
        ASSERT_FALSE (list.isStillLoading());

        // Asked in the gap between the list finishing and the tree hearing about it.
        tree.setSelectedFile (root.getChildFile (c.name));
        ASSERT_TRUE (treeShows (tree, nullptr, { "Alpha", "beta", "empty", "linkOnly" })) << c.name;
        // treeShows returns as soon as the names match, so one more round of pending messages lets
        // a queued selection step finish before the count.
        vk::test::handlePendingMessages();
        EXPECT_EQ (tree.getNumSelectedFiles(), c.selected) << c.name;
        if (c.selected == 1)
            EXPECT_EQ (tree.getSelectedFile (0), root.getChildFile (c.name));
    }
}

TEST_F (FolderTree, ItemHeightAndDragDescriptionReachTheItems)
{
    juce::DirectoryContentsList list (nullptr, thread);
    list.setDirectory (root, true, false);
    FileTreeComponent tree (list);
    ASSERT_TRUE (treeShows (tree, nullptr, { "Alpha", "beta", "empty", "linkOnly" }));

    auto* item = tree.getRootItem()->getSubItem (0);
    // 22 is the item height before any setItemHeight call, and the drag description starts empty.
    EXPECT_EQ (item->getItemHeight(), 22);
    EXPECT_TRUE (item->getDragSourceDescription().toString().isEmpty());

    // Set on the tree after the items exist; the test expects items already built to see the new
    // values.
    tree.setItemHeight (30);
    tree.setDragAndDropDescription ("presets");
    EXPECT_EQ (item->getItemHeight(), 30);
    EXPECT_EQ (item->getDragSourceDescription().toString(), "presets");
}

//==============================================================================
namespace
{
/** Two columns: the file's name (1) and its size in bytes (2). */
class NameAndSizeTable : public FileTableComponent
{
public:
    using FileTableComponent::FileTableComponent;

    // Counts calls so a test can check that the table builds its header only once.
    std::unique_ptr<juce::TableHeaderComponent> createHeader() override
    {
        ++headersMade;
        auto header = std::make_unique<juce::TableHeaderComponent>();
        header->addColumn ("Name", 1, 200);
        header->addColumn ("Size", 2, 100);
        return header;
    }

    juce::String getCellText (const juce::File& file, const juce::DirectoryContentsList::FileInfo& info,
                              int columnId) override
    {
        // Any column id other than 1 gets the size, so an unknown id still shows the byte count.
        return columnId == 1 ? file.getFileName() : juce::String (info.fileSize);
    }

    int headersMade = 0;
};

struct FileTable : FolderTree
{
    void SetUp() override
    {
        FolderTree::SetUp();
        // Files and no folders: of the root's entries only file1.txt and Zed.txt qualify, since
        // .hidden is a folder, so SetUp waits for exactly 2.
        list.setDirectory (root, false, true);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! list.isStillLoading() && list.getNumFiles() == 2; }));
    }

    // Row index of a file in the list's own order, or -1 if absent. The table's rows follow this
    // order, so tests can find a cell without assuming a sort.
    int rowOf (const juce::String& name) const
    {
        for (int i = 0; i < list.getNumFiles(); ++i)
            if (list.getFile (i).getFileName() == name)
                return i;
        return -1;
    }

    // Initialised after the base, so FolderTree's thread already exists when the list takes it,
    // and the list is destroyed before the thread.
    juce::DirectoryContentsList list { nullptr, thread };
};

// Null if the cell has no component yet or its component is not a TableLabel.
TableLabel* labelAt (NameAndSizeTable& table, int column, int row)
{
    return dynamic_cast<TableLabel*> (table.getTable().getCellComponent (column, row));
}
} // namespace

TEST_F (FileTable, RowsShowTheCellTextsOfTheListedFiles)
{
    NameAndSizeTable table (list);
    table.setSize (300, 200);
    // updateContent builds the row components now, so cells can be read without pumping messages.
    table.getTable().updateContent();

    EXPECT_EQ (table.getNumRows(), 2);
    EXPECT_EQ (table.headersMade, 1);
    EXPECT_EQ (table.getTable().getHeader().getHeight(), 20); // a tenth of 200
    EXPECT_EQ (table.getTable().getHeader().getNumColumns (true), 2);

    struct Case
    {
        const char* file;
        int column;
        const char* text;
    };

    // The sizes 3 and 0 come from the contents SetUp wrote, through getCellText's size branch.
    for (const auto c : { Case { "file1.txt", 1, "file1.txt" }, Case { "file1.txt", 2, "3" },
                          Case { "Zed.txt", 1, "Zed.txt" }, Case { "Zed.txt", 2, "0" } })
    {
        const int row = rowOf (c.file);
        auto* label = labelAt (table, c.column, row);
        ASSERT_NE (label, nullptr) << c.file << " " << c.column;
        EXPECT_EQ (label->getText(), c.text);
        EXPECT_EQ (label->row, row);
        EXPECT_EQ (label->column, c.column);
    }

    // A cell of a row outside the list stays empty.
    auto* outside = dynamic_cast<TableLabel*> (table.refreshComponentForCell (5, 1, false, nullptr));
    ASSERT_NE (outside, nullptr);
    EXPECT_TRUE (outside->getText().isEmpty());
    delete outside;

    // The list changing on disk reaches the table.
    ASSERT_TRUE (root.getChildFile ("new.txt").create());
    list.refresh();
    // Waits until the rescan reaches the table and a name cell exists for new.txt; rowOf is called
    // again each time because the row only appears after the rescan.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return labelAt (table, 1, rowOf ("new.txt")) != nullptr; }));
    EXPECT_EQ (table.getNumRows(), 3);
}

TEST_F (FileTable, LeftClickReportsTheFileRightClickOpensTheRevealMenuInstead)
{
    TestWindow window (320, 220);
    NameAndSizeTable table (list);
    table.setBounds (10, 10, 300, 200);
    window.addAndMakeVisible (table);
    table.getTable().updateContent();

    juce::Array<juce::File> reported;
    table.onFileChosen = [&] (const juce::File& f) { reported.add (f); };

    const int row = rowOf ("Zed.txt");
    auto* label = labelAt (table, 1, row);
    ASSERT_NE (label, nullptr);

    DesktopMouse mouse (window);
    // A right click must neither report nor select the file; it opens the one-item context menu
    // instead.
    mouse.click (*label, label->getLocalBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (reported.isEmpty());
    EXPECT_EQ (table.getNumSelectedFiles(), 0);
    ASSERT_EQ (table.getContextMenu().getNumItems(), 1);
    // dismissAllActiveMenus returns true only if a menu was open, which confirms that the right
    // click showed it.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu was shown";

    juce::StringArray launched;
    // Captures the arguments the reveal item would launch, and is cleared right after so later
    // code uses the normal launcher again.
    PlatformLauncher::setLaunchFunctionForTesting ([&] (const juce::StringArray& args) { launched = args; return true; });
    juce::PopupMenu::MenuItemIterator items (table.getContextMenu());
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Reveal in the explorer");
    items.getItem().action();
    PlatformLauncher::setLaunchFunctionForTesting ({});
    // Revealing targets the file's folder, so the root path must be among the arguments.
    EXPECT_TRUE (launched.contains (root.getFullPathName())) << launched.joinIntoString (" ");

    mouse.click (*label, label->getLocalBounds().getCentre(), juce::ModifierKeys::leftButtonModifier);
    ASSERT_FALSE (reported.isEmpty());
    EXPECT_EQ (reported.getLast(), root.getChildFile ("Zed.txt"));
    EXPECT_EQ (table.getNumSelectedFiles(), 1);
    EXPECT_EQ (table.getSelectedFile (0), root.getChildFile ("Zed.txt"));

    // A double click on the other row selects and reports that one.
    auto* other = labelAt (table, 2, rowOf ("file1.txt"));
    ASSERT_NE (other, nullptr);
    // Clicks the size column this time, so any cell of a row reports its file, not only the name
    // cell.
    mouse.doubleClick (*other, other->getLocalBounds().getCentre(), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (reported.getLast(), root.getChildFile ("file1.txt"));
    EXPECT_EQ (table.getSelectedFile (0), root.getChildFile ("file1.txt"));

    // Nothing selected reports an empty file.
    table.deselectAllFiles();
    EXPECT_EQ (reported.getLast(), juce::File());
}

TEST_F (FileTable, SelectingAFileSelectsItsRowAndAnUnlistedFileChangesNothing)
{
    NameAndSizeTable table (list);
    table.setSize (300, 200);

    table.setSelectedFile (root.getChildFile ("file1.txt"));
    EXPECT_EQ (table.getNumSelectedFiles(), 1);
    EXPECT_EQ (table.getSelectedFile (0), root.getChildFile ("file1.txt"));

    table.setSelectedFile (root.getChildFile ("Alpha")); // a folder: not in a files-only list
    // The earlier selection survives the failed request, unlike FileTreeComponent, which clears it
    // for an unknown file.
    EXPECT_EQ (table.getSelectedFile (0), root.getChildFile ("file1.txt"));

    table.deselectAllFiles();
    EXPECT_EQ (table.getNumSelectedFiles(), 0);
}

TEST_F (FileTable, RowBackgroundIsTheListColourWithABrighterRoundedBandWhenSelected)
{
    NameAndSizeTable table (list);
    // A fixed list colour, so painted pixels can be compared with it and with its brighter form.
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff204060));

    juce::Image picture (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (picture);
        // Painted straight into an image with no window: row 0, selected, 40 by 20.
        table.paintRowBackground (g, 0, 40, 20, true);
    }

    const auto brighter = juce::Colour (0xff204060).brighter (0.1f);
    // brighter(0.1) scales each channel's distance from 255 by 1/1.1. For red, 0x20 is 32, and 255
    // − 223 × 0.90909 ≈ 52.27, which the uint8 cast truncates to 52.
    EXPECT_EQ (brighter.getRed(), (juce::uint8) (255 - (255 - 0x20) * 0.90909088)); // JUCE's brighter by 0.1
    EXPECT_EQ (picture.getPixelAt (20, 10), brighter);
    EXPECT_EQ (picture.getPixelAt (0, 0), juce::Colour (0xff204060)); // outside the rounded corner

    // A look that draws the rows itself is left to do so.
    struct RowLook : juce::LookAndFeel_V4, FileTableComponent::LookAndFeelMethods
    {
        // Records each call, so the test can tell that the table handed painting to the look with
        // the row and selection it was given.
        void drawFileTableRowBackground (FileTableComponent&, juce::Graphics& g, int row, int, int, bool selected) override
        {
            calls.add (juce::String (row) + (selected ? " selected" : ""));
            g.fillAll (juce::Colours::red);
        }
        juce::StringArray calls;
    } look;

    table.setLookAndFeel (&look);
    {
        juce::Graphics g (picture);
        table.paintRowBackground (g, 1, 40, 20, false);
    }
    table.setLookAndFeel (nullptr);
    // A single call for row 1 with no selected suffix, and red in the middle, so no default band
    // was painted over the look's result.
    EXPECT_EQ (look.calls, juce::StringArray ("1"));
    EXPECT_EQ (picture.getPixelAt (20, 10), juce::Colours::red);
}

TEST (TableLabel, TakesItsFontHeightFromItsOwnHeight)
{
    TableLabel label;
    label.setSize (100, 20);
    // Height 20 gives font height 14 and height 30 gives 21, so the label keeps its font at seven
    // tenths of its own height.
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);
    EXPECT_FALSE (label.getFont().isBold());

    label.setSize (100, 30);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 21.0f);
}

//==============================================================================
TEST_F (FolderTree, FolderTreeComponentReportsTheChosenFolderAndOpensIt)
{
    FolderTreeComponent folders (root, thread);
    folders.setSize (200, 300);
    // The tree sits one pixel in from each edge: 200 × 300 becomes 198 × 298 at (1, 1).
    EXPECT_EQ (folders.getTree().getBounds(), juce::Rectangle<int> (1, 1, 198, 298));

    struct Recorder : FolderTreeComponent::Listener
    {
        void folderChosen (FolderTreeComponent&, const juce::File& folder) override { chosen.add (folder); }
        juce::Array<juce::File> chosen;
    } recorder;
    folders.addListener (&recorder);

    ASSERT_TRUE (treeShows (folders.getTree(), nullptr, { "Alpha", "beta", "empty", "linkOnly" }));

    auto* alpha = subItemNamed (folders.getTree().getRootItem(), "Alpha");
    // Selecting in code, without the mouse, is enough to report the folder once, record it as
    // selected and open the item.
    alpha->setSelected (true, true);

    ASSERT_EQ (recorder.chosen.size(), 1);
    EXPECT_EQ (recorder.chosen[0], root.getChildFile ("Alpha"));
    EXPECT_EQ (folders.getSelectedFolder(), root.getChildFile ("Alpha"));
    EXPECT_TRUE (alpha->isOpen());
    // Opened by the selection, Alpha then lists its sub-folder as any opened item does.
    EXPECT_TRUE (treeShows (folders.getTree(), alpha, { "Inner" }));

    // recorder is destroyed before folders, so it is removed first and folders is left with no
    // pointer to a dead listener.
    folders.removeListener (&recorder);
}
