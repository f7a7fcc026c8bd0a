/*
 * Tests PresetsManager through a StateTestProcessor fixture. The cases cover folder creation at
 * construction and save and load round trips. A load brings back parameters and preset data but
 * leaves locked parameters, the editor width and settings alone. Other cases check the exact text
 * layout on disk, and how the dirty mark reaches listeners on the message thread even when another
 * thread sets it. Parameterised suites load broken or unreadable files and "save as" onto
 * unwritable targets, expecting no change and no report. Further cases cover shortcuts (symbolic
 * links), size-limited saves run in a child process, the replace question, preset locations, and
 * recursive folder scans that must end on link cycles.
 */
#include "framework/PresetLocation.h"
#include "tests/framework/ChildTestRun.h"
#include "tests/framework/ScopedFileSizeLimit.h"
#include "tests/framework/StateTestProcessor.h"
#include "tests/support/BecomesTrueWithin.h"
#include "tests/support/UnwritableFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace vk::pluginCore
{
using test::RecordingPresetsListener;
using test::StateTestProcessor;

namespace
{
// Every test gets a fresh processor built on the test preset folders, with one
// RecordingPresetsListener registered for the test's whole life. Tests clear listener.events after
// setup, so only the calls under test are compared.
class PresetsManagerTest : public ::testing::Test
{
protected:
    PresetsManagerTest()
    {
        // The body runs after all members are built, so the listener exists when it is registered.
        manager.addListener (&listener);
    }

    ~PresetsManagerTest() override
    {
        // Members are destroyed in reverse order, so the listener dies before the processor that
        // owns the manager. Removing it here, before any member is destroyed, leaves the manager
        // no pointer to a dead listener.
        manager.removeListener (&listener);
    }

    // The relative path may hold subfolders, e.g. "sub/U.vkpreset" gives <user
    // folder>/sub/U.vkpreset.
    juce::File userFile (const juce::String& relative) const { return juce::File (folders.userPresetsFolder).getChildFile (relative); }

    /** "Save as" with the file the dialog returned: whether it was written, or nothing when
        the save did not go ahead (yet). */
    std::optional<bool> saveAs (const juce::File& chosen)
    {
        // Stays empty unless saveChosenPresetFile calls the callback before it returns. A save
        // that waits, e.g. on an askToReplace answer not yet given, therefore reads as nullopt
        // here.
        std::optional<bool> written;
        manager.saveChosenPresetFile (chosen, [&written] (const juce::File&, bool w) { written = w; });
        return written;
    }

    // Must stay declared before processor: members are initialised in declaration order, so the
    // folders are filled in when the processor receives them. manager is a reference into the
    // processor, so it is bound only after the processor exists.
    PresetsFolders folders = test::makeTestPresetsFolders();
    StateTestProcessor processor { folders };
    PresetsManager& manager = processor.presetsManager;
    RecordingPresetsListener listener;
};
} // namespace

// A fresh manager makes all three roots, starts the dialog in the user folder, has no current
// preset and is clean.
TEST_F (PresetsManagerTest, ConstructionCreatesTheThreeFolders)
{
    EXPECT_TRUE (juce::File (folders.factoryPresetsFolder).isDirectory());
    EXPECT_TRUE (juce::File (folders.userPresetsFolder).isDirectory());
    EXPECT_TRUE (juce::File (folders.designerPresetsFolder).isDirectory());
    EXPECT_EQ (manager.getCurrentFolder(), juce::File (folders.userPresetsFolder));
    EXPECT_EQ (manager.getCurrentPresetFile(), juce::File());
    EXPECT_FALSE (manager.isDirty());
}

TEST (PresetsManagerFolders, EmptyOrRelativeFolderPathsCreateNothing)
{
    // A fresh, empty folder becomes the working directory. Any folder made from a relative path
    // would land inside it, and the final count of zero children proves none was.
    auto scratch = vk::test::getTestHome().getChildFile ("cwd-" + juce::Uuid().toString());
    ASSERT_TRUE (scratch.createDirectory());
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // The working directory is process-wide; it is restored before the count, and the inner block
    // ends first so the processor is gone by then.
    scratch.setAsCurrentWorkingDirectory();

    {
        PresetsFolders folders;
        // A relative user folder, with the factory and designer folders left empty; none may be
        // created.
        folders.userPresetsFolder = "Vaskor/Nure/presets";
        folders.presetExtension = ".vkpreset";
        StateTestProcessor processor { folders };
        EXPECT_EQ (processor.presetsManager.getCurrentFolder(), juce::File());
        // Root index 1 is the user root, as the location test below maps it.
        EXPECT_FALSE (processor.presetsManager.getPresetRoots()[1].exists());
    }

    previous.setAsCurrentWorkingDirectory();
    EXPECT_EQ (scratch.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PresetsManagerTest, SavedPresetLoadsBackTheSameParametersButNotTheLocksOrSettings)
{
    // floor, speed and fftSize go into the preset; freeze is the locked parameter, whose value
    // must not come from the file.
    processor.setParameter ("floor", -42.0f);
    processor.setParameter ("speed", 71.5f);
    processor.setParameter ("fftSize", 1.0f);
    processor.setParameter ("freeze", 0.0f);
    // The data tree is saved with the preset and comes back on load.
    processor.dataTree.setProperty ("note", "with the preset", nullptr);
    const auto file = userFile ("Mine.vkpreset");
    ASSERT_TRUE (manager.writePresetFile (file, false));
    const auto saved = processor.createStateXml (false);

    // Everything is changed after the save, so each expectation below shows whether the load
    // touched that value.
    processor.setParameter ("floor", -1.0f);
    processor.setParameter ("speed", 2.0f);
    processor.setParameter ("fftSize", 4.0f);
    processor.setParameter ("freeze", 1.0f); // locked
    processor.dataTree.removeAllProperties (nullptr);
    // Editor width and the UIVIEW setting are not preset content: the load must keep these
    // post-save values.
    processor.editorWidth = 999;
    processor.settingsTree.getChildWithName ("UIVIEW").setProperty ("CLEAN_VIEW_MODE", true, nullptr);

    ASSERT_TRUE (manager.loadPreset (file));

    EXPECT_FLOAT_EQ (processor.getParameter ("floor"), -42.0f);
    EXPECT_FLOAT_EQ (processor.getParameter ("speed"), 71.5f);
    EXPECT_FLOAT_EQ (processor.getParameter ("fftSize"), 1.0f);
    // freeze was 0 when saved and 1 before the load; reading 1 shows the lock kept it.
    EXPECT_FLOAT_EQ (processor.getParameter ("freeze"), 1.0f) << "locked: survives the load";
    EXPECT_EQ (processor.dataTree.getProperty ("note").toString(), "with the preset");
    EXPECT_EQ (processor.editorWidth, 999);
    EXPECT_TRUE ((bool) processor.settingsTree.getChildWithName ("UIVIEW").getProperty ("CLEAN_VIEW_MODE"));
    EXPECT_EQ (manager.getCurrentPresetFile(), file);
    EXPECT_FALSE (manager.isDirty());
    // The file lies in the user folder, so it counts as a user preset.
    EXPECT_TRUE (manager.isCurrentPresetAUserPreset());
}

TEST_F (PresetsManagerTest, PresetFileTextUsesCrLfIndentationAndWrapsAttributesAt60)
{
    // Eight attributes of about fifteen characters each make the Data element's attribute list
    // long enough to need wrapping.
    for (int i = 0; i < 8; ++i)
        processor.dataTree.setProperty ("attribute" + juce::String (i), "value number " + juce::String (i), nullptr);

    const auto file = userFile ("Text.vkpreset");
    ASSERT_TRUE (manager.writePresetFile (file, false));

    juce::MemoryBlock bytes;
    // Reads the raw bytes so the checks see exactly the line endings that were written.
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();

    // Expected start: XML declaration, a blank line, the root element with its version, then
    // PARAMS and the first PARAM, each nested level indented two more spaces.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Nure version=\"1.1.0\">\r\n  <PARAMS>\r\n    <PARAM id=\""))
        << text;
    // containsAnyOf looks for either character. Once every CR LF pair is gone, any CR or LF left
    // was a lone line ending: "a\nb\r\n" becomes "a\nb", which still holds "\n" and fails.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends with CR LF";

    juce::StringArray lines;
    // The break string is a set of characters, so each CR LF yields an empty token between them;
    // these are dropped next.
    lines.addTokens (text, "\r\n", {});
    lines.removeEmptyStrings();
    int dataLines = 0;
    for (auto& line : lines)
    {
        // More than one line naming an attribute means the Data element wrapped, and each such
        // continuation line must be indented.
        if (line.contains ("attribute"))
        {
            ++dataLines;
            EXPECT_TRUE (line.startsWith ("  ")) << line;
        }
    }
    EXPECT_GT (dataLines, 1) << "the Data element's attributes wrap onto further lines";

    // Locks, editor size, settings and the last-preset record are process state, not preset
    // content.
    for (auto* absent : { "lockedParams", "pluginEditorWidth", "Settings", "lastPreset", "UIVIEW" })
        EXPECT_FALSE (text.contains (absent)) << absent;
}

TEST_F (PresetsManagerTest, LoadClearsASetDirtyMarkOnceThenReportsTheLoad)
{
    const auto file = userFile ("A.vkpreset");
    // The write makes the file current and clean; the edit after it sets the mark.
    ASSERT_TRUE (manager.writePresetFile (file, false));
    processor.setParameter ("floor", -3.0f);
    ASSERT_TRUE (manager.isDirty());
    listener.events.clear();

    ASSERT_TRUE (manager.loadPreset (file));

    // The load first reports that the set mark was cleared, once, and only then that the preset
    // loaded.
    EXPECT_EQ (listener.events, (juce::StringArray { "clean", "loaded A.vkpreset" }));
    EXPECT_TRUE (listener.onMessageThread);
}

TEST_F (PresetsManagerTest, DirtyMarkIsReportedOnceOnTheMessageThread)
{
    // Two edits on the message thread: the first sets the mark and is reported at once, the second
    // finds it set already and reports nothing.
    processor.setParameter ("floor", -5.0f);
    processor.setParameter ("floor", -6.0f);
    EXPECT_EQ (listener.events, (juce::StringArray { "dirty" })) << "reported at once, and only once";

    // Clears the mark so the next change from the other thread sets it again.
    manager.setDirty (false);
    listener.events.clear();

    // Host automation arrives on the audio thread: nothing may be called there.
    std::thread audio ([this] {
        processor.setParameter ("floor", -7.0f);
        processor.setParameter ("floor", -8.0f);
    });
    audio.join();

    // The flag is set on the audio thread itself, but the report waits for the message thread.
    EXPECT_TRUE (manager.isDirty()) << "the mark itself is set at once";
    EXPECT_TRUE (listener.events.isEmpty());

    // Waits for the first report, then pumps another 100 ms so that any second report would also
    // arrive.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! listener.events.isEmpty(); }));
    test::pumpMessagesFor (100);
    EXPECT_EQ (listener.events, (juce::StringArray { "dirty" }));
    EXPECT_TRUE (listener.onMessageThread);
}

TEST_F (PresetsManagerTest, AChangeUndoneBeforeTheTimerIsNotReported)
{
    // The mark set from another thread queues a report for the timer.
    std::thread audio ([this] { manager.setDirty (true); });
    audio.join();
    // Clearing it before the timer runs leaves the mark where it began, so the 150 ms of pumping
    // must bring no report at all.
    manager.setDirty (false); // message thread, before the timer ran

    test::pumpMessagesFor (150);
    EXPECT_TRUE (listener.events.isEmpty()) << listener.events.joinIntoString (",");
    EXPECT_FALSE (manager.isDirty());
}

// A host removes the plug-in on a thread of its own at any moment, so also while the message
// thread reports a change of the mark made on another thread (automation): the removal waits
// until the listeners have heard it.
TEST (PresetsManagerRemoval, TheProcessorRemovedWhileTheMarkIsReportedWaitsForTheReport)
{
    // The reaction runs once: std::exchange empties react before calling it, so a later report
    // finds nullptr.
    struct ReactingListener : public PresetsManager::Listener
    {
        void presetLoaded (const juce::File&) override {}
        void presetDirtyChanged (bool) override
        {
            if (react != nullptr)
                std::exchange (react, nullptr)();
        }

        std::function<void()> react;
    };

    auto processor = std::make_unique<StateTestProcessor>();
    std::atomic<bool> removed { false };
    std::atomic<bool> removedDuringTheReport { false };
    std::thread hostThread;
    ReactingListener other, listener; // the report goes on to the other after the reaction
    // Runs on the message thread inside the report. It starts the host thread that destroys the
    // processor, then waits up to 1000 ms for that to finish. Finishing within the wait means the
    // removal did not wait for the report, and the test fails.
    listener.react = [&] {
        hostThread = std::thread ([&] {
            processor.reset();
            removed = true;
        });
        removedDuringTheReport = vk::test::becomesTrueWithin (removed, 1000);
    };
    processor->presetsManager.addListener (&other);
    processor->presetsManager.addListener (&listener);

    // A mark set off the message thread makes the report asynchronous, delivered while messages
    // are pumped below.
    std::thread audio ([&] { processor->presetsManager.setDirty (true); });
    audio.join();

    // The reaction returns only after its wait, ending the report; the removal may finish only
    // after that, which this pumping lets happen.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return removed.load(); }));
    hostThread.join();
    EXPECT_FALSE (removedDuringTheReport.load()) << "the processor was removed while its presets manager reported to its listeners";
}

// A preset saved by an editor that starts UTF-8 files with a byte-order mark, as JUCE's own
// XML reader accepts it.
TEST_F (PresetsManagerTest, APresetThatStartsWithAByteOrderMarkLoads)
{
    const auto file = userFile ("Marked.vkpreset");
    const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Nure version=\"1.1.0\"><PARAMS>"
                             "<PARAM id=\"floor\" value=\"-44\"/><PARAM id=\"speed\" value=\"12.5\"/></PARAMS></Nure>\r\n");
    juce::MemoryOutputStream bytes;
    // The three bytes go first, then the XML text.
    bytes.write ("\xef\xbb\xbf", 3);
    bytes << text;
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));
    // A precondition: JUCE's own parser must accept the marked file for the manager's load to be
    // held to it.
    ASSERT_NE (juce::parseXML (file), nullptr) << "JUCE's own reader takes it";

    ASSERT_TRUE (manager.loadPreset (file));
    EXPECT_FLOAT_EQ (processor.getParameter ("floor"), -44.0f);
    EXPECT_FLOAT_EQ (processor.getParameter ("speed"), 12.5f);
    EXPECT_EQ (manager.getCurrentPresetFile(), file);
}

//==============================================================================
struct BadPresetFile
{
    // Used as the test name, so it must be a unique identifier.
    const char* name;
    // Builds the bad file inside the given folder, or picks one elsewhere, and returns the path to
    // load.
    std::function<juce::File (const juce::File& folder)> make;
    bool cannotBeOpened = false; ///< exists as a file, but opening it for reading fails
};

// A kernel setting that may only be written: the kernel checks its permissions itself, so no
// one may read it, the super-user included (file permissions alone do not bind the latter).
juce::File writeOnlyKernelSetting()
{
    // Returns the first listed path that exists as a file; when none does, the result is an empty
    // File.
    for (const char* path : { "/proc/sys/vm/drop_caches", "/proc/sys/vm/compact_memory", "/proc/sys/net/ipv4/route/flush" })
        if (juce::File (path).existsAsFile())
            return juce::File (path);

    return {};
}

// Each entry is one way a load must fail; the suite loads each over an edited current preset.
const BadPresetFile badPresetFiles[] = {
    { "empty", [] (const juce::File& f) { auto x = f.getChildFile ("Empty.vkpreset"); x.replaceWithText (""); return x; }, false },
    { "notXml", [] (const juce::File& f) { auto x = f.getChildFile ("Text.vkpreset"); x.replaceWithText ("just words"); return x; }, false },
    { "anotherPlugin", [] (const juce::File& f) {
         auto x = f.getChildFile ("Other.vkpreset");
         // Well-formed XML with PARAMS, but under another root element than the plug-in's.
         x.replaceWithText ("<?xml version=\"1.0\"?>\n<Other version=\"1\"><PARAMS><PARAM id=\"floor\" value=\"-1\"/></PARAMS></Other>");
         return x;
     },
      false },
    { "nanValue", [] (const juce::File& f) {
         auto x = f.getChildFile ("Nan.vkpreset");
         // No XML declaration, and a value that does not parse as a number.
         x.replaceWithText ("<Nure version=\"1.1.0\"><PARAMS><PARAM id=\"floor\" value=\"nan\"/></PARAMS></Nure>");
         return x;
     },
      false },
    { "invalidUtf8", [] (const juce::File& f) {
         auto x = f.getChildFile ("Bytes.vkpreset");
         // sizeof counts the terminating null, so dropping one byte ends the file at the closing
         // '>'. The bytes in the Data attribute are what make the text invalid UTF-8.
         const char bytes[] = "<Nure version=\"1.1.0\"><PARAMS><PARAM id=\"floor\" value=\"-1\"/></PARAMS><Data a=\"\xfe\xff\"/></Nure>";
         x.replaceWithData (bytes, sizeof (bytes) - 1);
         return x;
     },
      false },
    { "missing", [] (const juce::File& f) { return f.getChildFile ("Missing.vkpreset"); }, false },
    { "folder", [] (const juce::File& f) { auto x = f.getChildFile ("Folder.vkpreset"); x.createDirectory(); return x; }, false },
    { "symlinkLoop", [] (const juce::File& f) {
         auto x = f.getChildFile ("Loop.vkpreset");
         // A link that points at itself: resolving it never reaches a file.
         x.createSymbolicLink (x, true);
         return x;
     },
      false },
    // Exists as a file, but every read fails, whoever reads it.
    { "unreadableForEveryone", [] (const juce::File&) { return juce::File ("/proc/self/mem"); }, false },
    // A preset in the folder whose every opening is refused, whoever asks.
    { "unreadable", [] (const juce::File& f) {
         auto x = f.getChildFile ("Locked.vkpreset");
         // Only a link in the user folder is made; the kernel setting it leads to is never
         // changed.
         writeOnlyKernelSetting().createSymbolicLink (x, true);
         return x;
     },
      true },
};

class BadPresetFiles : public PresetsManagerTest, public ::testing::WithParamInterface<BadPresetFile>
{
};

TEST_P (BadPresetFiles, LoadChangesNothingAndTellsNobody)
{
    const auto current = userFile ("Current.vkpreset");
    ASSERT_TRUE (manager.writePresetFile (current, false));
    processor.setParameter ("floor", -33.0f); // unsaved edit
    listener.events.clear();
    // Snapshot of the full state, edits included, to compare after the failed load.
    const auto stateBefore = processor.saveState();

    const auto bad = GetParam().make (juce::File (folders.userPresetsFolder));
    // Checks that the file really exists yet refuses to open, so a pass is not due to a missing
    // file or a lenient system.
    if (GetParam().cannotBeOpened)
    {
        ASSERT_TRUE (bad.existsAsFile()) << bad.getFullPathName();
        ASSERT_FALSE (juce::FileInputStream (bad).openedOk()) << bad.getFullPathName() << " opens after all";
    }

    EXPECT_FALSE (manager.loadPreset (bad));

    // A failed load leaves everything as it was: state, current preset, the set mark, no queued
    // reset and no listener calls.
    EXPECT_EQ (processor.saveState(), stateBefore);
    EXPECT_EQ (manager.getCurrentPresetFile(), current);
    EXPECT_TRUE (manager.isDirty());
    EXPECT_FALSE (processor.resetPending.load());
    EXPECT_TRUE (listener.events.isEmpty()) << listener.events.joinIntoString (",");
}

// The param name becomes the test name; gtest accepts only letters, digits and underscores, each
// name unique.
INSTANTIATE_TEST_SUITE_P (, BadPresetFiles, ::testing::ValuesIn (badPresetFiles),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
struct FailingWrite
{
    const char* name;
    // Builds whatever the case needs under the user folder and returns the file to "save as".
    std::function<juce::File (const juce::File& userFolder)> target;
    bool diskFull = false; ///< no byte can be written while saving (binds the super-user too)
};

const FailingWrite failingWrites[] = {
    { "parentIsAFile", [] (const juce::File& u) { u.getChildFile ("plain.txt").replaceWithText ("x"); return u.getChildFile ("plain.txt").getChildFile ("P.vkpreset"); }, false },
    { "nameTooLong", [] (const juce::File& u) { return u.getChildFile (juce::String::repeatedString ("n", 300) + ".vkpreset"); }, false },
    { "existingFolder", [] (const juce::File& u) { auto x = u.getChildFile ("Dir.vkpreset"); x.createDirectory(); return x; }, false },
    // A folder nobody may create files in, whatever the permissions say.
    { "systemReadOnlyFolder", [] (const juce::File&) { return juce::File ("/proc/Nure-test.vkpreset"); }, false },
    // Saving over an existing preset when nothing can be written: the old file stays whole.
    { "diskFullOverExistingFile", [] (const juce::File& u) {
         // A known old preset in its own subfolder, so its content can be compared after the
         // failed save.
         auto x = u.getChildFile ("full").getChildFile ("Old.vkpreset");
         x.getParentDirectory().createDirectory();
         x.replaceWithText ("<Nure version=\"1.1.0\"><PARAMS><PARAM id=\"floor\" value=\"-99\"/></PARAMS></Nure>");
         return x;
     },
      true },
};

class FailingWrites : public PresetsManagerTest, public ::testing::WithParamInterface<FailingWrite>
{
};

TEST_P (FailingWrites, SaveAsFailureKeepsEditsMarkAndCurrentPreset)
{
    const auto current = userFile ("Current.vkpreset");
    ASSERT_TRUE (manager.writePresetFile (current, false));
    processor.setParameter ("floor", -33.0f); // the user's unsaved edit
    listener.events.clear();

    const auto target = GetParam().target (juce::File (folders.userPresetsFolder));
    // Taken before any limit applies; empty when the target is not an existing file.
    const auto oldContent = target.existsAsFile() ? target.loadFileAsString() : juce::String();

    std::optional<vk::test::ScopedFileSizeLimit> diskFull;
    if (GetParam().diskFull)
    {
        // A limit of zero bytes: the case cannot be tested unless the limit actually took hold.
        diskFull.emplace (0);
        ASSERT_TRUE (diskFull->applied);
    }

    // The failure must be reported at once, as false, not left pending as nullopt.
    EXPECT_EQ (saveAs (target), std::optional<bool> (false));

    EXPECT_FLOAT_EQ (processor.getParameter ("floor"), -33.0f) << "the old file was not loaded over the edits";
    EXPECT_TRUE (manager.isDirty());
    EXPECT_EQ (manager.getCurrentPresetFile(), current);
    EXPECT_TRUE (listener.events.isEmpty()) << listener.events.joinIntoString (",");
    // Only cases with an existing file can show it stayed whole.
    if (oldContent.isNotEmpty())
    {
        EXPECT_EQ (target.loadFileAsString(), oldContent);
    }

    // The optional lives to the end of the test, so the zero-byte limit still binds this plain
    // write too.
    EXPECT_FALSE (manager.writePresetFile (target, false));
    EXPECT_TRUE (manager.isDirty());
}

INSTANTIATE_TEST_SUITE_P (, FailingWrites, ::testing::ValuesIn (failingWrites),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST_F (PresetsManagerTest, SavePresetOverwritesOnlyAnExistingCurrentPreset)
{
    // With no current preset, "Save" has nothing to overwrite: it fails and writes nothing.
    EXPECT_FALSE (manager.savePreset());
    EXPECT_EQ (juce::File (folders.userPresetsFolder).getNumberOfChildFiles (juce::File::findFiles), 0);

    const auto file = userFile ("S.vkpreset");
    ASSERT_TRUE (manager.writePresetFile (file, false));
    processor.setParameter ("floor", -77.0f);
    ASSERT_TRUE (manager.isDirty());

    EXPECT_TRUE (manager.savePreset());
    EXPECT_FALSE (manager.isDirty());
    // The float is written with a decimal part, so -77 appears as "-77.0".
    EXPECT_TRUE (file.loadFileAsString().contains ("-77.0"));
}

//==============================================================================
// A preset shortcut: a symbolic link in the user folder to a preset kept elsewhere. Saving
// writes the file the link leads to, and the link stays a link.
namespace
{
// A uniquely named folder under the test home, outside every preset root.
juce::File makeFolderElsewhere()
{
    auto folder = vk::test::getTestHome().getChildFile ("elsewhere-" + juce::Uuid().toString());
    folder.createDirectory();
    return folder;
}

// The target string is stored as given, so a relative target stays relative to the link's folder.
// EXPECT records a failure but still returns the link path.
juce::File makeShortcut (const juce::File& shortcut, const juce::String& target)
{
    EXPECT_TRUE (juce::File::createSymbolicLink (shortcut, target, false)) << shortcut.getFullPathName();
    return shortcut;
}
} // namespace

TEST_F (PresetsManagerTest, SaveOverAShortcutWritesThePresetItLeadsTo)
{
    const auto elsewhere = makeFolderElsewhere();
    const auto real = elsewhere.getChildFile ("Pad.vkpreset");
    processor.setParameter ("floor", -20.0f);
    ASSERT_TRUE (manager.writePresetFile (real, false));

    // Through two links, the second one relative: the first a shortcut, the second as a
    // synchronised folder might leave one.
    const auto hop = makeShortcut (elsewhere.getChildFile ("Current.vkpreset"), "Pad.vkpreset");
    const auto shortcut = makeShortcut (userFile ("Pad.vkpreset"), hop.getFullPathName());
    ASSERT_TRUE (manager.loadPreset (shortcut));
    EXPECT_TRUE (PresetsManager::canWritePresetFile (shortcut)) << "\"Save\" is offered";

    processor.setParameter ("floor", -77.0f);
    ASSERT_TRUE (manager.savePreset());

    // Both links are still links, and shortcut still names hop: the save wrote through the chain
    // rather than replacing a link with a file.
    EXPECT_TRUE (shortcut.isSymbolicLink());
    EXPECT_TRUE (hop.isSymbolicLink());
    EXPECT_EQ (shortcut.getNativeLinkedTarget(), hop.getFullPathName());
    EXPECT_TRUE (real.loadFileAsString().contains ("\"floor\" value=\"-77")) << real.loadFileAsString();
    // The current preset stays the path the user opened, not the resolved file.
    EXPECT_EQ (manager.getCurrentPresetFile(), shortcut);
    EXPECT_FALSE (manager.isDirty());

    // Reloading after a different edit proves the saved value is the one read back.
    processor.setParameter ("floor", -1.0f);
    ASSERT_TRUE (manager.loadPreset (shortcut));
    EXPECT_FLOAT_EQ (processor.getParameter ("floor"), -77.0f);
}

// "Save as" a name that is a shortcut whose preset is gone brings the preset back where the
// shortcut leads; a shortcut into a folder that is not there (a drive not mounted) is left
// as it is, nothing is made there, and the save reports the failure.
TEST_F (PresetsManagerTest, SaveAsOverAShortcutWhosePresetIsGone)
{
    const auto elsewhere = makeFolderElsewhere();
    processor.setParameter ("floor", -66.0f);

    // The link's folder exists but its target file does not; "save as" creates the file at the
    // target.
    const auto gone = makeShortcut (userFile ("Gone.vkpreset"), elsewhere.getChildFile ("Gone.vkpreset").getFullPathName());
    EXPECT_EQ (saveAs (gone), std::optional<bool> (true));
    EXPECT_TRUE (gone.isSymbolicLink());
    EXPECT_TRUE (elsewhere.getChildFile ("Gone.vkpreset").loadFileAsString().contains ("\"floor\" value=\"-66"));
    EXPECT_EQ (manager.getCurrentPresetFile(), gone);

    // The folder "drive" is never created, so this link leads into a missing folder.
    const auto unmounted = elsewhere.getChildFile ("drive/Far.vkpreset");
    const auto far = makeShortcut (userFile ("Far.vkpreset"), unmounted.getFullPathName());
    processor.setParameter ("floor", -55.0f);
    EXPECT_EQ (saveAs (far), std::optional<bool> (false));
    EXPECT_TRUE (far.isSymbolicLink());
    EXPECT_EQ (far.getNativeLinkedTarget(), unmounted.getFullPathName());
    // Nothing was made at the target, not even its folder, and the failure left the current preset
    // and the unsaved mark as they were.
    EXPECT_FALSE (unmounted.getParentDirectory().exists());
    EXPECT_EQ (manager.getCurrentPresetFile(), gone);
    EXPECT_TRUE (manager.isDirty());
}

// The save goes through a temporary file in the folder of the preset the shortcut leads to:
// when that folder refuses writes, "Save" is not offered.
TEST_F (PresetsManagerTest, SaveIsNotOfferedForAShortcutToAPresetInAFolderThatRefusesWrites)
{
    const auto elsewhere = makeFolderElsewhere();
    const auto real = elsewhere.getChildFile ("Locked.vkpreset");
    ASSERT_TRUE (manager.writePresetFile (real, false));
    const auto shortcut = makeShortcut (userFile ("Locked.vkpreset"), real.getFullPathName());

    // The folder is unwritable only while this object lives; a process that can still write there,
    // such as the super-user, skips the test.
    vk::test::ScopedUnwritable locked (elsewhere);
    if (! locked.isUnwritable())
        GTEST_SKIP() << "this system lets this process write into " << elsewhere.getFullPathName();

    // The preset file itself is writable; only its folder refuses, and that alone withdraws
    // "Save".
    EXPECT_FALSE (PresetsManager::canWritePresetFile (shortcut));

    const auto plain = userFile ("Plain.vkpreset");
    // A plain preset in the writable user folder.
    ASSERT_TRUE (plain.create().wasOk());
    EXPECT_TRUE (PresetsManager::canWritePresetFile (plain)) << "a plain preset in the user folder is still offered";
}

//==============================================================================
namespace
{
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names; // hidden ones included: that is where temporary files go
    // Lists one level without following links. sort(false) is case-sensitive, so two listings
    // compare equal whatever order the directory returns them in.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    // The loadFileAsData result is ignored; callers compare whole blocks byte for byte.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

bool hasAnyWritePermission (const juce::File& file)
{
    struct stat info = {};
    // stat follows links; 0222 masks the write bits of owner, group and others. Mode 0444 gives 0,
    // so false; 0644 gives 0200, so true; a failed stat gives false.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & 0222) != 0;
}

struct PresetSave
{
    const char* name;
    bool throughLink; ///< the preset is opened through a shortcut in the user folder
    bool saveAs;      ///< "Save Preset as..." onto the same file, rather than "Save"

    // Lets gtest print a case by its name in failure messages instead of as raw bytes.
    friend void PrintTo (const PresetSave& c, std::ostream* os) { *os << c.name; }
};

// Every combination of opening directly or through a link, and of "Save" or "Save as".
const PresetSave presetSaves[] = {
    { "save", false, false },
    { "saveAs", false, true },
    { "saveThroughLink", true, false },
    { "saveAsThroughLink", true, true },
};

class PresetSaveOverAnExistingPreset : public PresetsManagerTest, public ::testing::WithParamInterface<PresetSave>
{
protected:
    /** The preset on disk (for a link, the file it leads to), written with more than a few
        hundred bytes, and the file the user opens. */
    std::pair<juce::File, juce::File> makeExistingPreset()
    {
        // Through a link, the real file lives outside the user folder and only the link sits
        // inside it.
        const auto real = GetParam().throughLink ? makeFolderElsewhere().getChildFile ("Real.vkpreset") : userFile ("Old.vkpreset");
        // 200 copies of "old " make 800 characters, so the file is well over the 300-byte limit
        // used below.
        processor.dataTree.setProperty ("note", juce::String::repeatedString ("old ", 200), nullptr);
        EXPECT_TRUE (manager.writePresetFile (real, false));
        // The link is absolute, so it resolves straight to the real file.
        const auto opened = GetParam().throughLink ? makeShortcut (userFile ("Linked.vkpreset"), real.getFullPathName()) : real;
        return { real, opened };
    }

    /** "Save" or "Save Preset as..." of the preset opened (for "save as" with the replacement
        agreed to): whether it was written. */
    bool save (const juce::File& opened)
    {
        // Loading makes the opened file current, which "Save" needs.
        EXPECT_TRUE (manager.loadPreset (opened));
        processor.setParameter ("floor", -11.0f);
        // The new note is as long as the old one, so the new file would also exceed the limit.
        processor.dataTree.setProperty ("note", juce::String::repeatedString ("new ", 200), nullptr);

        if (! GetParam().saveAs)
            return manager.savePreset();

        // The answer comes at once, so the save-as callback runs before saveChosenPresetFile
        // returns and saveAs sees its result.
        manager.askToReplace = [] (const juce::File&, std::function<void (bool)> answer) { answer (true); };
        return saveAs (opened) == std::optional<bool> (true);
    }
};
} // namespace

// A file size limit (as a full disk) cuts the new preset short; the save must say it failed
// and leave the old preset as it was, without a temporary file beside it. The limit binds the
// whole process, so the save runs in a program of its own.
TEST_P (PresetSaveOverAnExistingPreset, CutShortByAFileSizeLimitFailsAndKeepsTheOldFile)
{
    // The child run: the parent passes the path to save and the result file through variables. The
    // limit is scoped, so it is lifted before the short result text is written.
    if (vk::test::ChildTestRun::getRole() == "save-under-size-limit")
    {
        const juce::File opened (vk::test::ChildTestRun::getVariable ("NURE_TEST_PRESET"));
        bool written = true;
        {
            const vk::test::ScopedFileSizeLimit limit (300);
            ASSERT_TRUE (limit.applied);
            written = save (opened);
        }
        ASSERT_TRUE (juce::File (vk::test::ChildTestRun::getVariable ("NURE_TEST_RESULT")).replaceWithText (written ? "written" : "failed"));
        return;
    }

    // The parent run prepares the preset, records its bytes and the folder listing, then reruns
    // this test as a child.
    const auto [real, opened] = makeExistingPreset();
    const auto before = bytesOf (real);
    // A file over 600 bytes guarantees that a rewrite of the same size is cut by the 300-byte
    // limit.
    ASSERT_GT (before.getSize(), 600u) << "the limit must cut the new file short";
    const auto namesBefore = namesIn (real.getParentDirectory());

    // Unique log and result paths, so parallel or repeated runs do not share them.
    const auto log = vk::test::getTestHome().getChildFile ("size-limit-" + juce::Uuid().toString() + ".log");
    const auto result = log.withFileExtension ("result");
    vk::test::ChildProgram child;
    ASSERT_TRUE (vk::test::ChildTestRun::startCurrentTestAgain (child, "save-under-size-limit",
                                                                { { "NURE_TEST_PRESET", opened.getFullPathName().toStdString() },
                                                                  { "NURE_TEST_RESULT", result.getFullPathName().toStdString() } },
                                                                log));
    // Waits up to 120000 ms (two minutes) for the child to end well, showing its log on failure.
    ASSERT_TRUE (vk::test::ChildTestRun::endedWell (child, log, 120000)) << log.loadFileAsString();

    EXPECT_EQ (result.loadFileAsString(), "failed") << "the save must not report success";
    EXPECT_TRUE (bytesOf (real) == before) << "the old preset, byte for byte; now:\n"
                                           << real.loadFileAsString();
    // The listing includes hidden names, so a leftover temporary file would show here.
    EXPECT_EQ (namesIn (real.getParentDirectory()), namesBefore) << "no temporary file left behind";
    EXPECT_EQ (opened.isSymbolicLink(), GetParam().throughLink);
}

// A preset the user made read-only (no one has write permission) is not replaced by "Save
// Preset as..." either, even with the replacement agreed to, whoever runs the plug-in: it
// is refused as a failed save, as "Save" is not offered for it.
TEST_P (PresetSaveOverAnExistingPreset, OfAReadOnlyPresetIsRefusedAndTheFileStaysReadOnly)
{
    const auto [real, opened] = makeExistingPreset();
    // Through a link this marks the real file, not the link.
    ASSERT_TRUE (real.setReadOnly (true));
    const auto before = bytesOf (real);

    EXPECT_FALSE (PresetsManager::canWritePresetFile (opened)) << "\"Save\" is not offered";
    // With the replacement agreed to as well, the save still fails.
    EXPECT_FALSE (save (opened));

    EXPECT_TRUE (manager.isDirty()) << "the edits are still unsaved";
    EXPECT_TRUE (bytesOf (real) == before) << real.loadFileAsString();
    EXPECT_FALSE (hasAnyWritePermission (real)) << "the file stays read-only";
    EXPECT_FLOAT_EQ (processor.getParameter ("floor"), -11.0f) << "the edits stay";
    EXPECT_EQ (manager.getCurrentPresetFile(), opened);
    EXPECT_EQ (opened.isSymbolicLink(), GetParam().throughLink);
    // Write permission goes back once the checks have run.
    real.setReadOnly (false);
}

INSTANTIATE_TEST_SUITE_P (, PresetSaveOverAnExistingPreset, ::testing::ValuesIn (presetSaves),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct ChosenFile
{
    // Relative to base, the parent of the user presets folder.
    const char* typed;   // relative to the test's preset base folder
    const char* savedAs; // expected file written
    // The folder the next dialog should open in, relative to base.
    const char* nextDialogFolder;
};

class SaveAsChosenFile : public PresetsManagerTest, public ::testing::WithParamInterface<ChosenFile>
{
};

TEST_P (SaveAsChosenFile, WritesLoadsAndRemembersTheUserSubFolder)
{
    // base is the parent of the user folder, so "desktop" is a sibling outside every preset root.
    const auto base = juce::File (folders.userPresetsFolder).getParentDirectory();
    base.getChildFile ("user/sub").createDirectory();
    base.getChildFile ("desktop").createDirectory();
    processor.setParameter ("floor", -12.0f);
    listener.events.clear();

    ASSERT_EQ (saveAs (base.getChildFile (GetParam().typed)), std::optional<bool> (true));

    const auto saved = base.getChildFile (GetParam().savedAs);
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_TRUE (manager.isPresetFile (saved)) << "the menus show it";
    EXPECT_EQ (manager.getCurrentPresetFile(), saved);
    EXPECT_FALSE (manager.isDirty());
    // The save ends with the written file loaded, which is the last event.
    EXPECT_EQ (listener.events.strings.getLast(), "loaded " + saved.getFileName());
    EXPECT_EQ (manager.getCurrentFolder(), base.getChildFile (GetParam().nextDialogFolder));
}

// The extension is added only when missing: "Typed" becomes Typed.vkpreset and "dotted.name"
// becomes dotted.name.vkpreset, while "Upper.VKPRESET" is kept as typed. A save to desktop,
// outside the user folder, leaves the next dialog in "user".
INSTANTIATE_TEST_SUITE_P (, SaveAsChosenFile, ::testing::Values (ChosenFile { "user/sub/Typed", "user/sub/Typed.vkpreset", "user/sub" }, ChosenFile { "user/sub/Full.vkpreset", "user/sub/Full.vkpreset", "user/sub" }, ChosenFile { "user/Upper.VKPRESET", "user/Upper.VKPRESET", "user" }, ChosenFile { "user/dotted.name", "user/dotted.name.vkpreset", "user" }, ChosenFile { "desktop/Elsewhere", "desktop/Elsewhere.vkpreset", "user" }));

// The save dialog asks before replacing the file whose name was typed; the extension added
// afterwards can name another, existing file, which only the manager can ask about.
TEST_F (PresetsManagerTest, SaveAsAsksBeforeReplacingAFileThatOnlyTheExtensionNames)
{
    const auto existing = userFile ("Foo.vkpreset");
    ASSERT_TRUE (manager.writePresetFile (existing, false));
    const auto original = existing.loadFileAsString();
    // Clears the current preset, so a declined save can be seen to leave none.
    manager.setCurrentPresetFile ({});
    processor.setParameter ("floor", -12.0f);

    juce::StringArray asked;
    std::function<void (bool)> answer;
    // Keeps the answer instead of replying, so the test can look before answering.
    manager.askToReplace = [&] (const juce::File& file, std::function<void (bool)> a) {
        asked.add (file.getFullPathName());
        answer = std::move (a);
    };

    juce::StringArray told;
    auto report = [&told] (const juce::File& chosen, bool written) { told.add (chosen.getFileName() + (written ? " written" : " failed")); };

    // Declined: the file keeps its content, nothing else changes and nobody is told.
    manager.saveChosenPresetFile (userFile ("Foo"), report);
    ASSERT_EQ (asked, juce::StringArray { existing.getFullPathName() });
    ASSERT_TRUE (answer != nullptr);
    EXPECT_EQ (existing.loadFileAsString(), original) << "nothing is written before the answer";
    answer (false);
    EXPECT_EQ (existing.loadFileAsString(), original);
    EXPECT_EQ (manager.getCurrentPresetFile(), juce::File());
    EXPECT_TRUE (manager.isDirty());
    EXPECT_TRUE (told.isEmpty());

    // Agreed: written and loaded as the current preset.
    asked.clear();
    manager.saveChosenPresetFile (userFile ("Foo"), report);
    ASSERT_EQ (asked.size(), 1);
    // The same question again, this time agreed to.
    answer (true);
    EXPECT_TRUE (existing.loadFileAsString().contains ("\"floor\" value=\"-12"));
    EXPECT_EQ (manager.getCurrentPresetFile(), existing);
    EXPECT_FALSE (manager.isDirty());
    EXPECT_EQ (told, juce::StringArray { "Foo written" });

    // The dialog asked about these already, or there is nothing to replace: no second question.
    asked.clear();
    // A full name means the dialog already asked; "Bar" names no existing file. Neither reaches
    // askToReplace.
    EXPECT_EQ (saveAs (existing), std::optional<bool> (true));
    EXPECT_EQ (saveAs (userFile ("Bar")), std::optional<bool> (true));
    EXPECT_TRUE (userFile ("Bar.vkpreset").existsAsFile());
    EXPECT_TRUE (asked.isEmpty()) << asked.joinIntoString (", ");
}

TEST_F (PresetsManagerTest, CancelledSaveAsDoesNothing)
{
    // An empty File is a cancelled dialog: no callback, so nullopt, and nothing changes.
    EXPECT_EQ (saveAs (juce::File()), std::nullopt);
    EXPECT_EQ (manager.getCurrentPresetFile(), juce::File());
    EXPECT_TRUE (listener.events.isEmpty());
}

//==============================================================================
TEST_F (PresetsManagerTest, PresetLocationNamesTheFolderAndRelativePath)
{
    struct Case
    {
        juce::File file;
        int rootIndex;
        const char* root;
        const char* path;
    };

    // Root indices follow factory, user, designer. A file outside all of them gets -1, no root
    // attribute and an empty path.
    const Case cases[] = {
        { juce::File (folders.factoryPresetsFolder).getChildFile ("F.vkpreset"), 0, "FACTORY", "F.vkpreset" },
        { userFile ("sub/U.vkpreset"), 1, "USER", "sub/U.vkpreset" },
        { juce::File (folders.designerPresetsFolder).getChildFile ("a/b/D.vkpreset"), 2, "DESIGNER", "a/b/D.vkpreset" },
        { vk::test::getTestHome().getChildFile ("Desktop/X.vkpreset"), -1, nullptr, "" },
    };

    for (const auto& c : cases)
    {
        // Splits the file into a root index and a path relative to that root, both written as XML
        // attributes.
        const PresetLocation location (manager, c.file);
        juce::XmlElement xml ("lastPreset");
        location.writeToXml (xml);

        EXPECT_EQ (xml.hasAttribute ("root"), c.root != nullptr) << c.file.getFullPathName();
        if (c.root != nullptr)
        {
            EXPECT_EQ (xml.getStringAttribute ("root"), c.root);
        }
        EXPECT_TRUE (xml.hasAttribute ("path"));
        EXPECT_EQ (xml.getStringAttribute ("path"), c.path);
        EXPECT_EQ (location.rootIndex, c.rootIndex) << c.file.getFullPathName();
        EXPECT_EQ (location.relativePath, c.path) << c.file.getFullPathName();
    }
}

TEST_F (PresetsManagerTest, IsPresetFileWantsAVisibleFileWithTheExtension)
{
    const auto folder = juce::File (folders.userPresetsFolder);
    // The contents do not matter; only the name, visibility and kind of entry are judged.
    folder.getChildFile ("Good.vkpreset").replaceWithText ("x");
    folder.getChildFile ("Shout.VKPRESET").replaceWithText ("x");
    folder.getChildFile (".Hidden.vkpreset").replaceWithText ("x");
    folder.getChildFile ("Other.xml").replaceWithText ("x");
    folder.getChildFile ("Dir.vkpreset").createDirectory();

    EXPECT_TRUE (manager.isPresetFile (folder.getChildFile ("Good.vkpreset")));
    // The extension is matched regardless of case.
    EXPECT_TRUE (manager.isPresetFile (folder.getChildFile ("Shout.VKPRESET")));
    // A leading dot makes the file hidden, so it is not offered.
    EXPECT_FALSE (manager.isPresetFile (folder.getChildFile (".Hidden.vkpreset")));
    EXPECT_FALSE (manager.isPresetFile (folder.getChildFile ("Other.xml")));
    EXPECT_FALSE (manager.isPresetFile (folder.getChildFile ("Dir.vkpreset")));
    EXPECT_FALSE (manager.isPresetFile (folder.getChildFile ("Missing.vkpreset")));
    EXPECT_FALSE (manager.isPresetFile (juce::File()));
}

//==============================================================================
// Folder layouts for folderContainsPresets; links stand in for Windows shortcuts.
struct FolderLayout
{
    const char* name;
    // Builds the layout inside root; outside is a sibling, reachable only through links.
    std::function<void (const juce::File& root, const juce::File& outside)> build;
    bool containsPresets;
};

const FolderLayout folderLayouts[] = {
    { "onlyText", [] (const juce::File& r, const juce::File&) { r.getChildFile ("notes.txt").replaceWithText ("x"); }, false },
    { "presetInSubFolder", [] (const juce::File& r, const juce::File&) { r.getChildFile ("a/b/P.vkpreset").create(); }, true },
    { "linkToFolderWithPreset", [] (const juce::File& r, const juce::File& o) {
         o.getChildFile ("P.vkpreset").create();
         // The member form makes a link at the argument path pointing to o.
         o.createSymbolicLink (r.getChildFile ("shortcut"), true);
     },
      true },
    { "linkToPresetFile", [] (const juce::File& r, const juce::File& o) {
         o.getChildFile ("Real.vkpreset").create();
         o.getChildFile ("Real.vkpreset").createSymbolicLink (r.getChildFile ("link"), true);
     },
      true },
    { "linkToEmptyFolder", [] (const juce::File& r, const juce::File& o) { o.createSymbolicLink (r.getChildFile ("shortcut"), true); }, false },
    { "cycleBackToItself", [] (const juce::File& r, const juce::File&) {
         r.getChildFile ("sub").createDirectory();
         // sub/back leads back to root, so a scan that follows links must notice the cycle to end.
         r.createSymbolicLink (r.getChildFile ("sub/back"), true);
         r.getChildFile ("sub/x.txt").create();
     },
      false },
    { "selfLoopLink", [] (const juce::File& r, const juce::File&) {
         auto loop = r.getChildFile ("loop");
         loop.createSymbolicLink (loop, true);
     },
      false },
    { "brokenLinkWithPresetName", [] (const juce::File& r, const juce::File& o) {
         // The link's target never exists, yet its name carries the preset extension, and the
         // layout counts as containing presets.
         o.getChildFile ("gone").createSymbolicLink (r.getChildFile ("Broken.vkpreset"), true);
     },
      true },
};

class FolderContainsPresets : public PresetsManagerTest, public ::testing::WithParamInterface<FolderLayout>
{
};

TEST_P (FolderContainsPresets, FindsPresetsThroughLinksWithoutLoopingForever)
{
    // A fresh base per case, so layouts never see each other.
    const auto base = vk::test::getTestHome().getChildFile ("layout-" + juce::Uuid().toString());
    const auto root = base.getChildFile ("root"), outside = base.getChildFile ("outside");
    root.createDirectory();
    outside.createDirectory();
    GetParam().build (root, outside);

    EXPECT_EQ (manager.folderContainsPresets (root), GetParam().containsPresets);
}

INSTANTIATE_TEST_SUITE_P (, FolderContainsPresets, ::testing::ValuesIn (folderLayouts),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (FolderContainsFiles, MissingFolderAndFolderLinkLoopGiveFalse)
{
    const auto base = vk::test::getTestHome().getChildFile ("missing-" + juce::Uuid().toString());
    // A folder that does not exist holds nothing.
    EXPECT_FALSE (folderContainsFiles (base.getChildFile ("nowhere"), juce::File::findFiles, true, "*.vkpreset"));

    base.createDirectory();
    const auto loop = base.getChildFile ("loop");
    loop.createSymbolicLink (loop, true);
    // A self-loop link is no folder, whatever is searched for.
    EXPECT_FALSE (folderContainsFiles (loop, juce::File::findFiles, true, "*.vkpreset"));
    EXPECT_FALSE (folderContainsFiles (loop, juce::File::findDirectories, false, "*"));
}

TEST (FolderContainsFiles, DirectoriesAndPlainWildcards)
{
    const auto base = vk::test::getTestHome().getChildFile ("kinds-" + juce::Uuid().toString());
    base.getChildFile ("files/a.txt").create();
    base.getChildFile ("target").createDirectory();
    base.getChildFile ("withLink").createDirectory();
    base.getChildFile ("target").createSymbolicLink (base.getChildFile ("withLink/shortcut"), true);

    EXPECT_FALSE (folderContainsFiles (base.getChildFile ("files"), juce::File::findDirectories, false, "*"));
    // A link to a folder counts as a directory entry.
    EXPECT_TRUE (folderContainsFiles (base.getChildFile ("withLink"), juce::File::findDirectories, false, "*"));
    // base holds no file directly; a.txt is found only by descending into "files".
    EXPECT_TRUE (folderContainsFiles (base, juce::File::findFiles, true, "*"));
    EXPECT_FALSE (folderContainsFiles (base.getChildFile ("target"), juce::File::findFiles, true, "*"));
}

TEST (ResolveShortcut, FollowsLinksAndLeavesEverythingElse)
{
    const auto base = vk::test::getTestHome().getChildFile ("links-" + juce::Uuid().toString());
    const auto real = base.getChildFile ("real.vkpreset");
    real.create();
    // The ".lnk" name does not matter here: the file is a plain symbolic link.
    const auto link = base.getChildFile ("link.lnk");
    real.createSymbolicLink (link, true);
    const auto loop = base.getChildFile ("loop");
    loop.createSymbolicLink (loop, true);

    EXPECT_TRUE (isShortcut (link));
    EXPECT_FALSE (isShortcut (real));
    EXPECT_EQ (resolveShortcut (link), real);
    EXPECT_EQ (resolveShortcut (real), real);
    // A link that leads only to itself comes back unchanged instead of being followed forever.
    EXPECT_EQ (resolveShortcut (loop), loop);
}
} // namespace vk::pluginCore
