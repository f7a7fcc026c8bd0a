#include "engine/image/SpectrogramImageBuilder.h"

#include "engine/analysis/FFTProcessor.h"
#include "framework/ThreadRules.h"

#include <algorithm>
#include <cmath>

namespace vk::nure
{
namespace
{
double systemClock() noexcept
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

SpectrogramImageBuilder::SpectrogramImageBuilder (FFTProcessor& processorToUse)
    : juce::Thread ("ima"),
      fftProcessor (processorToUse),
      colourMap (std::make_shared<ColourMap> (0)),
      clock (&systemClock)
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    addListener (this);
}

void SpectrogramImageBuilder::setClock (Clock newClock) noexcept
{
    clock = newClock != nullptr ? newClock : &systemClock;
}

SpectrogramImageBuilder::~SpectrogramImageBuilder()
{
    stopThread (1000);
    removeListener (this);
}

void SpectrogramImageBuilder::exitSignalSent()
{
    // The thread sleeps until "ana" queues frames: a stop request must wake it too.
    fftProcessor.wakeFrameWaiter();
}

void SpectrogramImageBuilder::setImageSize (int width, int height) noexcept
{
    requestedWidth.store (juce::jlimit (0, maximumImageWidth, width));
    requestedHeight.store (juce::jlimit (0, maximumImageHeight, height));
}

void SpectrogramImageBuilder::setMinFrequency (float fraction) noexcept
{
    // The scale's range is "ima"'s to set; woken, it sets it without waiting for frames
    // (none come while no audio runs or while frozen).
    if (minFrequency.exchange (fraction) != fraction)
        fftProcessor.wakeFrameWaiter();
}

void SpectrogramImageBuilder::setMaxFrequency (float fraction) noexcept
{
    if (maxFrequency.exchange (fraction) != fraction)
        fftProcessor.wakeFrameWaiter();
}

void SpectrogramImageBuilder::setFrequencyScaleType (int type)
{
    NURE_ASSERT_MESSAGE_THREAD();
    frequencyScale.setScaleType (type);
}

void SpectrogramImageBuilder::setColourMap (std::unique_ptr<ColourMap> newMap)
{
    NURE_ASSERT_MESSAGE_THREAD();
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
    NURE_ASSERT_MESSAGE_THREAD();
    imageBuffer.acquireNewest();
    return imageBuffer.getConsumerImage();
}

//==============================================================================
void SpectrogramImageBuilder::run()
{
    while (! threadShouldExit())
    {
        processPass();

        if (threadShouldExit())
            break;

        // Asleep until "ana" has queued frames; while a newer picture waits for
        // its publication, only until it is due.
        fftProcessor.waitForFrames (getMillisecondsUntilPublication());
    }
}

int SpectrogramImageBuilder::getMillisecondsUntilPublication() const
{
    if (! ring.hasUnpublishedPicture())
        return -1;

    const auto remaining = publishIntervalMs - (now() - lastPublishTime.load());
    return juce::jlimit (1, (int) publishIntervalMs, (int) std::ceil (remaining));
}

void SpectrogramImageBuilder::processPass()
{
    const auto n = fftProcessor.getNumFramesReady();

    if (n > 0)
    {
        // Each frame is drawn where it lies in the queue, then released.
        bool claimed = false;
        runPass (n, [this, &claimed] (SpectralFrameView& view) {
            if (claimed)
                fftProcessor.releaseFrame();

            const auto* slot = fftProcessor.claimFrame();
            claimed = slot != nullptr;

            if (slot != nullptr)
                view = slot->getView();

            return claimed;
        });

        if (claimed)
            fftProcessor.releaseFrame();

        return;
    }

    // Idle: the ruler and the readout show the range asked for even while no audio
    // arrives (a restored state, a change while stopped or frozen), at the rate the
    // next frames will have.
    if (const auto rate = fftProcessor.sampleRate.load(); std::isfinite (rate) && rate > 0.0)
        updateShownRange (rate);

    // Columns written less than the publication interval after the last
    // publication would otherwise wait for frames that may never come (freeze).
    if (ring.hasUnpublishedPicture()
        && now() - lastPublishTime.load() >= publishIntervalMs)
        publishPending();
}

void SpectrogramImageBuilder::processFrames (const SpectralFrame* frames, int numFrames)
{
    if (frames == nullptr || numFrames <= 0)
        return;

    int next = 0;
    runPass (numFrames, [&] (SpectralFrameView& view) {
        if (next >= numFrames)
            return false;

        // Laid out as the frame queue holds frames: one array per quantity.
        const auto& frame = frames[next++];
        const auto bins = frame.getNumBins();
        frameValues.resize ((size_t) bins * 3);
        auto* values = frameValues.data();

        for (int k = 0; k < bins; ++k)
        {
            const auto& bin = frame.bins[(size_t) k];
            values[k] = bin.magnitude;
            values[bins + k] = bin.timeOffset;
            values[2 * bins + k] = bin.frequencyOffset;
        }

        view.numBins = bins;
        view.fftSize = frame.fftSize;
        view.windowLength = frame.windowLength;
        view.hopSize = frame.hopSize;
        view.sampleRate = frame.sampleRate;
        view.enhanced = frame.enhanced;
        view.magnitudes = values;
        view.timeOffsets = values + bins;
        view.frequencyOffsets = values + 2 * bins;
        return true;
    });
}

bool SpectrogramImageBuilder::publishPending()
{
    if (! ring.hasUnpublishedPicture())
        return false;

    lastPublishTime.store (now());
    ring.publish (imageBuffer);
    return true;
}

void SpectrogramImageBuilder::publishIfDue()
{
    if (now() - lastPublishTime.load() >= publishIntervalMs)
        publishPending();
}

template <typename FrameSource>
void SpectrogramImageBuilder::runPass (int numFrames, FrameSource&& takeFrame)
{
    ring.setScrollMode (scrollMode.load());
    updateImageSize();

    const auto height = ring.getHeight();

    if (height != columnHeight)
    {
        // Pending values of another height would land on the wrong rows.
        columnHeight = height;
        pendingFrameCount = 0;
        placement.reset(); // the time slots start again empty
    }

    const auto d = std::max (1, framesPerColumn.load());
    paletteReady = false;
    bool wroteColumns = false;
    SpectralFrameView view;

    if (d == 1)
        pendingFrameCount = 0;
    else
        accumulator.resize ((size_t) height, 0);

    // Only columns that a frame really went into are written (the queue can be
    // flushed between counting and taking).
    for (int k = 0; k < numFrames; ++k)
    {
        if (! takeFrame (view))
            break;

        renderColumn (view);
        const auto* column = placement.getCurrentSlot();

        if (d == 1)
        {
            completeColumn (column);
            wroteColumns = true;
            continue;
        }

        if (pendingFrameCount == 0)
        {
            std::copy (column, column + height, accumulator.begin());
        }
        else
        {
            for (int i = 0; i < height; ++i)
                accumulator[(size_t) i] = std::max (accumulator[(size_t) i], column[i]);
        }

        if (++pendingFrameCount >= d)
        {
            completeColumn (accumulator.data());
            wroteColumns = true;
            pendingFrameCount = 0;
        }
    }

    if (wroteColumns)
        publishIfDue();
}

void SpectrogramImageBuilder::completeColumn (const Code* codes)
{
    if (! ring.isValid())
        return;

    if (! paletteReady)
    {
        // The map is copied once per batch and held until the batch is coloured;
        // its colours are worked out again only when the map or the zero colour changed.
        auto map = getColourMap();
        const auto inverted = floorDb.load() > ceilingDb.load();
        paletteReady = true;

        if (map != paletteMap || inverted != paletteInverted)
        {
            const auto mapSize = map != nullptr ? std::min (map->lookupTable.size(), (int) ColourMap::lookupTableSize) : 0;

            for (int i = 0; i < ColourMap::lookupTableSize; ++i)
                palette[i + 1] = (mapSize > 0 ? map->lookupTable[std::min (i, mapSize - 1)] : backgroundColour).getPixelARGB().getNativeARGB();

            palette[0] = ((inverted && mapSize > 0) ? map->lookupTable[mapSize - 1] : backgroundColour).getPixelARGB().getNativeARGB();
            paletteInverted = inverted;
        }

        paletteMap = std::move (map); // held until the next batch
    }

    // A column of another height keeps its place but draws nothing.
    ring.writeColumn (placement.getNumRows() == ring.getHeight() ? codes : nullptr, palette);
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

    ring.resize (width, height, imageType);
}

const float* SpectrogramImageBuilder::getBinCentres (int fftSize, double sampleRate, int numBins)
{
    if (fftSize != binCentresFftSize || sampleRate != binCentresRate || (int) binCentres.size() < numBins)
    {
        binCentres.resize ((size_t) std::max (numBins, fftSize / 2 + 1));
        for (size_t j = 0; j < binCentres.size(); ++j)
            binCentres[j] = (float) ((double) j * sampleRate / (double) fftSize);

        binCentresFftSize = fftSize;
        binCentresRate = sampleRate;
    }

    return binCentres.data();
}

std::pair<float, float> SpectrogramImageBuilder::updateShownRange (double sampleRate)
{
    const auto nyquist = (float) sampleRate * 0.5f;

    auto lowFraction = minFrequency.load();
    auto highFraction = maxFrequency.load();
    if (! std::isfinite (lowFraction)) lowFraction = 0.0f;
    if (! std::isfinite (highFraction)) highFraction = 0.0f;

    const auto lowHz = juce::jlimit (0.0f, nyquist, lowFraction * nyquist);
    const auto highHz = juce::jlimit (lowHz, nyquist, highFraction * nyquist);
    minHz.store (lowHz);
    maxHz.store (highHz);

    const auto current = frequencyScale.getState();
    if (! juce::approximatelyEqual (current->minFrequency, lowHz)
        || ! juce::approximatelyEqual (current->maxFrequency, highHz))
        frequencyScale.setRange (lowHz, highHz); // notifies the listeners on this thread

    return { lowHz, highHz };
}

void SpectrogramImageBuilder::renderColumn (const SpectralFrameView& source)
{
    const auto h = ring.getHeight();
    const auto numBins = source.numBins;

    // The analysis values this frame was made with; older frames may still be
    // queued after a size, hop or rate change.
    auto frame = source;
    frame.fftSize = source.fftSize > 0 ? source.fftSize : 2 * (numBins - 1);
    const auto n = frame.fftSize;
    auto sr = source.sampleRate;
    if (! (std::isfinite (sr) && sr > 0.0))
        sr = fftProcessor.sampleRate.load();
    frame.sampleRate = sr;
    frame.windowLength = source.windowLength > 0 ? source.windowLength : n - 1;
    auto hop = source.hopSize > 0 ? source.hopSize : fftProcessor.hopSize.load();
    if (hop <= 0)
        hop = std::max (1, frame.windowLength);
    frame.hopSize = hop;

    const auto binHz = (float) (sr / (double) std::max (1, n));
    const auto [lowHz, highHz] = updateShownRange (sr);

    // Where this frame's values land: the scale, its bins and the shown range, for this ring.
    PictureGeometry geometry;
    geometry.scale = frequencyScale.getState();
    geometry.scaleType = frequencyScale.getScaleType();
    geometry.binCentres = getBinCentres (n, sr, std::min (numBins, n / 2 + 1));
    geometry.binHz = binHz;
    geometry.lowHz = lowHz;
    geometry.highHz = highHz;
    geometry.rows = h;
    levels.update (floorDb.load(), ceilingDb.load());

    // Time slots: pending columns for the reassigned placement, slot 0 = this column.
    const auto count = juce::jlimit (2, maximumTimeSlots,
                                     (int) std::ceil ((float) frame.windowLength / (float) hop) + 1);
    placement.advance (count, h);

    if (! frame.enhanced)
    {
        classic.render ({ frame, std::move (geometry), &levels, placement.getCurrentSlot() });
    }
    else if (placement.getNumRows() > 0)
    {
        // Slot 0 already holds what earlier frames placed into this column; this
        // frame adds to whichever slots its energy belongs to.
        placement.place ({ frame, std::move (geometry), &levels });
    }
}
} // namespace vk::nure
