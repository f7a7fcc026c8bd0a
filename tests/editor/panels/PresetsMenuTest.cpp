/*
 * Tests the settings panel's presets menu: the entries it builds from the user presets folder,
 * their enabled and ticked marks, the init item, the limits on links and depth, and what each item
 * ID does when chosen. Each test gets a fresh processor and editor, and the fixture empties the
 * preset folders before and after it. describe turns a PopupMenu into text, so a whole menu
 * compares as one string, and head and tail hold the fixed entries around the presets list. Most
 * tests call buildPresetsMenu and handlePresetsMenuResult directly; the last two drive real
 * windows through the X server.
 */
#include "framework/platform/PlatformLauncher.h"
#include "tests/editor/panels/PanelTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include "tests/support/UnwritableFile.h"
#include "tests/support/x11/XInputEvents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace vk::nure;
using vk::test::automate;
using vk::test::pumpMessagesFor;
using vk::test::pumpMessagesUntil;
using vk::test::valueOf;

/** The menu as text, one line per entry: sub-menus indented under their name, each item with
    its ID and marks ("-" disabled, "*" ticked); separators as "---". */
juce::String describe (const juce::PopupMenu& menu, int depth = 0)
{
    juce::String text;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Two spaces per level of depth, so a sub-menu's items sit under its name.
        text << juce::String::repeatedString ("  ", depth);

        if (item.isSeparator)
            text << "---";
        else
            text << item.text << (item.subMenu != nullptr ? " >" : " [" + juce::String (item.itemID) + "]")
                 << (item.isEnabled ? "" : " -") << (item.isTicked ? " *" : "");

        text << "\n";
        // The sub-menu's lines come straight after its own line, which gives the depth-first order
        // the expected strings use.
        if (item.subMenu != nullptr)
            text << describe (*item.subMenu, depth + 1);
    }
    return text;
}

class PresetsMenu : public testing::Test
{
protected:
    void SetUp() override
    {
        processor = vk::test::makeProcessor();
        editor = std::make_unique<vk::test::PanelTestEditor> (*processor, 1050, 578);

        userFolder = juce::File (manager().getFolders().userPresetsFolder);
        initPreset = juce::File (manager().getFolders().initPresetFile);
        // A failed ASSERT returns from SetUp before clearFolder runs, so nothing is deleted
        // outside the test home.
        ASSERT_TRUE (userFolder.isAChildOf (vk::test::getTestHome())) << "tests never touch the real folders";
        ASSERT_TRUE (initPreset.isAChildOf (vk::test::getTestHome()));

        clearFolder (userFolder);
        initPreset.deleteFile();
    }

    void TearDown() override
    {
        // Puts the default launch function back; the one ManualOpens... installs captures a local
        // of that test by reference.
        vk::pluginCore::PlatformLauncher::setLaunchFunctionForTesting ({});
        clearFolder (userFolder);
        initPreset.deleteFile();
        // The editor goes first, since its destructor calls back into the processor.
        editor.reset();
        processor.reset();
    }

    static void clearFolder (const juce::File& folder)
    {
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        {
            // A link is deleted as itself, so clearing never reaches into what it points at, such
            // as the user folder linked from LinksBack....
            if (f.isSymbolicLink())
                f.deleteFile();
            else
                f.deleteRecursively();
        }
    }

    vk::pluginCore::PresetsManager& manager() { return processor->presetsManager; }
    SettingsComponent& panel() { return editor->settings; }

    /** A real preset file (the processor's current state) at a path below the user folder. */
    juce::File preset (const juce::String& relativePath)
    {
        const auto file = userFolder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        // The current preset file is saved before the write and put back after it, so making a
        // fixture file does not change what the menu ticks or whether Save is enabled.
        const auto previous = manager().getCurrentPresetFile();
        EXPECT_TRUE (manager().writePresetFile (file, false)) << relativePath;
        manager().setCurrentPresetFile (previous);
        return file;
    }

    juce::File other (const juce::String& relativePath, const juce::String& content = "not a preset")
    {
        const auto file = userFolder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (content));
        return file;
    }

    void link (const juce::String& relativePath, const juce::File& target)
    {
        const auto file = userFolder.getChildFile (relativePath);
        // On failure this ASSERT returns from link only, not from the test.
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0) << relativePath;
    }

    juce::String menuText()
    {
        // Rebuilt on every call, so the text reflects the folder as it is now.
        panel().buildPresetsMenu();
        return describe (panel().getPresetsMenu());
    }

    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<vk::test::PanelTestEditor> editor;
    juce::File userFolder, initPreset;
};

// With no current preset, Save Preset shows as disabled. Items 1, 2 and 5 are fixed, 3 belongs to
// Init, and presets are numbered from 6.
const juce::String head = "Save Preset [1] -\nSave Preset as... [2]\n---\n";
const juce::String tail = "---\nManual [5]\n";
} // namespace

//==============================================================================
TEST_F (PresetsMenu, AnEmptyUserFolderGivesNoPresetsSubMenu)
{
    // (Two separators in a row are shown as one.)
    const juce::String bare = head + "Manual [5]\n";
    EXPECT_EQ (menuText(), bare);

    other ("notes.txt");
    other ("docs/readme.md");
    // Files that are not presets leave the menu as it was.
    EXPECT_EQ (menuText(), bare) << "nothing there is a preset";

    // Presets hidden from the user: the folders hold presets, but the menu lists none of them.
    preset (".hidden.vkpreset");
    // A hidden preset brings back the Presets sub-menu, but disabled and empty.
    EXPECT_EQ (menuText(), head + "Presets > -\n" + tail);
    preset ("Pads/.old.vkpreset");
    EXPECT_EQ (menuText(), head + "Presets >\n  Pads > -\n" + tail);
    preset ("Pads/warm.vkpreset");
    // The first listed preset takes ID 6, and getPresetFiles holds only listed files.
    EXPECT_EQ (menuText(), head + "Presets >\n  Pads >\n    warm [6]\n" + tail);
    EXPECT_EQ (panel().getPresetFiles(), juce::StringArray (userFolder.getChildFile ("Pads/warm.vkpreset").getFullPathName()));
}

TEST_F (PresetsMenu, FoldersAndFilesMixInNaturalOrderIgnoringCaseWithIDsDepthFirst)
{
    preset ("b.vkpreset");
    preset ("A.vkpreset");
    preset ("a/x.vkpreset");
    preset ("preset 10.vkpreset");
    preset ("Preset 2.vkpreset");
    preset ("preset 1.vkpreset");
    preset ("Bass/Sub/deep.VKPRESET"); // the extension in any case
    preset ("Bass/round.vkpreset");
    preset (".secret/hidden.vkpreset");
    preset ("Bass/.dot.vkpreset");
    other ("Bass/cover.png");
    other ("docs/readme.md");
    other ("zz.txt");

    // Folders and files sort together, ignoring case and comparing numbers by value: a before A, b
    // before Bass, 1 then 2 then 10. IDs go depth first, so x inside a takes 6 before the file A.
    // The extension is dropped in any case, and hidden entries and folders without presets are
    // left out.
    EXPECT_EQ (menuText(), head
                               + "Presets >\n"
                                 "  a >\n"
                                 "    x [6]\n"
                                 "  A [7]\n"
                                 "  b [8]\n"
                                 "  Bass >\n"
                                 "    round [9]\n"
                                 "    Sub >\n"
                                 "      deep [10]\n"
                                 "  preset 1 [11]\n"
                                 "  Preset 2 [12]\n"
                                 "  preset 10 [13]\n"
                               + tail);

    const auto& paths = panel().getPresetFiles();
    // Eight listed presets: x, A, b, round, deep, preset 1, Preset 2 and preset 10. Entry i has ID
    // 6 + i, so paths[4] is deep [10] and paths[7] is preset 10 [13].
    ASSERT_EQ (paths.size(), 8);
    EXPECT_EQ (panel().getFirstPresetItemId(), 6);
    EXPECT_EQ (paths[0], userFolder.getChildFile ("a/x.vkpreset").getFullPathName());
    EXPECT_EQ (paths[4], userFolder.getChildFile ("Bass/Sub/deep.VKPRESET").getFullPathName());
    EXPECT_EQ (paths[7], userFolder.getChildFile ("preset 10.vkpreset").getFullPathName());
}

TEST_F (PresetsMenu, SaveIsEnabledOnlyForAWritableUserPresetAndTheCurrentOneIsTicked)
{
    const auto current = preset ("Bass/Sub/deep.vkpreset");
    preset ("Bass/other.vkpreset");

    manager().setCurrentPresetFile (current);
    // Save is enabled, and every folder on the way to the current preset is ticked, as well as the
    // preset itself.
    EXPECT_EQ (menuText(), "Save Preset [1]\nSave Preset as... [2]\n---\n"
                           "Presets >\n"
                           "  Bass > *\n"
                           "    other [6]\n"
                           "    Sub > *\n"
                           "      deep [7] *\n"
                               + tail);

    // Not below the user folder, or gone: nothing to save to.
    const auto outside = vk::test::getTestHome().getChildFile ("elsewhere.vkpreset");
    ASSERT_TRUE (outside.replaceWithText ("x"));
    // A current preset outside the user folder disables Save.
    manager().setCurrentPresetFile (outside);
    EXPECT_TRUE (menuText().startsWith ("Save Preset [1] -\n"));
    outside.deleteFile();

    manager().setCurrentPresetFile (current);
    current.deleteFile();
    EXPECT_TRUE (menuText().startsWith ("Save Preset [1] -\n"));

    // A folder in place of the file.
    current.createDirectory();
    EXPECT_TRUE (menuText().startsWith ("Save Preset [1] -\n"));
    current.deleteRecursively();

    preset ("Bass/Sub/deep.vkpreset");
    {
        const vk::test::ScopedUnwritable locked (current);
        // GTEST_SKIP returns from the test inside this scope, so the lock's destructor still runs.
        if (! locked.isUnwritable())
            GTEST_SKIP() << "this process can make no file unwritable to itself";
        EXPECT_TRUE (menuText().startsWith ("Save Preset [1] -\n")) << "a file that takes no writing";
    }
    {
        const vk::test::ScopedUnwritable locked (current.getParentDirectory());
        EXPECT_TRUE (menuText().startsWith ("Save Preset [1] -\n")) << "a folder that takes no new file";
    }
    // With both locks gone Save is enabled again, which shows that the locks alone disabled it.
    EXPECT_TRUE (menuText().startsWith ("Save Preset [1]\n"));
}

TEST_F (PresetsMenu, TheInitPresetHasItsOwnItemAndOnlyItsOwnFileIsLeftOutOfTheList)
{
    // No init file, or something else at its path: no item.
    EXPECT_EQ (menuText().indexOf ("Init"), -1);
    // A folder at the init path does not count as an init file.
    initPreset.createDirectory();
    EXPECT_EQ (menuText().indexOf ("Init"), -1);
    initPreset.deleteRecursively();

    initPreset.getParentDirectory().createDirectory();
    ASSERT_TRUE (manager().writePresetFile (initPreset, false));
    // Cleared so that nothing is ticked in the expected text.
    manager().setCurrentPresetFile ({});

    // A file of the same name in the user folder is listed.
    preset ("Init.vkpreset");
    // The Init item takes ID 3 above the presets, while a user file that is only named like it is
    // still listed, as 6.
    EXPECT_EQ (menuText(), head + "Init [3]\nPresets >\n  Init [6]\n" + tail);
}

TEST_F (PresetsMenu, OnlyTheInitFileItselfIsLeftOutComparedByPathWithLetterCase)
{
    // An instance whose shared folders lie inside the user presets folder, so that the init
    // preset file is one of the user's files too.
    const auto shared = userFolder.getChildFile ("shared");
    const juce::String savedDataDirs (std::getenv ("XDG_DATA_DIRS"));
    ::setenv ("XDG_DATA_DIRS", shared.getFullPathName().toRawUTF8(), 1);
    auto nested = vk::test::makeProcessor();
    ::setenv ("XDG_DATA_DIRS", savedDataDirs.toRawUTF8(), 1);

    const juce::File nestedInit (nested->presetsManager.getFolders().initPresetFile);
    ASSERT_TRUE (nestedInit.isAChildOf (userFolder)) << nestedInit.getFullPathName();
    ASSERT_TRUE (nested->presetsManager.writePresetFile (nestedInit, false));
    // The sibling differs from the init file only in letter case. The expected text lists it
    // alone, as init [6], so only the exact path is left out.
    ASSERT_TRUE (nested->presetsManager.writePresetFile (nestedInit.getSiblingFile ("init.vkpreset"), false));
    nested->presetsManager.setCurrentPresetFile ({});

    // Declared after nested, so it is destroyed before the processor it refers to.
    vk::test::PanelTestEditor nestedEditor (*nested, 1050, 578);
    nestedEditor.settings.buildPresetsMenu();
    EXPECT_EQ (describe (nestedEditor.settings.getPresetsMenu()),
               head + "Init [3]\nPresets >\n  shared >\n    Vaskor >\n      Nure >\n        presets >\n          init [6]\n" + tail);
}

TEST_F (PresetsMenu, LinksBackIntoTheFolderPathAreNotFollowed)
{
    preset ("top.vkpreset");
    preset ("Bass/round.vkpreset");
    link ("loop", userFolder);                            // the user folder itself
    link ("Bass/up", userFolder);                         // an ancestor
    link ("Bass/self", userFolder.getChildFile ("Bass")); // the folder itself
    // Alias leads to Bass, a different path, so it is listed. The links inside it that lead back
    // to Bass or to the user folder are not followed, and loop, up and self do not appear.
    link ("Alias", userFolder.getChildFile ("Bass"));     // another folder: listed, without its loops

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto text = menuText();
    // A time limit that a walk going round the links would exceed.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);

    EXPECT_EQ (text, head
                         + "Presets >\n"
                           "  Alias >\n"
                           "    round [6]\n"
                           "  Bass >\n"
                           "    round [7]\n"
                           "  top [8]\n"
                         + tail);
}

TEST_F (PresetsMenu, TheMenuDescendsAtMostSixteenFolders)
{
    juce::String path;
    for (int level = 1; level <= 20; ++level)
    {
        // Builds d1/ to d20/, with p<n> in folder n, so p16 lies sixteen folders down.
        path << "d" << level << "/";
        preset (path + "p" + juce::String (level) + ".vkpreset");
    }

    const auto text = menuText();
    EXPECT_NE (text.indexOf ("p16 ["), -1) << text;
    EXPECT_EQ (text.indexOf ("p17 ["), -1) << text;
    // Past the limit, the folder does not show up either.
    EXPECT_EQ (text.indexOf ("d17"), -1) << text;
}

//==============================================================================
TEST_F (PresetsMenu, ChoosingAPresetLoadsItAndOtherIDsLoadNothing)
{
    automate (*processor, "speed", 12.0f);
    const auto twelve = preset ("twelve.vkpreset");
    automate (*processor, "speed", 34.0f);
    preset ("z.vkpreset");

    panel().buildPresetsMenu();
    // twelve sorts before z, so it has ID 6 and z has 7.
    ASSERT_EQ (panel().getPresetFiles()[0], twelve.getFullPathName());

    // 0 and -1 are not item IDs, 4 lies between Init's 3 and the first preset's 6, 8 is past the
    // last preset, and 1000 is far outside; none of them loads anything.
    for (auto id : { 0, -1, 4, 8, 1000 })
    {
        panel().handlePresetsMenuResult (id);
        EXPECT_EQ (manager().getCurrentPresetFile(), juce::File()) << id;
        EXPECT_EQ (valueOf (*processor, "speed"), 34.0f) << id;
    }

    panel().handlePresetsMenuResult (6);
    EXPECT_EQ (manager().getCurrentPresetFile(), twelve);
    EXPECT_EQ (valueOf (*processor, "speed"), 12.0f);

    // A file gone after the menu was built loads nothing.
    twelve.deleteFile();
    automate (*processor, "speed", 50.0f);
    // The ID still maps to the deleted path, so the load fails and speed keeps the 50 just set.
    panel().handlePresetsMenuResult (6);
    EXPECT_EQ (valueOf (*processor, "speed"), 50.0f);
}

TEST_F (PresetsMenu, SaveWritesTheCurrentPresetAndAFailedSaveTellsTheUser)
{
    juce::StringArray told;
    // Catches the failure report in place of a message box.
    panel().showSaveFailure = [&] (const juce::String& title, const juce::String& message) { told.add (title + ": " + message); };

    const auto file = preset ("mine.vkpreset");
    ASSERT_TRUE (manager().loadPreset (file));
    // Changing a parameter after loading marks the preset dirty, which gives Save something to
    // write.
    automate (*processor, "speed", 77.0f);
    ASSERT_TRUE (manager().isDirty());

    panel().handlePresetsMenuResult (SettingsComponent::savePresetItemId);
    EXPECT_TRUE (told.isEmpty());
    EXPECT_FALSE (manager().isDirty());
    EXPECT_NE (file.loadFileAsString().indexOf ("\"speed\" value=\"77"), -1);

    // The file went away between opening the menu and choosing "Save Preset".
    file.deleteFile();
    automate (*processor, "speed", 20.0f);
    panel().handlePresetsMenuResult (SettingsComponent::savePresetItemId);
    // One report, titled Save Preset, naming the missing path.
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].startsWith ("Save Preset: ")) << told[0];
    EXPECT_NE (told[0].indexOf (file.getFullPathName()), -1) << told[0];
    EXPECT_TRUE (manager().isDirty()) << "nothing pretends the preset was saved";
}

TEST_F (PresetsMenu, AFailedSaveShowsAMessageBoxByDefault)
{
    const auto file = preset ("mine.vkpreset");
    ASSERT_TRUE (manager().loadPreset (file));
    file.deleteFile();

    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    panel().handlePresetsMenuResult (SettingsComponent::savePresetItemId);
    // The message box is opened asynchronously, so this waits for a new desktop window.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > windowsBefore; }));

    juce::AlertWindow* box = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            box = w;
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Save Preset");
    // Closes the box so that no modal window outlives the test.
    box->exitModalState (0);
    pumpMessagesFor (50);
}

TEST_F (PresetsMenu, InitKeepsTheColourMapInView)
{
    automate (*processor, "colourMap", 20.0f);
    automate (*processor, "speed", 33.0f);
    initPreset.getParentDirectory().createDirectory();
    ASSERT_TRUE (manager().writePresetFile (initPreset, false));
    manager().setCurrentPresetFile ({});

    // The init file holds colour map 20 and speed 33; the state before loading it has magma and
    // speed 80.
    automate (*processor, "colourMap", (float) getColourMapIndex ("magma"));
    automate (*processor, "speed", 80.0f);
    vk::test::HostRecorder host (*processor);
    panel().handlePresetsMenuResult (SettingsComponent::initPresetItemId);

    EXPECT_EQ (manager().getCurrentPresetFile(), initPreset);
    EXPECT_EQ (valueOf (*processor, "speed"), 33.0f);
    // Speed comes from the init file, while the colour map keeps magma rather than going back to
    // 20.
    EXPECT_EQ (valueOf (*processor, "colourMap"), (float) getColourMapIndex ("magma"));
    EXPECT_EQ (panel().colourMapPreview.nameLabel.getText(), "magma");
    EXPECT_TRUE (host.eventsFor ("colourMap").endsWith ("set colourMap")) << "the host hears the map it keeps";
    // The host hears the kept map as a plain set, without a begin/end gesture.
    EXPECT_EQ (host.eventsFor ("colourMap").indexOf ("begin"), -1) << "no gesture";

    // Without an init file the item does nothing.
    initPreset.deleteFile();
    automate (*processor, "speed", 80.0f);
    manager().setCurrentPresetFile ({});
    panel().handlePresetsMenuResult (SettingsComponent::initPresetItemId);
    EXPECT_EQ (valueOf (*processor, "speed"), 80.0f);
    EXPECT_EQ (manager().getCurrentPresetFile(), juce::File());
}

TEST_F (PresetsMenu, ManualOpensTheManualPageThroughTheLauncher)
{
    juce::StringArray launched;
    vk::pluginCore::PlatformLauncher::setLaunchFunctionForTesting ([&] (const juce::StringArray& args) {
        launched = args;
        return true;
    });

    panel().handlePresetsMenuResult (SettingsComponent::manualItemId);
    ASSERT_EQ (launched.size(), 2);
    EXPECT_EQ (launched[0], "xdg-open");
    // The URL adds the plug-in's version string to the manual page address.
    EXPECT_EQ (launched[1], juce::String (NURE_WEB_BASE_URL) + "releaseNotes/nure/manual.html?s=nure&v="
                                + processor->getVersionString (true));
}

namespace
{
juce::FileChooserDialogBox* findSaveDialog()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* d = dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)))
            return d;
    return nullptr;
}

juce::FileBrowserComponent* findBrowserIn (juce::FileChooserDialogBox& dialog)
{
    // Looks at the dialog's first child, then at the children of each child; the browser is
    // searched for no deeper than that.
    auto* browser = dynamic_cast<juce::FileBrowserComponent*> (dialog.getChildComponent (0));
    for (int i = 0; browser == nullptr && i < dialog.getNumChildComponents(); ++i)
        if (auto* content = dialog.getChildComponent (i))
            for (auto* child : content->getChildren())
                if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (child))
                    browser = b;
    return browser;
}
} // namespace

TEST_F (PresetsMenu, SaveAsOpensTheManagersSaveDialog)
{
    ASSERT_EQ (findSaveDialog(), nullptr);
    panel().handlePresetsMenuResult (SettingsComponent::savePresetAsItemId);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findSaveDialog() != nullptr; }));
    // Result 0 is the cancelled dialog.
    findSaveDialog()->exitModalState (0);
    // Runs the dialog's asynchronous result callback before checking.
    vk::test::handlePendingMessages();
    EXPECT_EQ (manager().getCurrentPresetFile(), juce::File()) << "cancelled: nothing saved";

    // A file that cannot be written is reported; a cancelled dialog was not.
    juce::StringArray told;
    panel().showSaveFailure = [&] (const juce::String& title, const juce::String& message) { told.add (title + ": " + message); };
    panel().handlePresetsMenuResult (SettingsComponent::savePresetAsItemId);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findSaveDialog() != nullptr; }));
    auto* browser = findBrowserIn (*findSaveDialog());
    ASSERT_NE (browser, nullptr);
    // No file can be created under /proc, so the save fails at a path the report must name.
    browser->setRoot (juce::File ("/proc"));
    browser->setFileName ("nowhere");
    findSaveDialog()->exitModalState (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! told.isEmpty(); }));
    EXPECT_TRUE (told[0].contains ("/proc/nowhere")) << told[0];
    EXPECT_EQ (manager().getCurrentPresetFile(), juce::File());
}

// "Save Preset" is not offered for a preset the user made read-only; "Save Preset as..." onto
// it, with the replacement agreed to in the dialog, is refused as well, and the user is told.
TEST_F (PresetsMenu, SaveAsOntoAReadOnlyPresetIsRefusedAndTheUserIsTold)
{
    const auto locked = preset ("locked.vkpreset");
    ASSERT_TRUE (locked.setReadOnly (true));
    const auto before = locked.loadFileAsString();
    ASSERT_TRUE (manager().loadPreset (locked));
    EXPECT_TRUE (menuText().startsWith ("Save Preset [1] -\n"));
    automate (*processor, "speed", 21.0f);

    juce::StringArray told;
    panel().showSaveFailure = [&] (const juce::String& title, const juce::String& message) { told.add (title + ": " + message); };
    panel().handlePresetsMenuResult (SettingsComponent::savePresetAsItemId);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findSaveDialog() != nullptr; }));
    auto* browser = findBrowserIn (*findSaveDialog());
    ASSERT_NE (browser, nullptr);
    browser->setRoot (userFolder);
    browser->setFileName (locked.getFileName());
    // Result 1 takes the chosen name as confirmed.
    findSaveDialog()->exitModalState (1); // as the dialog closes once the replacement is agreed to
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! told.isEmpty(); }));

    EXPECT_TRUE (told[0].startsWith ("Save Preset as: ")) << told[0];
    EXPECT_TRUE (told[0].contains (locked.getFullPathName())) << told[0];
    EXPECT_EQ (locked.loadFileAsString(), before);
    struct stat info = {};
    ASSERT_EQ (::stat (locked.getFullPathName().toRawUTF8(), &info), 0);
    // Masks the write bits for owner, group and others; 0 means the file is still read-only.
    EXPECT_EQ (info.st_mode & 0222, 0u) << "still read-only";
    EXPECT_TRUE (manager().isDirty()) << "nothing pretends the preset was saved";
    // Gives the file its write permission back.
    locked.setReadOnly (false);
}

namespace
{
template <typename ComponentType>
ComponentType* findInside (juce::Component& parent, std::function<bool (ComponentType&)> matches = {})
{
    // Checks the component itself before its children, depth first; an empty matcher accepts the
    // first component of the type.
    if (auto* found = dynamic_cast<ComponentType*> (&parent); found != nullptr && (! matches || matches (*found)))
        return found;

    for (auto* child : parent.getChildren())
        if (auto* found = findInside<ComponentType> (*child, matches))
            return found;

    return nullptr;
}

/** A visible window of that type on the desktop, or null. (Not isShowing: asking JUCE's X
    connection whether a window is minimised reads the X events already on their way into
    Xlib's queue, where JUCE's message loop, which waits on the connection, never sees them.) */
template <typename WindowType>
WindowType* findShowingWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<WindowType*> (desktop.getComponent (i)); w != nullptr && w->isVisible())
            return w;
    return nullptr;
}

juce::TextButton* buttonWithText (juce::Component& window, const juce::String& text)
{
    // Only visible buttons count, so a hidden button with the same text is skipped.
    return findInside<juce::TextButton> (window, [&] (juce::TextButton& b) { return b.getButtonText() == text && b.isVisible(); });
}
} // namespace

// "Save Preset as..." as a user goes through it: the name typed into the dialog's file name box,
// the dialog's save button or Return, then every question that comes answered by a click, all
// as events from the X server. The dialog asks about the name as typed and the presets manager
// about the name with the extension added, so each way of naming an existing preset must be
// asked about exactly once, and nothing written without a yes.
TEST_F (PresetsMenu, SaveAsTypedInTheDialogAsksOnceBeforeReplacingAndWritesOnlyOnAYes)
{
    // Input goes through the X server as a user's would, so focus, key handling and the dialogs'
    // own questions all take part.
    vk::test::XInputEvents input;
    ASSERT_TRUE (input.isConnected());

    automate (*processor, "speed", 12.0f);
    const auto existing = preset ("Foo.vkpreset");
    const auto original = existing.loadFileAsString();

    enum class Confirm
    {
        returnKey,
        saveButton
    };

    struct Case
    {
        const char* typed;
        Confirm confirm;
        std::vector<const char*> answers; // to the questions, in turn
        bool dialogStaysOpen;             // after the answers: the dialog asked, and was told no
        const char* written;              // the file written and loaded, or none
    };

    // Typed Foo is not an existing file to the dialog, so it closes and the presets manager asks
    // about Foo.vkpreset, where Cancel writes nothing. Typed Foo.vkpreset, the dialog itself asks,
    // and after Cancel the dialog stays open. Each Overwrite must be the only question, and New
    // asks nothing.
    const Case cases[] = {
        { "Foo", Confirm::returnKey, { "Cancel" }, false, nullptr },
        { "Foo", Confirm::saveButton, { "Overwrite" }, false, "Foo.vkpreset" },
        { "Foo.vkpreset", Confirm::saveButton, { "Cancel" }, true, nullptr },
        { "Foo.vkpreset", Confirm::returnKey, { "Overwrite" }, false, "Foo.vkpreset" },
        { "New", Confirm::returnKey, {}, false, "New.vkpreset" },
        { "New", Confirm::saveButton, {}, false, "New.vkpreset" },
    };

    // A click once the X server shows the component's window there, as a user clicks what is
    // on the screen.
    const auto clickOn = [&] (juce::Component& c) {
        const auto point = c.getScreenBounds().getCentre();
        const auto* peer = c.getPeer();
        // The peer's native handle is the window's X id; 0 when there is no peer.
        const auto window = peer != nullptr ? (vk::test::XInputEvents::WindowId) (juce::pointer_sized_uint) peer->getNativeHandle() : 0ul;
        // Clicks only once the X server reports that the window at that point is, or lies within,
        // the component's window, so the click cannot land on a window that is not shown yet.
        return pumpMessagesUntil ([&] { return input.isInside (input.windowAt (point), window); }) && input.click (point, 1);
    };

    for (const auto& c : cases)
    {
        const auto label = juce::String (c.typed) + (c.confirm == Confirm::returnKey ? " + Return" : " + Save");
        SCOPED_TRACE (label);
        ASSERT_TRUE (existing.replaceWithText (original));
        userFolder.getChildFile ("New.vkpreset").deleteFile();
        manager().setCurrentPresetFile ({});
        // Speed 77 differs from Foo's 12, so a written file can be told apart from the original.
        automate (*processor, "speed", 77.0f);

        panel().handlePresetsMenuResult (SettingsComponent::savePresetAsItemId);
        juce::FileChooserDialogBox* dialog = nullptr;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return (dialog = findShowingWindow<juce::FileChooserDialogBox>()) != nullptr; }));
        // The first text editor found depth first is taken as the file name box; the focus and
        // text checks below confirm it.
        auto* nameBox = findInside<juce::TextEditor> (*dialog);
        ASSERT_NE (nameBox, nullptr);

        ASSERT_TRUE (clickOn (*nameBox));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return nameBox->hasKeyboardFocus (false); })) << "the name box took no focus";
        ASSERT_TRUE (input.typeText (c.typed));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return nameBox->getText() == c.typed; })) << "typed: " << nameBox->getText();

        if (c.confirm == Confirm::returnKey)
        {
            ASSERT_TRUE (input.pressKey ("Return"));
        }
        else
        {
            auto* save = buttonWithText (*dialog, TRANS ("Save"));
            ASSERT_NE (save, nullptr);
            // Waits until the Save button can be used before clicking it.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return save->isEnabled(); }));
            ASSERT_TRUE (clickOn (*save));
        }

        juce::StringArray asked;
        for (const auto* answer : c.answers)
        {
            juce::AlertWindow* question = nullptr;
            // If fewer questions come than the case has answers, the loop stops here, and the
            // count check below reports it.
            if (! pumpMessagesUntil ([&] { return (question = findShowingWindow<juce::AlertWindow>()) != nullptr; }))
                break;

            asked.add (question->getName() + ": " + question->getDescription());
            auto* button = buttonWithText (*question, TRANS (answer));
            ASSERT_NE (button, nullptr) << answer;
            // Answering may delete the window, which the SafePointer turns into null.
            const juce::Component::SafePointer<juce::AlertWindow> answered (question);
            ASSERT_TRUE (clickOn (*button));
            ASSERT_TRUE (pumpMessagesUntil ([&] { return answered == nullptr || ! answered->isVisible(); })) << "still open: " << asked.joinIntoString ("\n");
        }

        // After a "no" to the dialog's own question its dialog stays open; the user cancels it.
        if (c.dialogStaysOpen)
        {
            auto* stillOpen = findShowingWindow<juce::FileChooserDialogBox>();
            // The same dialog must still be up, and it is closed with its own Cancel.
            ASSERT_EQ (stillOpen, dialog) << "the dialog closed although its question was answered no";
            auto* cancel = buttonWithText (*stillOpen, TRANS ("Cancel"));
            ASSERT_NE (cancel, nullptr);
            ASSERT_TRUE (clickOn (*cancel));
        }

        // Done once the dialog has gone and the chosen file is the current preset, or at a
        // question more than those answered.
        const auto expectedFile = c.written != nullptr ? userFolder.getChildFile (c.written) : juce::File();
        const auto finished = [&] {
            return findShowingWindow<juce::FileChooserDialogBox>() == nullptr
                   && (expectedFile == juce::File() || manager().getCurrentPresetFile() == expectedFile);
        };
        pumpMessagesUntil ([&] { return finished() || findShowingWindow<juce::AlertWindow>() != nullptr; });

        // A question that would come late (a second one) has come by the time these have run.
        for (int round = 0; round < 3; ++round)
        {
            bool delivered = false;
            // Three trips through the message queue let any callback already queued, such as a
            // second question, run and open its window.
            juce::MessageManager::callAsync ([&] { delivered = true; });
            pumpMessagesUntil ([&] { return delivered; });
        }
        pumpMessagesFor (100);

        if (auto* late = findShowingWindow<juce::AlertWindow>())
        {
            asked.add (late->getName() + ": " + late->getDescription());
            // A late question is recorded and closed, so it counts against the expected number
            // without leaving a modal window open.
            late->exitModalState (0);
        }

        // Exactly one question per answer, so a name asked about twice fails here.
        ASSERT_EQ (asked.size(), (int) c.answers.size()) << asked.joinIntoString ("\n");
        ASSERT_TRUE (finished()) << "the dialog is still open, or the current preset is "
                                 << manager().getCurrentPresetFile().getFullPathName();
        for (const auto& question : asked)
        {
            // Whether the typed name was Foo or Foo.vkpreset, the question names the file with its
            // extension.
            EXPECT_TRUE (question.startsWith ("File already exists: ")) << question;
            EXPECT_TRUE (question.contains (existing.getFullPathName())) << "it names the file replaced: " << question;
        }

        EXPECT_EQ (manager().getCurrentPresetFile(), expectedFile);
        // Foo keeps its original text unless it is the file written.
        EXPECT_EQ (existing.loadFileAsString() == original, expectedFile != existing) << "written only on a yes";
        if (expectedFile != juce::File())
            EXPECT_NE (expectedFile.loadFileAsString().indexOf ("\"speed\" value=\"77"), -1);
        // The extension is added once: never missing, never doubled.
        EXPECT_FALSE (userFolder.getChildFile ("Foo").exists()) << "nothing under the name without its extension";
        EXPECT_FALSE (userFolder.getChildFile ("Foo.vkpreset.vkpreset").exists());
    }
}

TEST_F (PresetsMenu, TheMenuButtonOpensTheMenuInsideTheEditor)
{
    preset ("one.vkpreset");
    vk::test::OnScreen screen (*editor);
    // Held for the rest of the test, so no other window takes the focus and closes the menu.
    const vk::test::XServerGrab grab; // nobody takes the focus while the menu is open
    screen.takeFocus();
    const auto childrenBefore = editor->getNumChildComponents();

    screen.click (panel().menuButton);
    // The menu opens as a child component of the editor, which raises its child count.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getNumChildComponents() > childrenBefore; }))
        << "the menu is a child of the editor, not a window of its own";
    EXPECT_EQ (describe (panel().getPresetsMenu()), head + "Presets >\n  one [6]\n" + tail);

    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissing removes the menu from the editor again, and nothing is loaded.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getNumChildComponents() == childrenBefore; }));
    EXPECT_EQ (manager().getCurrentPresetFile(), juce::File()) << "dismissed: nothing loaded";
}
