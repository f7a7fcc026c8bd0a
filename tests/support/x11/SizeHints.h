#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vk::test::x11
{
/** The sizes a window's WM_NORMAL_HINTS offer whoever embeds or manages it (empty where a
    size is not given). */
struct SizeHints
{
    juce::Rectangle<int> minimum, maximum, base;
};
} // namespace vk::test::x11
