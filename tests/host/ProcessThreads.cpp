/*
 * Lists this process's threads from /proc/self/task, taking each thread's id from its folder name,
 * its name from the comm file and its context switches from the status file. count,
 * contextSwitches and describe each take a fresh snapshot through list and filter it by name or
 * format it.
 */
#include "tests/host/ProcessThreads.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vk::test
{
namespace
{
// A file that cannot be opened leaves getline failing, so the result is an empty string.
std::string readFirstLine (const std::string& path)
{
    std::ifstream in (path);
    std::string line;
    std::getline (in, line);
    return line;
}

std::int64_t readContextSwitches (const std::string& statusPath)
{
    std::ifstream in (statusPath);
    std::string line;
    std::int64_t total = 0;

    // rfind at position 0 matches only lines that start with the key; for example, 12 voluntary
    // and 3 nonvoluntary switches give 15, and an unreadable file gives 0.
    while (std::getline (in, line))
        if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::atoll (line.substr (line.find (':') + 1).c_str());

    return total;
}
} // namespace

std::vector<ProcessThreads::Entry> ProcessThreads::list()
{
    std::vector<Entry> result;

    if (auto* dir = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (dir))
        {
            const std::string id = entry->d_name;
            // Skips "." and "..".
            if (id.empty() || id[0] == '.')
                continue;

            const auto base = "/proc/self/task/" + id + "/";
            Entry e;
            e.id = std::atoi (id.c_str());
            e.name = readFirstLine (base + "comm");
            e.contextSwitches = readContextSwitches (base + "status");
            result.push_back (e);
        }

        closedir (dir);
    }

    return result;
}

int ProcessThreads::count (const std::string& name)
{
    int n = 0;
    for (const auto& e : list())
        if (e.name == name)
            ++n;
    return n;
}

std::int64_t ProcessThreads::contextSwitches (const std::string& name)
{
    // -1 stands for no match; the first match resets it to 0 before adding, so a named thread with
    // no switches gives 0.
    std::int64_t total = -1;
    for (const auto& e : list())
        if (e.name == name)
            total = (total < 0 ? 0 : total) + e.contextSwitches;
    return total;
}

std::string ProcessThreads::describe()
{
    std::ostringstream out;
    for (const auto& e : list())
        out << e.id << " \"" << e.name << "\"\n";
    return out.str();
}
} // namespace vk::test
