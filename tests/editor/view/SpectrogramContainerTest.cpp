/*
 * Tests for the spectrogram container, the part of the editor that lays out the view and the
 * frequency ruler, builds and answers the right-click menu, places the value readout and exports
 * PNG pictures. Each test gets a fresh fixture: a processor prepared at 48 kHz, a 1050 by 578
 * editor and a 900 by 500 container inside it. Tests change plug-in parameters or the processor's
 * view and settings state, then check what the container shows, writes or launches. Export tests
 * use a `reportExportFailure` callback to collect error messages and work in folders under the
 * test home. The last test runs itself a second time in a separate process that has a zenity
 * script.
 */
#include "editor/view/SpectrogramContainer.h"
#include "framework/GlobalSettingsIDs.h"
#include "framework/platform/PlatformFolders.h"
#include "framework/platform/PlatformLauncher.h"
#include "processor/Params.h"
#include "tests/support/HostRecorder.h"
#include "tests/support/MessagePump.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestEditor.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/x11/DesktopFileDialog.h"

#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace vk::nure
{
namespace
{
using test::makeMouseEvent;
using test::setParameter;

// One popup menu entry reduced to what the menu tests compare; separators are stored with id 0 and
// the text "-".
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled, ticked;
};

// Walks the menu's top level in order with JUCE's iterator, so the result matches the order in
// which items were added.
std::vector<MenuItem> itemsOf (juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators have no useful id or text, so they are given fixed values here and the
        // expected lists can write them as { 0, "-" }.
        items.push_back ({ item.isSeparator ? 0 : item.itemID, item.isSeparator ? "-" : item.text, item.isEnabled, item.isTicked });
    }
    return items;
}

// Fixture that sizes are measured against: the editor's width sets the scale for text-based sizes,
// while the container's own bounds stay at 900 by 500 unless a test changes them.
class SpectrogramContainerTest : public testing::Test
{
protected:
    SpectrogramContainerTest()
    {
        processor.prepareToPlay (48000.0, 512);
        editor.addAndMakeVisible (container);
        container.setBounds (0, 0, 900, 500);
    }

    // Clears any launch hook a test installed, because such a hook captures a local of that test
    // by reference and must not be called after the test ends.
    ~SpectrogramContainerTest() override { pluginCore::PlatformLauncher::setLaunchFunctionForTesting ({}); }

    // Reads one property straight from the processor's global settings tree.
    juce::var setting (const juce::Identifier& key) { return processor.globalSettings.getTree().getProperty (key); }

    // The members are declared in this order because the container's constructor takes references
    // to the processor and two of its parts, so the processor must be built first and destroyed
    // last.
    AudioPluginAudioProcessor processor;
    test::BareEditor editor { 1050, 578 };
    SpectrogramContainer container { processor, processor.fftProcessor, processor.imageBuilder };
};
} // namespace

// The ruler's width comes from the editor's width, not the container's, and the spectrogram gets
// whatever is left on the left side.
TEST_F (SpectrogramContainerTest, TheRulerTakesTwiceTheSmallTextHeightAtTheRight)
{
    // 25 design pixels at 1050 wide is 14.44, held at 15: the ruler is 30 wide.
    setParameter (processor, ParameterIDs::ruler, 1.0f);
    EXPECT_TRUE (container.getFreqScale().isVisible());
    EXPECT_EQ (container.getFreqScale().getBounds(), juce::Rectangle<int> (870, 0, 30, 500));
    EXPECT_EQ (container.getSpectrogram().getBounds(), juce::Rectangle<int> (0, 0, 870, 500));

    editor.setSize (1818, 1000); // 25 x 1818 / 1818 = 25: 50 wide
    container.resized();
    // 900 minus the 50-pixel ruler leaves 850 as the ruler's left edge.
    EXPECT_EQ (container.getFreqScale().getBounds(), juce::Rectangle<int> (850, 0, 50, 500));

    setParameter (processor, ParameterIDs::ruler, 0.0f);
    EXPECT_FALSE (container.getFreqScale().isVisible());
    EXPECT_EQ (container.getSpectrogram().getBounds(), juce::Rectangle<int> (0, 0, 900, 500));
}

// The Export item is enabled only while the view is frozen, and the item labels flip with the
// freeze, ruler and view states.
TEST_F (SpectrogramContainerTest, ContextMenuItemsFollowFreezeRulerAndView)
{
    struct Case
    {
        bool frozen, ruler, clean;
        std::vector<std::pair<int, const char*>> items;
        bool exportEnabled;
    };

    // The rows cover each of the four freeze and ruler combinations once, with the clean view
    // state varying between them; the item ids and their order stay the same in every row.
    const Case cases[] = {
        { false, true, false, { { 1, "Freeze" }, { 2, "Export as PNG" }, { 0, "-" }, { 4, "Switch to Clean View" }, { 3, "Hide Ruler" }, { 0, "-" }, { 5, "Manual" } }, false },
        { true, false, false, { { 1, "Unfreeze" }, { 2, "Export as PNG" }, { 0, "-" }, { 4, "Switch to Clean View" }, { 3, "Show Ruler" }, { 0, "-" }, { 5, "Manual" } }, true },
        { true, true, true, { { 1, "Unfreeze" }, { 2, "Export as PNG" }, { 0, "-" }, { 4, "Switch to Standard View" }, { 3, "Hide Ruler" }, { 0, "-" }, { 5, "Manual" } }, true },
        { false, false, true, { { 1, "Freeze" }, { 2, "Export as PNG" }, { 0, "-" }, { 4, "Switch to Standard View" }, { 3, "Show Ruler" }, { 0, "-" }, { 5, "Manual" } }, false },
    };

    for (const auto& c : cases)
    {
        setParameter (processor, ParameterIDs::freeze, c.frozen ? 1.0f : 0.0f);
        setParameter (processor, ParameterIDs::ruler, c.ruler ? 1.0f : 0.0f);
        // The clean view is a view state of the processor rather than a plug-in parameter, so it
        // is set directly.
        processor.uiView.cleanViewMode = c.clean;
        // The menu is rebuilt after the state changes, because the labels are read when it is
        // built.
        container.buildContextMenu();
        const auto items = itemsOf (container.getContextMenu());

        ASSERT_EQ (items.size(), c.items.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].id, c.items[i].first) << i;
            EXPECT_EQ (items[i].text, juce::String (c.items[i].second)) << i;
            EXPECT_FALSE (items[i].ticked);
            if (items[i].id != 0)
            {
                // In every row the expected Export state equals the freeze state; all other real
                // items are always enabled.
                EXPECT_EQ (items[i].enabled, items[i].id == 2 ? c.exportEnabled : true) << items[i].text;
            }
        }
    }
}

// Freeze and ruler go through the host as full parameter gestures, the view item toggles a view
// state without telling the host, and the manual item launches a browser.
TEST_F (SpectrogramContainerTest, MenuActionsAreHostGesturesAndTheViewSwitch)
{
    test::HostRecorder host (processor);
    setParameter (processor, ParameterIDs::freeze, 0.0f);
    setParameter (processor, ParameterIDs::ruler, 1.0f);
    // Clears the events caused by the setup above, so each check counts only the gesture made by
    // the menu result.
    host.events.clear();

    container.handleContextMenuResult (SpectrogramContainer::freezeItem);
    EXPECT_TRUE (host.sawOneCompleteGesture ("freeze"));
    EXPECT_GE (processor.apvts.getRawParameterValue ("freeze")->load(), 0.5f);

    container.handleContextMenuResult (SpectrogramContainer::rulerItem);
    EXPECT_TRUE (host.sawOneCompleteGesture ("ruler"));
    EXPECT_LT (processor.apvts.getRawParameterValue ("ruler")->load(), 0.5f);

    processor.uiView.cleanViewMode = false;
    container.handleContextMenuResult (SpectrogramContainer::viewItem);
    EXPECT_TRUE ((bool) processor.uiView.cleanViewMode.get());
    container.handleContextMenuResult (SpectrogramContainer::viewItem);
    EXPECT_FALSE ((bool) processor.uiView.cleanViewMode.get());

    juce::StringArray launched;
    // The hook records each command line instead of running it, and returning true reports that
    // the launch succeeded.
    pluginCore::PlatformLauncher::setLaunchFunctionForTesting ([&] (const juce::StringArray& args) {
        launched.add (args.joinIntoString (" "));
        return true;
    });
    container.handleContextMenuResult (SpectrogramContainer::manualItem);
    // Exactly one launch is expected: xdg-open with the manual's page, which carries the plug-in
    // name and version in its query.
    EXPECT_EQ (launched, juce::StringArray ("xdg-open " + juce::String (NURE_WEB_BASE_URL) + "releaseNotes/nure/manual.html?s=nure&v=1.1.0"));

    // Cleared again so that only a dismissed menu and an unknown id could add events.
    host.events.clear();
    container.handleContextMenuResult (0); // a dismissed menu
    container.handleContextMenuResult (99);
    EXPECT_TRUE (host.events.isEmpty());
}

TEST_F (SpectrogramContainerTest, ReadoutSitsAtTheViewsCornerOrNextToThePointer)
{
    auto& popup = container.getReadoutPopup();
    auto& view = container.getSpectrogram();
    const auto text = juce::String ("440.00Hz (A4)");
    // d = max(15, trunc(578 x 0.04)) = 23; half = 11.
    const auto d = 23, half = 11;

    container.showReadout (makeMouseEvent (view, { 100.0f, 100.0f }), text, false);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.getText(), text);
    EXPECT_EQ (popup.getHeight(), d);
    // With the last argument false, the readout ignores the pointer and sits at the view's
    // lower-left corner, one pixel in from both edges.
    EXPECT_EQ (popup.getPosition(), juce::Point<int> (view.getX() + 1, view.getBottom() - d - 1));

    // The font: 25 design pixels at 1050 wide is 14.44, held at 15 (and at most d). The width:
    // the text's width in that font (at least d), plus d / 2.
    EXPECT_FLOAT_EQ (popup.getFont().getHeight(), 15.0f);
    const auto textWidth = (int) std::ceil (popup.getFont().getStringWidthFloat (text));
    ASSERT_GT (textWidth, d);
    const auto pw = popup.getWidth();
    EXPECT_EQ (pw, textWidth + half);

    container.showReadout (makeMouseEvent (view, { 100.0f, 100.0f }), "0", false);
    // The text "0" is narrower than 23, so the text width is raised to 23 and the popup is 23 + 11
    // = 34 wide.
    EXPECT_EQ (popup.getWidth(), d + half) << "a text narrower than d";
    container.showReadout (makeMouseEvent (view, { 100.0f, 100.0f }), text, false);

    struct Case
    {
        juce::Point<float> mouse;
        juce::Point<int> expected;
        juce::Justification justification;
    };

    // The popup normally sits 11 pixels right of and below the pointer. At x 880 it would cross
    // the right edge, so it flips to the left and becomes right-justified. At y 470 it moves up by
    // 2d, to 470 + 11 - 46 = 435. With the pointer above the view, y is held at 0.
    const Case cases[] = {
        { { 100, 100 }, { 100 + half, 100 + half }, juce::Justification::centredLeft },
        { { 880, 100 }, { 880 - half - pw, 100 + half }, juce::Justification::centredRight },   // near the right edge
        { { 100, 470 }, { 100 + half, 470 + half - 2 * d }, juce::Justification::centredLeft }, // near the bottom
        { { 100, -40 }, { 100 + half, 0 }, juce::Justification::centredLeft },
    };

    for (const auto& c : cases)
    {
        container.showReadout (makeMouseEvent (view, c.mouse), text, true);
        EXPECT_EQ (popup.getPosition(), c.expected) << c.mouse.toString();
        EXPECT_EQ (popup.getJustification().getFlags(), c.justification.getFlags()) << c.mouse.toString();
    }
}

TEST_F (SpectrogramContainerTest, ExportWritesAPngOfTheContainerAndRemembersThePath)
{
    juce::StringArray failures;
    container.reportExportFailure = [&] (const juce::String& message) { failures.add (message); };
    const auto folder = test::getTestHome().getChildFile ("exports");

    // No extension is given, so ".png" is added, and the full path of the written file becomes the
    // last export setting.
    container.exportToFile (folder.getChildFile ("shot"));
    const auto png = folder.getChildFile ("shot.png");
    ASSERT_TRUE (png.existsAsFile());
    EXPECT_EQ (setting (pluginCore::GlobalSettingsIDs::lastExportFile).toString(), png.getFullPathName());
    auto picture = juce::ImageFileFormat::loadFrom (png);
    // The picture has the container's size, ruler included, not just the view.
    EXPECT_EQ (picture.getBounds(), container.getLocalBounds());

    // The extension test ignores case.
    container.exportToFile (folder.getChildFile ("loud.PNG"));
    EXPECT_TRUE (folder.getChildFile ("loud.PNG").existsAsFile());

    // At double resolution the picture has twice the pixels.
    container.getSpectrogram().setHiDPI (true);
    container.exportToFile (folder.getChildFile ("sharp.png"));
    picture = juce::ImageFileFormat::loadFrom (folder.getChildFile ("sharp.png"));
    EXPECT_EQ (picture.getWidth(), 2 * container.getWidth());
    EXPECT_EQ (picture.getHeight(), 2 * container.getHeight());

    // A cancelled dialog writes nothing, says nothing and forgets the last file.
    container.exportToFile (juce::File());
    EXPECT_EQ (setting (pluginCore::GlobalSettingsIDs::lastExportFile).toString(), "");
    EXPECT_TRUE (failures.isEmpty());
    // Once the last file is cleared, the start location falls back to the user's pictures folder.
    EXPECT_EQ (container.getExportStartLocation(), pluginCore::PlatformFolders::getUserPicturesFolder());
}

TEST_F (SpectrogramContainerTest, AFailedWriteLeavesTheOldPictureAndTellsTheUser)
{
    juce::StringArray failures;
    container.reportExportFailure = [&] (const juce::String& message) { failures.add (message); };
    const auto folder = test::getTestHome().getChildFile ("failing");
    const auto target = folder.getChildFile ("old.png");
    // Clearing and recreating the folder makes the file count below depend only on this test.
    folder.deleteRecursively(); // what a run before this one in the same program left
    folder.createDirectory();
    ASSERT_TRUE (target.replaceWithText ("the picture the user had"));

    {
        // The file system takes no more than a few bytes per file (root cannot override this).
        std::signal (SIGXFSZ, SIG_IGN);
        // SIGXFSZ is ignored so that a write over the size limit fails with an error instead of
        // ending the process; the 64-byte limit is far smaller than any PNG.
        rlimit saved {}, tiny { 64, 64 };
        ::getrlimit (RLIMIT_FSIZE, &saved);
        // Only the soft limit is lowered. An unprivileged process cannot raise its hard limit
        // again, so lowering it would make the restore below fail.
        tiny.rlim_max = saved.rlim_max;
        ::setrlimit (RLIMIT_FSIZE, &tiny);
        container.exportToFile (target);
        ::setrlimit (RLIMIT_FSIZE, &saved);
    }

    EXPECT_EQ (target.loadFileAsString(), "the picture the user had");
    ASSERT_EQ (failures.size(), 1);
    EXPECT_TRUE (failures[0].contains (target.getFullPathName()));
    // Only the original file may remain, so a failed write must remove whatever it had partly
    // written.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left behind";

    // A folder that cannot be made is reported too: its parent is a regular file.
    failures.clear();
    const auto blocker = folder.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    container.exportToFile (blocker.getChildFile ("sub").getChildFile ("shot.png"));
    EXPECT_EQ (failures.size(), 1);
}

TEST_F (SpectrogramContainerTest, APictureMadeReadOnlyIsNotReplacedAndTheUserIsTold)
{
    juce::StringArray failures;
    container.reportExportFailure = [&] (const juce::String& message) { failures.add (message); };
    const auto folder = test::getTestHome().getChildFile ("kept");
    const auto target = folder.getChildFile ("kept.png");
    folder.deleteRecursively(); // what a run before this one in the same program left
    folder.createDirectory();
    ASSERT_TRUE (target.replaceWithText ("the picture the user keeps"));
    ASSERT_TRUE (target.setReadOnly (true));

    container.exportToFile (target);

    EXPECT_EQ (target.loadFileAsString(), "the picture the user keeps");
    struct stat status
    {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &status), 0);
    // 0222 masks the write bits for owner, group and others, so zero means no one gained write
    // access during the export.
    EXPECT_EQ (status.st_mode & 0222, 0u) << "the file stays read-only";
    ASSERT_EQ (failures.size(), 1);
    EXPECT_TRUE (failures[0].contains (target.getFullPathName()));
    // Hidden files are skipped, so this counts only the visible picture.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    // Gives write permission back after the checks, so the file is not left read-only in the test
    // home.
    target.setReadOnly (false);
}

TEST_F (SpectrogramContainerTest, TheStartFolderIsTheLastAbsoluteExport)
{
    auto& settings = processor.globalSettings.getTree();
    settings.setProperty (pluginCore::GlobalSettingsIDs::lastExportFile, "/some/where/shot.png", nullptr);
    // An absolute last path is returned as the file itself, not its folder, so the dialog can
    // propose that file again.
    EXPECT_EQ (container.getExportStartLocation(), juce::File ("/some/where/shot.png"));

    // Otherwise the pictures folder the desktop names (XDG user-dirs), else the home folder.
    const auto home = test::getTestHome();
    const auto userDirs = home.getChildFile ("config/user-dirs.dirs");
    const auto shots = home.getChildFile ("Shots");
    ASSERT_TRUE (userDirs.getParentDirectory().createDirectory());
    ASSERT_TRUE (userDirs.replaceWithText ("XDG_PICTURES_DIR=\"$HOME/Shots\"\n"));
    ASSERT_TRUE (shots.createDirectory());

    // A relative path and an empty path are both treated as having no usable last export.
    for (const auto* last : { "relative/shot.png", "" })
    {
        settings.setProperty (pluginCore::GlobalSettingsIDs::lastExportFile, last, nullptr);
        EXPECT_EQ (container.getExportStartLocation(), shots) << last;
    }

    ASSERT_TRUE (shots.deleteRecursively());
    // With the named pictures folder gone, the home folder is used.
    EXPECT_EQ (container.getExportStartLocation(), home) << "no pictures folder: the home folder, never none";
    // Removes the user-dirs file so that later tests do not see the Shots entry.
    userDirs.deleteFile();
}
} // namespace vk::nure

namespace vk::nure
{
TEST_F (SpectrogramContainerTest, ExportUsesTheDesktopsFileDialogWhenThereIsOne)
{
    // A stand-in for zenity, the desktop dialog JUCE runs on Linux: it notes how it was asked
    // and answers with a file of its choosing, as a user's choice in the real one. JUCE asks
    // once per program whether there is such a dialog, and this program's answer is "none":
    // the test runs again in a program of its own that has the stand-in.
    const auto home = test::getTestHome();

    // In the first process, this branch writes the script, runs this same test again in a new
    // process that has the script's folder, and returns; the outcome here depends only on whether
    // that run passed, and its output is shown if it failed.
    if (! test::DesktopFileDialog::hasStandIn())
    {
        const auto bin = home.getChildFile ("fake-bin");
        const auto zenity = bin.getChildFile ("zenity");
        ASSERT_TRUE (bin.createDirectory());
        // The script writes its working folder and then each argument, one per line, into the
        // notes file, then prints a path with no extension as the user's choice.
        ASSERT_TRUE (zenity.replaceWithText ("#!/bin/sh\npwd > \"$HOME/zenity-notes.txt\"\nfor a in \"$@\"; do echo \"$a\" >> \"$HOME/zenity-notes.txt\"; done\n"
                                             "echo \"$HOME/chosen-by-the-desktop/shot\"\n",
                                             false, false, "\n")); // a script's first line must not end in a carriage return
        ASSERT_TRUE (zenity.setExecutePermission (true));

        juce::String output;
        EXPECT_TRUE (test::DesktopFileDialog::runCurrentTestWithStandIn (bin, output)) << output;
        return;
    }

    const auto notes = home.getChildFile ("zenity-notes.txt");
    const auto chosen = home.getChildFile ("chosen-by-the-desktop/shot");
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    // The export starts in the pictures folder the desktop names.
    const auto pictures = home.getChildFile ("Bilder");
    ASSERT_TRUE (pictures.createDirectory());
    ASSERT_TRUE (home.getChildFile ("config/user-dirs.dirs").replaceWithText ("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"));
    processor.globalSettings.getTree().setProperty (pluginCore::GlobalSettingsIDs::lastExportFile, "", nullptr);

    // The dialog answers asynchronously, so the file appears only after messages are pumped.
    container.exportAsImage();
    // Checked straight after the call, while the dialog may still be running.
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingFolder) << "the host's working folder is left alone";
    const auto written = chosen.withFileExtension (".png");
    // The chosen name had no extension, so success means ".png" was added, as with exportToFile.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return written.existsAsFile(); })) << notes.loadFileAsString();

    juce::StringArray asked;
    asked.addLines (notes.loadFileAsString());
    // The notes start with the script's working folder, so the dialog was started in the pictures
    // folder while the process's own working folder stayed unchanged.
    EXPECT_EQ (asked[0], pictures.getFullPathName()) << "it opens in the pictures folder";
    for (const auto* option : { "--file-selection", "--save", "--confirm-overwrite", "--file-filter=*.png" })
        EXPECT_TRUE (asked.contains (option)) << option << " in " << asked.joinIntoString (" ");
    EXPECT_TRUE (asked.contains ("--filename=spectrogram.png")) << "a name proposed, not the folder's: " << asked.joinIntoString (" ");

    // Restores the working folder even if the check above failed.
    workingFolder.setAsCurrentWorkingDirectory();
    home.getChildFile ("config/user-dirs.dirs").deleteFile();
}
} // namespace vk::nure
