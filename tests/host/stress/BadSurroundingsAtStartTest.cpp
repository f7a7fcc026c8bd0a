// Bad surroundings at start: the plug-in starts in a home folder where its settings file is
// damaged or cannot be read, its presets folder is a file or holds a symlink loop, or nothing
// can be written at all. The window opens and works (the picture comes, the presets menu,
// which reads the presets folder, opens), and nothing the user had there is damaged.
#include "tests/host/stress/StressHost.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/UnwritableFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vk::test::stress
{
namespace
{
/** Points HOME and the XDG folders at another home for as long as it lives. */
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home)
        : homeVariable ("HOME", home.getFullPathName().toStdString()),
          config ("XDG_CONFIG_HOME", pathOf (home, "config")),
          data ("XDG_DATA_HOME", pathOf (home, "data")),
          dataDirs ("XDG_DATA_DIRS", pathOf (home, "system-data"))
    {
    }

private:
    static std::string pathOf (const juce::File& home, const char* child)
    {
        return home.getChildFile (child).getFullPathName().toStdString();
    }

    ScopedEnvironmentVariable homeVariable, config, data, dataDirs;
};

/** Every entry below a folder, symbolic links not followed: its kind and content (a file's
    bytes, a link's target). */
std::map<std::string, std::string> snapshotOf (const juce::File& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code error;

    for (fs::recursive_directory_iterator it (folder.getFullPathName().toStdString(), error), end; ! error && it != end; it.increment (error))
    {
        const auto& path = it->path();
        const auto status = fs::symlink_status (path, error);
        std::string content;

        if (fs::is_symlink (status))
            content = "link to " + fs::read_symlink (path, error).string();
        else if (fs::is_directory (status))
            content = "folder";
        else
            content = "file: " + juce::File (path.string()).loadFileAsString().toStdString();

        entries[path.string()] = content;
    }

    return entries;
}
/** The settings (keys of the "settings" tree in a settings file's text) that before holds
    and after lacks or holds with another value; empty when after keeps them all. The plug-in
    rewrites its settings file when it closes, and may add settings of its own. */
std::string missingSettings (const std::string& before, const std::string& after)
{
    const auto settingsOf = [] (const std::string& text) {
        std::unique_ptr<juce::XmlElement> settings;
        if (auto properties = juce::parseXML (juce::String (text)))
            if (auto* value = properties->getChildByAttribute ("name", "settings"))
                if (auto* tree = value->getChildByName ("settings"))
                    settings = std::make_unique<juce::XmlElement> (*tree);
        return settings;
    };

    const auto had = settingsOf (before);
    const auto has = settingsOf (after);
    if (had == nullptr)
        return {};
    if (has == nullptr)
        return "all of them";

    std::string missing;
    for (int i = 0; i < had->getNumAttributes(); ++i)
        if (has->getStringAttribute (had->getAttributeName (i)) != had->getAttributeValue (i))
            missing += had->getAttributeName (i).toStdString() + " ";
    return missing;
}
} // namespace

TEST_P (StressHostTest, BadSurroundingsAtStart)
{
    const std::string scenario = "bad surroundings at start (" + formatName() + ")";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);

    struct Case
    {
        const char* name;
        std::function<void (const juce::File& home)> prepare;
        bool settingsFileMayBeRewritten = false;
        bool needsUnwritableHome = false;
    };

    const auto nureConfig = [] (const juce::File& home) { return home.getChildFile ("config/Vaskor/Nure"); };
    const juce::String userSettings ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"settings\">\n"
                                     "    <settings preferedMap=\"4\" checkForUpdates=\"0\"/>\n  </VALUE>\n</PROPERTIES>\n");

    const Case cases[] = {
        { "a damaged settings file",
          [&] (const juce::File& home) {
              auto file = nureConfig (home).getChildFile ("Nure.settings");
              file.create();
              file.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"settings\"><settings preferedMap=\"4\" che");
              file.appendData ("\0\xff\xfe\x01<<>>&&", 10);
          },
          true },
        { "a settings file that cannot be read (a folder in its place)",
          [&] (const juce::File& home) {
              nureConfig (home).getChildFile ("Nure.settings").createDirectory();
              nureConfig (home).getChildFile ("Nure.settings/notes.txt").replaceWithText ("the user's notes");
          } },
        { "a presets folder that is a file",
          [&] (const juce::File& home) {
              nureConfig (home).createDirectory();
              nureConfig (home).getChildFile ("presets").replaceWithText ("not a folder: the user's file");
              nureConfig (home).getChildFile ("Nure.settings").replaceWithText (userSettings);
          } },
        { "a symlink loop in the presets folder",
          [&] (const juce::File& home) {
              const auto presets = nureConfig (home).getChildFile ("presets");
              presets.getChildFile ("Mine").createDirectory();
              presets.getChildFile ("Mine/Bright.vkpreset").replaceWithText ("<Nure version=\"1.1.0\"><PARAMS/></Nure>");
              presets.getChildFile ("Mine/again").createSymbolicLink (presets, true);
              presets.getChildFile ("itself").createSymbolicLink (presets.getChildFile ("itself"), true);
              presets.getChildFile ("one").createSymbolicLink (presets.getChildFile ("two"), true);
              presets.getChildFile ("two").createSymbolicLink (presets.getChildFile ("one"), true);
          } },
        { "a home below a regular file (nothing can be made there)",
          [&] (const juce::File& home) {
              home.deleteRecursively();
              home.replaceWithText ("a file where the home should be");
          } },
        { "a read-only home",
          [&] (const juce::File& home) {
              nureConfig (home).createDirectory();
              nureConfig (home).getChildFile ("Nure.settings").replaceWithText (userSettings);
              home.getChildFile ("data").createDirectory();
              home.getChildFile ("system-data").createDirectory();
          },
          false, true },
    };

    for (const auto& c : cases)
    {
        const auto label = scenario + ", " + c.name;
        const auto base = juce::File::createTempFile ("surroundings");
        base.createDirectory();
        const auto home = base.getChildFile ("home");
        home.createDirectory();
        c.prepare (home);

        // Read-only for the super-user too: folders marked immutable.
        std::vector<std::unique_ptr<vk::test::ScopedUnwritable>> unwritable;
        if (c.needsUnwritableHome)
        {
            for (const auto& folder : { home, home.getChildFile ("config"), home.getChildFile ("config/Vaskor"), nureConfig (home),
                                        home.getChildFile ("data"), home.getChildFile ("system-data") })
                unwritable.push_back (std::make_unique<vk::test::ScopedUnwritable> (folder));

            if (! unwritable.front()->isUnwritable() || ! unwritable[3]->isUnwritable())
            {
                std::cout << "[   NOTE   ] " << label << ": this system lets this process write anyway; case left out" << std::endl;
                unwritable.clear();
                base.deleteRecursively();
                continue;
            }
        }

        const auto before = snapshotOf (base);
        juce::MemoryBlock settingsBefore;
        nureConfig (home).getChildFile ("Nure.settings").loadFileAsData (settingsBefore);

        {
            const ScopedHome scopedHome (home);
            auto plugin = load();
            ASSERT_NE (plugin, nullptr) << label;
            HostAudioThread audio (sampleRate, blockSize);
            audio.add (plugin->getInstance(), toneHz, 0.5f);
            audio.start();

            ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << label;
            const auto size = plugin->resizeEditor (1050, 578);
            juce::Image grab;
            const auto expected = PictureProbe::expectedRow (toneHz, sampleRate, size.getHeight());
            const auto search = host.waitForToneLine (*plugin, 20, grab, [&] (const auto& found) { return std::abs (found.row - expected) <= 2; });
            EXPECT_NEAR (search.row, expected, 2) << label << ": " << search.describe();

            // The presets menu reads the presets folder when it opens; a click elsewhere closes it.
            const ControlMap controls (size.getWidth(), size.getHeight());
            host.input.click (host.onScreen (*plugin, controls.settingsButton()), 1);
            pumpMessagesFor (150);
            host.input.click (host.onScreen (*plugin, controls.inPanel (223, 59)), 1);
            pumpMessagesFor (300);
            PictureProbe::save (plugin->grab(), "surroundings-" + juce::String (formatName()) + "-" + juce::String (c.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz"), false);
            host.input.click (host.onScreen (*plugin, controls.inPanel (100, 30)), 1);
            pumpMessagesFor (150);
            EXPECT_TRUE (imageThreadRunning()) << label << ": the picture stopped";

            host.endScenario (plugin, audio, label);
        }

        // Nothing the user had is gone or changed (the plug-in may only add).
        unwritable.clear();
        const auto after = snapshotOf (base);

        for (const auto& [path, content] : before)
        {
            const auto found = after.find (path);
            const auto settingsFile = juce::File (path).getFileName() == "Nure.settings" && content.rfind ("file: ", 0) == 0;

            if (settingsFile && c.settingsFileMayBeRewritten)
                continue;

            if (found == after.end())
                ADD_FAILURE() << label << ": " << path << " is gone";
            else if (settingsFile)
                EXPECT_EQ (missingSettings (content.substr (6), found->second.substr (6)), "")
                    << label << ": the user's settings were lost from " << path;
            else
                EXPECT_EQ (found->second, content) << label << ": " << path << " changed";
        }

        if (c.settingsFileMayBeRewritten)
        {
            // The damaged file is replaced by one the next start can read (the settings reset),
            // and kept beside it for the user.
            const auto file = nureConfig (home).getChildFile ("Nure.settings");
            const auto xml = juce::parseXML (file);
            EXPECT_TRUE (xml != nullptr && xml->hasTagName ("PROPERTIES")) << label << ": " << file.loadFileAsString();

            juce::MemoryBlock kept;
            EXPECT_TRUE (file.getSiblingFile ("Nure.settings.damaged").loadFileAsData (kept) && kept == settingsBefore)
                << label << ": the damaged file was not kept as Nure.settings.damaged";
        }

        base.deleteRecursively();
    }
}
} // namespace vk::test::stress
