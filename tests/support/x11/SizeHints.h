#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vk::test::x11
{
/** The sizes a window's WM_NORMAL_HINTS offer whoever embeds or manages it (empty where a
    size is not given). */
struct SizeHints
{
    juce::Rectangle<int> minimum, maximum, base;
    /** The range of width to height ratios (x / y), (0, 0) where none is given. */
    juce::Point<int> minimumAspect, maximumAspect;
};
} // namespace vk::test::x11
