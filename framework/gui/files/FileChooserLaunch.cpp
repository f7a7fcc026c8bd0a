/*
 * Wraps launchAsync, putting back the process working folder recorded before the launch as soon as
 * the call returns.
 */
#include "framework/gui/files/FileChooserLaunch.h"

namespace vk::pluginCore
{
void launchFileChooser (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> callback)
{
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    chooser.launchAsync (flags, std::move (callback));

    if (juce::File::getCurrentWorkingDirectory() != workingFolder)
        workingFolder.setAsCurrentWorkingDirectory();
}
} // namespace vk::pluginCore
