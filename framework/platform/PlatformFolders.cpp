#include "framework/platform/PlatformFolders.h"

#include <cstdlib>

namespace vk::pluginCore
{
namespace
{
juce::String getEnvironmentText (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

// The XDG rules ignore relative paths: they would resolve against whatever the
// host's working folder happens to be.
bool isUsableXdgPath (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path);
}
} // namespace

juce::File PlatformFolders::getUserApplicationDataFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    // JUCE's own lookup only looks for XDG_CONFIG_HOME in ~/.config/user-dirs.dirs and
    // ignores the environment variable, so the variable is read here.
    auto configHome = getEnvironmentText ("XDG_CONFIG_HOME");

    if (isUsableXdgPath (configHome))
        return juce::File (configHome);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
   #else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #endif
}

juce::File PlatformFolders::getAllUsersApplicationDataFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    juce::StringArray folders;
    folders.addTokens (getEnvironmentText ("XDG_DATA_DIRS"), ":", {});

    for (auto& folder : folders)
        if (isUsableXdgPath (folder))
            return juce::File (folder);

    return juce::File ("/usr/local/share");
   #else
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
   #endif
}
} // namespace vk::pluginCore
