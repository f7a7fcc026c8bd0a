/*
 * Supplies RGB pixel data stored at four bytes per pixel, with rows packed back to back, and hands
 * every other format to JUCE's software image type.
 */
#include "engine/image/PaddedRGBImageType.h"

#include <cstring>

namespace vk::nure
{
namespace
{
class PaddedRGBPixelData : public juce::ImagePixelData
{
public:
    PaddedRGBPixelData (int w, int h, bool clearImage)
        : juce::ImagePixelData (juce::Image::RGB, w, h),
          lineStride (pixelStride * juce::jmax (1, w))
    {
        // A width or height of 0 still gets one pixel per row and one row, so the block is never
        // empty: w = 0, h = 0 allocates 4 bytes.
        pixels.allocate ((size_t) lineStride * (size_t) juce::jmax (1, h), clearImage);
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // Byte offset of pixel (x, y): at width 10 lineStride is 40, so (2, 3) starts at 2 x 4 + 3
        // x 40 = 128, and size counts the bytes from there to the end of the block.
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        bitmap.data = pixels + offset;
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;

        // Write access counts as a change, like drawing through createLowLevelContext, so the
        // image's listeners hear of both.
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto* copy = new PaddedRGBPixelData (width, height, false);
        // The whole block, padding bytes included, is copied, so the copy is allocated without
        // clearing.
        std::memcpy (copy->pixels, pixels, (size_t) lineStride * (size_t) juce::jmax (1, height));
        return *copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<PaddedRGBImageType>(); }

private:
    static constexpr int pixelStride = 4;
    const int lineStride;
    juce::HeapBlock<juce::uint8> pixels;

    JUCE_LEAK_DETECTOR (PaddedRGBPixelData)
};
} // namespace

juce::ImagePixelData::Ptr PaddedRGBImageType::create (juce::Image::PixelFormat format, int width, int height, bool shouldClearImage) const
{
    if (format == juce::Image::RGB)
        return *new PaddedRGBPixelData (width, height, shouldClearImage);

    return juce::SoftwareImageType().create (format, width, height, shouldClearImage);
}

int PaddedRGBImageType::getTypeID() const
{
    return 0x4e524742; // any number other than JUCE's own types' (1 native, 2 software, 3 OpenGL)
}
} // namespace vk::nure
