#pragma once

#include "engine/image/ImageTripleBuffer.h"
#include "engine/image/LevelCodeTable.h"
#include "engine/image/SpectrogramImage.h"

#include <cstdint>
#include <vector>

namespace vk::nure
{
/** The picture's ring of columns with its write position and draw mode, how it
    is carried over when the view's size changes, and its publication to the
    view through an ImageTripleBuffer.

    Scroll mode shows the V newest columns, the newest at the right edge;
    Static mode shows one fixed half of the ring, which new columns sweep from
    left to right. Publishing copies only the columns that changed since the
    slot it fills was last filled: each slot is 1.25 x the view width, and in
    Scroll mode the picture slides through it, so the whole picture is copied
    again only once every quarter width.

    Thread "ima" only (or one thread that drives the builder without it).
*/
class SpectrogramRing
{
public:
    using Code = LevelCodeTable::Code;

    /** The pixel (as the image stores it) for every code: entry 0 the zero colour,
        entry 1 + i colour-map entry i. */
    using Palette = juce::uint32[LevelCodeTable::numCodes];

    bool isValid() const noexcept { return image.isValid(); }
    int getWidth() const noexcept { return image.getWidth(); }
    int getHeight() const noexcept { return image.getHeight(); }
    int getVisibleWidth() const noexcept { return image.getVisibleWidth(); }
    int getWritePosition() const noexcept { return writePosition; }
    bool isScrolling() const noexcept { return scrolling; }

    /** A change of draw mode: from Scroll to Static the write position goes to
        the start of the half it lies in and the ring is cleared. */
    void setScrollMode (bool shouldScroll);

    /** A new view size (both above 0): a ring of 2 x visibleWidth by height, with
        the old content redrawn into it as the draw mode's rules say. */
    void resize (int visibleWidth, int height, const juce::ImageType& type);

    /** Writes the next column (getHeight() codes, or null for a column that keeps
        its place but draws nothing) and moves the write position on. */
    void writeColumn (const Code* codes, const Palette& palette) noexcept;

    /** True when columns were written, or the ring changed, since the last publication. */
    bool hasUnpublishedPicture() const noexcept;

    /** Copies the visible part into the producer's slot and hands it over. The slot's
        picture is opaque, in the window's own pixel layout (see PaddedRGBImageType). */
    void publish (ImageTripleBuffer& buffer);

    /** First ring column of the last published picture. */
    int getLastWindowStart() const noexcept { return lastWindowStart; }

    /** The ring as an ordinary image (column x, row y), for inspection; rebuilt
        only when the ring changed since the last call. */
    const juce::Image& getInspectionImage();

private:
    void startNewGeneration() noexcept;

    /** The old ring redrawn into a new one: its sizes, and drawing a range of old columns
        into a range of new ones. */
    struct Redraw
    {
        Redraw (const SpectrogramImage& oldRing, SpectrogramImage& newRing, int writePosition);
        void draw (int destStart, int destEnd, int sourceStart, int sourceEnd);

        const int vo, wo, vn, wn; // visible and ring widths, old and new
        const int p;              // the write position, within the old ring
        const bool doubled, halved;

    private:
        const juce::Image& old;
        const int oldHeight, newHeight;
        juce::Graphics g;
    };

    /** resize(): the old content into newRing by the draw mode's rules; returns the new
        write position. */
    int redrawScrolling (SpectrogramImage& newRing) const;
    int redrawStatic (SpectrogramImage& newRing) const;

    /** publish(): the producer's slot, made anew when its size no longer fits. */
    ImageTripleBuffer::Slot& prepareSlot (ImageTripleBuffer& buffer);

    /** publish(): the columns up to sequence number upTo that the slot lacks, and where
        the picture lies in it; sets lastWindowStart. */
    void copyScrollingPicture (ImageTripleBuffer::Slot& slot, bool sameContent, std::int64_t upTo);
    void copyStaticPicture (ImageTripleBuffer::Slot& slot, bool sameContent, std::int64_t upTo);

    /** publish(): the part of the picture the view must redraw after this publication. */
    juce::Rectangle<int> changedSinceLastPublication (int layout, int previousWindowStart,
                                                      std::int64_t upTo) const noexcept;

    SpectrogramImage image;
    int writePosition = 0;
    bool scrolling = false;

    // Every column written gets the next sequence number; each triple-buffer slot
    // remembers up to which number it holds the ring, so a publication copies only
    // what changed since that slot was last filled.
    std::vector<std::int64_t> columnSequence; // per ring column: number of its last write
    std::int64_t nextColumnSequence = 0;
    std::int64_t scrollOrigin = 0;    // Scroll mode: sequence number that maps to ring column 0
    std::uint64_t ringGeneration = 1; // changes whenever the ring changes as a whole
    std::int64_t publishedSequence = 0;
    std::uint64_t publishedGeneration = 0;
    int lastWindowStart = 0;
    int publishedLayout = -1;
    juce::Rectangle<int> publishedPictureSize;
    juce::Rectangle<int> publishedChange;

    juce::Image inspection;
    std::int64_t inspectionSequence = -1;
    std::uint64_t inspectionGeneration = 0;
};
} // namespace vk::nure
