#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <unistd.h>

namespace vk::test
{
namespace
{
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
    auto folder = juce::File (base).getChildFile ("nure-test-" + juce::String ((int) getpid()) + "-"
                                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    folder.createDirectory();
    folder.getChildFile ("config").createDirectory();
    folder.getChildFile ("data").createDirectory();
    folder.getChildFile ("system-data").createDirectory();
    homeFolder() = folder;

    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", folder.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", folder.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_DIRS", folder.getChildFile ("system-data").getFullPathName().toRawUTF8(), 1);
}

void removeTestHome()
{
    if (homeFolder().isDirectory())
        homeFolder().deleteRecursively();
}
} // namespace vk::test
