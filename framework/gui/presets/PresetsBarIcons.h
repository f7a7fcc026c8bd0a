#pragma once

#include "framework/gui/look/FrameworkIcons.h"

#include <juce_graphics/juce_graphics.h>

namespace vk::pluginCore
{
/** The third of the framework's shared icons, next to createGearIcon and createArrowIcon
    (FrameworkIcons.h; the presets bar draws its arrows with the latter): a diagonal cross of
    two round-ended strokes. Any thread (pure function). */
juce::Path createCrossIcon();
} // namespace vk::pluginCore
