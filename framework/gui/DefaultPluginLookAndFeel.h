#pragma once

#include "framework/gui/LookAndFeel.h"

#include <memory>

namespace vk::pluginCore
{
/** Holds the framework look-and-feel that serves as JUCE's default while any editor is open.

    Constructing it installs its look-and-feel as JUCE's process default; destroying it resets
    the default to none (JUCE's built-in one) before the look-and-feel goes. The reset is
    unconditional: a look installed on top of this one must be removed first.

    Construct and destroy on the message thread.
*/
struct DefaultPluginLookAndFeel
{
    DefaultPluginLookAndFeel();
    ~DefaultPluginLookAndFeel();

    /** The process-wide holder, built (and so installed) on first demand; freed, and the default
        reset, when the last returned pointer goes. Any thread may call it, but the holder is
        only ever created and released on the message thread by the editors. */
    static std::shared_ptr<DefaultPluginLookAndFeel> getDefaultLookAndFeel();

    LookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (DefaultPluginLookAndFeel)
};
} // namespace vk::pluginCore
