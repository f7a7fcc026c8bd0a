#pragma once

#include <juce_core/juce_core.h>

namespace vk::pluginCore
{
/** Symbolic links in the places the plug-in writes to: a user may keep a preset or the settings
    file elsewhere and leave a link in its place (the preset folders' shortcuts).

    Every writer here replaces a file through a temporary file and a rename, which, aimed at a
    link, replaces the link itself with a plain file and leaves the file it led to as it was.
    Such writers aim at getWriteTarget instead. Any thread (it reads the file system).
*/
struct PlatformLinks
{
    /** The file that writing to file must replace: file itself when it is not a symbolic link;
        for a link, the end of its chain of links (a relative target is taken from the folder of
        the link that names it, as the system takes it), which need not exist yet as long as its
        folder does, so that a write through a link whose file is gone brings the file back.

        An empty File when a link's chain has no such end: a loop, more than 40 links, a target
        whose folder is missing (a link to a drive that is not mounted must not make folders
        there), a target named "." or "..". Without symbolic links (Windows): file. */
    static juce::File getWriteTarget (const juce::File& file);
};
} // namespace vk::pluginCore
