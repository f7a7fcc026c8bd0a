/*
 * Starts a program with posix_spawnp, which searches PATH for argv[0]. The program runs under the
 * test's environment with a map of variables set or removed, writes stdout and stderr to one file,
 * and reads stdin from /dev/null. isRunning polls waitpid without blocking and keeps the raw
 * status once the child has ended, setting pid to 0. stop sends SIGINT, polls every 20 ms and
 * falls back to SIGKILL; the destructor calls stop.
 */
#include "tests/standalone/ChildProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace vk::test
{
ChildProgram::ChildProgram (const juce::StringArray& arguments, const Environment& changes, const juce::File& outputFile)
    : output (outputFile)
{
    std::map<std::string, std::string> variables;
    // The inherited environment is copied into a map first so the changes can override or erase
    // entries by name; an entry without '=' is dropped.
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        const auto equals = entry.find ('=');
        if (equals != std::string::npos)
            variables[entry.substr (0, equals)] = entry.substr (equals + 1);
    }

    for (const auto& [name, value] : changes)
    {
        if (value.has_value())
            variables[name] = *value;
        else
            variables.erase (name);
    }

    std::vector<std::string> envStrings, argStrings;
    for (const auto& [name, value] : variables)
        envStrings.push_back (name + "=" + value);
    for (const auto& a : arguments)
        argStrings.push_back (a.toStdString());

    // These pointers point into envStrings and argStrings, which live until the spawn call
    // returns. Both arrays end in a null pointer, as posix_spawnp requires.
    std::vector<char*> envp, argv;
    for (auto& s : envStrings)
        envp.push_back (s.data());
    for (auto& s : argStrings)
        argv.push_back (s.data());
    envp.push_back (nullptr);
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto path = output.getFullPathName().toStdString();
    // Order matters: fd 1 is opened on the file before fd 2 is made a copy of it, so both streams
    // go to the same file, truncated on each start.
    posix_spawn_file_actions_addopen (&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);

    // A failed spawn leaves pid at -1, which started and isRunning read as never started.
    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
}

ChildProgram::~ChildProgram()
{
    stop();
}

bool ChildProgram::isRunning()
{
    if (pid <= 0)
        return false;

    int s = 0;
    if (waitpid (pid, &s, WNOHANG) == pid)
    {
        status = s;
        pid = 0;
        return false;
    }

    return true;
}

int ChildProgram::stop (int timeoutMs)
{
    if (! isRunning())
        return pid == 0 ? status : -1;

    ::kill (pid, SIGINT); // what JUCE programs (and jackd) take as a request to end

    // With the default 5000 ms this polls up to 250 times, 20 ms apart.
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (! isRunning())
            return status;
        juce::Thread::sleep (20);
    }

    ::kill (pid, SIGKILL);
    int s = 0;
    // The blocking wait collects the killed child so it leaves no zombie process.
    waitpid (pid, &s, 0);
    pid = 0;
    status = -1;
    return -1;
}
} // namespace vk::test
