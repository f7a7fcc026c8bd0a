#include "engine/image/SpectrogramImage.h"

#include "engine/vector/CpuFeatures.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define NURE_IMAGE_X86 1
#else
#define NURE_IMAGE_X86 0
#endif

namespace vk::nure
{
void SpectrogramImage::create (int newWidth, int newHeight, const juce::ImageType& type)
{
    reset();

    if (newWidth <= 0 || newHeight <= 0)
        return;

    storage = juce::Image (juce::Image::ARGB, newHeight, newWidth, false, type);
    width = newWidth;
    height = newHeight;

    // The pixel memory belongs to the storage image, which nobody else holds: the
    // pointer stays valid until the storage is replaced.
    const juce::Image::BitmapData data (storage, juce::Image::BitmapData::readWrite);
    jassert (data.pixelStride == (int) sizeof (juce::PixelARGB));
    pixels = data.data;
    lineStride = data.lineStride;
    adviseLargePages (storage);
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

namespace
{
/** Row y of count columns, each pixel's first bytesPerPixel bytes (blue, green, red, then
    alpha: the layout of juce::PixelRGB, or of juce::PixelARGB with all four). */
template <int bytesPerPixel>
inline void copyRow (const juce::PixelARGB* const* columns, int y, int count, juce::uint8* line) noexcept
{
    for (int i = 0; i < count; ++i, line += bytesPerPixel)
    {
        const auto p = columns[i][y].getNativeARGB();

        if constexpr (bytesPerPixel == 4)
        {
            std::memcpy (line, &p, 4);
        }
        else
        {
            line[0] = (juce::uint8) p;
            line[1] = (juce::uint8) (p >> 8);
            line[2] = (juce::uint8) (p >> 16);
        }
    }
}

#if NURE_IMAGE_X86
/** The pixels of row y of eight columns, stored at destination: packed to 24 bytes for
    3-byte pixels, as they are for 4-byte ones. */
template <int bytesPerPixel>
__attribute__ ((target ("avx2"))) inline void storeRow (__m256i pixels, juce::uint8* destination) noexcept
{
    if constexpr (bytesPerPixel == 4)
    {
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (destination), pixels);
    }
    else
    {
        // Per 128-bit lane: the blue, green and red bytes of its four pixels first;
        // then the two lanes' twelve bytes side by side.
        const auto pack = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const auto packed = _mm256_permutevar8x32_epi32 (_mm256_shuffle_epi8 (pixels, pack), _mm256_setr_epi32 (0, 1, 2, 4, 5, 6, 3, 7));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination), _mm256_castsi256_si128 (packed));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (destination + 16), _mm256_extracti128_si256 (packed, 1));
    }
}

/** Eight columns (c[0] .. c[7]) by eight rows from y: a transposition of 32-bit
    pixels in registers. */
template <int bytesPerPixel>
__attribute__ ((target ("avx2"))) inline void copyBlock8 (const juce::PixelARGB* const* c, int y, juce::uint8* line, size_t outStride) noexcept
{
    const auto r0 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (c[0] + y));
    const auto r1 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (c[1] + y));
    const auto r2 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (c[2] + y));
    const auto r3 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (c[3] + y));
    const auto r4 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (c[4] + y));
    const auto r5 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (c[5] + y));
    const auto r6 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (c[6] + y));
    const auto r7 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (c[7] + y));

    // Column i's rows y .. y + 7 become row y + k's columns 0 .. 7.
    const auto a0 = _mm256_unpacklo_epi32 (r0, r1), a1 = _mm256_unpackhi_epi32 (r0, r1);
    const auto a2 = _mm256_unpacklo_epi32 (r2, r3), a3 = _mm256_unpackhi_epi32 (r2, r3);
    const auto a4 = _mm256_unpacklo_epi32 (r4, r5), a5 = _mm256_unpackhi_epi32 (r4, r5);
    const auto a6 = _mm256_unpacklo_epi32 (r6, r7), a7 = _mm256_unpackhi_epi32 (r6, r7);
    const auto b0 = _mm256_unpacklo_epi64 (a0, a2), b1 = _mm256_unpackhi_epi64 (a0, a2);
    const auto b2 = _mm256_unpacklo_epi64 (a1, a3), b3 = _mm256_unpackhi_epi64 (a1, a3);
    const auto b4 = _mm256_unpacklo_epi64 (a4, a6), b5 = _mm256_unpackhi_epi64 (a4, a6);
    const auto b6 = _mm256_unpacklo_epi64 (a5, a7), b7 = _mm256_unpackhi_epi64 (a5, a7);

    storeRow<bytesPerPixel> (_mm256_permute2x128_si256 (b0, b4, 0x20), line);
    storeRow<bytesPerPixel> (_mm256_permute2x128_si256 (b1, b5, 0x20), line + outStride);
    storeRow<bytesPerPixel> (_mm256_permute2x128_si256 (b2, b6, 0x20), line + 2 * outStride);
    storeRow<bytesPerPixel> (_mm256_permute2x128_si256 (b3, b7, 0x20), line + 3 * outStride);
    storeRow<bytesPerPixel> (_mm256_permute2x128_si256 (b0, b4, 0x31), line + 4 * outStride);
    storeRow<bytesPerPixel> (_mm256_permute2x128_si256 (b1, b5, 0x31), line + 5 * outStride);
    storeRow<bytesPerPixel> (_mm256_permute2x128_si256 (b2, b6, 0x31), line + 6 * outStride);
    storeRow<bytesPerPixel> (_mm256_permute2x128_si256 (b3, b7, 0x31), line + 7 * outStride);
}

/** Four columns by four rows from y. */
template <int bytesPerPixel>
__attribute__ ((target ("avx2"))) inline void copyBlock4 (const juce::PixelARGB* const* c, int y, juce::uint8* line, size_t outStride) noexcept
{
    auto r0 = _mm_loadu_ps (reinterpret_cast<const float*> (c[0] + y));
    auto r1 = _mm_loadu_ps (reinterpret_cast<const float*> (c[1] + y));
    auto r2 = _mm_loadu_ps (reinterpret_cast<const float*> (c[2] + y));
    auto r3 = _mm_loadu_ps (reinterpret_cast<const float*> (c[3] + y));
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);

    const __m128 rowsOut[4] = { r0, r1, r2, r3 };

    for (int k = 0; k < 4; ++k)
    {
        auto* destination = line + (size_t) k * outStride;

        if constexpr (bytesPerPixel == 4)
        {
            _mm_storeu_ps (reinterpret_cast<float*> (destination), rowsOut[k]);
        }
        else
        {
            const auto pack = _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
            const auto packed = _mm_shuffle_epi8 (_mm_castps_si128 (rowsOut[k]), pack);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (destination), packed);
            const auto last = _mm_cvtsi128_si32 (_mm_srli_si128 (packed, 8));
            std::memcpy (destination + 8, &last, 4);
        }
    }
}

/** count columns (up to 64) by all rows. Blocks of eight (or four) columns; a
    width that is not a multiple of the block ends with a block that overlaps
    the one before it (its pixels are written twice, with the same values).

    Each picture row lies on a page of its own, so no prefetcher of the
    processor's fetches the next row's lines: they are asked for (to be
    written) well ahead, where the processor can. */
template <int bytesPerPixel, bool prefetchRows>
__attribute__ ((target ("avx2,prfchw"))) void copyColumnsAvx2 (const juce::PixelARGB* const* columns, int count, int rows,
                                                               juce::uint8* out, size_t outStride) noexcept
{
    constexpr int rowsAhead = 32, columnRowsAhead = 128;
    const auto rowBytes = (size_t) count * bytesPerPixel;

    const auto block = count >= 8 ? 8 : 4;
    int starts[16];
    int numBlocks = 0;

    for (int start = 0; start + block <= count; start += block)
        starts[numBlocks++] = start;
    if (count % block != 0)
        starts[numBlocks++] = count - block;

    int y = 0;

    for (; y + block <= rows; y += block)
    {
        auto* line = out + (size_t) y * outStride;

        // The columns' own lines too: a column is one run of memory, but the
        // band reads as many runs at once as it has columns.
        if ((y & 15) == 0 && y + columnRowsAhead < rows)
            for (int i = 0; i < count; ++i)
                _mm_prefetch (reinterpret_cast<const char*> (columns[i] + y + columnRowsAhead), _MM_HINT_T0);

        if constexpr (prefetchRows)
        {
            for (int k = rowsAhead; k < rowsAhead + block && y + k < rows; ++k)
            {
                const auto* ahead = line + (size_t) k * outStride;
                for (size_t offset = 0; offset < rowBytes; offset += 64)
                    __builtin_prefetch (ahead + offset, 1, 3);
                __builtin_prefetch (ahead + rowBytes - 1, 1, 3);
            }
        }

        for (int b = 0; b < numBlocks; ++b)
        {
            if (block == 8)
                copyBlock8<bytesPerPixel> (columns + starts[b], y, line + (size_t) starts[b] * bytesPerPixel, outStride);
            else
                copyBlock4<bytesPerPixel> (columns + starts[b], y, line + (size_t) starts[b] * bytesPerPixel, outStride);
        }
    }

    for (; y < rows; ++y)
        copyRow<bytesPerPixel> (columns, y, count, out + (size_t) y * outStride);
}
#endif
} // namespace

template <int bytesPerPixel>
void SpectrogramImage::copyColumnsToRows (int sourceX, juce::uint8* out, size_t outStride, int count, int rows) const
{
    // A transposition in bands of up to 64 columns, each taken down all rows
    // (a band's part of a picture row is written at once).
    constexpr int bandColumns = 64;
    const juce::PixelARGB* columns[bandColumns];

    for (int band = 0; band < count; band += bandColumns)
    {
        const auto bandWidth = juce::jmin (bandColumns, count - band);
        auto* bandOut = out + (size_t) band * bytesPerPixel;

        for (int i = 0; i < bandWidth; ++i)
            columns[i] = getColumn (sourceX + band + i);

#if NURE_IMAGE_X86
        if (bandWidth >= 4 && CpuFeatures::isAvailable (VectorImplementation::avx2))
        {
            if (CpuFeatures::hasPrefetchForWriting())
                copyColumnsAvx2<bytesPerPixel, true> (columns, bandWidth, rows, bandOut, outStride);
            else
                copyColumnsAvx2<bytesPerPixel, false> (columns, bandWidth, rows, bandOut, outStride);
            continue;
        }
#endif

        for (int y = 0; y < rows; ++y)
            copyRow<bytesPerPixel> (columns, y, bandWidth, bandOut + (size_t) y * outStride);
    }
}

void SpectrogramImage::copyColumnsTo (int sourceX, juce::Image& destination, int destX, int count) const
{
    const auto rows = juce::jmin (height, destination.getHeight());

    if (count <= 0 || rows <= 0 || sourceX < 0 || destX < 0 || sourceX + count > width || destX + count > destination.getWidth())
    {
        jassertfalse;
        return;
    }

    juce::Image::BitmapData dst (destination, destX, 0, count, rows, juce::Image::BitmapData::writeOnly);

    // Pixels of 3 bytes (JUCE's own RGB layout) drop the alpha; pixels of 4 bytes (ARGB, or
    // RGB padded to a 32-bit word) are the ring's words as they are.
    if (dst.pixelStride == 3)
    {
        copyColumnsToRows<3> (sourceX, dst.data, (size_t) dst.lineStride, count, rows);
    }
    else
    {
        jassert (dst.pixelStride == 4);
        copyColumnsToRows<4> (sourceX, dst.data, (size_t) dst.lineStride, count, rows);
    }
}

void SpectrogramImage::adviseLargePages (juce::Image& image)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (! image.isValid())
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    constexpr std::uintptr_t hugePage = (std::uintptr_t) 2 << 20;
    const auto start = reinterpret_cast<std::uintptr_t> (data.data);
    const auto end = start + (std::uintptr_t) data.lineStride * (std::uintptr_t) data.height;
    const auto first = (start + hugePage - 1) & ~(hugePage - 1);
    const auto last = end & ~(hugePage - 1);

    if (last > first)
        madvise (reinterpret_cast<void*> (first), last - first, MADV_HUGEPAGE); // advice only: a refusal changes nothing
#else
    juce::ignoreUnused (image);
#endif
}

juce::Image SpectrogramImage::toImage() const
{
    if (! isValid())
        return {};

    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    copyColumnsTo (0, image, 0, width);
    return image;
}
} // namespace vk::nure
