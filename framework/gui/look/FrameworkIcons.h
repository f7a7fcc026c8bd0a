#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vk::pluginCore
{
/** The framework's shared icons, reused by plug-ins. Any thread (pure functions). */
juce::Path createGearIcon();  ///< a toothed wheel outline with a round hole
juce::Path createArrowIcon(); ///< a right-pointing chevron
} // namespace vk::pluginCore
