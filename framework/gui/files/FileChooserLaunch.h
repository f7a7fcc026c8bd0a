#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vk::pluginCore
{
/** Opens a file chooser asynchronously, as juce::FileChooser::launchAsync does, and leaves the
    process's working folder as it was.

    JUCE 7 runs the desktop's own dialog on Linux (zenity) from the folder it should open in,
    and to that end points the whole process's working folder there, never putting it back;
    inside a host that is the host's working folder. The dialog is already running when
    launchAsync returns, and the paths it gives back are absolute, so the folder is put back
    at once.

    Message thread. */
void launchFileChooser (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> callback);
} // namespace vk::pluginCore
