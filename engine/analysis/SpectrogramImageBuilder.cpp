#include "engine/analysis/SpectrogramImageBuilder.h"

#include "engine/analysis/FFTProcessor.h"

#include <algorithm>
#include <cmath>

namespace vk::nure
{
namespace
{
constexpr float silenceDb = -140.0f;
constexpr float enhancedMagnitudeThreshold = 1.0e-7f;

float magnitudeToDb (float magnitude) noexcept
{
    if (! (magnitude > 0.0f))
        return silenceDb; // zero, negative or not a number

    return std::max (20.0f * std::log10 (magnitude), silenceDb);
}

float normaliseLevel (float db, float floor, float ceiling) noexcept
{
    const auto v = (db - floor) / (ceiling - floor);

    if (std::isnan (v))
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, v);
}

/** Non-negative remainder, for ring positions computed from 64-bit sequence numbers. */
int wrap (std::int64_t value, int size) noexcept
{
    const auto r = (int) (value % size);
    return r < 0 ? r + size : r;
}

constexpr int scrollLayout = 1;
constexpr int staticLayout = 2;
} // namespace

//==============================================================================
SpectrogramImageBuilder::SpectrogramImageBuilder (FFTProcessor& processorToUse)
    : juce::Thread ("ima"),
      fftProcessor (processorToUse),
      colourMap (std::make_shared<ColourMap> (0))
{
}

SpectrogramImageBuilder::~SpectrogramImageBuilder()
{
    stopThread (1000);
}

void SpectrogramImageBuilder::setImageSize (int width, int height) noexcept
{
    requestedWidth.store (juce::jlimit (0, maximumImageWidth, width));
    requestedHeight.store (juce::jlimit (0, maximumImageHeight, height));
}

void SpectrogramImageBuilder::setFrequencyScaleType (int type)
{
    frequencyScale.setScaleType (type);
}

void SpectrogramImageBuilder::setColourMap (std::unique_ptr<ColourMap> newMap)
{
    if (newMap == nullptr)
        return;

    std::shared_ptr<ColourMap> previous (std::move (newMap));

    {
        const std::lock_guard<std::mutex> lock (colourMapLock);
        std::swap (colourMap, previous);
    }
    // previous is released here, outside the lock
}

std::shared_ptr<ColourMap> SpectrogramImageBuilder::getColourMap() const
{
    const std::lock_guard<std::mutex> lock (colourMapLock);
    return colourMap;
}

juce::Image SpectrogramImageBuilder::getNewestImage()
{
    imageBuffer.acquireNewest();
    return imageBuffer.getConsumerImage();
}

//==============================================================================
void SpectrogramImageBuilder::run()
{
    while (! threadShouldExit())
    {
        processPass();
        wait (1);
    }
}

void SpectrogramImageBuilder::processPass()
{
    const auto n = fftProcessor.getNumFramesReady();

    if (n > 0)
    {
        runPass (n, [this] (SpectralFrame& out) { return fftProcessor.popFrame (out); });
        return;
    }

    // Idle: columns written less than the publication interval after the last
    // publication would otherwise wait for frames that may never come (freeze).
    if (hasUnpublishedPicture()
        && juce::Time::getMillisecondCounterHiRes() - lastPublishTime.load() >= publishIntervalMs)
        publish();
}

void SpectrogramImageBuilder::processFrames (const SpectralFrame* frames, int numFrames)
{
    if (frames == nullptr || numFrames <= 0)
        return;

    int next = 0;
    runPass (numFrames, [&] (SpectralFrame& out)
    {
        if (next >= numFrames)
            return false;

        out = frames[next++];
        return true;
    });
}

bool SpectrogramImageBuilder::publishPending()
{
    if (! hasUnpublishedPicture())
        return false;

    publish();
    return true;
}

template <typename FrameSource>
void SpectrogramImageBuilder::runPass (int numFrames, FrameSource&& takeFrame)
{
    applyDrawModeChange();
    updateImageSize();

    const auto height = getRingHeight();

    if (height != columnHeight)
    {
        // Pending values of another height would land on the wrong rows.
        columnHeight = height;
        pendingFrameCount = 0;
        timeSlots.clear();
    }

    const auto d = std::max (1, framesPerColumn.load());
    // Column buffers only grow, so that passes reuse their memory.
    if (columns.size() < (size_t) numFrames)
        columns.resize ((size_t) numFrames);
    for (auto& c : columns)
        c.resize ((size_t) height, 0.0f);

    int completed = 0;

    if (d == 1)
    {
        pendingFrameCount = 0;

        for (int k = 0; k < numFrames; ++k)
            if (takeFrame (frame))
                renderColumn (frame, columns[(size_t) completed++]);
    }
    else
    {
        accumulator.resize ((size_t) height, 0.0f);
        scratchColumn.resize ((size_t) height, 0.0f);

        for (int k = 0; k < numFrames; ++k)
        {
            if (! takeFrame (frame))
                break;

            if (pendingFrameCount == 0)
            {
                renderColumn (frame, accumulator);
            }
            else
            {
                renderColumn (frame, scratchColumn);
                const auto len = std::min (accumulator.size(), scratchColumn.size());
                for (size_t i = 0; i < len; ++i)
                    accumulator[i] = std::max (accumulator[i], scratchColumn[i]);
            }

            if (++pendingFrameCount >= d)
            {
                columns[(size_t) completed++] = accumulator;
                pendingFrameCount = 0;
            }
        }
    }

    // Only columns that a frame really went into are pushed (the queue can be
    // flushed between counting and taking).
    if (completed > 0)
        pushColumns (completed);
}

void SpectrogramImageBuilder::applyDrawModeChange()
{
    const auto scroll = scrollMode.load();

    if (scroll == lastScrollMode)
        return;

    if (! scroll)
    {
        if (ringImage.isValid())
        {
            const auto half = ringImage.getVisibleWidth();
            writePosition = writePosition < half ? 0 : half;
            ringImage.clear();
        }
        else
        {
            writePosition = 0;
        }
    }

    lastScrollMode = scroll;
    startNewGeneration();
}

void SpectrogramImageBuilder::startNewGeneration() noexcept
{
    ++ringGeneration;
    std::fill (columnSequence.begin(), columnSequence.end(), (std::int64_t) -1);
    // In Scroll mode the column with sequence number s lies at ring column (s - scrollOrigin) mod W.
    scrollOrigin = nextColumnSequence - writePosition;
}

//==============================================================================
void SpectrogramImageBuilder::updateImageSize()
{
    const auto width = requestedWidth.load();
    const auto height = requestedHeight.load();

    if (width == imageWidth.load() && height == imageHeight.load())
        return;

    imageWidth.store (width);
    imageHeight.store (height);

    if (width <= 0 || height <= 0)
        return; // keep the ring until a usable size arrives

    const auto vo = ringImage.getVisibleWidth();
    const auto ho = ringImage.getHeight();
    const auto wo = 2 * vo;
    const auto vn = width;
    const auto hn = height;
    const auto wn = 2 * vn;
    const auto p = juce::jlimit (0, std::max (0, wo), writePosition);

    SpectrogramImage newRing;
    newRing.create (wn, hn, imageType);
    int newPosition = 0;

    if (vo > 0 && ho > 0)
    {
        const auto& old = ringImage.getImage();
        juce::Graphics g (newRing.getImage());
        g.setImageResamplingQuality (hn % ho == 0 ? juce::Graphics::lowResamplingQuality
                                                  : juce::Graphics::highResamplingQuality);

        auto draw = [&] (int destStart, int destEnd, int sourceStart, int sourceEnd)
        {
            if (destEnd > destStart && sourceEnd > sourceStart)
                g.drawImage (old, destStart, 0, destEnd - destStart, hn, sourceStart, 0, sourceEnd - sourceStart, ho);
        };

        const auto doubled = vn == 2 * vo;
        const auto halved = vn == vo / 2;

        if (lastScrollMode)
        {
            if (doubled)
            {
                const auto e = std::min (p, wn - 1);
                const auto s = p - e / 2;
                draw (0, e, p - e / 2, p);
                draw (wn - 2 * s, wn, 0, s);
                draw (e, wn - 2 * s, p, wo);
                newPosition = e;
            }
            else if (halved)
            {
                const auto b = std::min (p, wn - 1);
                const auto a = std::min (p / 2, b);
                draw (b - a, b, 0, 2 * a);
                const auto c = std::min (wo - p, 2 * (b - a));
                draw (0, b - a, wo - c, wo);
                const auto dd = std::min ((wo - c - p) / 2, wn - b);
                draw (wn - dd, wn, wo - c - 2 * dd, wo - c);
                newPosition = b;
            }
            else
            {
                const auto e = std::min (p, wn - 1);
                draw (0, e, 0, p);
                const auto m = std::min (wo - p, wn - e);
                draw (wn - m, wn, wo - m, wo);
                newPosition = e;
            }
            // The newest redrawn column ends just before newPosition, so the next
            // column continues the picture even when p lay beyond the new ring.
        }
        else
        {
            if (doubled)
            {
                draw (0, 2 * p, 0, p);
                newPosition = 2 * p;
            }
            else if (halved)
            {
                if (p < wn)
                {
                    draw (0, p / 2, 0, 2 * (p / 2));
                    newPosition = p / 2;
                }
            }
            else if (p < wn)
            {
                draw (0, p, 0, p);
                newPosition = p;
            }
            // Otherwise the new ring stays black and the sweep restarts at its left edge.
        }
    }

    ringImage = std::move (newRing);
    writePosition = juce::jlimit (0, wn - 1, newPosition);
    columnSequence.assign ((size_t) wn, -1);
    startNewGeneration();
}

//==============================================================================
void SpectrogramImageBuilder::renderColumn (const SpectralFrame& source, std::vector<float>& out)
{
    const auto h = getRingHeight();
    const auto numBins = source.getNumBins();

    // The analysis values this frame was made with; older frames may still be
    // queued after a size, hop or rate change.
    auto n = source.fftSize > 0 ? source.fftSize : 2 * (numBins - 1);
    auto sr = source.sampleRate;
    if (! (std::isfinite (sr) && sr > 0.0))
        sr = fftProcessor.sampleRate.load();
    auto windowLength = source.windowLength > 0 ? source.windowLength : n - 1;
    auto hop = source.hopSize > 0 ? source.hopSize : fftProcessor.hopSize.load();
    if (hop <= 0)
        hop = std::max (1, windowLength);

    const auto enhanced = source.enhanced;
    const auto usableBins = std::min (numBins, n / 2 + 1); // never read past the last bin of the frame
    const auto nyquistBin = n / 2;

    const auto binHz = (float) (sr / (double) std::max (1, n));
    const auto nyquist = (float) sr * 0.5f;

    auto lowFraction = minFrequency.load();
    auto highFraction = maxFrequency.load();
    if (! std::isfinite (lowFraction)) lowFraction = 0.0f;
    if (! std::isfinite (highFraction)) highFraction = 0.0f;

    const auto lowHz = juce::jlimit (0.0f, nyquist, lowFraction * nyquist);
    const auto highHz = juce::jlimit (lowHz, nyquist, highFraction * nyquist);
    minHz.store (lowHz);
    maxHz.store (highHz);

    {
        const auto current = frequencyScale.getState();
        if (! juce::approximatelyEqual (current->minFrequency, lowHz)
            || ! juce::approximatelyEqual (current->maxFrequency, highHz))
            frequencyScale.setRange (lowHz, highHz); // notifies the listeners on this thread
    }

    const auto scale = frequencyScale.getState();
    const auto scaleType = frequencyScale.getScaleType();
    const auto floor = floorDb.load();
    const auto ceiling = ceilingDb.load();

    // Time slots: pending columns for the reassigned placement, slot 0 = this column.
    const auto count = juce::jlimit (2, maximumTimeSlots,
                                     (int) std::ceil ((float) windowLength / (float) hop) + 1);
    if ((int) timeSlots.size() != count)
        timeSlots.resize ((size_t) count);
    for (auto& slot : timeSlots)
        slot.resize ((size_t) h, 0.0f);

    std::rotate (timeSlots.begin(), timeSlots.begin() + 1, timeSlots.end());
    std::fill (timeSlots.back().begin(), timeSlots.back().end(), 0.0f);

    auto& current = timeSlots.front();
    const auto rows = (int) current.size();
    auto magnitudeOf = [&] (int k) { return k >= 0 && k < usableBins ? source.bins[(size_t) k].magnitude : 0.0f; };

    if (! enhanced)
    {
        const auto inverseBinHz = 1.0f / binHz;
        const auto rowScale = h > 1 ? 1.0f / (float) (h - 1) : 0.0f;

        for (int y = 0; y < rows; ++y)
        {
            const auto f = scale->positionToFrequency (1.0f - (float) y * rowScale, scaleType);
            auto x = f * inverseBinHz;

            if (! (x >= 0.0f))
                x = 0.0f; // negative or not a number
            x = std::min (x, (float) (nyquistBin + 1));

            const auto k = (int) std::floor (x);
            const auto t = x - (float) k;
            const auto a = magnitudeOf (k);
            const auto b = magnitudeOf (std::min (k + 1, nyquistBin));
            const auto w = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::pi * t));
            auto m = w * b;
            if (k != 0)
                m += (1.0f - w) * a; // the DC bin never contributes

            current[(size_t) y] = normaliseLevel (magnitudeToDb (m), floor, ceiling);
        }
    }
    else
    {
        // Reassigned placement: slot 0 already holds what earlier frames placed
        // into this column; this frame adds to whichever slots its energy belongs to.
        const auto halfL = windowLength / 2;
        const auto lowLimit = minHz.load();
        const auto highLimit = maxHz.load();

        for (int j = 1; j < usableBins; ++j)
        {
            const auto& bin = source.bins[(size_t) j];

            if (! (bin.magnitude > enhancedMagnitudeThreshold))
                continue;

            const auto db = magnitudeToDb (bin.magnitude);
            const auto timeOffset = bin.timeOffset;

            if (! (timeOffset >= (float) -halfL && timeOffset <= (float) halfL))
                continue;

            const auto slot = juce::roundToInt (((float) halfL + timeOffset) / (float) hop);
            if (slot < 0 || slot >= count)
                continue;

            const auto frequencyOffset = bin.frequencyOffset;
            if (! (frequencyOffset > -binHz && frequencyOffset < binHz))
                continue;

            const auto f = (float) ((double) j * sr / (double) n) + frequencyOffset;
            if (! (f > lowLimit && f < highLimit))
                continue;

            const auto v = normaliseLevel (db, floor, ceiling);
            if (! (v > 0.0f))
                continue;

            const auto row = juce::roundToInt ((float) (h - 1) * (1.0f - scale->frequencyToPosition (f, scaleType)));
            if (row < 0 || row >= rows)
                continue;

            auto& target = timeSlots[(size_t) slot][(size_t) row];
            target = std::max (target, v);
        }
    }

    out.assign (current.begin(), current.end());
}

//==============================================================================
void SpectrogramImageBuilder::pushColumns (int numColumns)
{
    if (numColumns <= 0 || ! ringImage.isValid())
        return;

    const auto map = getColourMap(); // held until the end of the batch
    const auto ringWidth = getRingWidth();
    const auto height = getRingHeight();
    const auto visible = ringImage.getVisibleWidth();
    const auto floor = floorDb.load();
    const auto ceiling = ceilingDb.load();

    juce::PixelARGB palette[ColourMap::lookupTableSize];
    const auto paletteSize = map != nullptr ? std::min (map->lookupTable.size(), (int) ColourMap::lookupTableSize) : 0;
    for (int i = 0; i < ColourMap::lookupTableSize; ++i)
        palette[i] = (paletteSize > 0 ? map->lookupTable[std::min (i, paletteSize - 1)] : backgroundColour).getPixelARGB();

    const auto zeroColour = ((floor > ceiling && paletteSize > 0) ? map->lookupTable[paletteSize - 1] : backgroundColour).getPixelARGB();

    const auto scroll = lastScrollMode;
    const auto base = writePosition < visible ? 0 : visible;
    const auto r = writePosition - base;

    juce::Image::BitmapData pixels (ringImage.getImage(), 0, 0, ringWidth, height, juce::Image::BitmapData::writeOnly);

    for (int k = 0; k < numColumns; ++k)
    {
        const auto x = scroll ? (writePosition + k) % ringWidth : base + (r + k) % visible;
        columnSequence[(size_t) x] = nextColumnSequence + k;
        const auto& column = columns[(size_t) k];

        if ((int) column.size() != height)
            continue; // a column of another height keeps its place but draws nothing

        for (int y = 0; y < height; ++y)
        {
            const auto level = column[(size_t) y];
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            *pixel = level > 0.0f ? palette[juce::roundToInt (255.0f * std::min (level, 1.0f))] : zeroColour;
        }
    }

    nextColumnSequence += numColumns;
    writePosition = scroll ? (writePosition + numColumns) % ringWidth : base + (r + numColumns) % visible;

    if (juce::Time::getMillisecondCounterHiRes() - lastPublishTime.load() >= publishIntervalMs)
        publish();
}

bool SpectrogramImageBuilder::hasUnpublishedPicture() const noexcept
{
    return ringImage.isValid()
        && (publishedSequence != nextColumnSequence || publishedGeneration != ringGeneration);
}

void SpectrogramImageBuilder::publish()
{
    if (! ringImage.isValid())
        return;

    lastPublishTime.store (juce::Time::getMillisecondCounterHiRes());

    const auto& ring = ringImage.getImage();
    const auto ringWidth = getRingWidth();
    const auto visible = ringImage.getVisibleWidth();
    const auto height = getRingHeight();
    const auto scroll = lastScrollMode;

    // A slot is wider than the picture: in Scroll mode the picture moves right
    // through the slot as columns arrive, and only when it reaches the slot's
    // end is the whole picture copied again (once every quarter width).
    const auto slotWidth = visible + std::max (1, visible / 4);
    auto& slot = imageBuffer.getProducerSlot();

    if (! slot.image.isValid() || slot.image.getWidth() != slotWidth || slot.image.getHeight() != height)
    {
        slot.image = juce::Image (juce::Image::ARGB, slotWidth, height, false, imageType);
        slot.contentGeneration = 0;
    }

    const auto layout = scroll ? scrollLayout : staticLayout;
    const auto upTo = nextColumnSequence;
    const auto sameContent = slot.contentGeneration == ringGeneration && slot.layout == layout;

    // Copies the ring columns of sequence range [from, to) that the slot lacks.
    auto copyChangedRange = [&] (int ringStart, int destStart, int width, std::int64_t since)
    {
        int x = 0;
        while (x < width)
        {
            if (columnSequence[(size_t) (ringStart + x)] < since)
            {
                ++x;
                continue;
            }

            auto end = x + 1;
            while (end < width && columnSequence[(size_t) (ringStart + end)] >= since)
                ++end;

            SpectrogramImage::copyColumns (ring, ringStart + x, slot.image, destStart + x, end - x);
            x = end;
        }
    };

    if (scroll)
    {
        const auto windowStart = wrap (upTo - visible - scrollOrigin, ringWidth);
        lastWindowStart = windowStart;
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
            SpectrogramImage::copyColumns (ring, ringX, slot.image, (int) (s - slot.firstColumn), run);
            s += run;
        }

        slot.pictureArea = { (int) (pictureStart - slot.firstColumn), 0, visible, height };
    }
    else
    {
        const auto windowStart = writePosition < visible ? 0 : visible;
        lastWindowStart = windowStart;

        if (! sameContent || slot.firstColumn != windowStart)
        {
            SpectrogramImage::copyColumns (ring, windowStart, slot.image, 0, visible);
            slot.firstColumn = windowStart;
        }
        else
        {
            copyChangedRange (windowStart, 0, visible, slot.filledUpTo);
        }

        slot.pictureArea = { 0, 0, visible, height };
    }

    slot.filledUpTo = upTo;
    slot.layout = layout;
    slot.contentGeneration = ringGeneration;

    publishedSequence = upTo;
    publishedGeneration = ringGeneration;
    imageBuffer.publish();
}
} // namespace vk::nure
