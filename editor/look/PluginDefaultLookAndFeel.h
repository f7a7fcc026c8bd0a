#pragma once

#include "editor/look/PluginLookAndFeel.h"

#include <memory>

namespace vk::nure
{
/** Holds the plug-in look-and-feel that serves as JUCE's default while any plug-in editor is open.

    Constructing it installs its look-and-feel as JUCE's process default (on top of the
    framework's, which the editor base installed first); destroying it resets the default to none
    before the look-and-feel goes, so it must be released before the framework's.

    Construct and destroy on the message thread.
*/
struct PluginDefaultLookAndFeel
{
    PluginDefaultLookAndFeel();
    ~PluginDefaultLookAndFeel();

    /** The process-wide holder, built (and so installed) on first demand; freed, and the default
        reset, when the last returned pointer goes. Any thread may call it, but the holder is only
        ever created and released on the message thread by the editors. */
    static std::shared_ptr<PluginDefaultLookAndFeel> getDefaultLookAndFeel();

    PluginLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (PluginDefaultLookAndFeel)
};
} // namespace vk::nure
