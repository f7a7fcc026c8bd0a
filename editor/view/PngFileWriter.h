#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vk::nure
{
/** Writes a picture as a PNG file without ever leaving a damaged file behind: the picture
    is written to a temporary file in the target's folder, flushed and checked, and only a
    complete file replaces the target. On failure the old file (if any) is untouched and
    the temporary file is removed. Message thread (or any thread that owns the image). */
struct PngFileWriter
{
    static juce::Result write (const juce::Image& picture, const juce::File& target);
};
} // namespace vk::nure
