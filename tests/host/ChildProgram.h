#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace vk::test
{
/** Another program the test runs (a real host, a sound server, a window manager): started
    from an argument list without a shell, with the test's environment plus a few variables
    of its own, its output written to a log file; ended politely (SIGTERM) and, when it does
    not go in time, for good (SIGKILL). The destructor ends a program still running.

    One thread at a time.
*/
class ChildProgram
{
public:
    /** Looks the program up in PATH; empty when it is not there. */
    static juce::File find (const juce::String& name);

    ChildProgram() = default;
    ~ChildProgram();

    /** Starts the program (looked up in PATH); false when it could not be started. */
    bool start (const std::vector<std::string>& arguments, const std::map<std::string, std::string>& extraEnvironment,
                const juce::File& logFile);

    bool isRunning();
    pid_t getPid() const noexcept { return pid; }

    /** Waits up to timeoutMs for the program to end by itself; its exit code, or -1 when it
        is still running (or was never started). */
    int waitForExit (int timeoutMs);

    /** Asks the program to end (SIGTERM) and waits up to timeoutMs; then ends it for good.
        True when it ended on being asked. */
    bool terminate (int timeoutMs);

    /** The last lines of the program's log. */
    juce::String getLogTail (int lines = 20) const;

private:
    bool reap (bool wait);

    pid_t pid = -1;
    int exitCode = -1;
    juce::File log;

    JUCE_DECLARE_NON_COPYABLE (ChildProgram)
};
} // namespace vk::test
