#pragma once

#include "framework/gui/look/DefaultLookAndFeelHolder.h"
#include "framework/gui/look/LookAndFeel.h"

namespace vk::pluginCore
{
/** The framework look-and-feel as JUCE's default while any editor is open. */
using DefaultPluginLookAndFeel = DefaultLookAndFeelHolder<LookAndFeel>;
} // namespace vk::pluginCore
