/*
 * Tests PresetsBar, made of a preset name button and previous and next arrows, against a
 * StateTestProcessor whose PresetsManager works on real folders under the test home. The fixture
 * writes preset files and symbolic links. Each test builds the menu, reads it back as text through
 * describeMenu, and checks the list of preset files that the menu ids index into. Clicks, menu
 * results and dialogs all end in calls on the manager. Dialog tests drive JUCE's own file chooser
 * and alert windows: they find them on the desktop and pump messages until the windows appear or
 * close.
 */
#include "framework/gui/presets/PresetsBar.h"
#include "framework/gui/presets/PresetsBarIcons.h"
#include "framework/platform/PlatformLauncher.h"
#include "tests/framework/StateTestProcessor.h"
#include "tests/framework/gui/presets/PopupMenuText.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestEditor.h"
#include "tests/support/UnwritableFile.h"
#include "tests/support/x11/DesktopMouse.h"
#include "tests/support/x11/TestWindow.h"
#include "tests/support/x11/XServerGrab.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace vk::pluginCore;
using vk::pluginCore::test::describeMenu;
using vk::pluginCore::test::StateTestProcessor;
using vk::test::DesktopMouse;
using vk::test::pumpMessagesUntil;
using vk::test::TestWindow;

namespace
{
// Puts a newline in front, so a failure message prints each line on its own line below the
// assertion.
juce::String joined (const juce::StringArray& lines)
{
    return "\n" + lines.joinIntoString ("\n");
}

/** A processor with real preset folders below the test home:

        user/      a.b.vkpreset, preset 1.vkpreset, Preset 2.vkpreset, preset 10.vkpreset,
                   .hidden.vkpreset, notes.txt, NoPresets/readme.txt,
                   Sub/x.vkpreset, Sub/Deeper/y.vkpreset, Sub/loop -> user (a link loop),
                   Linked -> designer/Pads (a link to a folder elsewhere)
        factory/   Init.vkpreset (the init preset), Bass.vkpreset
        designer/  Pads/Pad.vkpreset
*/
struct PresetsBarFixture : ::testing::Test
{
    void SetUp() override
    {
        // The processor comes first because writePreset writes through its manager, so every test
        // file is a preset that the manager itself produced.
        processor = std::make_unique<StateTestProcessor> (folders);
        user = juce::File (folders.userPresetsFolder);
        factory = juce::File (folders.factoryPresetsFolder);
        designer = juce::File (folders.designerPresetsFolder);

        for (auto* path : { "a.b.vkpreset", "preset 1.vkpreset", "Preset 2.vkpreset", "preset 10.vkpreset",
                            ".hidden.vkpreset", "Sub/x.vkpreset", "Sub/Deeper/y.vkpreset" })
            writePreset (user.getChildFile (path));

        writePreset (factory.getChildFile ("Init.vkpreset"));
        writePreset (factory.getChildFile ("Bass.vkpreset"));
        writePreset (designer.getChildFile ("Pads/Pad.vkpreset"));

        ASSERT_TRUE (user.getChildFile ("notes.txt").replaceWithText ("not a preset"));
        ASSERT_TRUE (user.getChildFile ("NoPresets/readme.txt").create());
        // Sub/loop points back at the user folder, so a walk that followed every link would never
        // end. Linked points into designer, so one link is expected to be followed. A failed
        // symlink stops the test instead of leaving a misleading tree.
        ASSERT_EQ (::symlink (user.getFullPathName().toRawUTF8(), user.getChildFile ("Sub/loop").getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::symlink (designer.getChildFile ("Pads").getFullPathName().toRawUTF8(),
                              user.getChildFile ("Linked").getFullPathName().toRawUTF8()),
                   0);

        // Each test starts with no current preset and nothing unsaved.
        manager().setCurrentPresetFile ({});
        manager().setDirty (false);
    }

    void TearDown() override
    {
        // The bar goes before the processor whose manager it was built on. The launch hook is
        // cleared so that a lambda capturing a test's locals does not outlive them.
        bar.reset();
        processor.reset();
        PlatformLauncher::setLaunchFunctionForTesting ({});
    }

    void writePreset (const juce::File& file)
    {
        // Creates the parent folder first, so nested paths such as Sub/Deeper/y.vkpreset can be
        // written. A failed write stops the test and names the file.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (manager().writePresetFile (file, false)) << file.getFullPathName();
    }

    PresetsManager& manager() { return processor->presetsManager; }

    PresetsBar& makeBar()
    {
        // Warnings go into a list instead of a message box, so tests can count and read them
        // without any window.
        bar = std::make_unique<PresetsBar> (manager());
        bar->showWarning = [this] (const juce::String& title, const juce::String& message) {
            warnings.add (title + ": " + message);
        };
        return *bar;
    }

    /** Clicks an arrow the way a user would reach it (the button's own click road). */
    void clickAndWaitForLoad (juce::Button& button)
    {
        // Waits until the current preset file changes, up to a limit of 500. A click that loads
        // nothing simply runs the wait out.
        const auto before = manager().getCurrentPresetFile();
        button.triggerClick();
        pumpMessagesUntil ([&] { return manager().getCurrentPresetFile() != before; }, 500);
    }

    PresetsFolders folders = vk::pluginCore::test::makeTestPresetsFolders ("bar");
    std::unique_ptr<StateTestProcessor> processor;
    std::unique_ptr<PresetsBar> bar;
    juce::File user, factory, designer;
    juce::StringArray warnings;
};
} // namespace

//==============================================================================
TEST_F (PresetsBarFixture, MenuListsTheFoldersInNaturalOrderWithItsIdsAndStopsAtTheLinkLoop)
{
    // The fixed items keep ids 1 to 4 whether they are enabled or not, so preset ids run from 5 to
    // 13 in menu order, depth-first through submenus. getPresetFiles holds the same files in the
    // same order, so id 5 + i loads entry i. The linked preset is listed by its path through the
    // link.
    auto& b = makeBar();
    b.buildPresetsMenu();

    const juce::StringArray expected {
        "1 Save (disabled)",
        "2 Save as...",
        "---",
        "3 Init",
        "4 Show presets location...",
        "# User Presets",
        "5 a.b",    // everything before the last dot
        "Linked >", // a link to a folder elsewhere is followed
        "  6 Pad",
        "7 preset 1", // natural order, letters without regard to case
        "8 Preset 2",
        "9 preset 10",
        "Sub >", // NoPresets (no preset inside) and notes.txt are left out
        "  Deeper >",
        "    10 y",
        "  11 x", // Sub/loop leads back to the user folder: not followed
        "# Vaskor Presets",
        "12 Bass", // the init preset is not listed among the presets
        "# Designer Presets",
        "Pads >",
        "  13 Pad",
    };

    EXPECT_EQ (describeMenu (b.getPresetsMenu()), expected) << joined (describeMenu (b.getPresetsMenu()));

    EXPECT_EQ (b.getFirstPresetItemId(), 5);
    const juce::StringArray files {
        user.getChildFile ("a.b.vkpreset").getFullPathName(),
        user.getChildFile ("Linked/Pad.vkpreset").getFullPathName(),
        user.getChildFile ("preset 1.vkpreset").getFullPathName(),
        user.getChildFile ("Preset 2.vkpreset").getFullPathName(),
        user.getChildFile ("preset 10.vkpreset").getFullPathName(),
        user.getChildFile ("Sub/Deeper/y.vkpreset").getFullPathName(),
        user.getChildFile ("Sub/x.vkpreset").getFullPathName(),
        factory.getChildFile ("Bass.vkpreset").getFullPathName(),
        designer.getChildFile ("Pads/Pad.vkpreset").getFullPathName(),
    };
    EXPECT_EQ (b.getPresetFiles(), files) << joined (b.getPresetFiles());

    // Rebuilding starts afresh.
    b.buildPresetsMenu();
    // The same count shows that a second build replaces the list instead of adding to it.
    EXPECT_EQ (b.getPresetFiles().size(), files.size());
}

TEST_F (PresetsBarFixture, ASubFolderHoldingPresetsIsListedEvenWhenTheMenuShowsNoneOfThem)
{
    // Hidden presets count as presets of the folder, but the menu leaves them out. The folder is
    // listed all the same, as every folder with presets is, greyed: there is nothing in it to load.
    writePreset (user.getChildFile ("Attic/.old.vkpreset"));
    writePreset (factory.getChildFile ("Defaults/.keep.vkpreset"));
    // Cleared again after the extra writes, so the menu is built with no current preset, as in
    // SetUp.
    manager().setCurrentPresetFile ({});

    auto& b = makeBar();
    b.buildPresetsMenu();
    const auto lines = describeMenu (b.getPresetsMenu());

    EXPECT_EQ (lines[lines.indexOf ("5 a.b") + 1], "Attic > (disabled)") << joined (lines);
    EXPECT_EQ (lines[lines.indexOf ("# Vaskor Presets") + 1], "12 Bass") << joined (lines);
    EXPECT_EQ (lines[lines.indexOf ("# Vaskor Presets") + 2], "Defaults > (disabled)") << joined (lines);
    EXPECT_EQ (b.getPresetFiles().size(), 9) << "nothing more to load";
}

TEST_F (PresetsBarFixture, MenuMarksTheCurrentPresetAndOffersSaveOnlyForAWritableUserPreset)
{
    // Ticks mark the current preset and every submenu on the way to it, if it is listed. Save is
    // enabled only for an existing, writable file in the user folder. Bass is ticked but cannot be
    // saved. A missing file, or a name that differs only in case, gets neither a tick nor Save,
    // since the file system tells the cases apart.
    auto& b = makeBar();

    struct Case
    {
        const char* current; // relative to the presets base folder; empty for none
        bool saveEnabled;
        juce::StringArray tickedLines;
    };

    const Case cases[] = {
        { "", false, {} },
        { "user/preset 1.vkpreset", true, { "7 preset 1 (ticked)" } },
        { "user/Sub/x.vkpreset", true, { "Sub > (ticked)", "  11 x (ticked)" } },
        { "user/Sub/Deeper/y.vkpreset", true, { "Sub > (ticked)", "  Deeper > (ticked)", "    10 y (ticked)" } },
        { "factory/Bass.vkpreset", false, { "12 Bass (ticked)" } }, // not a user preset
        { "user/missing.vkpreset", false, {} },                     // no such file
        { "user/PRESET 1.vkpreset", false, {} },                    // another file on this system
    };

    const auto base = user.getParentDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        // An empty path means no current preset. The others are resolved against the folder that
        // holds user, factory and designer.
        manager().setCurrentPresetFile (juce::String (c.current).isEmpty() ? juce::File() : base.getChildFile (c.current));
        b.buildPresetsMenu();
        const auto lines = describeMenu (b.getPresetsMenu());

        EXPECT_EQ (lines[0], c.saveEnabled ? "1 Save" : "1 Save (disabled)");

        juce::StringArray ticked;
        for (const auto& line : lines)
            if (line.endsWith ("(ticked)"))
                ticked.add (line);
        EXPECT_EQ (ticked, c.tickedLines) << joined (ticked);
    }
}

TEST_F (PresetsBarFixture, SaveIsDisabledForAPresetThatCannotBeWritten)
{
    const auto preset = user.getChildFile ("preset 1.vkpreset");
    auto& b = makeBar();
    manager().setCurrentPresetFile (preset);

    {
        const vk::test::ScopedUnwritable locked (preset);
        // A process that can write the file anyway cannot show this case, so the test is skipped
        // instead of failing.
        if (! locked.isUnwritable())
            GTEST_SKIP() << "this process can make no file unwritable to itself";

        b.buildPresetsMenu();
        EXPECT_EQ (describeMenu (b.getPresetsMenu())[0], "1 Save (disabled)");
    }

    {
        // A writable file in a folder that cannot take the temporary file the write goes through.
        const vk::test::ScopedUnwritable locked (user);
        b.buildPresetsMenu();
        EXPECT_EQ (describeMenu (b.getPresetsMenu())[0], "1 Save (disabled)");
    }

    // Once each locked block has ended, Save must be enabled again.
    b.buildPresetsMenu();
    EXPECT_EQ (describeMenu (b.getPresetsMenu())[0], "1 Save");
}

TEST_F (PresetsBarFixture, InitItemOnlyWhenTheInitPresetIsThere)
{
    auto& b = makeBar();
    // Deleting the init preset drops item 3 but leaves the other fixed ids as they are, so Show
    // presets location keeps id 4 and moves up to index 3.
    ASSERT_TRUE (juce::File (folders.initPresetFile).deleteFile());
    b.buildPresetsMenu();

    const auto lines = describeMenu (b.getPresetsMenu());
    EXPECT_FALSE (lines.contains ("3 Init")) << joined (lines);
    EXPECT_EQ (lines[3], "4 Show presets location...");
}

TEST_F (PresetsBarFixture, MenuNestsNoDeeperThanTheBound)
{
    // user/Deep/d0/d1/.../d19, a preset in each folder.
    juce::Array<juce::File> levels { user.getChildFile ("Deep") };
    // Deep plus maxFolderDepth + 4 folders below it gives maxFolderDepth + 5 levels, each holding
    // one preset, so the chain runs five levels past the limit.
    for (int i = 0; i < PresetsBar::maxFolderDepth + 4; ++i)
        levels.add (levels.getLast().getChildFile ("d" + juce::String (i)));
    for (int i = 0; i < levels.size(); ++i)
        writePreset (levels[i].getChildFile ("p" + juce::String (i) + ".vkpreset"));

    auto& b = makeBar();
    b.buildPresetsMenu();

    // Follow "Deep >" and the submenu inside each level down as far as it goes.
    const juce::PopupMenu* menu = &b.getPresetsMenu();
    int depth = 0;
    // At the top level only the Deep submenu is followed, because the user menu holds other
    // submenus too. Below that each level has a single submenu, so taking the first one found
    // walks straight down the chain.
    for (bool descended = true; descended;)
    {
        descended = false;
        for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
            if (it.getItem().subMenu != nullptr && (depth > 0 || it.getItem().text == "Deep"))
            {
                menu = it.getItem().subMenu.get();
                ++depth;
                descended = true;
                break;
            }
    }

    // Deep counts as the first level, so reaching maxFolderDepth submenus means no folder below
    // that limit gets a submenu.
    EXPECT_EQ (depth, PresetsBar::maxFolderDepth);

    // Deep is the first level, so the presets of the folders nested maxFolderDepth deep are the
    // last ones listed.
    for (int i = 0; i < levels.size(); ++i)
        EXPECT_EQ (b.getPresetFiles().contains (levels[i].getChildFile ("p" + juce::String (i) + ".vkpreset").getFullPathName()),
                   i < PresetsBar::maxFolderDepth)
            << i;
}

//==============================================================================
TEST_F (PresetsBarFixture, NameButtonShowsThePresetWithAStarWhileItHasUnsavedChanges)
{
    // The button's text changes as messages are handled, so each step pumps until it matches. A
    // parameter change adds the star and a save removes it.
    auto& b = makeBar();
    EXPECT_EQ (b.getMenuButton().getButtonText(), "");

    ASSERT_TRUE (manager().loadPreset (user.getChildFile ("preset 1.vkpreset")));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return b.getMenuButton().getButtonText() == "preset 1"; }))
        << b.getMenuButton().getButtonText();

    processor->setParameter ("floor", -50.0f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return b.getMenuButton().getButtonText() == "preset 1*"; }))
        << b.getMenuButton().getButtonText();

    ASSERT_TRUE (manager().savePreset());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return b.getMenuButton().getButtonText() == "preset 1"; }))
        << b.getMenuButton().getButtonText();

    ASSERT_TRUE (manager().loadPreset (user.getChildFile ("a.b.vkpreset")));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return b.getMenuButton().getButtonText() == "a.b"; }));

    // A bar made while a preset is current shows it at once.
    PresetsBar second (manager());
    // Read straight away with no pumping, so the name must be set when the bar is constructed.
    EXPECT_EQ (second.getMenuButton().getButtonText(), "a.b");

    // Without a current preset the name stays as it was.
    manager().setCurrentPresetFile ({});
    b.updatePresetName();
    EXPECT_EQ (b.getMenuButton().getButtonText(), "a.b");
}

TEST_F (PresetsBarFixture, ArrowsStepThroughTheMenusPresetsAndWrapAround)
{
    // Stepping uses the list from the last buildPresetsMenu and compares exact full paths. A
    // current file that is not in the list, including one that differs only in case, steps to the
    // first file, and both ends of the list wrap around.
    auto& b = makeBar();

    // Before the menu was opened once there is no list to step through.
    clickAndWaitForLoad (b.getNextButton());
    // With no list built the click loads nothing, so the wait runs out and the current file stays
    // empty.
    EXPECT_EQ (manager().getCurrentPresetFile(), juce::File());

    b.buildPresetsMenu();
    const auto& files = b.getPresetFiles();
    const auto first = juce::File (files[0]), second = juce::File (files[1]), last = juce::File (files[files.size() - 1]);

    struct Case
    {
        juce::File current;
        bool next;
        juce::File expected;
    };

    for (const auto& c : { Case { {}, true, first }, // no current preset
                           Case { first, true, second },
                           Case { second, false, first },
                           Case { last, true, first },                                      // wraps at the end
                           Case { first, false, last },                                     // and at the start
                           Case { juce::File (folders.initPresetFile), false, first },      // not in the list
                           Case { user.getChildFile ("PRESET 1.vkpreset"), true, first } }) // case matters
    {
        SCOPED_TRACE (c.current.getFullPathName() + (c.next ? " next" : " previous"));
        manager().setCurrentPresetFile (c.current);
        clickAndWaitForLoad (c.next ? static_cast<juce::Button&> (b.getNextButton()) : b.getPreviousButton());
        EXPECT_EQ (manager().getCurrentPresetFile(), c.expected);
    }
}

//==============================================================================
TEST_F (PresetsBarFixture, EachMenuActionReachesThePresetsManager)
{
    auto& b = makeBar();
    juce::StringArray launched;
    // The hook records its arguments instead of launching anything, and returns true as a
    // successful launch would.
    PlatformLauncher::setLaunchFunctionForTesting ([&] (const juce::StringArray& args) { launched = args; return true; });

    ASSERT_TRUE (manager().loadPreset (user.getChildFile ("preset 1.vkpreset")));
    b.buildPresetsMenu();

    // Save writes the current preset again.
    processor->setParameter ("floor", -50.0f);
    // Save writes the current values into preset 1. Reloading it after floor was moved to -70
    // brings back -50, which proves the write.
    b.handlePresetsMenuResult (PresetsBar::saveItemId);
    EXPECT_FALSE (manager().isDirty());
    processor->setParameter ("floor", -70.0f);
    ASSERT_TRUE (manager().loadPreset (user.getChildFile ("preset 1.vkpreset")));
    EXPECT_FLOAT_EQ (processor->getParameter ("floor"), -50.0f);

    b.handlePresetsMenuResult (PresetsBar::initItemId);
    EXPECT_EQ (manager().getCurrentPresetFile(), juce::File (folders.initPresetFile));

    // Show location launches with the user presets folder among the arguments.
    b.handlePresetsMenuResult (PresetsBar::showLocationItemId);
    EXPECT_TRUE (launched.contains (user.getFullPathName())) << launched.joinIntoString (" ");

    // A preset item loads the file at its place in the list.
    const int index = b.getPresetFiles().indexOf (user.getChildFile ("preset 10.vkpreset").getFullPathName());
    ASSERT_GE (index, 0);
    // An id of first id plus index selects the file at that index in getPresetFiles.
    b.handlePresetsMenuResult (b.getFirstPresetItemId() + index);
    EXPECT_EQ (manager().getCurrentPresetFile(), user.getChildFile ("preset 10.vkpreset"));

    // Dismissed menus and ids past the list do nothing.
    for (const int id : { 0, -3, b.getFirstPresetItemId() + b.getPresetFiles().size() })
    {
        b.handlePresetsMenuResult (id);
        EXPECT_EQ (manager().getCurrentPresetFile(), user.getChildFile ("preset 10.vkpreset")) << id;
    }

    // No action in this test may raise a warning.
    EXPECT_TRUE (warnings.isEmpty()) << joined (warnings);
}

TEST_F (PresetsBarFixture, FailedSavesAreReportedAndChangeNothing)
{
    auto& b = makeBar();
    ASSERT_TRUE (manager().loadPreset (user.getChildFile ("preset 1.vkpreset")));
    processor->setParameter ("floor", -50.0f);

    // A file the system refuses to replace, whoever runs the test.
    const juce::File unwritable ("/proc/version");
    ASSERT_TRUE (unwritable.existsAsFile());
    manager().setCurrentPresetFile (unwritable);

    b.handlePresetsMenuResult (PresetsBar::saveItemId);
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("/proc/version")) << warnings[0];
    EXPECT_TRUE (manager().isDirty());

    manager().setCurrentPresetFile (user.getChildFile ("preset 1.vkpreset"));
    // A save into a folder that does not exist warns with the chosen name and keeps the previous
    // current file. An empty file, as a cancelled chooser gives, adds no warning.
    b.saveChosenPresetFile (juce::File ("/proc/no-such-folder/mine.vkpreset"));
    ASSERT_EQ (warnings.size(), 2);
    EXPECT_TRUE (warnings[1].contains ("mine.vkpreset")) << warnings[1];
    EXPECT_EQ (manager().getCurrentPresetFile(), user.getChildFile ("preset 1.vkpreset"));

    // A cancelled dialog is no failure.
    b.saveChosenPresetFile ({});
    EXPECT_EQ (warnings.size(), 2);
}

namespace
{
// Depth-first search that checks parent itself before its children, in order, and returns the
// first match.
template <typename ComponentType>
ComponentType* findComponent (juce::Component& parent)
{
    if (auto* found = dynamic_cast<ComponentType*> (&parent))
        return found;

    for (auto* child : parent.getChildren())
        if (auto* found = findComponent<ComponentType> (*child))
            return found;

    return nullptr;
}

// Searches every top-level desktop component; the chooser dialog and the alert windows are found
// there.
template <typename ComponentType>
ComponentType* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = findComponent<ComponentType> (*desktop.getComponent (i)))
            return found;
    return nullptr;
}
} // namespace

TEST_F (PresetsBarFixture, SaveAsWritesTheFileChosenInTheDialogAndLoadsIt)
{
    // Every window test program settles JUCE's question to "no desktop dialog" before its first
    // test (tests/support/x11/DesktopFileDialog.h), so this drives JUCE's dialog on any machine.
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable());

    auto& b = makeBar();
    ASSERT_TRUE (manager().loadPreset (user.getChildFile ("preset 1.vkpreset")));
    processor->setParameter ("floor", -60.0f);

    // Save as opens JUCE's chooser rooted at the user folder. Typing Chosen and closing with
    // result 1 saves Chosen.vkpreset, with the extension added, and makes it current with nothing
    // unsaved.
    b.handlePresetsMenuResult (PresetsBar::saveAsItemId);

    juce::FileChooserDialogBox* dialog = nullptr;
    // The dialog appears only after messages are handled. The assignment inside the lambda keeps
    // the pointer it found.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (dialog = findOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }));
    auto* browser = findComponent<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), user);

    browser->setFileName ("Chosen");
    dialog->exitModalState (1);

    const auto saved = user.getChildFile ("Chosen.vkpreset");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager().getCurrentPresetFile() == saved; }));
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (manager().isDirty());
    EXPECT_TRUE (warnings.isEmpty()) << joined (warnings);
}

// The dialog asks about the name as typed; the extension added afterwards names an existing
// preset that only the presets manager can ask about, in the dialog's own words.
TEST_F (PresetsBarFixture, SaveAsAsksBeforeReplacingThePresetTheTypedNameMeans)
{
    // Every window test program settles JUCE's question to "no desktop dialog" before its first
    // test (tests/support/x11/DesktopFileDialog.h), so this drives JUCE's dialog on any machine.
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable());

    auto& b = makeBar();
    const auto existing = user.getChildFile ("preset 1.vkpreset");
    const auto original = existing.loadFileAsString();
    processor->setParameter ("floor", -60.0f);

    // Two turns on the same file. Cancel must leave the file untouched and not current; Overwrite
    // must write it and make it current.
    for (const int button : { 0, 1 }) // "Cancel", then "Overwrite"
    {
        b.handlePresetsMenuResult (PresetsBar::saveAsItemId);
        juce::FileChooserDialogBox* dialog = nullptr;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return (dialog = findOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }));
        auto* browser = findComponent<juce::FileBrowserComponent> (*dialog);
        ASSERT_NE (browser, nullptr);
        browser->setFileName ("preset 1");
        dialog->exitModalState (1);

        juce::AlertWindow* question = nullptr;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return (question = findOnDesktop<juce::AlertWindow>()) != nullptr; }));
        EXPECT_EQ (question->getName(), "File already exists");
        EXPECT_TRUE (question->getDescription().contains (existing.getFullPathName())) << question->getDescription();
        EXPECT_EQ (existing.loadFileAsString(), original) << "nothing is written before the answer";

        question->exitModalState (button);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return findOnDesktop<juce::AlertWindow>() == nullptr; }));
        // Extra pumping after the question closes lets the save that follows Overwrite finish
        // before the file is read.
        vk::test::pumpMessagesFor (20);

        EXPECT_EQ (existing.loadFileAsString() == original, button == 0) << "button " << button;
        EXPECT_EQ (manager().getCurrentPresetFile() == existing, button == 1) << "button " << button;
        EXPECT_TRUE (warnings.isEmpty()) << joined (warnings);
    }

    // A question still open when the processor goes closes unanswered.
    manager().saveChosenPresetFile (user.getChildFile ("preset 1"));
    // Called directly on the manager with the name that has no extension, so the question opens
    // without the chooser. Destroying the bar and then the processor must close it.
    ASSERT_NE (findOnDesktop<juce::AlertWindow>(), nullptr);
    bar.reset();
    processor.reset();
    EXPECT_EQ (findOnDesktop<juce::AlertWindow>(), nullptr);
    vk::test::pumpMessagesFor (50);
}

// A host may delete the processor on a thread of its own while the save dialog or the overwrite
// question is open. They are windows, which only the message thread may close; and the user's
// answer, given once the processor is gone, must reach nothing of it.
TEST_F (PresetsBarFixture, ADialogOpenWhenAHostThreadRemovesTheProcessorIsClosedOnTheMessageThread)
{
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable());

    // Records the thread on which the watched window is deleted. It stays empty until that
    // happens.
    struct DeletionWatcher : public juce::ComponentListener
    {
        void componentBeingDeleted (juce::Component&) override { deletedOn = std::this_thread::get_id(); }
        std::optional<std::thread::id> deletedOn;
    };

    for (const bool question : { false, true })
    {
        SCOPED_TRACE (question ? "the overwrite question" : "the save dialog");
        // The previous turn destroyed the processor, so the second turn makes a new one on the
        // same folders.
        if (processor == nullptr)
            processor = std::make_unique<StateTestProcessor> (folders);

        const auto existing = user.getChildFile ("preset 1.vkpreset");
        const auto original = existing.loadFileAsString();
        const auto chosen = user.getChildFile ("Chosen.vkpreset");
        // Removes any Chosen.vkpreset left by an earlier test, so if it exists afterwards, only a
        // late answer can have written it.
        chosen.deleteFile();
        processor->setParameter ("floor", -60.0f);

        juce::Component* window = nullptr;
        if (question)
        {
            // Opens the overwrite question directly; preset 1 without its extension names the
            // existing file.
            manager().saveChosenPresetFile (user.getChildFile ("preset 1"));
            ASSERT_TRUE (pumpMessagesUntil ([&] { return (window = findOnDesktop<juce::AlertWindow>()) != nullptr; }));
        }
        else
        {
            manager().savePresetAs();
            juce::FileChooserDialogBox* dialog = nullptr;
            ASSERT_TRUE (pumpMessagesUntil ([&] { return (dialog = findOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }));
            auto* browser = findComponent<juce::FileBrowserComponent> (*dialog);
            ASSERT_NE (browser, nullptr);
            browser->setFileName ("Chosen");
            window = dialog;
        }

        DeletionWatcher watcher;
        window->addComponentListener (&watcher);

        // The processor is destroyed on another thread and joined, so the reset is complete before
        // the next step, while the window may still be waiting for the message thread to close it.
        std::thread host ([this] { processor.reset(); });
        host.join();

        // The user answers: the window is still there, as the message thread has not come round
        // to closing it yet.
        if (! watcher.deletedOn.has_value())
            window->exitModalState (1);

        // The window is closed through the message loop, so messages are pumped until the watcher
        // sees the deletion.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return watcher.deletedOn.has_value(); })) << "the window stayed open";
        vk::test::pumpMessagesFor (50);

        EXPECT_EQ (watcher.deletedOn, std::this_thread::get_id()) << "the window was closed on the host's thread";
        EXPECT_EQ (existing.loadFileAsString(), original) << "an answer given after the removal wrote a preset";
        EXPECT_FALSE (chosen.existsAsFile()) << "an answer given after the removal wrote a preset";
    }
}

//==============================================================================
namespace
{
/** The menu item of an open popup menu with that text, found through the accessibility
    interface (the road a screen reader takes). */
juce::AccessibilityHandler* findMenuItem (juce::Component& parent, const juce::String& text)
{
    // Needs both the menu item role and an exact title. The first match in depth-first order is
    // returned.
    if (auto* handler = parent.getAccessibilityHandler();
        handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == text)
        return handler;

    for (auto* child : parent.getChildren())
        if (auto* found = findMenuItem (*child, text))
            return found;

    return nullptr;
}

// Looks only at the editor's direct children, since the bar's menu is expected to open inside the
// editor and not as a desktop window.
juce::Component* findMenuWindow (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (child->getAccessibilityHandler() != nullptr
            && child->getAccessibilityHandler()->getRole() == juce::AccessibilityRole::popupMenu)
            return child;
    return nullptr;
}
} // namespace

TEST_F (PresetsBarFixture, NameButtonOpensTheMenuInTheEditorAndAChosenPresetLoads)
{
    // The click travels through the X server to a real window, so the window is brought to the
    // front and a grab keeps the menu from being closed by focus changes.
    TestWindow window (420, 120);
    vk::test::BareEditor editor (400, 100);
    window.addAndMakeVisible (editor);

    auto& b = makeBar();
    b.setBounds (10, 10, 300, 40);
    editor.addAndMakeVisible (b);

    const vk::test::XServerGrab grab; // nobody takes the focus while a menu is open
    ASSERT_TRUE (vk::test::bringToFront (window));
    DesktopMouse mouse (window);
    mouse.click (b.getMenuButton(), b.getMenuButton().getLocalBounds().getCentre(), juce::ModifierKeys::leftButtonModifier);

    juce::Component* menuWindow = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (menuWindow = findMenuWindow (editor)) != nullptr; }))
        << "the menu opens inside the editor";
    // The menu is at least as wide as the name button.
    EXPECT_GE (menuWindow->getWidth(), b.getMenuButton().getWidth());

    auto* item = findMenuItem (*menuWindow, "preset 10");
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getComponent().getHeight(), 28); // the name button's height x 0.7

    // Pressing the item through its accessibility action chooses it. The load and the new name
    // then arrive through the message loop.
    ASSERT_TRUE (item->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return manager().getCurrentPresetFile() == user.getChildFile ("preset 10.vkpreset"); }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return b.getMenuButton().getButtonText() == "preset 10"; }));

    // Dismissed: nothing happens.
    mouse.click (b.getMenuButton(), b.getMenuButton().getLocalBounds().getCentre(), juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findMenuWindow (editor) != nullptr; }));
    // Returns true only if a menu was open. The dismissed menu reports 0, which changes nothing.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    vk::test::handlePendingMessages();
    EXPECT_EQ (manager().getCurrentPresetFile(), user.getChildFile ("preset 10.vkpreset"));

    // A choice that arrives after the bar is gone does nothing.
    mouse.click (b.getMenuButton(), b.getMenuButton().getLocalBounds().getCentre(), juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (menuWindow = findMenuWindow (editor)) != nullptr; }));
    item = findMenuItem (*menuWindow, "preset 1");
    ASSERT_NE (item, nullptr);
    // The bar is destroyed while its menu is still open. Pressing an item afterwards must load
    // nothing.
    bar.reset();
    item->getActions().invoke (juce::AccessibilityActionType::press);
    vk::test::handlePendingMessages();
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ (manager().getCurrentPresetFile(), user.getChildFile ("preset 10.vkpreset"));
}

//==============================================================================
TEST (PresetsBarLayout, WithoutALookThatPlacesThemTheArrowsFlankTheNameButton)
{
    // In the expected bounds each arrow is as wide as the bar is high, and the name button takes
    // what is left between them. The previous arrow is inset vertically by a sixth of the height,
    // truncated: 5 for 30 and for 31, 10 for 60. A bar narrower than its height gives the previous
    // arrow all of the width, leaving the name button and next arrow 0 wide at its right edge.
    PresetsFolders folders = vk::pluginCore::test::makeTestPresetsFolders ("layout");
    StateTestProcessor processor (folders);
    PresetsBar bar (processor.presetsManager);

    struct Case
    {
        int w, h;
        juce::Rectangle<int> previous, menu, next;
    };

    for (const auto& c : { Case { 300, 30, { 0, 5, 30, 20 }, { 30, 0, 240, 30 }, { 270, 0, 30, 30 } },
                           Case { 301, 31, { 0, 5, 31, 21 }, { 31, 0, 239, 31 }, { 270, 0, 31, 31 } },
                           Case { 20, 60, { 0, 10, 20, 40 }, { 20, 0, 0, 60 }, { 20, 0, 0, 60 } } })
    {
        bar.setSize (c.w, c.h);
        EXPECT_EQ (bar.getPreviousButton().getBounds(), c.previous) << c.w << "x" << c.h;
        EXPECT_EQ (bar.getMenuButton().getBounds(), c.menu) << c.w << "x" << c.h;
        EXPECT_EQ (bar.getNextButton().getBounds(), c.next) << c.w << "x" << c.h;
    }

    // A look that lays the bar out itself is left to it entirely.
    struct StackedLook : juce::LookAndFeel_V4, PresetsBar::LookAndFeelMethods
    {
        // The bar calls this on resize. This version counts its calls and stacks the name button
        // above the two arrows.
        void layoutPresetsBar (PresetsBar& b, juce::Button& name, juce::Button& previous, juce::Button& next) override
        {
            ++calls;
            name.setBounds (0, 0, b.getWidth(), b.getHeight() / 2);
            previous.setBounds (0, b.getHeight() / 2, b.getWidth() / 2, b.getHeight() / 2);
            next.setBounds (b.getWidth() / 2, b.getHeight() / 2, b.getWidth() / 2, b.getHeight() / 2);
        }
        int calls = 0;
    } look;

    // Resizing after the look is set lays the bar out through the look, and the bounds the look
    // sets are kept as they are.
    bar.setLookAndFeel (&look);
    bar.setSize (100, 40);
    EXPECT_GT (look.calls, 0);
    EXPECT_EQ (bar.getMenuButton().getBounds(), juce::Rectangle<int> (0, 0, 100, 20));
    EXPECT_EQ (bar.getNextButton().getBounds(), juce::Rectangle<int> (50, 20, 50, 20));
    bar.setLookAndFeel (nullptr);
}

TEST (PresetsBarLayout, ArrowsAreShadesOfTheBackgroundPointingOutwards)
{
    PresetsFolders folders = vk::pluginCore::test::makeTestPresetsFolders ("colours");
    StateTestProcessor processor (folders);
    PresetsBar bar (processor.presetsManager);

    // Gives transparent black for a drawable that is not a path, so a wrong image type fails the
    // comparisons instead of crashing.
    const auto fillOf = [] (const juce::Drawable* d) {
        auto* path = dynamic_cast<const juce::DrawablePath*> (d);
        return path != nullptr ? path->getFill().colour : juce::Colour();
    };

    struct Case
    {
        juce::Colour background;
        juce::Colour contrast;
    };

    for (const auto& c : { Case { juce::Colour (0xff111111), juce::Colours::white },
                           Case { juce::Colour (0xffe0e0e0), juce::Colours::black } })
    {
        // Each arrow image is a path filled with the background overlaid by the contrasting
        // colour: white on dark, black on light. The alpha is 76 normally, 128 when hovered and
        // 178 when pressed. Changing the colour recolours the existing images.
        bar.setColour (PresetsBar::backgroundColourId, c.background);

        for (auto* button : { &bar.getNextButton(), &bar.getPreviousButton() })
        {
            SCOPED_TRACE (button->getName() + " on " + c.background.toDisplayString (false));
            EXPECT_EQ (fillOf (button->getNormalImage()), c.background.overlaidWith (c.contrast.withAlpha ((juce::uint8) 76)));
            EXPECT_EQ (fillOf (button->getOverImage()), c.background.overlaidWith (c.contrast.withAlpha ((juce::uint8) 128)));
            EXPECT_EQ (fillOf (button->getDownImage()), c.background.overlaidWith (c.contrast.withAlpha ((juce::uint8) 178)));
        }
    }

    // The next arrow is the framework's chevron; the previous one is it turned half a circle.
    const auto nextBounds = dynamic_cast<const juce::DrawablePath*> (bar.getNextButton().getNormalImage())->getPath().getBounds();
    // Turning a path half a circle about the origin maps (x, y) to (-x, -y), so the previous
    // arrow's bounds start at minus the next arrow's right and bottom edges.
    const auto previousBounds = dynamic_cast<const juce::DrawablePath*> (bar.getPreviousButton().getNormalImage())->getPath().getBounds();
    EXPECT_EQ (nextBounds, createArrowIcon().getBounds());
    EXPECT_NEAR (previousBounds.getX(), -nextBounds.getRight(), 1.0e-3f);
    EXPECT_NEAR (previousBounds.getY(), -nextBounds.getBottom(), 1.0e-3f);
}

TEST (PresetsBarIcons, CrossIsOneDiagonalCrossFilledInTheMiddle)
{
    // The cross must be square to within 1%. It must be filled at its centre and at four points
    // 0.35 of its width out along both diagonals, and empty at that distance along the horizontal
    // and vertical axes, where an upright plus would be filled.
    const auto cross = createCrossIcon();
    const auto bounds = cross.getBounds();
    ASSERT_FALSE (cross.isEmpty());
    EXPECT_NEAR (bounds.getWidth() / bounds.getHeight(), 1.0f, 0.01f);

    const auto centre = bounds.getCentre();
    const auto reach = bounds.getWidth() * 0.35f;
    EXPECT_TRUE (cross.contains (centre));
    for (const auto diagonal : { juce::Point<float> (reach, reach), juce::Point<float> (-reach, reach),
                                 juce::Point<float> (reach, -reach), juce::Point<float> (-reach, -reach) })
        EXPECT_TRUE (cross.contains (centre + diagonal)) << diagonal.toString();
    for (const auto axis : { juce::Point<float> (reach, 0.0f), juce::Point<float> (0.0f, reach) })
        EXPECT_FALSE (cross.contains (centre + axis)) << axis.toString();
}
