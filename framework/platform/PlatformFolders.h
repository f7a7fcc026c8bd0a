#pragma once

#include <juce_core/juce_core.h>

namespace vk::pluginCore
{
/** The system folders in which the framework keeps per-user settings and shared data.

    On Linux these follow the XDG base-directory rules, read from the environment on every
    call (so a change of the environment is seen at once):
    - per-user application data: $XDG_CONFIG_HOME when it holds an absolute path, else ~/.config;
    - all-users application data: the first absolute folder listed in $XDG_DATA_DIRS,
      else /usr/local/share.
    Other systems use JUCE's special locations.

    The functions only compute paths; they never create a folder. Any thread may call them.
*/
struct PlatformFolders
{
    /** The folder for the current user's application data (settings, user presets). */
    static juce::File getUserApplicationDataFolder();

    /** The folder for application data shared by all users (factory presets). */
    static juce::File getAllUsersApplicationDataFolder();

    /** The user's pictures folder as the desktop names it, when it exists; else the home folder.

        On Linux the name comes from the XDG user-dirs file (user-dirs.dirs in the per-user
        application-data folder above): the line XDG_PICTURES_DIR="$HOME/..." or an absolute
        path in double quotes. Other systems use JUCE's special location. */
    static juce::File getUserPicturesFolder();
};
} // namespace vk::pluginCore
