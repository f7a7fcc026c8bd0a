#pragma once

#include "editor/look/PluginLookAndFeel.h"
#include "framework/gui/look/DefaultLookAndFeelHolder.h"

namespace vk::nure
{
/** The plug-in look-and-feel as JUCE's default while any plug-in editor is open (installed on
    top of the framework's, which the editor base installed first, and released before it). */
using PluginDefaultLookAndFeel = pluginCore::DefaultLookAndFeelHolder<PluginLookAndFeel>;
} // namespace vk::nure
