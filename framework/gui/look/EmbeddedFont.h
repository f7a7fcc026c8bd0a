#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace vk::pluginCore
{
/** A font on a face loaded from font data embedded in the binary, at JUCE's default
    height (14). No name lookup is involved, so text never depends on the fonts a
    machine happens to have. (The one place that builds fonts from embedded data:
    JUCE 7 has no FontOptions, so the typeface goes straight into a Font.)

    Message thread, or any thread before a window exists. */
juce::Font makeEmbeddedFont (const void* data, size_t numBytes);
} // namespace vk::pluginCore
