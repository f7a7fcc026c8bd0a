#include "engine/analysis/SpectrogramImage.h"

#include <cstring>

namespace vk::nure
{
void SpectrogramImage::create (int width, int height, const juce::ImageType& type)
{
    image = juce::Image (juce::Image::ARGB, width, height, false, type);
    clear();
}

void SpectrogramImage::clear()
{
    if (image.isValid())
        image.clear (image.getBounds(), juce::Colours::black);
}

void SpectrogramImage::copyColumns (const juce::Image& source, int sourceX, juce::Image& destination, int destX, int count)
{
    const auto height = juce::jmin (source.getHeight(), destination.getHeight());

    if (count <= 0 || height <= 0 || sourceX < 0 || destX < 0
        || sourceX + count > source.getWidth() || destX + count > destination.getWidth())
    {
        jassertfalse;
        return;
    }

    const juce::Image::BitmapData src (source, sourceX, 0, count, height);
    juce::Image::BitmapData dst (destination, destX, 0, count, height, juce::Image::BitmapData::writeOnly);
    jassert (src.pixelStride == 4 && dst.pixelStride == 4);

    for (int y = 0; y < height; ++y)
        std::memcpy (dst.getLinePointer (y), src.getLinePointer (y), (size_t) count * 4);
}
} // namespace vk::nure
