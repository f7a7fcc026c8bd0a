#include "framework/InterProcessFileLock.h"

#include "framework/platform/PlatformLinks.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vk::pluginCore
{
juce::File InterProcessFileLock::getLockFileFor (const juce::File& file)
{
    const auto guarded = PlatformLinks::getWriteTarget (file);
    if (guarded == juce::File())
        return {};

    return guarded.getSiblingFile ("." + guarded.getFileName() + ".lock");
}

InterProcessFileLock::InterProcessFileLock (const juce::File& file, int timeoutMs)
    : lockFile (getLockFileFor (file))
{
#if JUCE_WINDOWS
    juce::ignoreUnused (timeoutMs);
    problem = "no lock between programs on this system";
#else
    if (lockFile == juce::File())
    {
        problem = "the file is a link that leads to no folder there is";
        return;
    }

    lockFile.getParentDirectory().createDirectory();

    const auto path = lockFile.getFullPathName().toStdString();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, timeoutMs);

    for (;;)
    {
        auto fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

        // A lock file this process may not write (one a holder of another user left when it
        // died, or one made unwritable) locks as well when opened for reading.
        if (fd < 0 && (errno == EACCES || errno == EPERM))
            fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);

        if (fd < 0)
        {
            problem = "no lock file can be made: " + juce::String (std::strerror (errno));
            return;
        }

        const auto locked = ::flock (fd, LOCK_EX | LOCK_NB) == 0;
        const auto error = errno;

        if (locked)
        {
            // The holder before removes the lock file as it leaves: a lock on a file no longer
            // at the path guards nothing, and the next attempt opens the one that is.
            struct stat opened = {}, atPath = {};
            if (::fstat (fd, &opened) == 0 && ::stat (path.c_str(), &atPath) == 0
                && opened.st_dev == atPath.st_dev && opened.st_ino == atPath.st_ino)
            {
                descriptor = fd;
                return;
            }
        }

        ::close (fd);

        if (! locked && error != EWOULDBLOCK && error != EINTR)
        {
            problem = "the file system gives no lock: " + juce::String (std::strerror (error));
            return;
        }

        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
        {
            problem = "another program held the lock for " + juce::String (timeoutMs) + " ms";
            return;
        }

        if (! locked)
            juce::Thread::sleep (1);
    }
#endif
}

InterProcessFileLock::~InterProcessFileLock()
{
#if ! JUCE_WINDOWS
    if (descriptor >= 0)
    {
        // Removed while still held, so that no one can lock this file after it is gone from
        // the folder and believe to hold the lock (see the check in the constructor).
        ::unlink (lockFile.getFullPathName().toRawUTF8());
        ::close (descriptor);
    }
#endif
}
} // namespace vk::pluginCore
