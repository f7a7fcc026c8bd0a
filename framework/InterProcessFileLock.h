#pragma once

#include <juce_core/juce_core.h>

namespace vk::pluginCore
{
/** A lock on one file between everything that may read, change and replace it at the same
    time: other processes (two hosts), the two builds of the plug-in in one process (each
    module has code of its own), and threads. Held from construction to destruction.

    It is a lock file beside the file that writes to the file replace (for a symbolic link, the
    file the link leads to, PlatformLinks::getWriteTarget): whichever way a writer reaches that
    file (the link, another link, the file itself) it meets the same lock, and the folder is one
    the writer writes into anyway (the temporary file of FileReplacer goes there). The lock file
    is hidden, named after the file (".Nure.settings.lock" for "Nure.settings"), holds nothing,
    and is removed again when the lock is released, so no reader of the folder ever finds it
    except while a writer is at work (and after a holder died, until the next writer).

    The system's own lock on an open file (flock) does the locking: it is released when its
    holder ends in any way, so a program that crashed never blocks the others, and it binds
    two openings in one process as it binds two processes. A lock file removed by the holder
    that just left is noticed and the lock is taken on the new one.

    Waiting is bounded: a host's close must never hang on another program. After the time
    given, or when no lock can be had there at all (no lock file can be made, a file system
    without locks), isLocked is false and the caller decides what to do without it.

    Any thread; one object per thread (it is not shared).
*/
class InterProcessFileLock
{
public:
    /** Waits up to timeoutMs (0: one attempt) for the lock on file. Creates the folder of the
        file that the lock guards when it is missing. */
    InterProcessFileLock (const juce::File& file, int timeoutMs);

    /** Releases the lock, removing the lock file. */
    ~InterProcessFileLock();

    bool isLocked() const noexcept { return descriptor >= 0; }

    /** Why the lock could not be had (empty when it is held). */
    const juce::String& getProblem() const noexcept { return problem; }

    /** The lock file for file: beside the file that writes to file replace; an empty File when
        there is none (a link that leads nowhere). */
    static juce::File getLockFileFor (const juce::File& file);

private:
    juce::File lockFile;
    int descriptor = -1;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (InterProcessFileLock)
};
} // namespace vk::pluginCore
