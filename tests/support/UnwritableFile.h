#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vk::test
{
/** Makes a file or folder refuse writing for as long as it lives, for root too: it is marked
    immutable (which root cannot write through either), or, where this process may not set
    that mark, made read-only (which stops every other user). isUnwritable tells whether the
    system now refuses writes for this process; a test skips when it does not. Any thread. */
class ScopedUnwritable
{
public:
    explicit ScopedUnwritable (const juce::File& f) : file (f)
    {
        immutable = setImmutable (true);

        if (! immutable)
            readOnly = file.setReadOnly (true);
    }

    ~ScopedUnwritable()
    {
        if (immutable)
            setImmutable (false);
        else if (readOnly)
            file.setReadOnly (false);
    }

    bool isUnwritable() const { return ::access (file.getFullPathName().toRawUTF8(), W_OK) != 0; }

private:
    bool setImmutable (bool on)
    {
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);

        if (fd < 0)
            return false;

        int flags = 0;
        auto ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;

        if (ok)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }

        ::close (fd);
        return ok;
    }

    juce::File file;
    bool immutable = false, readOnly = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedUnwritable)
};
} // namespace vk::test
