#include "framework/FileReplacer.h"

#include "framework/platform/PlatformLinks.h"

#include <cstdio>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vk::pluginCore
{
namespace
{
bool isReadOnlyTarget (const juce::File& target)
{
#if JUCE_WINDOWS
    return target.existsAsFile() && ! target.hasWriteAccess();
#else
    struct stat info = {};
    if (::stat (target.getFullPathName().toRawUTF8(), &info) != 0)
        return false; // nothing there (yet) to refuse

    // Not juce::File::hasWriteAccess: it says yes to the super-user for every file.
    return (info.st_mode & 0222) == 0 || ::access (target.getFullPathName().toRawUTF8(), W_OK) != 0;
#endif
}

/** A failure with what the system said of it, when it said anything. */
juce::Result failure (const juce::String& what, const juce::Result& status)
{
    const auto detail = status.getErrorMessage();
    return juce::Result::fail (detail.isEmpty() ? what : what + ": " + detail);
}
} // namespace

bool FileReplacer::isReadOnly (const juce::File& file)
{
    const auto target = PlatformLinks::getWriteTarget (file);
    return target != juce::File() && isReadOnlyTarget (target);
}

juce::Result FileReplacer::replace (const juce::File& file, const void* data, size_t numBytes)
{
    // A file that is a link stays one: the file it leads to is replaced.
    const auto destination = PlatformLinks::getWriteTarget (file);

    if (destination == juce::File())
        return juce::Result::fail ("it is a link that leads to no folder there is");

    if (destination.isDirectory())
        return juce::Result::fail ("it is a folder");

    if (isReadOnlyTarget (destination))
        return juce::Result::fail ("it is read-only");

    if (! destination.getParentDirectory().createDirectory())
        return juce::Result::fail ("its folder cannot be made");

    // Deletes the temporary file again on every road out, unless it was renamed away.
    juce::TemporaryFile temporary (destination, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return failure ("no new file can be made in its folder", out.getStatus());

        if (! out.write (data, numBytes))
            return failure ("the new content could not be written", out.getStatus());

        out.flush(); // also syncs the file to the disk

        if (out.getStatus().failed())
            return failure ("the new content could not be written", out.getStatus());
    }

    // The stream does not report a short write (a full disk, a file size limit), so the
    // length is checked before the file replaces a good one.
    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return juce::Result::fail ("the new content could not be written whole; the disk may be full");

#if JUCE_WINDOWS
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("the new file could not take its place");
#else
    // The replaced file keeps its permissions (a private file stays private); a new file gets
    // the ones the temporary file was made with.
    struct stat info = {};
    if (::stat (destination.getFullPathName().toRawUTF8(), &info) == 0)
        ::chmod (temporary.getFile().getFullPathName().toRawUTF8(), info.st_mode & 07777);

    // rename() replaces the destination in one step: a reader sees the old or the new file.
    if (std::rename (temporary.getFile().getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail ("the new file could not take its place");
#endif

    return juce::Result::ok();
}

juce::Result FileReplacer::replaceWithText (const juce::File& file, const juce::String& text)
{
    return replace (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace vk::pluginCore
