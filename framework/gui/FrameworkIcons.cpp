/*
 * Both icon factories return an empty juce::Path with no segments.
 */
#include "framework/gui/FrameworkIcons.h"

namespace vk::pluginCore
{
juce::Path createGearIcon() { return {}; }
juce::Path createArrowIcon() { return {}; }
} // namespace vk::pluginCore
