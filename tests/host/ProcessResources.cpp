/*
 * Reads this process's resident memory, live heap bytes and open file descriptors from Linux /proc
 * and glibc malloc statistics.
 */
#include "tests/host/ProcessResources.h"

#include <malloc.h>

namespace vk::test::ProcessResources
{
juce::int64 residentMemoryKb()
{
    // Freed heap pages are returned to the system first, so the reading tracks memory still in
    // use.
    malloc_trim (0);
    return juce::File ("/proc/self/status").loadFileAsString().fromFirstOccurrenceOf ("VmRSS:", false, false).trim().getLargeIntValue();
}

juce::int64 heapInUseBytes()
{
    const auto info = mallinfo2();
    // Live heap is ordinary allocated chunks plus separately mapped large blocks.
    return (juce::int64) (info.uordblks + info.hblkhd);
}

int countOpenFileDescriptors()
{
    return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFiles | juce::File::findDirectories | juce::File::ignoreHiddenFiles);
}
} // namespace vk::test::ProcessResources
