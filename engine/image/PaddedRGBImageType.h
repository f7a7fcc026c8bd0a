#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vk::nure
{
/** Makes software images whose RGB pixels take one 32-bit word each (blue, green, red, then
    one unused byte, as juce::PixelARGB lays them out): the layout in which an X server with
    a 24-bit visual keeps a window's pixels. Other formats are ordinary software images.

    The spectrogram's published pictures have this layout because the window's backing
    image has it too (JUCE's Linux peer is patched so that an opaque window's image is kept
    in the server's layout, patches/juce/linux-peer-opaque-window-image.patch): drawing a
    picture unscaled is then a plain copy of each row, the least the message thread can do
    for a picture whose every pixel moved. A picture of JUCE's own RGB layout (3 bytes per
    pixel) would be converted pixel by pixel instead.

    Pixels read back as any RGB image's (juce::Image::getPixelAt, BitmapData, PNG export).
*/
class PaddedRGBImageType : public juce::ImageType
{
public:
    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat, int width, int height, bool shouldClearImage) const override;
    int getTypeID() const override;
};
} // namespace vk::nure
