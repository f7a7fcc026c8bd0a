#include "engine/image/SpectrogramRing.h"

#include "engine/image/PaddedRGBImageType.h"

namespace vk::nure
{
namespace
{
/** Non-negative remainder, for ring positions computed from 64-bit sequence numbers. */
int wrap (std::int64_t value, int size) noexcept
{
    const auto r = (int) (value % size);
    return r < 0 ? r + size : r;
}

constexpr int scrollLayout = 1;
constexpr int staticLayout = 2;
} // namespace

void SpectrogramRing::setScrollMode (bool shouldScroll)
{
    if (shouldScroll == scrolling)
        return;

    if (! shouldScroll)
    {
        if (image.isValid())
        {
            const auto half = image.getVisibleWidth();
            writePosition = writePosition < half ? 0 : half;
            image.clear();
        }
        else
        {
            writePosition = 0;
        }
    }

    scrolling = shouldScroll;
    startNewGeneration();
}

void SpectrogramRing::startNewGeneration() noexcept
{
    ++ringGeneration;
    std::fill (columnSequence.begin(), columnSequence.end(), (std::int64_t) -1);
    // In Scroll mode the column with sequence number s lies at ring column (s - scrollOrigin) mod W.
    scrollOrigin = nextColumnSequence - writePosition;
}

void SpectrogramRing::resize (int visibleWidth, int newHeight, const juce::ImageType& type)
{
    const auto wn = 2 * visibleWidth;

    SpectrogramImage newRing;
    newRing.create (wn, newHeight, type);
    int newPosition = 0;

    if (image.getVisibleWidth() > 0 && image.getHeight() > 0 && newRing.isValid())
        newPosition = scrolling ? redrawScrolling (newRing) : redrawStatic (newRing);

    image = std::move (newRing);
    writePosition = juce::jlimit (0, std::max (0, wn - 1), newPosition);
    columnSequence.assign ((size_t) std::max (0, wn), -1);
    startNewGeneration();
}

SpectrogramRing::Redraw::Redraw (const SpectrogramImage& oldRing, SpectrogramImage& newRing, int writePosition)
    : vo (oldRing.getVisibleWidth()),
      wo (2 * vo),
      vn (newRing.getVisibleWidth()),
      wn (2 * vn),
      p (juce::jlimit (0, std::max (0, wo), writePosition)),
      doubled (vn == 2 * vo),
      halved (vn == vo / 2),
      old (oldRing.getStorage()),
      oldHeight (oldRing.getHeight()),
      newHeight (newRing.getHeight()),
      g (newRing.getStorage())
{
    // Both rings are stored on their side: a range of columns is a range of
    // the storage's lines, scaled to the new height along the lines.
    g.setImageResamplingQuality (newHeight % oldHeight == 0 ? juce::Graphics::lowResamplingQuality
                                                            : juce::Graphics::highResamplingQuality);
}

void SpectrogramRing::Redraw::draw (int destStart, int destEnd, int sourceStart, int sourceEnd)
{
    if (destEnd > destStart && sourceEnd > sourceStart)
        g.drawImage (old, 0, destStart, newHeight, destEnd - destStart, 0, sourceStart, oldHeight, sourceEnd - sourceStart);
}

int SpectrogramRing::redrawScrolling (SpectrogramImage& newRing) const
{
    Redraw r (image, newRing, writePosition);
    const auto p = r.p, wo = r.wo, wn = r.wn;

    // The newest redrawn column ends just before the position returned, so the next
    // column continues the picture even when p lay beyond the new ring.
    if (r.doubled)
    {
        const auto e = std::min (p, wn - 1);
        const auto s = p - e / 2;
        r.draw (0, e, p - e / 2, p);
        r.draw (wn - 2 * s, wn, 0, s);
        r.draw (e, wn - 2 * s, p, wo);
        return e;
    }

    if (r.halved)
    {
        const auto b = std::min (p, wn - 1);
        const auto a = std::min (p / 2, b);
        r.draw (b - a, b, 0, 2 * a);
        const auto c = std::min (wo - p, 2 * (b - a));
        r.draw (0, b - a, wo - c, wo);
        const auto d = std::min ((wo - c - p) / 2, wn - b);
        r.draw (wn - d, wn, wo - c - 2 * d, wo - c);
        return b;
    }

    const auto e = std::min (p, wn - 1);
    r.draw (0, e, 0, p);
    const auto m = std::min (wo - p, wn - e);
    r.draw (wn - m, wn, wo - m, wo);
    return e;
}

int SpectrogramRing::redrawStatic (SpectrogramImage& newRing) const
{
    Redraw r (image, newRing, writePosition);
    const auto p = r.p, wn = r.wn;

    if (r.doubled)
    {
        r.draw (0, 2 * p, 0, p);
        return 2 * p;
    }

    if (r.halved)
    {
        if (p >= wn)
            return 0;

        r.draw (0, p / 2, 0, 2 * (p / 2));
        return p / 2;
    }

    if (p >= wn)
        return 0; // the new ring stays black and the sweep restarts at its left edge

    r.draw (0, p, 0, p);
    return p;
}

void SpectrogramRing::writeColumn (const Code* codes, const Palette& palette) noexcept
{
    if (! image.isValid())
        return;

    const auto ringWidth = image.getWidth();
    const auto visible = image.getVisibleWidth();
    const auto x = writePosition;

    columnSequence[(size_t) x] = nextColumnSequence++;

    if (codes != nullptr)
    {
        auto* __restrict column = image.getColumnWords (x);
        const auto* __restrict colours = palette;
        const auto* __restrict code = codes;
        const auto rows = image.getHeight();

        for (int y = 0; y < rows; ++y)
            column[y] = colours[code[y]];
    }

    if (scrolling)
    {
        writePosition = (x + 1) % ringWidth;
    }
    else
    {
        // The position stays in its half and wraps to the half's start.
        const auto base = x < visible ? 0 : visible;
        writePosition = base + (x - base + 1) % visible;
    }
}

bool SpectrogramRing::hasUnpublishedPicture() const noexcept
{
    return image.isValid()
           && (publishedSequence != nextColumnSequence || publishedGeneration != ringGeneration);
}

void SpectrogramRing::publish (ImageTripleBuffer& buffer)
{
    if (! image.isValid())
        return;

    auto& slot = prepareSlot (buffer);
    const auto layout = scrolling ? scrollLayout : staticLayout;
    const auto upTo = nextColumnSequence;
    const auto sameContent = slot.contentGeneration == ringGeneration && slot.layout == layout;
    const auto previousWindowStart = lastWindowStart;

    if (scrolling)
        copyScrollingPicture (slot, sameContent, upTo);
    else
        copyStaticPicture (slot, sameContent, upTo);

    auto change = changedSinceLastPublication (layout, previousWindowStart, upTo);

    // A picture the view never took is replaced: what it changed is still to be drawn.
    if (buffer.isPublishedPictureWaiting())
        change = change.getUnion (publishedChange);

    slot.changedArea = change;
    slot.filledUpTo = upTo;
    slot.layout = layout;
    slot.contentGeneration = ringGeneration;

    publishedSequence = upTo;
    publishedGeneration = ringGeneration;
    publishedLayout = layout;
    publishedPictureSize = { 0, 0, image.getVisibleWidth(), image.getHeight() };
    publishedChange = change;
    buffer.publish();
}

ImageTripleBuffer::Slot& SpectrogramRing::prepareSlot (ImageTripleBuffer& buffer)
{
    // A slot is wider than the picture: in Scroll mode the picture moves right
    // through the slot as columns arrive, and only when it reaches the slot's
    // end is the whole picture copied again (once every quarter width).
    const auto visible = image.getVisibleWidth();
    const auto height = image.getHeight();
    const auto slotWidth = visible + std::max (1, visible / 4);
    auto& slot = buffer.getProducerSlot();

    if (! slot.image.isValid() || slot.image.getWidth() != slotWidth || slot.image.getHeight() != height)
    {
        slot.image = juce::Image (juce::Image::RGB, slotWidth, height, false, PaddedRGBImageType());
        SpectrogramImage::adviseLargePages (slot.image);
        slot.contentGeneration = 0;
    }

    return slot;
}

void SpectrogramRing::copyScrollingPicture (ImageTripleBuffer::Slot& slot, bool sameContent, std::int64_t upTo)
{
    const auto ringWidth = image.getWidth();
    const auto visible = image.getVisibleWidth();
    const auto slotWidth = slot.image.getWidth();

    lastWindowStart = wrap (upTo - visible - scrollOrigin, ringWidth);
    const auto pictureStart = upTo - visible; // sequence number of the picture's first column

    std::int64_t copyFrom = pictureStart;

    if (! sameContent || pictureStart < slot.firstColumn || upTo - slot.firstColumn > slotWidth)
        slot.firstColumn = pictureStart;
    else
        copyFrom = std::max (slot.filledUpTo, pictureStart);

    // Sequence range [copyFrom, upTo) -> ring columns (wrapping) -> slot columns.
    auto s = copyFrom;
    while (s < upTo)
    {
        const auto ringX = wrap (s - scrollOrigin, ringWidth);
        const auto run = (int) std::min<std::int64_t> (upTo - s, ringWidth - ringX);
        image.copyColumnsTo (ringX, slot.image, (int) (s - slot.firstColumn), run);
        s += run;
    }

    slot.pictureArea = { (int) (pictureStart - slot.firstColumn), 0, visible, image.getHeight() };
}

void SpectrogramRing::copyStaticPicture (ImageTripleBuffer::Slot& slot, bool sameContent, std::int64_t upTo)
{
    const auto visible = image.getVisibleWidth();
    const auto windowStart = writePosition < visible ? 0 : visible;
    lastWindowStart = windowStart;

    if (! sameContent || slot.firstColumn != windowStart)
    {
        image.copyColumnsTo (windowStart, slot.image, 0, visible);
        slot.firstColumn = windowStart;
    }
    else if (const auto written = upTo - slot.filledUpTo; written >= visible)
    {
        image.copyColumnsTo (windowStart, slot.image, 0, visible);
    }
    else if (written > 0)
    {
        // The slot holds this half as it was written up to filledUpTo, and the
        // columns written since (fewer than a half's width, so all of them in
        // this half) are the last ones before the write position, wrapping
        // inside the half.
        const auto end = writePosition - windowStart; // one past the newest, 1..visible
        const auto newest = end == 0 ? visible : end;
        const auto count = (int) written;
        const auto first = newest - count;

        if (first >= 0)
        {
            image.copyColumnsTo (windowStart + first, slot.image, first, count);
        }
        else
        {
            image.copyColumnsTo (windowStart, slot.image, 0, newest);
            image.copyColumnsTo (windowStart + visible + first, slot.image, visible + first, -first);
        }
    }

    slot.pictureArea = { 0, 0, visible, image.getHeight() };
}

juce::Rectangle<int> SpectrogramRing::changedSinceLastPublication (int layout, int previousWindowStart,
                                                                   std::int64_t upTo) const noexcept
{
    // What the view must redraw: in Static mode only the columns written since the last
    // publication, as long as the picture stayed in the same half of the ring; otherwise
    // (Scroll mode moves every column) the whole picture.
    const auto visible = image.getVisibleWidth();
    const auto height = image.getHeight();
    const juce::Rectangle<int> wholePicture { 0, 0, visible, height };

    if (scrolling || layout != publishedLayout || ringGeneration != publishedGeneration
        || wholePicture != publishedPictureSize || lastWindowStart != previousWindowStart)
        return wholePicture;

    const auto written = upTo - publishedSequence;

    if (written <= 0)
        return {};

    if (written >= visible)
        return wholePicture;

    const auto end = writePosition - lastWindowStart;
    const auto newest = end == 0 ? visible : end;
    const auto first = newest - (int) written;

    return first >= 0 ? juce::Rectangle<int> { first, 0, (int) written, height } : wholePicture;
}

const juce::Image& SpectrogramRing::getInspectionImage()
{
    if (inspectionSequence != nextColumnSequence || inspectionGeneration != ringGeneration)
    {
        inspection = image.toImage();
        inspectionSequence = nextColumnSequence;
        inspectionGeneration = ringGeneration;
    }

    return inspection;
}
} // namespace vk::nure
