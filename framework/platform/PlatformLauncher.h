#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vk::pluginCore
{
/** Opens web pages in the user's browser and folders in the file manager.

    On Linux this starts `xdg-open` with the address or path as its one argument
    (juce::ChildProcess with an argument list; never through a shell, so no text of
    an address can change what is run). Finished launcher processes are reaped on
    the next launch and when the process ends, so none lingers as a zombie.
    Other systems use JUCE's own calls.

    Message thread.
*/
struct PlatformLauncher
{
    /** Opens an http or https address; any other scheme is refused. Returns whether
        the launcher could be started. */
    static bool openWebPage (const juce::URL& address);

    /** Opens an existing folder in the file manager. Returns whether the launcher
        could be started. */
    static bool openFolder (const juce::File& folder);

    /** Tests: receives the argument list instead of starting a process (return what the
        launch should report). An empty function restores the real launcher. */
    using LaunchFunction = std::function<bool (const juce::StringArray& arguments)>;
    static void setLaunchFunctionForTesting (LaunchFunction);
};
} // namespace vk::pluginCore
