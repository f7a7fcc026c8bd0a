#include "editor/view/PngFileWriter.h"

namespace vk::nure
{
juce::Result PngFileWriter::write (const juce::Image& picture, const juce::File& target)
{
    if (! picture.isValid())
        return juce::Result::fail ("There is no picture to save.");

    // The temporary file lives in the target's folder, so the final step is a rename on one file system.
    juce::TemporaryFile temp (target, juce::TemporaryFile::putNumbersInBrackets);
    bool written = false;
    juce::int64 length = 0;

    {
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (! out.openedOk())
            return juce::Result::fail (out.getStatus().getErrorMessage());

        written = juce::PNGImageFormat().writeImageToStream (picture, out);
        out.flush();
        written = written && out.getStatus().wasOk();
        length = out.getPosition();
    }

    // A short write (a full disk, a file-size limit) is not always reported as an error: the file
    // on disk must hold every byte that was written.
    if (! written || length <= 0 || temp.getFile().getSize() != length)
        return juce::Result::fail ("The picture could not be written completely.");

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("The picture could not replace " + target.getFullPathName() + ".");

    return juce::Result::ok();
}
} // namespace vk::nure
