#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vk::test
{
/** Another program the test runs (a real host, a sound server, a window manager, the built
    Standalone): started from an argument list without a shell, with the test's environment
    plus or minus a few variables, its output written to a log file; ended politely (a signal
    it takes as a request to end) and, when it does not go in time, for good (SIGKILL). The
    destructor ends a program still running.

    One thread at a time.
*/
class ChildProgram
{
public:
    /** Variables to set (a value) or remove (none). */
    using Environment = std::map<std::string, std::optional<std::string>>;

    /** Looks the program up in PATH (an absolute path is taken as it is); empty when it is not
        there. */
    static juce::File find (const juce::String& name);

    /** endSignal asks the program to end: SIGTERM, or SIGINT for programs that take that as
        the request (JUCE applications and jackd). */
    explicit ChildProgram (int endSignal = SIGTERM) : askToEnd (endSignal) {}
    ~ChildProgram();

    /** Starts the program (looked up in PATH); false when it could not be started. */
    bool start (const std::vector<std::string>& arguments, const Environment& changes, const juce::File& logFile);

    bool isRunning();
    pid_t getPid() const noexcept { return pid; }

    /** Waits up to timeoutMs for the program to end by itself; its exit code, or -1 when it
        is still running (or was never started). */
    int waitForExit (int timeoutMs);

    /** Asks the program to end and waits up to timeoutMs; then ends it for good. True when it
        ended on being asked. */
    bool terminate (int timeoutMs);

    /** Once it has ended: its exit status, or 128 plus the signal that ended it; -1 before. */
    int getExitCode() const noexcept { return exitCode; }

    /** The last lines of the program's log. */
    juce::String getLogTail (int lines = 20) const;

private:
    bool reap (bool wait);

    int askToEnd;
    pid_t pid = -1;
    int exitCode = -1;
    juce::File log;

    JUCE_DECLARE_NON_COPYABLE (ChildProgram)
};
} // namespace vk::test
