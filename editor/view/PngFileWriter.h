#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vk::nure
{
/** Writes a picture as a PNG file without ever leaving a damaged file behind: the file is
    replaced through pluginCore::FileReplacer (whole or not at all; a link is written through,
    a read-only file is refused). On failure the old file (if any) is untouched and no
    temporary file is left. Message thread (or any thread that owns the image). */
struct PngFileWriter
{
    static juce::Result write (const juce::Image& picture, const juce::File& target);
};
} // namespace vk::nure
