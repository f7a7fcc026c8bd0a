#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

namespace vk::test
{
/** A program the test starts with an argument list (never through a shell) and an
    environment of its own: the test's environment with some variables set or removed. Its
    output goes to a file. The program is stopped (SIGINT, then SIGKILL) when this goes.
    Message thread or test thread. */
class ChildProgram
{
public:
    /** Variables to set (a value) or remove (none). */
    using Environment = std::map<std::string, std::optional<std::string>>;

    ChildProgram (const juce::StringArray& arguments, const Environment& changes, const juce::File& outputFile);
    ~ChildProgram();

    bool started() const noexcept { return pid > 0; }

    /** Whether it is still running (false once it has ended, which is then collected). */
    bool isRunning();

    /** Asks it to end, waits up to timeoutMs, then kills it. Returns its exit status as
        waitpid reports it, or -1 when it had to be killed or was never started. */
    int stop (int timeoutMs = 5000);

    juce::String getOutput() const { return output.loadFileAsString(); }

private:
    pid_t pid = -1;
    int status = -1;
    juce::File output;

    JUCE_DECLARE_NON_COPYABLE (ChildProgram)
};
} // namespace vk::test
