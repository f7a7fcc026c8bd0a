#include "framework/PluginGlobalSettings.h"
#include "framework/GlobalSettingsFile.h"
#include "framework/GlobalSettingsIDs.h"
#include "framework/InterProcessFileLock.h"
#include "tests/framework/ChildTestRun.h"
#include "tests/framework/ScopedFileSizeLimit.h"
#include "tests/framework/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vk::pluginCore
{
namespace
{
// Every test gets its own per-user configuration folder, so each starts without a settings
// file (a "first run") and no test sees another's file.
class PluginGlobalSettingsTest : public testing::Test
{
protected:
    PluginGlobalSettingsTest()
        : configHome (test::createFreshTestFolder ("config-" + juce::String (testing::UnitTest::GetInstance()->current_test_info()->name()))),
          configVariable ("XDG_CONFIG_HOME", configHome.getFullPathName().toStdString())
    {
    }

    juce::File settingsFile() const
    {
        return configHome.getChildFile ("Vaskor").getChildFile ("Nure").getChildFile ("Nure.settings");
    }

    void writeSettingsFile (const juce::String& text) const
    {
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText (text, false, false, nullptr));
    }

    // A file as the store writes it, holding the given settings tree and further keys.
    void writeSettingsFile (const juce::ValueTree& settings, const juce::StringPairArray& otherKeys = {}) const
    {
        auto keys = otherKeys;
        keys.set ("settings", settings.createXml()->toString());
        writeSettingsFile (GlobalSettingsFile::createDocumentText (keys));
    }

    // The settings tree stored in the file, or an invalid tree.
    juce::ValueTree readStoredTree() const
    {
        juce::PropertiesFile file (settingsFile(), GlobalSettingsFile::getOptions());

        if (auto xml = juce::parseXML (file.getValue ("settings")))
            return juce::ValueTree::fromXml (*xml);

        return {};
    }

    juce::File damagedCopy() const { return settingsFile().getSiblingFile ("Nure.settings.damaged"); }

    juce::Array<juce::File> filesInSettingsFolder() const
    {
        return settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    }

    juce::File configHome;
    test::ScopedEnvironmentVariable configVariable;
};

TEST_F (PluginGlobalSettingsTest, FirstRunStartsEmptyAndWritesTheDocumentedFile)
{
    ASSERT_FALSE (settingsFile().exists());

    {
        PluginGlobalSettings settings;
        EXPECT_EQ (settings.getTree().getType(), GlobalSettingsIDs::settings);
        EXPECT_EQ (settings.getTree().getNumProperties(), 0);
        EXPECT_EQ (settings.getTree().getProperty (GlobalSettingsIDs::checkForUpdates, "1").toString(), "1");

        settings.getTree().setProperty (GlobalSettingsIDs::defaultWidth, "800", nullptr);
        settings.getTree().setProperty ("lastExportFile", "/tmp/a \"quoted\" & <odd> name.png", nullptr);
    }

    EXPECT_EQ (GlobalSettingsFile::getLocation(), settingsFile());
    ASSERT_TRUE (settingsFile().existsAsFile());

    const auto text = settingsFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("PROPERTIES"));
    ASSERT_EQ (document->getNumChildElements(), 1);

    auto* value = document->getChildElement (0);
    EXPECT_TRUE (value->hasTagName ("VALUE"));
    EXPECT_EQ (value->getStringAttribute ("name"), "settings");

    auto* stored = value->getChildByName ("settings");
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("defaultWidth"), "800");
    EXPECT_EQ (stored->getStringAttribute ("lastExportFile"), "/tmp/a \"quoted\" & <odd> name.png");

    // JUCE's own reader understands it, and no temporary file is left next to it.
    EXPECT_EQ (readStoredTree().getProperty (GlobalSettingsIDs::defaultWidth).toString(), "800");
    EXPECT_EQ (filesInSettingsFolder().size(), 1);
}

TEST_F (PluginGlobalSettingsTest, HandlesShareOneStoreThatReadsTheFileOnce)
{
    writeSettingsFile (juce::ValueTree ("settings", { { "defaultWidth", "100" } }));

    PluginGlobalSettings first;
    EXPECT_EQ (first.getTree().getProperty (GlobalSettingsIDs::defaultWidth).toString(), "100");

    // The file changes on disk; a second handle still sees the open store, not the file.
    writeSettingsFile (juce::ValueTree ("settings", { { "defaultWidth", "200" } }));
    PluginGlobalSettings second;
    EXPECT_EQ (second.getTree().getProperty (GlobalSettingsIDs::defaultWidth).toString(), "100");

    first.getTree().setProperty (GlobalSettingsIDs::defaultHeight, "700", nullptr);
    EXPECT_EQ (second.getTree().getProperty (GlobalSettingsIDs::defaultHeight).toString(), "700");

    auto copy = second;
    EXPECT_EQ (&copy.getTree(), &first.getTree());
}

TEST_F (PluginGlobalSettingsTest, OnlyTheLastHandleWritesAndTheNextOpeningRereads)
{
    writeSettingsFile (juce::ValueTree ("settings", { { "preferedMap", "3" } }));
    const auto original = settingsFile().loadFileAsString();

    std::optional<PluginGlobalSettings> first (std::in_place);
    std::optional<PluginGlobalSettings> second (std::in_place);
    first->getTree().setProperty ("preferedMap", "7", nullptr);

    first.reset();
    EXPECT_EQ (settingsFile().loadFileAsString(), original);

    second.reset();
    EXPECT_EQ (readStoredTree().getProperty ("preferedMap").toString(), "7");

    PluginGlobalSettings reopened;
    EXPECT_EQ (reopened.getTree().getProperty ("preferedMap").toString(), "7");
}

TEST_F (PluginGlobalSettingsTest, ClosingRewritesTheFileEvenWithoutChanges)
{
    writeSettingsFile (juce::ValueTree ("settings", { { "checkForUpdates", "0" } }));
    const juce::Time longAgo (2001, 0, 1, 0, 0);
    ASSERT_TRUE (settingsFile().setLastModificationTime (longAgo));

    {
        PluginGlobalSettings settings;
        EXPECT_EQ (settings.getTree().getProperty (GlobalSettingsIDs::checkForUpdates, "1").toString(), "0");
    }

    EXPECT_GT (settingsFile().getLastModificationTime(), longAgo);
    EXPECT_EQ (readStoredTree().getProperty (GlobalSettingsIDs::checkForUpdates).toString(), "0");
}

TEST_F (PluginGlobalSettingsTest, UnknownKeysSurviveTheRewrite)
{
    juce::StringPairArray otherKeys;
    otherKeys.set ("plainKey", "keep me");
    otherKeys.set ("xmlKey", "<thing a=\"1\"><inner/></thing>");
    writeSettingsFile (juce::ValueTree ("settings"), otherKeys);

    {
        PluginGlobalSettings settings;
        settings.getTree().setProperty (GlobalSettingsIDs::lastVersionCheck, "1700000000000", nullptr);
    }

    juce::PropertiesFile file (settingsFile(), GlobalSettingsFile::getOptions());
    EXPECT_EQ (file.getValue ("plainKey"), "keep me");
    EXPECT_EQ (file.getValue ("xmlKey"), "<thing a=\"1\"><inner/></thing>");
    EXPECT_EQ (readStoredTree().getProperty (GlobalSettingsIDs::lastVersionCheck).toString(), "1700000000000");
}

TEST_F (PluginGlobalSettingsTest, KeysAnotherProcessWroteMeanwhileSurviveAndThisStoresChangeWins)
{
    writeSettingsFile (juce::ValueTree ("settings", { { "defaultWidth", "100" } }));

    {
        PluginGlobalSettings settings;
        settings.getTree().setProperty (GlobalSettingsIDs::defaultWidth, "300", nullptr);

        // Another process (the other build of the plug-in) closes its store in between.
        juce::StringPairArray otherKeys;
        otherKeys.set ("writtenByOther", "yes");
        writeSettingsFile (juce::ValueTree ("settings", { { "defaultWidth", "200" } }), otherKeys);
    }

    juce::PropertiesFile file (settingsFile(), GlobalSettingsFile::getOptions());
    EXPECT_EQ (file.getValue ("writtenByOther"), "yes");
    EXPECT_EQ (readStoredTree().getProperty (GlobalSettingsIDs::defaultWidth).toString(), "300");
}

// A settings file kept elsewhere (with the user's other configuration files) and a symbolic
// link in its place: the store reads and writes the file the link leads to, and the link stays.
TEST_F (PluginGlobalSettingsTest, ASettingsFileThatIsALinkIsWrittenWhereTheLinkLeads)
{
    const auto kept = configHome.getChildFile ("dotfiles/nure.settings");
    kept.getParentDirectory().createDirectory();
    juce::StringPairArray keys;
    keys.set ("settings", juce::ValueTree ("settings", { { "defaultWidth", "100" } }).createXml()->toString());
    ASSERT_TRUE (kept.replaceWithText (GlobalSettingsFile::createDocumentText (keys)));

    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (juce::File::createSymbolicLink (settingsFile(), "../../dotfiles/nure.settings", false));

    const auto closeWithWidth = [] (const char* width) {
        PluginGlobalSettings settings;
        settings.getTree().setProperty (GlobalSettingsIDs::defaultWidth, width, nullptr);
    };

    {
        PluginGlobalSettings settings;
        EXPECT_EQ (settings.getTree().getProperty (GlobalSettingsIDs::defaultWidth).toString(), "100");
    }

    closeWithWidth ("300");
    EXPECT_TRUE (settingsFile().isSymbolicLink());
    EXPECT_EQ (readStoredTree().getProperty (GlobalSettingsIDs::defaultWidth).toString(), "300");
    EXPECT_TRUE (kept.loadFileAsString().contains ("defaultWidth=\"300\""));

    // The file the link leads to is gone: it is written again there.
    ASSERT_TRUE (kept.deleteFile());
    closeWithWidth ("400");
    EXPECT_TRUE (settingsFile().isSymbolicLink());
    EXPECT_TRUE (kept.loadFileAsString().contains ("defaultWidth=\"400\""));

    // A link into a folder that is not there (a drive not mounted): nothing is written, no
    // folder made, and the link is left as the user made it.
    ASSERT_TRUE (settingsFile().deleteFile());
    ASSERT_TRUE (juce::File::createSymbolicLink (settingsFile(), "../../unmounted/nure.settings", false));
    closeWithWidth ("500");
    EXPECT_TRUE (settingsFile().isSymbolicLink());
    EXPECT_EQ (settingsFile().getNativeLinkedTarget(), "../../unmounted/nure.settings");
    EXPECT_FALSE (configHome.getChildFile ("unmounted").exists());
}

// Two stores open on one file, as two hosts have, or the VST3 and the LV2 build in one host
// (each module keeps its own): one changes settings and closes, then the other closes. Each
// close writes what its own store changed over what the file holds by then; what it did not
// change stays as the file has it, a setting it removed included.
TEST_F (PluginGlobalSettingsTest, AClosingStoreWritesItsOwnChangesOverWhatTheFileHoldsThen)
{
    writeSettingsFile (juce::ValueTree ("settings", { { "preferedMap", "3" }, { "defaultWidth", "800" }, { "defaultHeight", "600" }, { "lastExportFile", "/tmp/old.png" } }));

    std::optional<PluginGlobalSettings::InnerData> first (std::in_place), second (std::in_place);

    first->tree.setProperty ("preferedMap", "7", nullptr);
    first->tree.removeProperty ("lastExportFile", nullptr);
    first->tree.setProperty ("latestCleanViewBounds", "0 0 900 500", nullptr);
    first.reset();

    // The second changed one setting of its own, and set another to the value it read.
    second->tree.setProperty ("defaultWidth", "1000", nullptr);
    second->tree.setProperty ("defaultHeight", 600, nullptr);
    second.reset();

    const auto stored = readStoredTree();
    EXPECT_EQ (stored.getProperty ("preferedMap").toString(), "7") << "the first store's choice";
    EXPECT_FALSE (stored.hasProperty ("lastExportFile")) << "removed by the first store";
    EXPECT_EQ (stored.getProperty ("latestCleanViewBounds").toString(), "0 0 900 500");
    EXPECT_EQ (stored.getProperty ("defaultWidth").toString(), "1000") << "the second store's own change";
    EXPECT_EQ (stored.getProperty ("defaultHeight").toString(), "600");
    EXPECT_EQ (stored.getNumProperties(), 4);

    // A first run of two at once: the store that closes last adds its settings to the file the
    // other one made.
    ASSERT_TRUE (settingsFile().deleteFile());
    first.emplace();
    second.emplace();
    first->tree.setProperty ("preferedMap", "5", nullptr);
    second->tree.setProperty ("checkForUpdates", "0", nullptr);
    first.reset();
    second.reset();
    EXPECT_EQ (readStoredTree().getProperty ("preferedMap").toString(), "5");
    EXPECT_EQ (readStoredTree().getProperty ("checkForUpdates").toString(), "0");
}

TEST_F (PluginGlobalSettingsTest, AStoredTreeWithAnotherTagIsUsedAsItIs)
{
    writeSettingsFile (juce::ValueTree ("somethingElse", { { "defaultWidth", "640" } }));

    PluginGlobalSettings settings;
    EXPECT_EQ (settings.getTree().getType().toString(), "somethingElse");
    EXPECT_EQ (settings.getTree().getProperty (GlobalSettingsIDs::defaultWidth).toString(), "640");
}

// Files that cannot be used: the store starts empty, keeps working, and replaces the file
// with a sound one when it closes.
struct BadFileCase
{
    const char* name;
    std::optional<std::string> content; // nullopt: no file at all
    bool keptAsDamaged = false;         // a damaged file, kept beside the new one

    friend void PrintTo (const BadFileCase& c, std::ostream* os) { *os << c.name; }
};

class PluginGlobalSettingsBadFileTest : public PluginGlobalSettingsTest,
                                        public testing::WithParamInterface<BadFileCase>
{
};

TEST_P (PluginGlobalSettingsBadFileTest, StartsEmptyAndIsReplacedBySoundFile)
{
    const auto& badFile = GetParam();

    if (badFile.content.has_value())
        writeSettingsFile (juce::String::fromUTF8 (badFile.content->data(), (int) badFile.content->size()));

    juce::MemoryBlock bytesBefore;
    settingsFile().loadFileAsData (bytesBefore);

    {
        PluginGlobalSettings settings;
        EXPECT_EQ (settings.getTree().getType(), GlobalSettingsIDs::settings);
        EXPECT_EQ (settings.getTree().getNumProperties(), 0);
        EXPECT_EQ (settings.getTree().getNumChildren(), 0);
        EXPECT_EQ (settings.getTree().getProperty (GlobalSettingsIDs::defaultWidth, "-1").toString(), "-1");

        settings.getTree().setProperty (GlobalSettingsIDs::defaultWidth, "900", nullptr);
    }

    EXPECT_EQ (readStoredTree().getProperty (GlobalSettingsIDs::defaultWidth).toString(), "900");

    // What the user had there is kept, once, beside the new file, under a name that says why.
    const auto copy = damagedCopy();
    if (badFile.keptAsDamaged)
    {
        juce::MemoryBlock kept;
        ASSERT_TRUE (copy.loadFileAsData (kept)) << copy.getFullPathName();
        EXPECT_EQ (kept, bytesBefore);
        EXPECT_EQ (filesInSettingsFolder().size(), 2);
    }
    else
    {
        EXPECT_FALSE (copy.exists()) << "nothing of the user's to keep";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Files, PluginGlobalSettingsBadFileTest,
    testing::Values (BadFileCase { "Missing", std::nullopt },
                     BadFileCase { "Empty", std::string() },
                     BadFileCase { "TruncatedXml", "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"settings\">\n    <settings defaultWi", true },
                     BadFileCase { "NotText", std::string ("\x01\x02\xff\xfe garbage \x7f", 14), true },
                     BadFileCase { "OtherRootElement", "<?xml version=\"1.0\"?><SOMETHING><VALUE name=\"settings\" val=\"x\"/></SOMETHING>", true },
                     BadFileCase { "SettingsValueNotXml", "<PROPERTIES><VALUE name=\"settings\" val=\"not xml at all\"/></PROPERTIES>", true },
                     BadFileCase { "SettingsValueEmpty", "<PROPERTIES><VALUE name=\"settings\" val=\"\"/></PROPERTIES>" }),
    [] (const testing::TestParamInfo<BadFileCase>& caseInfo) { return std::string (caseInfo.param.name); });

// Two stores open on one damaged file keep it once: the second finds the first one's sound file.
TEST_F (PluginGlobalSettingsTest, TwoStoresOnOneDamagedFileKeepItOnce)
{
    const juce::String first ("<PROPERTIES><VALUE name=\"settings\"><settings preferedMap=\"4\" checkFor");
    writeSettingsFile (first);

    {
        std::optional<PluginGlobalSettings::InnerData> a (std::in_place), b (std::in_place);
        a->tree.setProperty ("preferedMap", "9", nullptr);
        b->tree.setProperty ("defaultWidth", "900", nullptr);
        a.reset();
        b.reset();
    }

    EXPECT_EQ (damagedCopy().loadFileAsString(), first);
    EXPECT_EQ (readStoredTree().getProperty ("preferedMap").toString(), "9");
    EXPECT_EQ (readStoredTree().getProperty ("defaultWidth").toString(), "900");
    EXPECT_EQ (filesInSettingsFolder().size(), 2) << "the settings file and one copy";
}

// The settings file is found damaged again and again (each time a store closes on it). The
// first copy holds what the user really had: a later damage never replaces a copy that differs
// from it. Copies are ".damaged", ".damaged-2" and ".damaged-3"; a damage already kept is not
// kept twice; once all three hold other damages, no further copy is made (the earliest stay),
// and the settings file is replaced by a sound one every time all the same.
struct DamageSequence
{
    const char* name;
    std::vector<int> damages; ///< the damaged files met, in order (equal numbers: equal bytes)
    std::vector<int> copies;  ///< what ".damaged", ".damaged-2", ... hold in the end

    friend void PrintTo (const DamageSequence& c, std::ostream* os) { *os << c.name; }
};

class PluginGlobalSettingsDamageTest : public PluginGlobalSettingsTest,
                                       public testing::WithParamInterface<DamageSequence>
{
protected:
    // A file cut off in the middle of the stored tree; each number gives other bytes.
    static juce::String damagedText (int number)
    {
        return "<PROPERTIES><VALUE name=\"settings\"><settings preferedMap=\"" + juce::String (number) + "\" checkFor";
    }
};

TEST_P (PluginGlobalSettingsDamageTest, EarlierCopiesAreNeverReplacedAndAtMostThreeAreKept)
{
    const auto& sequence = GetParam();
    const test::ScopedLogCapture log;
    int closings = 0;

    for (const auto damage : sequence.damages)
    {
        writeSettingsFile (damagedText (damage));
        const auto width = juce::String (1000 + ++closings);
        {
            PluginGlobalSettings settings;
            settings.getTree().setProperty (GlobalSettingsIDs::defaultWidth, width, nullptr);
        }
        EXPECT_EQ (readStoredTree().getProperty (GlobalSettingsIDs::defaultWidth).toString(), width)
            << "a sound file after damage " << damage;
    }

    const juce::StringArray names { "Nure.settings.damaged", "Nure.settings.damaged-2", "Nure.settings.damaged-3" };
    for (int i = 0; i < names.size(); ++i)
    {
        const auto copy = settingsFile().getSiblingFile (names[i]);
        if (i < (int) sequence.copies.size())
        {
            EXPECT_EQ (copy.loadFileAsString(), damagedText (sequence.copies[(size_t) i])) << names[i];
        }
        else
        {
            EXPECT_FALSE (copy.exists()) << names[i];
        }
    }

    EXPECT_EQ (filesInSettingsFolder().size(), 1 + (int) sequence.copies.size()) << "the settings file and the copies, nothing more";
    EXPECT_EQ (log.linesWith ({ settingsFile().getFullPathName(), "is damaged" }).size(), (int) sequence.damages.size())
        << "every damage is told in the log";
}

INSTANTIATE_TEST_SUITE_P (
    Sequences, PluginGlobalSettingsDamageTest,
    testing::Values (DamageSequence { "OneDamage", { 1 }, { 1 } },
                     DamageSequence { "ALaterDamageGoesBesideTheFirst", { 1, 2 }, { 1, 2 } },
                     DamageSequence { "TheSameDamageAgainIsKeptOnce", { 1, 1 }, { 1 } },
                     DamageSequence { "AnEarlierDamageAgainIsKeptOnce", { 1, 2, 1 }, { 1, 2 } },
                     DamageSequence { "ThreeDamages", { 1, 2, 3 }, { 1, 2, 3 } },
                     DamageSequence { "AFourthDamageIsNotKept", { 1, 2, 3, 4, 5 }, { 1, 2, 3 } }),
    [] (const testing::TestParamInfo<DamageSequence>& caseInfo) { return std::string (caseInfo.param.name); });

// A damaged file is never replaced without its copy: when the copy cannot be made, the file
// stays as it is (this session's changes are lost, as with any write that fails).
TEST_F (PluginGlobalSettingsTest, ADamagedFileWhoseCopyCannotBeMadeIsLeftAsItIs)
{
    const juce::String damaged ("<PROPERTIES><VALUE name=\"settings\"><settings preferedMap=\"4\" checkFor");
    writeSettingsFile (damaged);
    ASSERT_TRUE (damagedCopy().createDirectory()); // nothing can be written under that name

    {
        PluginGlobalSettings settings;
        settings.getTree().setProperty (GlobalSettingsIDs::defaultWidth, "900", nullptr);
    }

    EXPECT_EQ (settingsFile().loadFileAsString(), damaged);
    EXPECT_TRUE (damagedCopy().isDirectory());
}

TEST_F (PluginGlobalSettingsTest, AFolderThatCannotBeCreatedLosesTheChangesAndSaysSoInTheLog)
{
    // A plain file where the "Nure" folder should be: nothing can be written (even as root).
    auto blocker = configHome.getChildFile ("Vaskor").getChildFile ("Nure");
    blocker.getParentDirectory().createDirectory();
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));

    {
        const test::ScopedLogCapture log;
        {
            PluginGlobalSettings settings;
            settings.getTree().setProperty (GlobalSettingsIDs::defaultWidth, "900", nullptr);
        }
        EXPECT_EQ (log.linesWith ({ settingsFile().getFullPathName() }).size(), 1) << log.getLines().joinIntoString ("\n");
    }

    EXPECT_TRUE (blocker.existsAsFile());
    EXPECT_EQ (blocker.loadFileAsString(), "in the way");

    PluginGlobalSettings reopened;
    EXPECT_FALSE (reopened.getTree().hasProperty (GlobalSettingsIDs::defaultWidth));
}

TEST_F (PluginGlobalSettingsTest, ASettingsPathThatIsAFolderIsLeftAlone)
{
    ASSERT_TRUE (settingsFile().createDirectory());

    {
        PluginGlobalSettings settings;
        EXPECT_EQ (settings.getTree().getNumProperties(), 0);
        settings.getTree().setProperty (GlobalSettingsIDs::defaultWidth, "900", nullptr);
    }

    EXPECT_TRUE (settingsFile().isDirectory());
}

TEST_F (PluginGlobalSettingsTest, AWriteThatFailsHalfwayLeavesTheGoodFileIntact)
{
    writeSettingsFile (juce::ValueTree ("settings", { { "defaultWidth", "100" } }));
    const auto original = settingsFile().loadFileAsString();
    ASSERT_LT (original.getNumBytesAsUTF8(), 400u);

    std::optional<PluginGlobalSettings> settings (std::in_place);
    settings->getTree().setProperty ("lastExportFile", juce::String::repeatedString ("x", 2000), nullptr);

    {
        test::ScopedFileSizeLimit limit (400); // the new file is cut off after 400 bytes
        ASSERT_TRUE (limit.applied);
        settings.reset(); // the store closes and writes while the limit holds
    }

    EXPECT_EQ (settingsFile().loadFileAsString(), original);
    EXPECT_EQ (filesInSettingsFolder().size(), 1);
}
TEST_F (PluginGlobalSettingsTest, ReadersNeverSeeAHalfWrittenFile)
{
    // Several writers (as several processes closing their stores) replace the file over and
    // over while a reader keeps reading it: every read is one writer's complete document.
    const juce::StringPairArray noKeys;
    GlobalSettingsFile::write (noKeys, settingsFile());

    constexpr int numWriters = 3;
    std::vector<juce::StringPairArray> writerKeys (numWriters);
    juce::StringArray completeDocuments { GlobalSettingsFile::createDocumentText (noKeys) };

    for (int w = 0; w < numWriters; ++w)
    {
        writerKeys[(size_t) w].set ("settings", "<settings lastExportFile=\"" + juce::String::repeatedString (juce::String (w), 20000) + "\"/>");
        completeDocuments.add (GlobalSettingsFile::createDocumentText (writerKeys[(size_t) w]));
    }

    std::atomic<bool> readerStarted { false }, writersDone { false };
    std::atomic<int> reads { 0 }, readsOfWritersDocuments { 0 }, otherReads { 0 }, failedWrites { 0 };

    std::thread reader ([&] {
        while (! writersDone)
        {
            const auto index = completeDocuments.indexOf (settingsFile().loadFileAsString());

            if (index < 0)
                ++otherReads;
            else if (index > 0)
                ++readsOfWritersDocuments;

            ++reads;
            readerStarted = true;
        }
    });

    // The writers start once the reader reads, and keep going (within a time limit) until it
    // has read the file many times while they were at it: the reads below are of a file being
    // replaced, not of a quiet one.
    while (! readerStarted)
        std::this_thread::yield();

    const auto readsBefore = reads.load();
    const auto giveUpTime = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    std::vector<std::thread> writers;

    for (int w = 0; w < numWriters; ++w)
        writers.emplace_back ([&, w] {
            for (int i = 0; i < 30 || (reads - readsBefore < 50 && juce::Time::getMillisecondCounterHiRes() < giveUpTime); ++i)
                if (! GlobalSettingsFile::write (writerKeys[(size_t) w], settingsFile()))
                    ++failedWrites;
        });

    for (auto& writer : writers)
        writer.join();

    writersDone = true;
    reader.join();

    EXPECT_EQ (failedWrites, 0);
    EXPECT_GE (reads - readsBefore, 50) << "the reader hardly read while the file was being replaced";
    EXPECT_GT (readsOfWritersDocuments, 0) << "the reader never saw a writer's document";
    EXPECT_EQ (otherReads, 0) << "reads that were not one complete document";
    EXPECT_EQ (filesInSettingsFolder().size(), 1);
}

// A settings file the user made read-only (no one has write permission) is left as it is,
// whoever runs the plug-in, damaged or not and through a link too; the log says why the
// session's changes were not kept.
struct ReadOnlyCase
{
    const char* name;
    bool damaged;
    bool throughLink; ///< the settings file is a link to the read-only file

    friend void PrintTo (const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }
};

class PluginGlobalSettingsReadOnlyTest : public PluginGlobalSettingsTest,
                                         public testing::WithParamInterface<ReadOnlyCase>
{
};

TEST_P (PluginGlobalSettingsReadOnlyTest, IsLeftAloneAndTheLogSaysSo)
{
    const auto& c = GetParam();
    writeSettingsFile (juce::ValueTree ("settings", { { "defaultWidth", "100" } }));
    if (c.damaged)
        writeSettingsFile ("<PROPERTIES><VALUE name=\"settings\"><settings preferedMap=\"4\" checkFor");

    auto file = settingsFile();
    if (c.throughLink)
    {
        file = configHome.getChildFile ("dotfiles/nure.settings");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().moveFileTo (file));
        ASSERT_TRUE (juce::File::createSymbolicLink (settingsFile(), file.getFullPathName(), false));
    }

    ASSERT_TRUE (file.setReadOnly (true));
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));

    const test::ScopedLogCapture log;
    {
        PluginGlobalSettings settings;
        settings.getTree().setProperty (GlobalSettingsIDs::defaultWidth, "900", nullptr);
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == before) << file.loadFileAsString();
    struct stat info = {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0222, 0u) << "the file stays read-only";
    EXPECT_EQ (filesInSettingsFolder().size(), 1) << "no copy, no temporary file";
    EXPECT_EQ (settingsFile().isSymbolicLink(), c.throughLink);
    EXPECT_EQ (log.linesWith ({ file.getFullPathName(), "read-only" }).size(), 1) << log.getLines().joinIntoString ("\n");

    file.setReadOnly (false);
}

INSTANTIATE_TEST_SUITE_P (
    Files, PluginGlobalSettingsReadOnlyTest,
    testing::Values (ReadOnlyCase { "Sound", false, false }, ReadOnlyCase { "Damaged", true, false },
                     ReadOnlyCase { "ThroughALink", false, true }),
    [] (const testing::TestParamInfo<ReadOnlyCase>& caseInfo) { return std::string (caseInfo.param.name); });

// Several programs (hosts, the two builds) close their stores at the same moment, each with a
// setting of its own changed: every change reaches the file, every time. The programs are this
// test run again; each opens its store, changes its setting, says it is ready and then waits on
// one pipe, which the test closes once all are ready, so that all of them close at once.
TEST_F (PluginGlobalSettingsTest, StoresClosingAtOnceInSeveralProcessesKeepEveryChange)
{
    using test::ChildTestRun::getVariable;

    if (test::ChildTestRun::getRole() == "close-at-once")
    {
        const test::ScopedEnvironmentVariable config ("XDG_CONFIG_HOME", getVariable ("NURE_TEST_CONFIG_HOME").toStdString());
        const auto gate = getVariable ("NURE_TEST_GATE").getIntValue();
        {
            PluginGlobalSettings settings;
            settings.getTree().setProperty (juce::Identifier (getVariable ("NURE_TEST_KEY")), getVariable ("NURE_TEST_VALUE"), nullptr);
            ASSERT_TRUE (juce::File (getVariable ("NURE_TEST_READY")).create().wasOk());

            char byte = 0;
            ssize_t got = 0;
            do
                got = ::read (gate, &byte, 1);
            while (got > 0 || (got < 0 && errno == EINTR));
        }
        ::close (gate);
        return;
    }

    constexpr int numPrograms = 3, numRounds = 20;
    writeSettingsFile (juce::ValueTree ("settings", { { "defaultWidth", "100" } }));
    juce::StringArray lost;

    for (int round = 1; round <= numRounds; ++round)
    {
        const auto ready = test::createFreshTestFolder ("ready-" + juce::String (round));
        int gate[2] = {};
        ASSERT_EQ (::pipe (gate), 0);
        ::fcntl (gate[1], F_SETFD, FD_CLOEXEC); // only the end they read reaches the programs

        std::vector<std::unique_ptr<test::ChildProgram>> programs;
        juce::Array<juce::File> logs;

        for (int p = 0; p < numPrograms; ++p)
        {
            const auto id = juce::String (round) + "-" + juce::String (p);
            logs.add (test::getTestHome().getChildFile ("close-at-once-" + id + ".log"));
            programs.push_back (std::make_unique<test::ChildProgram>());
            ASSERT_TRUE (test::ChildTestRun::startCurrentTestAgain (*programs.back(), "close-at-once",
                                                                    { { "NURE_TEST_CONFIG_HOME", configHome.getFullPathName().toStdString() },
                                                                      { "NURE_TEST_GATE", std::to_string (gate[0]) },
                                                                      { "NURE_TEST_KEY", "program" + std::to_string (p) },
                                                                      { "NURE_TEST_VALUE", "round" + std::to_string (round) },
                                                                      { "NURE_TEST_READY", ready.getChildFile (id).getFullPathName().toStdString() } },
                                                                    logs.getLast()));
        }
        ::close (gate[0]);

        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (ready.getNumberOfChildFiles (juce::File::findFiles) < numPrograms && juce::Time::getMillisecondCounter() < deadline
               && std::all_of (programs.begin(), programs.end(), [] (auto& program) { return program->isRunning(); }))
            juce::Thread::sleep (2);

        ::close (gate[1]); // all of them close their stores now
        ASSERT_EQ (ready.getNumberOfChildFiles (juce::File::findFiles), numPrograms) << "not all programs got ready";

        for (int p = 0; p < numPrograms; ++p)
            ASSERT_TRUE (test::ChildTestRun::endedWell (*programs[(size_t) p], logs[p], 60000)) << logs[p].loadFileAsString();

        const auto stored = readStoredTree();
        for (int p = 0; p < numPrograms; ++p)
            if (stored.getProperty ("program" + juce::String (p)).toString() != "round" + juce::String (round))
                lost.add ("round " + juce::String (round) + ": program" + juce::String (p));
    }

    EXPECT_TRUE (lost.isEmpty()) << lost.size() << " changes lost:\n"
                                 << lost.joinIntoString ("\n");
    EXPECT_EQ (readStoredTree().getProperty ("defaultWidth").toString(), "100");
    EXPECT_EQ (filesInSettingsFolder().size(), 1) << "no lock or temporary file left";
}

// Another program holds the lock on the settings file while it replaces the file with what it
// read plus its own change: a store closing meanwhile waits for it, and then adds its change to
// that file instead of writing over it.
TEST_F (PluginGlobalSettingsTest, AClosingStoreWaitsForTheLockAndKeepsTheOtherProgramsChange)
{
    writeSettingsFile (juce::ValueTree ("settings", { { "defaultWidth", "100" } }));
    std::optional<PluginGlobalSettings> settings (std::in_place);
    settings->getTree().setProperty ("preferedMap", "7", nullptr);

    std::atomic<bool> otherHoldsTheLock { false }, closing { false }, closed { false };
    bool otherGotTheLock = false, closedWhileLocked = false;

    std::thread other ([&] {
        const InterProcessFileLock lock (settingsFile(), 10000);
        otherGotTheLock = lock.isLocked();
        otherHoldsTheLock = true;

        while (! closing)
            std::this_thread::yield();

        // The store must not finish its closing while the lock is held.
        const auto end = juce::Time::getMillisecondCounter() + 300;
        while (! closed && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (1);
        closedWhileLocked = closed;

        juce::StringPairArray keys;
        keys.set ("settings", juce::ValueTree ("settings", { { "defaultWidth", "100" }, { "lastExportFile", "/tmp/other.png" } }).createXml()->toString());
        GlobalSettingsFile::write (keys, settingsFile());
    });

    while (! otherHoldsTheLock)
        std::this_thread::yield();

    closing = true;
    settings.reset();
    closed = true;
    other.join();

    ASSERT_TRUE (otherGotTheLock);
    EXPECT_FALSE (closedWhileLocked) << "the store did not wait for the lock";
    const auto stored = readStoredTree();
    EXPECT_EQ (stored.getProperty ("preferedMap").toString(), "7") << "this store's change";
    EXPECT_EQ (stored.getProperty ("lastExportFile").toString(), "/tmp/other.png") << "the other program's change";
    EXPECT_EQ (filesInSettingsFolder().size(), 1) << "no lock or temporary file left";
}

// A lock that is never released (a program hanging while it held it) holds a closing store up
// only so long: then the store writes without it and says so in the log.
TEST_F (PluginGlobalSettingsTest, ALockThatIsNeverReleasedHoldsTheClosingOnlySoLong)
{
    writeSettingsFile (juce::ValueTree ("settings", { { "defaultWidth", "100" } }));
    std::optional<PluginGlobalSettings> settings (std::in_place);
    settings->getTree().setProperty ("preferedMap", "7", nullptr);

    const InterProcessFileLock stuck (settingsFile(), 0);
    ASSERT_TRUE (stuck.isLocked());

    const test::ScopedLogCapture log;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    settings.reset();
    const auto waited = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_GE (waited, GlobalSettingsFile::lockTimeoutMs - 10);
    EXPECT_LT (waited, GlobalSettingsFile::lockTimeoutMs + 3000);
    EXPECT_EQ (readStoredTree().getProperty ("preferedMap").toString(), "7") << "written all the same";
    EXPECT_EQ (log.linesWith ({ settingsFile().getFullPathName(), "lock" }).size(), 1) << log.getLines().joinIntoString ("\n");
}
} // namespace
} // namespace vk::pluginCore
