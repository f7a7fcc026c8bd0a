#pragma once

#include <juce_core/juce_core.h>

namespace vk::pluginCore
{
/** The one way the framework replaces a file it writes whole (presets, the settings file and
    the copies of a damaged one): all of the new content or none of it, never a file cut short.

    The bytes go to a hidden temporary file in the folder of the file they replace; it is
    written, flushed (which syncs it to the disk) and checked for its full length, because a
    file stream does not report a short write (a full disk, a file size limit); only then is
    it renamed over the file, which a reader sees as one step (the old file or the new one).
    A failure at any point leaves the old file as it was, byte for byte, and no temporary
    file behind.

    A file that is a symbolic link stays one: the file it leads to is replaced
    (PlatformLinks::getWriteTarget); a link that leads nowhere is not written. A file the user
    made read-only is not replaced (isReadOnly); the file replaced keeps its permissions.

    Any thread may call these; writers in other threads or processes each replace the file
    whole, and the last rename wins (callers that merge with what the file holds take a lock
    between them, see InterProcessFileLock).
*/
struct FileReplacer
{
    /** Replaces file (for a link, the file it leads to) with the bytes, creating the folder
        when it is missing. Fails, leaving everything as it was, when the file is read-only
        (isReadOnly), is a folder, is a link that leads nowhere, or anything in the writing or
        the rename fails; the message says which. */
    static juce::Result replace (const juce::File& file, const void* data, size_t numBytes);

    /** The text as UTF-8 (no byte-order mark). */
    static juce::Result replaceWithText (const juce::File& file, const juce::String& text);

    /** Whether the file that replacing file would write (for a link, the file it leads to)
        exists and refuses being replaced: no one has permission to write it (the user's
        "read-only", which binds the super-user here too, although the system would let that
        user write), or the system refuses this process's writes to it (another's file, an
        immutable file, a read-only file system). A missing file is not read-only. */
    static bool isReadOnly (const juce::File& file);
};
} // namespace vk::pluginCore
