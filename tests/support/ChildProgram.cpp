/*
 * Runs a program with posix_spawn, given as an absolute path or found on PATH. It runs under the
 * test's environment with named variables replaced or removed, stdin from /dev/null, and stdout
 * and stderr going to a log file. reap collects the child with waitpid, blocking or not, and turns
 * its status into exitCode; isRunning, waitForExit and terminate are built on it. terminate sends
 * the askToEnd signal, waits, and falls back to SIGKILL; the destructor terminates with a 3 s
 * wait. getLogTail reads back the log's last lines.
 */
#include "tests/support/ChildProgram.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vk::test
{
juce::File ChildProgram::find (const juce::String& name)
{
    if (juce::File::isAbsolutePath (name))
    {
        const juce::File program (name);
        return program.existsAsFile() && ::access (program.getFullPathName().toRawUTF8(), X_OK) == 0 ? program : juce::File();
    }

    const char* path = std::getenv ("PATH");

    // With PATH unset, /usr/bin and /bin are searched. Relative entries in PATH are skipped
    // instead of being resolved against the working directory.
    for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "/usr/bin:/bin", ":", ""))
    {
        const auto candidate = juce::File::isAbsolutePath (folder) ? juce::File (folder).getChildFile (name) : juce::File();

        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    return {};
}

ChildProgram::~ChildProgram()
{
    terminate (3000);
}

bool ChildProgram::start (const std::vector<std::string>& arguments, const Environment& changes, const juce::File& logFile)
{
    // A second start while a child is still tracked, or an empty argument list, is refused.
    if (pid > 0 || arguments.empty())
        return false;

    const auto program = find (arguments.front());
    if (program == juce::File())
        return false;

    // The environment: the test's own without the variables changed, then those given a value.
    std::vector<std::string> environment;
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        // Every variable named in changes is dropped here, whether it is set again or removed. For
        // example, with changes {HOME=/x, DISPLAY=none}, both leave and only HOME=/x comes back
        // below.
        if (changes.count (text.substr (0, text.find ('='))) == 0)
            environment.push_back (text);
    }
    for (const auto& [name, value] : changes)
        if (value.has_value())
            environment.push_back (name + "=" + *value);

    std::vector<char*> argv, envp;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    for (const auto& e : environment)
        envp.push_back (const_cast<char*> (e.c_str()));
    envp.push_back (nullptr);

    log = logFile;
    log.getParentDirectory().createDirectory();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    const auto program8 = program.getFullPathName().toStdString();
    // posix_spawn rather than posix_spawnp, because find has already resolved the full path.
    const auto result = posix_spawn (&pid, program8.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    if (result != 0)
    {
        pid = -1;
        return false;
    }

    // exitCode goes back to -1 so a value from an earlier run is not read for this one.
    exitCode = -1;
    return true;
}

bool ChildProgram::reap (bool wait)
{
    if (pid <= 0)
        return true;

    int status = 0;
    const auto result = waitpid (pid, &status, wait ? 0 : WNOHANG);

    // 0 means still running under WNOHANG. Any other result, including an error, ends tracking
    // with pid -1, but only a result equal to pid sets exitCode.
    if (result == 0)
        return false;

    if (result == pid)
        exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + (WIFSIGNALED (status) ? WTERMSIG (status) : 0);

    pid = -1;
    return true;
}

bool ChildProgram::isRunning()
{
    return ! reap (false);
}

int ChildProgram::waitForExit (int timeoutMs)
{
    // A deadline on the millisecond counter; -1 is returned when the time runs out with the child
    // still running.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (isRunning())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return -1;
        juce::Thread::sleep (20);
    }

    return exitCode;
}

bool ChildProgram::terminate (int timeoutMs)
{
    if (! isRunning())
        return true;

    ::kill (pid, askToEnd);

    // The second check covers a child collected without an exit code, where waitForExit also
    // returns -1.
    if (waitForExit (timeoutMs) >= 0 || ! isRunning())
        return true;

    ::kill (pid, SIGKILL);
    reap (true);
    // false tells the caller the child had to be killed.
    return false;
}

juce::String ChildProgram::getLogTail (int lines) const
{
    juce::StringArray all;
    all.addLines (log.loadFileAsString());
    all.removeEmptyStrings();
    // Keeps only the last lines non-empty lines: with 12 of them and lines at 10, the first 2 are
    // removed, and with fewer than lines none are.
    all.removeRange (0, juce::jmax (0, all.size() - lines));
    return all.joinIntoString ("\n");
}
} // namespace vk::test
