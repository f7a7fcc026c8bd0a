/*
 * Sets up and tears down the process around a GoogleTest run: a fresh temporary home whose config,
 * data and system-data folders HOME and the XDG variables point at, and an X display taken from
 * CTest's resource allocation. runTestProgram fixes the order: display first, then home, then
 * GoogleTest's argument parsing, then JUCE's GUI initialiser around RUN_ALL_TESTS. The home folder
 * is deleted only after JUCE has shut down. The folder lives in a function-local static that
 * installTestHome fills and getTestHome and removeTestHome read.
 */
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace vk::test
{
namespace
{
// Stays a default, empty juce::File until installTestHome runs, so getTestHome returns that before
// then.
juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}
} // namespace

juce::File getTestHome()
{
    return homeFolder();
}

void installTestHome()
{
    const char* tmp = std::getenv ("TMPDIR");
    juce::String base = (tmp != nullptr && *tmp != 0) ? juce::String (tmp) : juce::String ("/tmp");
    // The process id plus a random hex number keeps test programs that run in parallel in folders
    // of their own.
    auto folder = juce::File (base).getChildFile ("nure-test-" + juce::String ((int) getpid()) + "-"
                                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    folder.createDirectory();
    folder.getChildFile ("config").createDirectory();
    folder.getChildFile ("data").createDirectory();
    folder.getChildFile ("system-data").createDirectory();
    homeFolder() = folder;

    // Set before JUCE starts or any test asks where the user's folders are; setenv copies the
    // strings, so the temporary Strings may go.
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", folder.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", folder.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_DIRS", folder.getChildFile ("system-data").getFullPathName().toRawUTF8(), 1);
}

void useAllocatedDisplay()
{
    // CTest's resource allocation: CTEST_RESOURCE_GROUP_<i> names a group's resource type,
    // CTEST_RESOURCE_GROUP_<i>_DISPLAYS lists what it got, as "id:<display number>,slots:1".
    const char* count = std::getenv ("CTEST_RESOURCE_GROUP_COUNT");
    // Without CTest's resource allocation, DISPLAY is left as it is.
    if (count == nullptr)
        return;

    // A count that is not a number parses as 0, so no group is looked at.
    for (int group = 0; group < juce::String (count).getIntValue(); ++group)
    {
        const auto prefix = "CTEST_RESOURCE_GROUP_" + juce::String (group);
        const char* type = std::getenv (prefix.toRawUTF8());
        const char* allocation = std::getenv ((prefix + "_DISPLAYS").toRawUTF8());
        // Groups of another resource type, or groups without an allocation, are skipped.
        if (type == nullptr || juce::String (type) != "displays" || allocation == nullptr)
            continue;

        // For example, "id:3,slots:1" gives "3" and DISPLAY becomes ":3"; without "id:" the id is
        // empty and DISPLAY is not set.
        const auto id = juce::String (allocation).fromFirstOccurrenceOf ("id:", false, false).upToFirstOccurrenceOf (",", false, false);
        if (id.isNotEmpty() && id.containsOnly ("0123456789"))
            setenv ("DISPLAY", (":" + id).toRawUTF8(), 1);
        // Only the first "displays" group counts: even when its id is unusable, the search ends
        // here.
        return;
    }
}

void removeTestHome()
{
    // Guards against an empty folder when installTestHome never ran.
    if (homeFolder().isDirectory())
        homeFolder().deleteRecursively();
}

int runTestProgram (int argc, char** argv)
{
    // The display is chosen before the GUI initialiser below starts JUCE.
    useAllocatedDisplay();
    installTestHome();
    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        // Scoped to the run alone, so JUCE is shut down before the home folder is removed.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    // Runs whatever the tests' result; the exit code stays RUN_ALL_TESTS's.
    removeTestHome();
    return result;
}
} // namespace vk::test
