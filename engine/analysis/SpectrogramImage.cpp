/*
 * Keeps the spectrogram ring in a transposed ARGB image: storage is allocated height pixels wide
 * and width pixels tall, so each of its lines holds one ring column that clear and the copies read
 * as a run of height pixels. create allocates and blacks out the ring, and reset drops it.
 * copyColumnsTo and toImage turn runs of columns back into ordinary picture rows of another image,
 * transposing on the way. The pixel pointer and line stride taken in create stay in use until
 * reset or the next create.
 */
#include "engine/analysis/SpectrogramImage.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 // Selects the 4 x 4 transposing path; x64 builds with MSVC have SSE2 but do not define __SSE2__.
 #define NURE_IMAGE_SSE2 1
#else
 #define NURE_IMAGE_SSE2 0
#endif

namespace vk::nure
{
void SpectrogramImage::create (int newWidth, int newHeight, const juce::ImageType& type)
{
    // Dropped first, so a refused size leaves no ring (isValid is false).
    reset();

    if (newWidth <= 0 || newHeight <= 0)
        return;

    // Width and height are swapped here: storage line x is ring column x, newHeight pixels long.
    storage = juce::Image (juce::Image::ARGB, newHeight, newWidth, false, type);
    width = newWidth;
    height = newHeight;

    // The pixel memory belongs to the storage image, which nobody else holds: the
    // pointer stays valid until the storage is replaced.
    const juce::Image::BitmapData data (storage, juce::Image::BitmapData::readWrite);
    // Every copy below treats a pixel as four packed bytes.
    jassert (data.pixelStride == (int) sizeof (juce::PixelARGB));
    pixels = data.data;
    lineStride = data.lineStride;
    clear();
}

void SpectrogramImage::reset()
{
    storage = {};
    pixels = nullptr;
    lineStride = 0;
    width = height = 0;
}

void SpectrogramImage::clear()
{
    if (! isValid())
        return;

    const auto black = juce::Colours::black.getPixelARGB();
    for (int x = 0; x < width; ++x)
        std::fill (getColumn (x), getColumn (x) + height, black);
}

void SpectrogramImage::copyColumnsTo (int sourceX, juce::Image& destination, int destX, int count) const
{
    // Only the rows both images have are copied.
    const auto rows = juce::jmin (height, destination.getHeight());

    // An out-of-range request copies nothing.
    if (count <= 0 || rows <= 0 || sourceX < 0 || destX < 0 || sourceX + count > width || destX + count > destination.getWidth())
    {
        jassertfalse;
        return;
    }

    juce::Image::BitmapData dst (destination, destX, 0, count, rows, juce::Image::BitmapData::writeOnly);
    auto* out = dst.data;
    const auto outStride = (size_t) dst.lineStride;

    // A 3-byte stride means the destination is an RGB image.
    if (dst.pixelStride == 3)
    {
        // An opaque picture: the view draws it about ten times faster than one with alpha.
        copyColumnsToRGB (sourceX, out, outStride, count, rows);
        return;
    }

    jassert (dst.pixelStride == 4);

    // A transposition, in bands of 16 columns (one cache line of each picture
    // row), four rows by four columns at a time.
    for (int band = 0; band < count; band += 16)
    {
        // Example: count 37 gives bands of 16, 16 and 5; in the last band one group of four is
        // transposed and column 36 is copied one pixel at a time.
        const auto bandWidth = juce::jmin (16, count - band);
        int y = 0;

       #if NURE_IMAGE_SSE2
        const auto quads = bandWidth / 4;

        for (; y + 4 <= rows; y += 4)
        {
            for (int q = 0; q < quads; ++q)
            {
                const auto x = band + q * 4;
                // Each load takes rows y to y + 3 of one column as four floats that only carry the
                // 32-bit pixels; after the transpose c0 to c3 are those rows, four columns each.
                auto c0 = _mm_loadu_ps (reinterpret_cast<const float*> (getColumn (sourceX + x) + y));
                auto c1 = _mm_loadu_ps (reinterpret_cast<const float*> (getColumn (sourceX + x + 1) + y));
                auto c2 = _mm_loadu_ps (reinterpret_cast<const float*> (getColumn (sourceX + x + 2) + y));
                auto c3 = _mm_loadu_ps (reinterpret_cast<const float*> (getColumn (sourceX + x + 3) + y));
                _MM_TRANSPOSE4_PS (c0, c1, c2, c3);
                _mm_storeu_ps (reinterpret_cast<float*> (out + (size_t) y * outStride) + x, c0);
                _mm_storeu_ps (reinterpret_cast<float*> (out + (size_t) (y + 1) * outStride) + x, c1);
                _mm_storeu_ps (reinterpret_cast<float*> (out + (size_t) (y + 2) * outStride) + x, c2);
                _mm_storeu_ps (reinterpret_cast<float*> (out + (size_t) (y + 3) * outStride) + x, c3);
            }

            for (int x = band + quads * 4; x < band + bandWidth; ++x)
            {
                const auto* column = getColumn (sourceX + x);
                for (int r = y; r < y + 4; ++r)
                    reinterpret_cast<juce::PixelARGB*> (out + (size_t) r * outStride)[x] = column[r];
            }
        }
       #endif

        // Rows left when rows is not a multiple of 4, or every row without SSE2.
        for (; y < rows; ++y)
        {
            auto* line = reinterpret_cast<juce::PixelARGB*> (out + (size_t) y * outStride);
            for (int x = band; x < band + bandWidth; ++x)
                line[x] = getColumn (sourceX + x)[y];
        }
    }
}

void SpectrogramImage::copyColumnsToRGB (int sourceX, juce::uint8* out, size_t outStride, int count, int rows) const
{
    // The same transposition in bands of 16 columns; each pixel keeps its blue, green and red
    // bytes (the layout of juce::PixelRGB), the alpha is dropped.
    for (int band = 0; band < count; band += 16)
    {
        const auto bandWidth = juce::jmin (16, count - band);
        const juce::PixelARGB* columns[16];

        for (int i = 0; i < bandWidth; ++i)
            columns[i] = getColumn (sourceX + band + i);

        for (int y = 0; y < rows; ++y)
        {
            auto* line = out + (size_t) y * outStride + (size_t) band * 3;

            for (int i = 0; i < bandWidth; ++i, line += 3)
            {
                // The low byte of the packed ARGB value is blue, then green, then red.
                const auto p = columns[i][y].getNativeARGB();
                line[0] = (juce::uint8) p;
                line[1] = (juce::uint8) (p >> 8);
                line[2] = (juce::uint8) (p >> 16);
            }
        }
    }
}

juce::Image SpectrogramImage::toImage() const
{
    if (! isValid())
        return {};

    // An ordinary software ARGB image, width columns by height rows, not transposed.
    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    copyColumnsTo (0, image, 0, width);
    return image;
}
} // namespace vk::nure
