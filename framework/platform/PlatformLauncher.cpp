/*
 * Starts the system's opener for a checked web address or folder through one launch path that a
 * test hook can intercept. On Linux each started xdg-open process stays in a static list until a
 * later launch finds it finished and drops it; other systems hand the target to JUCE.
 */
#include "framework/platform/PlatformLauncher.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vk::pluginCore
{
namespace
{
PlatformLauncher::LaunchFunction& testLaunchFunction()
{
    static PlatformLauncher::LaunchFunction function;
    return function;
}

#if JUCE_LINUX || JUCE_BSD
// Launcher processes still running; a finished one is reaped (waitpid through
// isRunning) and dropped at the next launch.
std::vector<std::unique_ptr<juce::ChildProcess>>& runningLaunchers()
{
    static std::vector<std::unique_ptr<juce::ChildProcess>> launchers;
    return launchers;
}

bool startXdgOpen (const juce::String& target)
{
    auto& launchers = runningLaunchers();
    // Finished launchers are dropped before the new one is added, so the list holds only running
    // processes plus the newest.
    launchers.erase (std::remove_if (launchers.begin(), launchers.end(),
                                     [] (const auto& p) { return ! p->isRunning(); }),
                     launchers.end());

    auto process = std::make_unique<juce::ChildProcess>();

    // No output is read: it goes to /dev/null rather than filling a pipe.
    if (! process->start (juce::StringArray { "xdg-open", target }, 0))
        return false;

    launchers.push_back (std::move (process));
    return true;
}
#endif

bool launch (const juce::String& target, bool isWebPage)
{
    // An empty std::function tests false, so the real launcher runs unless a test set one; the
    // hook gets the xdg-open argument list on every system.
    if (auto& f = testLaunchFunction())
        return f (juce::StringArray { "xdg-open", target });

#if JUCE_LINUX || JUCE_BSD
    juce::ignoreUnused (isWebPage);
    return startXdgOpen (target);
#else
    return isWebPage ? juce::URL (target).launchInDefaultBrowser() : juce::File (target).startAsProcess();
#endif
}
} // namespace

bool PlatformLauncher::openWebPage (const juce::URL& address)
{
    const auto text = address.toString (true);
    // The scheme is the text before the first colon, lower-cased, so "HTTPS:" passes while "file:"
    // or "mailto:" is refused.
    const auto scheme = text.upToFirstOccurrenceOf (":", false, false).toLowerCase();

    if ((scheme != "http" && scheme != "https") || address.getDomain().isEmpty())
        return false;

    return launch (text, true);
}

bool PlatformLauncher::openFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    return launch (folder.getFullPathName(), false);
}

void PlatformLauncher::setLaunchFunctionForTesting (LaunchFunction f)
{
    testLaunchFunction() = std::move (f);
}
} // namespace vk::pluginCore
