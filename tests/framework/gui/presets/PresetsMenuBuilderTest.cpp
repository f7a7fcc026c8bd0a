// The one presets menu builder: the same folders give the two menus the presets bar and a
// plug-in's own panel ask for, and the differences between them are only the options.
#include "framework/gui/presets/PresetsMenuBuilder.h"
#include "tests/framework/StateTestProcessor.h"
#include "tests/framework/gui/presets/PopupMenuText.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vk::pluginCore;
using vk::pluginCore::test::describeMenu;
using vk::pluginCore::test::StateTestProcessor;

namespace
{
/** Preset folders below the test home:

        user/      b.vkpreset, A.vkpreset, notes.txt,
                   a/x.vkpreset,
                   Attic/.old.vkpreset (presets, none the menu lists),
                   Empty/readme.txt (no presets),
                   Loop/back -> user (presets only through a link back up)
        factory/   Init.vkpreset (the init preset), Bass.vkpreset
        designer/  (empty)
*/
struct PresetsMenuBuilderFixture : ::testing::Test
{
    void SetUp() override
    {
        processor = std::make_unique<StateTestProcessor> (folders);
        user = juce::File (folders.userPresetsFolder);
        factory = juce::File (folders.factoryPresetsFolder);

        for (auto* path : { "b.vkpreset", "A.vkpreset", "a/x.vkpreset", "Attic/.old.vkpreset" })
            writePreset (user.getChildFile (path));
        writePreset (factory.getChildFile ("Init.vkpreset"));
        writePreset (factory.getChildFile ("Bass.vkpreset"));

        ASSERT_TRUE (user.getChildFile ("notes.txt").replaceWithText ("not a preset"));
        ASSERT_TRUE (user.getChildFile ("Empty/readme.txt").create());
        ASSERT_TRUE (user.getChildFile ("Loop").createDirectory());
        ASSERT_EQ (::symlink (user.getFullPathName().toRawUTF8(), user.getChildFile ("Loop/back").getFullPathName().toRawUTF8()), 0);

        manager().setCurrentPresetFile (user.getChildFile ("a/x.vkpreset"));
    }

    void writePreset (const juce::File& file)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (manager().writePresetFile (file, false)) << file.getFullPathName();
    }

    PresetsManager& manager() { return processor->presetsManager; }

    PresetsFolders folders = vk::pluginCore::test::makeTestPresetsFolders ("menu");
    std::unique_ptr<StateTestProcessor> processor;
    juce::File user, factory;
};

PresetsMenuBuilder::Options barOptions()
{
    PresetsMenuBuilder::Options o;
    o.saveText = "Save";
    o.saveAsText = "Save as...";
    o.itemAfterInit = PresetsMenuBuilder::Item { 4, "Show presets location..." };
    o.presetFolders = PresetsMenuBuilder::PresetFolders::everyFolderUnderAHeader;
    o.firstPresetItemId = 5;
    return o;
}

PresetsMenuBuilder::Options panelOptions()
{
    PresetsMenuBuilder::Options o;
    o.saveText = "Save Preset";
    o.saveAsText = "Save Preset as...";
    o.presetFolders = PresetsMenuBuilder::PresetFolders::userFolderAsSubMenu;
    o.userSubMenuName = "Presets";
    o.firstPresetItemId = 6;
    o.closingItem = PresetsMenuBuilder::Item { 5, "Manual" };
    return o;
}
} // namespace

TEST_F (PresetsMenuBuilderFixture, TheOptionsMakeTheBarsMenuAndThePanelsMenuFromTheSameFolders)
{
    struct Case
    {
        const char* name;
        PresetsMenuBuilder::Options options;
        juce::StringArray expected;
        juce::StringArray files; // relative to the presets base folder, in item order
    };

    // Natural order of the full paths, ignoring case: ".../a" < ".../A.vkpreset" < ".../Attic"
    // < ".../b.vkpreset" < ".../Loop". Empty holds no preset: left out. Attic (only a hidden
    // preset) and Loop (presets only back up the link, where the menu stops) are listed, greyed.
    const Case cases[] = {
        { "presets bar", barOptions(), { "1 Save", "2 Save as...", "---", "3 Init", "4 Show presets location...", "# User Presets", "a > (ticked)", "  5 x (ticked)", "6 A", "Attic > (disabled)", "7 b", "Loop > (disabled)", "# Vaskor Presets", "8 Bass" }, { "user/a/x.vkpreset", "user/A.vkpreset", "user/b.vkpreset", "factory/Bass.vkpreset" } },
        { "settings panel", panelOptions(), { "1 Save Preset", "2 Save Preset as...", "---", "3 Init", "Presets >", "  a > (ticked)", "    6 x (ticked)", "  7 A", "  Attic > (disabled)", "  8 b", "  Loop > (disabled)", "---", "5 Manual" }, { "user/a/x.vkpreset", "user/A.vkpreset", "user/b.vkpreset" } },
    };

    const auto base = user.getParentDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::PopupMenu menu;
        juce::StringArray files { "left over from before" };
        PresetsMenuBuilder (manager(), c.options).build (menu, files);

        const auto lines = describeMenu (menu);
        EXPECT_EQ (lines, c.expected) << "\n"
                                      << lines.joinIntoString ("\n");

        juce::StringArray expectedFiles;
        for (const auto& f : c.files)
            expectedFiles.add (base.getChildFile (f).getFullPathName());
        EXPECT_EQ (files, expectedFiles) << "\n"
                                         << files.joinIntoString ("\n");
    }
}

TEST_F (PresetsMenuBuilderFixture, AUserFolderWithNothingToListGivesAGreyedSubMenuOrNone)
{
    // The panel's "Presets" submenu: absent when the user folder holds no presets, greyed when
    // it holds only presets the menu does not list.
    for (const auto& child : user.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        child.isSymbolicLink() ? child.deleteFile() : child.deleteRecursively();

    juce::PopupMenu menu;
    juce::StringArray files;
    const PresetsMenuBuilder builder (manager(), panelOptions());

    builder.build (menu, files);
    EXPECT_FALSE (describeMenu (menu).joinIntoString ("\n").contains ("Presets >"));

    writePreset (user.getChildFile (".hidden.vkpreset"));
    builder.build (menu, files);
    EXPECT_TRUE (describeMenu (menu).contains ("Presets > (disabled)")) << describeMenu (menu).joinIntoString ("\n");
    EXPECT_TRUE (files.isEmpty());
}

TEST (CanonicalPath, TwoWaysIntoOneFolderGiveOnePath)
{
    const auto home = vk::test::getTestHome().getChildFile ("canonical-" + juce::Uuid().toString());
    const auto real = home.getChildFile ("real");
    ASSERT_TRUE (real.createDirectory());
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), home.getChildFile ("link").getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (canonicalPath (home.getChildFile ("link")), canonicalPath (real));
    EXPECT_EQ (canonicalPath (home.getChildFile ("link/../real")), canonicalPath (real));

    // What cannot be resolved stays as it is.
    const auto missing = home.getChildFile ("missing");
    EXPECT_EQ (canonicalPath (missing), missing.getFullPathName());
    EXPECT_EQ (resolveShortcut (missing), missing);
    EXPECT_EQ (resolveShortcut (home.getChildFile ("link")), juce::File (canonicalPath (real)));
}
