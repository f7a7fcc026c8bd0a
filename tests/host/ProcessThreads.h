#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vk::test
{
/** The threads of this process as the kernel lists them (/proc/self/task): names as set
    with pthread_setname_np (juce::Thread's names), and how often each has been switched
    out, which stops growing while a thread sleeps. Any thread. */
class ProcessThreads
{
public:
    struct Entry
    {
        int id = 0;
        std::string name;
        std::int64_t contextSwitches = 0; ///< voluntary and involuntary together
    };

    /** A snapshot of all threads now. */
    static std::vector<Entry> list();

    /** How many threads are called name now. */
    static int count (const std::string& name);

    /** The context switches of all threads called name, added up; -1 when there is none. */
    static std::int64_t contextSwitches (const std::string& name);

    /** The names of all threads, one line each, for failure messages. */
    static std::string describe();
};
} // namespace vk::test
