#include "editor/view/PngFileWriter.h"

#include "framework/FileReplacer.h"

namespace vk::nure
{
juce::Result PngFileWriter::write (const juce::Image& picture, const juce::File& target)
{
    if (! picture.isValid())
        return juce::Result::fail ("There is no picture to save.");

    // Encoded in memory first, so that the file is replaced the one way every file is: whole
    // or not at all (a full disk or a file-size limit leaves the old picture as it was).
    juce::MemoryOutputStream png;

    if (! juce::PNGImageFormat().writeImageToStream (picture, png) || png.getDataSize() == 0)
        return juce::Result::fail ("The picture could not be written completely.");

    const auto result = vk::pluginCore::FileReplacer::replace (target, png.getData(), png.getDataSize());

    if (result.failed())
    {
        // The writer says why as the end of a sentence; the user reads it as one of its own.
        const auto why = result.getErrorMessage();
        return juce::Result::fail (why.substring (0, 1).toUpperCase() + why.substring (1) + ".");
    }

    return result;
}
} // namespace vk::nure
