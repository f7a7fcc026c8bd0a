/*
 * Checks makePresetsFolders. With the test home, the factory and designer folders and the init
 * preset path come from the system-data base and the user folder from the config base; the three
 * folders are created but the init preset is not, and a second call returns the same paths. When
 * the common base is an empty File, only the user folder is made, and nothing appears in the
 * working directory or at the filesystem root.
 */
#include "processor/PresetsFolderSetup.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vk::nure
{
TEST (PresetsFolderSetup, FoldersFollowTheXdgFoldersAndAreCreated)
{
    const auto home = vk::test::getTestHome();
    const auto folders = makePresetsFolders();

    const auto common = home.getChildFile ("system-data/Vaskor/Nure");
    const auto user = home.getChildFile ("config/Vaskor/Nure");

    EXPECT_EQ (folders.factoryPresetsFolder, common.getChildFile ("presets").getFullPathName());
    EXPECT_EQ (folders.userPresetsFolder, user.getChildFile ("presets").getFullPathName());
    EXPECT_EQ (folders.designerPresetsFolder, common.getChildFile ("DesignersPresets").getFullPathName());
    EXPECT_EQ (folders.initPresetFile, common.getChildFile ("presets/Init.vkpreset").getFullPathName());
    EXPECT_EQ (folders.presetExtension, ".vkpreset");

    EXPECT_TRUE (juce::File (folders.factoryPresetsFolder).isDirectory());
    EXPECT_TRUE (juce::File (folders.userPresetsFolder).isDirectory());
    EXPECT_TRUE (juce::File (folders.designerPresetsFolder).isDirectory());
    EXPECT_FALSE (juce::File (folders.initPresetFile).exists()) << "the init preset is not created";

    // A second run finds everything in place.
    const auto again = makePresetsFolders();
    EXPECT_EQ (again.factoryPresetsFolder, folders.factoryPresetsFolder);
    // Exactly two children, presets and DesignersPresets, show that the second call added nothing.
    EXPECT_EQ (common.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST (PresetsFolderSetup, FailedFolderLookupCreatesNothing)
{
    auto scratch = vk::test::getTestHome().getChildFile ("cwd-" + juce::Uuid().toString());
    ASSERT_TRUE (scratch.createDirectory());
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // The working directory is moved to a new empty folder, so anything created relative to the
    // empty File would show up in scratch.
    scratch.setAsCurrentWorkingDirectory();

    const auto userBase = vk::test::getTestHome().getChildFile ("only-user-" + juce::Uuid().toString());
    const auto folders = makePresetsFolders (userBase, juce::File());

    // Restored before any expectation runs, so a failure cannot leave the process in the scratch
    // directory.
    previous.setAsCurrentWorkingDirectory();

    EXPECT_TRUE (folders.factoryPresetsFolder.isEmpty());
    EXPECT_TRUE (folders.designerPresetsFolder.isEmpty());
    EXPECT_TRUE (folders.initPresetFile.isEmpty());
    EXPECT_EQ (folders.userPresetsFolder, userBase.getChildFile ("Vaskor/Nure/presets").getFullPathName());
    EXPECT_TRUE (juce::File (folders.userPresetsFolder).isDirectory());
    EXPECT_EQ (scratch.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE (juce::File ("/Vaskor").exists());
}
} // namespace vk::nure
