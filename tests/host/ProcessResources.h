#pragma once

#include <juce_core/juce_core.h>

namespace vk::test
{
/** What the test process holds, for the host tests' leak checks. Any thread. */
namespace ProcessResources
{
/** False in an AddressSanitizer build: its quarantine keeps freed memory resident and its
    allocator answers no statistics, so memory figures say nothing about leaks there (the
    sanitizer's own leak check does that job). */
constexpr bool memoryFiguresMeanSomething()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

/** The resident memory, after the allocator has handed back what it keeps free (so that only
    memory in use counts, not what large pictures freed a moment ago). */
juce::int64 residentMemoryKb();

/** Bytes the allocator has handed out and not got back, its own mappings included: a sharper
    measure of a leak than the resident memory, which moves in pages and with caches. */
juce::int64 heapInUseBytes();

int countOpenFileDescriptors();
} // namespace ProcessResources
} // namespace vk::test
