#pragma once

#include "framework/SharedInstanceHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vk::pluginCore
{
/** Holds a look-and-feel that serves as JUCE's default while any editor is open.

    Constructing it installs its look-and-feel as JUCE's process default; destroying it resets
    the default to none (JUCE's built-in one) before the look-and-feel goes. The reset is
    unconditional: a look installed on top of this one must be removed first (the plug-in's
    own look goes before the framework's).

    Construct and destroy on the message thread.
*/
template <typename LookAndFeelType>
struct DefaultLookAndFeelHolder
{
    DefaultLookAndFeelHolder() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~DefaultLookAndFeelHolder() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    /** The process-wide holder of this look, built (and so installed) on first demand; freed,
        and the default reset, when the last returned pointer goes. Any thread may call it, but
        the holder is only ever created and released on the message thread by the editors. */
    static std::shared_ptr<DefaultLookAndFeelHolder> getDefaultLookAndFeel()
    {
        return SharedInstanceHolder<DefaultLookAndFeelHolder>::getSharedData();
    }

    LookAndFeelType lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (DefaultLookAndFeelHolder)
};
} // namespace vk::pluginCore
