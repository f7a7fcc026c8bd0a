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

juce::File getHomeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

#if JUCE_LINUX || JUCE_BSD
/** The folder a user-dirs.dirs line names for key, e.g. XDG_PICTURES_DIR="$HOME/Pictures"; none
    when the file has no such line or its value is neither "$HOME/..." nor an absolute path.
    The file is written by xdg-user-dirs-update: one KEY="value" per line, "#" comments, and
    backslash escapes inside the quotes. */
juce::File readXdgUserDir (const juce::File& userDirsFile, const juce::String& key)
{
    juce::StringArray lines;
    userDirsFile.readLines (lines);

    juce::File found;

    for (const auto& rawLine : lines)
    {
        const auto line = rawLine.trim();

        if (! line.startsWith (key) || ! line.substring (key.length()).trimStart().startsWithChar ('='))
            continue;

        const auto quoted = line.fromFirstOccurrenceOf ("=", false, false).trim();

        if (! quoted.startsWithChar ('"'))
            continue;

        juce::String value;
        bool closed = false;

        for (auto p = quoted.getCharPointer() + 1; ! p.isEmpty(); ++p)
        {
            auto c = *p;

            if (c == '\\' && ! (p + 1).isEmpty())
                c = *++p;
            else if (c == '"')
            {
                closed = true;
                break;
            }

            value += juce::String::charToString (c);
        }

        if (! closed)
            continue;

        // The last line for a key wins, as it does when the file is sourced by a shell.
        if (value == "$HOME" || value.startsWith ("$HOME/"))
            found = getHomeFolder().getChildFile (value.substring (5).trimCharactersAtStart ("/"));
        else if (juce::File::isAbsolutePath (value))
            found = juce::File (value);
        else
            found = juce::File();
    }

    return found;
}
#endif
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

juce::File PlatformFolders::getUserPicturesFolder()
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE's own lookup reads ~/.config/user-dirs.dirs whatever XDG_CONFIG_HOME says.
    const auto pictures = readXdgUserDir (getUserApplicationDataFolder().getChildFile ("user-dirs.dirs"), "XDG_PICTURES_DIR");
#else
    const auto pictures = juce::File::getSpecialLocation (juce::File::userPicturesDirectory);
#endif

    return pictures != juce::File() && pictures.isDirectory() ? pictures : getHomeFolder();
}
} // namespace vk::pluginCore
