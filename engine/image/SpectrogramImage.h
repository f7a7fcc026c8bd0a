#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vk::nure
{
/** The pixels of the spectrogram's ring: ARGB, W = 2 x V columns by H rows,
    stored column by column, so that writing one image column (one time step,
    row 0 the highest frequency) is one run of contiguous memory.

    The storage is a juce::Image turned on its side: its line x is ring column
    x (the image is H pixels wide and W lines high). A new ring is opaque black.
    Touched only by thread "ima".
*/
class SpectrogramImage
{
public:
    SpectrogramImage() = default;

    /** Replaces the ring by a new opaque black one of width columns x height rows. */
    void create (int width, int height, const juce::ImageType& type);

    /** Drops the ring (no ring: width and height 0). */
    void reset();

    /** Fills the whole ring with opaque black. */
    void clear();

    bool isValid() const noexcept { return pixels != nullptr; }
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    /** Half the ring's width: the visible width V. */
    int getVisibleWidth() const noexcept { return width / 2; }

    /** The height pixels of column x, top row first. */
    juce::PixelARGB* getColumn (int x) noexcept { return reinterpret_cast<juce::PixelARGB*> (pixels + (size_t) x * (size_t) lineStride); }
    const juce::PixelARGB* getColumn (int x) const noexcept { return reinterpret_cast<const juce::PixelARGB*> (pixels + (size_t) x * (size_t) lineStride); }

    /** The same pixels as the words the image stores (ARGB, premultiplied). */
    juce::uint32* getColumnWords (int x) noexcept { return reinterpret_cast<juce::uint32*> (pixels + (size_t) x * (size_t) lineStride); }

    /** The storage, on its side (line x = column x), for drawing whole column
        ranges of one ring into another with juce::Graphics. */
    juce::Image& getStorage() noexcept { return storage; }
    const juce::Image& getStorage() const noexcept { return storage; }

    /** Copies count whole columns, from column sourceX on, into an image stored row
        by row, as any juce::Image, at column destX: an ARGB image, or an opaque RGB one
        (3 bytes per pixel, or 4 as PaddedRGBImageType makes them). */
    void copyColumnsTo (int sourceX, juce::Image& destination, int destX, int count) const;

    /** The whole ring as an ordinary ARGB image (column x, row y), for inspection. */
    juce::Image toImage() const;

    /** Asks the system to back a large image's pixel memory with huge pages
        where it can, before the pixels are first written: a column of the ring
        or of a published picture touches one page per row otherwise. Changes
        nothing visible (and nothing at all where the system has no such pages). */
    static void adviseLargePages (juce::Image& image);

private:
    template <int bytesPerPixel>
    void copyColumnsToRows (int sourceX, juce::uint8* out, size_t outStride, int count, int rows) const;
    juce::Image storage;
    juce::uint8* pixels = nullptr; // the storage's pixel memory, which lives as long as it
    int lineStride = 0;
    int width = 0, height = 0;
};
} // namespace vk::nure
