#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vk::nure
{
/** The ring image of the spectrogram: ARGB, W = 2 x V columns by H rows.
    Column x is one time step, row 0 the highest frequency. Touched only by
    thread "ima". A new ring is opaque black.
*/
class SpectrogramImage
{
public:
    SpectrogramImage() = default;

    /** Replaces the ring by a new opaque black one of width x height pixels. */
    void create (int width, int height, const juce::ImageType& type);

    /** Drops the ring (no ring: width and height 0). */
    void reset() { image = {}; }

    /** Fills the whole ring with opaque black. */
    void clear();

    bool isValid() const noexcept { return image.isValid(); }
    int getWidth() const noexcept { return image.isValid() ? image.getWidth() : 0; }
    int getHeight() const noexcept { return image.isValid() ? image.getHeight() : 0; }
    /** Half the ring's width: the visible width V. */
    int getVisibleWidth() const noexcept { return getWidth() / 2; }

    juce::Image& getImage() noexcept { return image; }
    const juce::Image& getImage() const noexcept { return image; }

    /** Copies count whole columns from one image to another (both ARGB), row by row. */
    static void copyColumns (const juce::Image& source, int sourceX, juce::Image& destination, int destX, int count);

private:
    juce::Image image;
};
} // namespace vk::nure
