/*
 * Runs thread "ima", which turns spectral frames into the spectrogram picture. Each pass takes
 * frames from the FFTProcessor (or from processFrames), maps each frame to a column of level codes
 * (Classic: bins interpolated per row; Enhanced: reassigned bins scattered over a ring of time
 * slots), merges framesPerColumn frames by maximum, and paints the columns through a palette into
 * a ring image twice the visible width. publish copies what a slot of imageBuffer lacks, at most
 * once per publish interval unless idle or forced. Settings arrive through atomics and the
 * mutex-guarded colour map; size and draw-mode changes are applied at the start of a pass, before
 * any column is drawn.
 */
#include "engine/analysis/SpectrogramImageBuilder.h"

#include "engine/analysis/FFTProcessor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#if JUCE_INTEL
 #include <emmintrin.h>
#endif

namespace vk::nure
{
namespace
{
// magnitudeToDb never returns less than this; 20 x log10 (1e-7) is already -140 dB, so any
// magnitude at or below 1e-7 lands here.
constexpr float silenceDb = -140.0f;
// Enhanced bins at or below this magnitude, the -140 dB silence level, are not placed at all.
constexpr float enhancedMagnitudeThreshold = 1.0e-7f;

// Example: 1.0 gives 0 dB and 0.01 gives -40 dB.
float magnitudeToDb (float magnitude) noexcept
{
    if (! (magnitude > 0.0f))
        return silenceDb; // zero, negative or not a number

    return std::max (20.0f * std::log10 (magnitude), silenceDb);
}

// Linear in dB, floor giving 0 and ceiling 1: floor -100, ceiling 0 and -25 dB give 0.75. With
// floor equal to ceiling the division gives an infinity, clamped to 0 or 1, or NaN when db equals
// both.
float normaliseLevel (float db, float floor, float ceiling) noexcept
{
    const auto v = (db - floor) / (ceiling - floor);

    if (std::isnan (v))
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, v);
}

/** juce::roundToInt for a float: the nearest integer, halves to the even one.
    One conversion instruction where the processor has it (its default
    rounding mode gives exactly that); values that do not fit an int give
    some value, as with juce::roundToInt. */
inline int roundFloatToInt (float value) noexcept
{
   #if JUCE_INTEL
    // On Intel an out-of-range or NaN input yields INT_MIN, which the callers' unsigned casts turn
    // into a huge value that fails their range tests.
    return _mm_cvtss_si32 (_mm_set_ss (value));
   #else
    return juce::roundToInt (value);
   #endif
}

/** Non-negative remainder, for ring positions computed from 64-bit sequence numbers. */
int wrap (std::int64_t value, int size) noexcept
{
    // C++ % keeps the dividend's sign: wrap (-3, 10) computes -3 and returns 7.
    const auto r = (int) (value % size);
    return r < 0 ? r + size : r;
}

// Stored in each published slot, so a slot filled in the other mode never counts as holding the
// same content and is copied whole.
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
    // Waits up to a second for run to return, so no pass touches members while they are destroyed.
    stopThread (1000);
}

void SpectrogramImageBuilder::setImageSize (int width, int height) noexcept
{
    // Only recorded here; updateImageSize applies the clamped sizes on the builder thread at the
    // start of the next pass.
    requestedWidth.store (juce::jlimit (0, maximumImageWidth, width));
    requestedHeight.store (juce::jlimit (0, maximumImageHeight, height));
}

void SpectrogramImageBuilder::setFrequencyScaleType (int type)
{
    frequencyScale.setScaleType (type);
}

void SpectrogramImageBuilder::setColourMap (std::unique_ptr<ColourMap> newMap)
{
    // A null map is ignored, so the map set in the constructor or a later one stays in place.
    if (newMap == nullptr)
        return;

    // A batch in pushColumns holds its own reference, so the map it paints with lives until the
    // batch ends even if it is swapped out meanwhile.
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
        // One pass, then a wait of 1 ms that notify can cut short, before polling the frame queue
        // again.
        processPass();
        wait (1);
    }
}

void SpectrogramImageBuilder::processPass()
{
    // The count is a snapshot: runPass takes at most n frames, and popFrame can still come back
    // empty.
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

        // Copied into the member frame, so frames given here are rendered exactly as queued ones.
        out = frames[next++];
        return true;
    });
}

bool SpectrogramImageBuilder::publishPending()
{
    // Publishes without waiting for the publication interval; false means nothing changed since
    // the last publication.
    if (! hasUnpublishedPicture())
        return false;

    publish();
    return true;
}

template <typename FrameSource>
void SpectrogramImageBuilder::runPass (int numFrames, FrameSource&& takeFrame)
{
    // Order matters: the mode switch may move writePosition and clear the ring, and
    // updateImageSize redraws the ring for the mode now in force, both before this pass draws a
    // column.
    applyDrawModeChange();
    updateImageSize();

    const auto height = getRingHeight();

    if (height != columnHeight)
    {
        // Pending values of another height would land on the wrong rows.
        columnHeight = height;
        pendingFrameCount = 0;
        slotCount = 0; // the time slots start again empty
    }

    // d frames make one column. With d = 3 and seven frames from an empty group, columns come out
    // after frames 3 and 6, and frame 7 waits in the accumulator (pendingFrameCount 1) for the
    // next pass.
    const auto d = std::max (1, framesPerColumn.load());
    // Column buffers only grow, so that passes reuse their memory.
    if (columns.size() < (size_t) numFrames)
        columns.resize ((size_t) numFrames);
    // renderColumn assigns each column whole, so what resize leaves in a buffer never reaches the
    // ring.
    for (auto& c : columns)
        c.resize ((size_t) height, 0);

    int completed = 0;

    if (d == 1)
    {
        // A partial group left from a larger framesPerColumn is dropped.
        pendingFrameCount = 0;

        for (int k = 0; k < numFrames; ++k)
            if (takeFrame (frame))
                renderColumn (frame, columns[(size_t) completed++]);
    }
    else
    {
        accumulator.resize ((size_t) height, 0);
        scratchColumn.resize ((size_t) height, 0);

        for (int k = 0; k < numFrames; ++k)
        {
            if (! takeFrame (frame))
                break;

            // The first frame of a group renders straight into the accumulator; later ones are
            // merged row by row, each row keeping the largest level code of the group.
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
                // A copy, because the accumulator is reused for the next group.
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

    // Switching to Static snaps writePosition to the start of its half and blacks out the ring, so
    // the sweep starts on an empty picture; switching to Scroll keeps ring and position.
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
    // Either way published slots must be recopied and the sequence map restarted.
    startNewGeneration();
}

void SpectrogramImageBuilder::startNewGeneration() noexcept
{
    // A new generation makes every published slot differ from the ring, so publish copies whole
    // pictures. Example for scrollOrigin: nextColumnSequence 1000 and writePosition 40 give 960,
    // so the next column, sequence 1000, lands at ring column 40 where pushColumns writes it.
    ++ringGeneration;
    // -1 lies below every sequence number, so no ring column counts as written since any
    // publication.
    std::fill (columnSequence.begin(), columnSequence.end(), (std::int64_t) -1);
    // In Scroll mode the column with sequence number s lies at ring column (s - scrollOrigin) mod W.
    scrollOrigin = nextColumnSequence - writePosition;
}

//==============================================================================
void SpectrogramImageBuilder::updateImageSize()
{
    const auto width = requestedWidth.load();
    const auto height = requestedHeight.load();

    // Runs only when the requested size differs from the one last applied.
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
    // p is the next write position in the old ring, clamped to [0, wo].
    const auto p = juce::jlimit (0, std::max (0, wo), writePosition);

    SpectrogramImage newRing;
    newRing.create (wn, hn, imageType);
    int newPosition = 0;

    // With an old ring, its content is redrawn into the new one so the picture survives the
    // resize; otherwise the new ring starts black at position 0.
    if (vo > 0 && ho > 0)
    {
        const auto& old = ringImage.getImage();
        juce::Graphics g (newRing.getImage());
        // Nearest-pixel scaling when rows repeat exactly (200 to 400 rows), smoothing otherwise.
        g.setImageResamplingQuality (hn % ho == 0 ? juce::Graphics::lowResamplingQuality
                                                  : juce::Graphics::highResamplingQuality);

        // Stretches old columns [sourceStart, sourceEnd) over new columns [destStart, destEnd),
        // all rows scaled from ho to hn; empty ranges draw nothing.
        auto draw = [&] (int destStart, int destEnd, int sourceStart, int sourceEnd)
        {
            if (destEnd > destStart && sourceEnd > sourceStart)
                g.drawImage (old, destStart, 0, destEnd - destStart, hn, sourceStart, 0, sourceEnd - sourceStart, ho);
        };

        // For a visible width that exactly doubles or halves, time is scaled by 2 or 1/2; any
        // other change keeps one column per column.
        const auto doubled = vn == 2 * vo;
        const auto halved = vn == vo / 2;

        if (lastScrollMode)
        {
            // Keeps the whole history in time order, each column stretched to two. Example wo 100,
            // p 30, wn 200: old 15..29 (newest) fill new 0..29, old 0..14 fill 170..199, old
            // 30..99 (oldest) fill 30..169, and writing resumes at 30.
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
                // Keeps the whole history squeezed two columns into one. Example wo 200, p 60, wn
                // 100: old 0..59 fill new 30..59, old 140..199 fill 0..29, old 60..139 fill
                // 60..99, and writing resumes at 60.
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
                // One column per column: the newest stay in place and the oldest go to the right
                // end. Example wo 200, p 50, wn 300: old 0..49 stay at 0..49, old 50..199 go to
                // 150..299, and 50..149 stay black.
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
            // Static mode redraws only the swept part [0, p), scaled as in the Scroll cases; the
            // rest of the new ring stays black.
            if (doubled)
            {
                draw (0, 2 * p, 0, p);
                newPosition = 2 * p;
            }
            else if (halved)
            {
                // A halved ring keeps the sweep only when p fits; its first p / 2 columns then
                // hold old columns 0 to 2 x (p / 2).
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
    // Static doubling with p equal to wo gives 2p equal to wn, clamped here to wn - 1.
    writePosition = juce::jlimit (0, wn - 1, newPosition);
    // Every column of the new ring starts as never written.
    columnSequence.assign ((size_t) wn, -1);
    startNewGeneration();
}

//==============================================================================
inline SpectrogramImageBuilder::LevelCode SpectrogramImageBuilder::LevelCoder::fromDb (float db) const noexcept
{
    // Code 0 means at or below the floor (or a NaN level); otherwise 1 + round (255 x level), so
    // codes run 1 to 256: level 0.2 gives 52 and level 1 gives 256. They need nine bits, which the
    // packing in placeCandidates provides.
    const auto level = normaliseLevel (db, floor, ceiling);
    return level > 0.0f ? (LevelCode) (1 + juce::roundToInt (255.0f * level)) : (LevelCode) 0;
}

inline SpectrogramImageBuilder::LevelCode SpectrogramImageBuilder::LevelCoder::fromMagnitude (float magnitude) const noexcept
{
    return fromDb (magnitudeToDb (magnitude));
}

void SpectrogramImageBuilder::LevelTable::update (const LevelCoder& newCoder)
{
    // Rebuilt only when floor or ceiling changed.
    if (valid && newCoder.floor == coder.floor && newCoder.ceiling == coder.ceiling)
        return;

    coder = newCoder;
    valid = false;

    if (std::isnan (coder.floor) || std::isnan (coder.ceiling))
        return; // every magnitude is converted exactly

    // Each bucket covers 2^bucketShift consecutive float bit patterns; positive floats sort like
    // their bit patterns, so a bucket is one contiguous magnitude range.
    buckets.resize (numBuckets);
    auto exact = [this] (std::uint32_t bits) { return coder.fromMagnitude (std::bit_cast<float> (bits)); };

    for (std::uint32_t b = 0; b < numBuckets; ++b)
    {
        const auto first = (firstBucket + b) << bucketShift;
        const auto last = first + (1u << bucketShift) - 1u;
        const auto below = exact (first);
        const auto above = exact (last);
        auto& bucket = buckets[b];

        if (below == above)
        {
            // One code across the bucket: the infinite threshold sends every finite magnitude to
            // below.
            bucket = { std::numeric_limits<float>::infinity(), below, below };
            continue;
        }

        // The first magnitude in the bucket whose value differs from the bucket's first one.
        auto lo = first, hi = last;
        // The search keeps exact (lo) equal to below and exact (hi) different, and ends with hi
        // the first magnitude whose code changed.
        while (hi - lo > 1)
        {
            const auto mid = lo + (hi - lo) / 2;
            (exact (mid) == below ? lo : hi) = mid;
        }

        // A single step at hi is recorded only when that first changed code is also the bucket's
        // last code; a mixed bucket sends each of its magnitudes to the exact conversion.
        if (exact (hi) == above)
            bucket = { std::bit_cast<float> (hi), below, above };
        else
            bucket = { 0.0f, mixed, mixed }; // more than one step inside this bucket
    }

    valid = true;
}

inline SpectrogramImageBuilder::LevelCode SpectrogramImageBuilder::LevelTable::fromMagnitude (float magnitude) const noexcept
{
    // Negative numbers, zero, denormals, infinities and NaN all fall outside the table.
    const auto index = (std::bit_cast<std::uint32_t> (magnitude) >> bucketShift) - firstBucket;

    if (valid && index < numBuckets)
    {
        const auto& bucket = buckets[index];

        // Mixed buckets and an invalid table fall through to the exact conversion.
        if (bucket.below != mixed)
            return magnitude >= bucket.threshold ? bucket.above : bucket.below;
    }

    return coder.fromMagnitude (magnitude);
}

const float* SpectrogramImageBuilder::getBinCentres (int fftSize, double sampleRate, int numBins)
{
    // Cached until N or the rate changes or more bins are needed. Example: N 1024 at 48000 Hz puts
    // bin 1 at 46.875 Hz.
    if (fftSize != binCentresFftSize || sampleRate != binCentresRate || (int) binCentres.size() < numBins)
    {
        // At least N / 2 + 1 entries, so the four-bin loads in renderColumn never read past the
        // end.
        binCentres.resize ((size_t) std::max (numBins, fftSize / 2 + 1));
        for (size_t j = 0; j < binCentres.size(); ++j)
            binCentres[j] = (float) ((double) j * sampleRate / (double) fftSize);

        binCentresFftSize = fftSize;
        binCentresRate = sampleRate;
    }

    return binCentres.data();
}

void SpectrogramImageBuilder::updateClassicRowMap (const std::shared_ptr<const FrequencyScale::State>& scale, int scaleType,
                                                   int rows, int height, int fftSize, int usableBins, int nyquistBin, float binHz)
{
    auto& map = classicRows;

    // The scale state is compared by pointer, so any new state object rebuilds the map.
    if (map.scale == scale && map.scaleType == scaleType && map.rows == rows && map.height == height
        && map.fftSize == fftSize && map.usableBins == usableBins && map.binHz == binHz)
        return;

    map.scale = scale;
    map.scaleType = scaleType;
    map.rows = rows;
    map.height = height;
    map.fftSize = fftSize;
    map.usableBins = usableBins;
    map.binHz = binHz;
    map.lowBin.resize ((size_t) rows);
    map.highBin.resize ((size_t) rows);
    map.lowWeight.resize ((size_t) rows);
    map.highWeight.resize ((size_t) rows);

    const auto inverseBinHz = 1.0f / binHz;
    // Row 0 is position 1 (top, highest frequency) and row height - 1 position 0; with one row
    // every row maps to position 1.
    const auto rowScale = height > 1 ? 1.0f / (float) (height - 1) : 0.0f;
    const auto readable = [usableBins] (int k) { return k >= 0 && k < usableBins ? k : usableBins; };

    for (int y = 0; y < rows; ++y)
    {
        const auto f = scale->positionToFrequency (1.0f - (float) y * rowScale, scaleType);
        auto x = f * inverseBinHz;

        if (! (x >= 0.0f))
            x = 0.0f; // negative or not a number
        // The clamp keeps k within one bin past Nyquist; readable then sends any index outside the
        // frame to usableBins, the zero entry renderColumn appends.
        x = std::min (x, (float) (nyquistBin + 1));

        const auto k = (int) std::floor (x);
        const auto t = x - (float) k;
        // Raised-cosine weight of the upper bin: x = 10.25 gives k 10, t 0.25 and w about 0.146,
        // so the row reads 0.854 of bin 10 plus 0.146 of bin 11.
        const auto w = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::pi * t));

        // The DC bin never contributes: bin 0 reads as 0 on the lower side.
        map.lowBin[(size_t) y] = k != 0 ? readable (k) : usableBins;
        map.highBin[(size_t) y] = readable (std::min (k + 1, nyquistBin));
        map.lowWeight[(size_t) y] = 1.0f - w;
        map.highWeight[(size_t) y] = w;
    }
}

void SpectrogramImageBuilder::renderColumn (const SpectralFrame& source, Column& out)
{
    const auto h = getRingHeight();
    const auto numBins = source.getNumBins();

    // The analysis values this frame was made with; older frames may still be
    // queued after a size, hop or rate change.
    auto n = source.fftSize > 0 ? source.fftSize : 2 * (numBins - 1);
    auto sr = source.sampleRate;
    if (! (std::isfinite (sr) && sr > 0.0))
        sr = fftProcessor.sampleRate.load();
    // Missing metadata falls back in turn: N from the bin count (513 bins give 1024), the rate
    // from the processor, L as N - 1, the hop from the processor or else L, so the slot count
    // below never divides by zero.
    auto windowLength = source.windowLength > 0 ? source.windowLength : n - 1;
    auto hop = source.hopSize > 0 ? source.hopSize : fftProcessor.hopSize.load();
    if (hop <= 0)
        hop = std::max (1, windowLength);

    const auto enhanced = source.enhanced;
    const auto usableBins = std::min (numBins, n / 2 + 1); // never read past the last bin of the frame
    const auto nyquistBin = n / 2;

    // max (1, n) guards a frame with no bins, where n comes out as -2.
    const auto binHz = (float) (sr / (double) std::max (1, n));
    const auto nyquist = (float) sr * 0.5f;

    auto lowFraction = minFrequency.load();
    auto highFraction = maxFrequency.load();
    if (! std::isfinite (lowFraction)) lowFraction = 0.0f;
    if (! std::isfinite (highFraction)) highFraction = 0.0f;

    // The range settings are fractions of Nyquist: at 48000 Hz, 0.1 and 0.5 give 2400 to 12000 Hz;
    // non-finite settings count as 0, and high never falls below low.
    const auto lowHz = juce::jlimit (0.0f, nyquist, lowFraction * nyquist);
    const auto highHz = juce::jlimit (lowHz, nyquist, highFraction * nyquist);
    // Published for other threads and read back below as the Enhanced limits.
    minHz.store (lowHz);
    maxHz.store (highHz);

    {
        const auto current = frequencyScale.getState();
        // Only a change beyond approximatelyEqual resets the range, so listeners are not notified
        // for every frame.
        if (! juce::approximatelyEqual (current->minFrequency, lowHz)
            || ! juce::approximatelyEqual (current->maxFrequency, highHz))
            frequencyScale.setRange (lowHz, highHz); // notifies the listeners on this thread
    }

    const auto scale = frequencyScale.getState();
    const auto scaleType = frequencyScale.getScaleType();
    levelTable.update ({ floorDb.load(), ceilingDb.load() });
    const auto& levels = levelTable;

    // Time slots: pending columns for the reassigned placement, slot 0 = this column.
    const auto count = juce::jlimit (2, maximumTimeSlots,
                                     (int) std::ceil ((float) windowLength / (float) hop) + 1);
    // count is one slot for this column plus one per hop the window spans: L 2048 and hop 512 give
    // 4 + 1 = 5, clamped to 2..maximumTimeSlots. Advancing empties the slot emitted last time and
    // makes the next one current, with what earlier frames placed in it.
    advanceTimeSlots (count, h);
    auto* current = timeSlots.data() + (size_t) slotHead * (size_t) slotLength;
    const auto rows = slotLength;

    if (! enhanced)
    {
        // Classic frames overwrite the current slot outright, replacing anything earlier Enhanced
        // frames placed there.
        updateClassicRowMap (scale, scaleType, rows, h, n, usableBins, nyquistBin, binHz);

        // The extra entry, kept at 0, is where readable sends out-of-range bin indices.
        magnitudes.resize ((size_t) usableBins + 1);
        for (int j = 0; j < usableBins; ++j)
            magnitudes[(size_t) j] = source.bins[(size_t) j].magnitude;
        magnitudes[(size_t) usableBins] = 0.0f; // what out-of-range reads give

        const auto* mags = magnitudes.data();
        const auto* lowBin = classicRows.lowBin.data();
        const auto* highBin = classicRows.highBin.data();
        const auto* lowWeight = classicRows.lowWeight.data();
        const auto* highWeight = classicRows.highWeight.data();
        auto* dest = current;

        for (int y = 0; y < rows; ++y)
        {
            // A missing lower bin reads 0, and adding 0 to the (non-negative) upper part leaves it as it is.
            const auto m = highWeight[y] * mags[highBin[y]] + lowWeight[y] * mags[lowBin[y]];
            dest[y] = levels.fromMagnitude (m);
        }
    }
    else if (rows > 0)
    {
        // Reassigned placement: slot 0 already holds what earlier frames placed
        // into this column; this frame adds to whichever slots its energy belongs to.
        const auto halfL = windowLength / 2;
        // A bin's slot is round ((L / 2 + timeOffset) / hop): with L 2048 and hop 512, offset
        // -1024 goes to slot 0 (this column), 0 to slot 2 and +1024 to slot 4.
        const auto halfLength = (float) halfL;
        const auto hopLength = (float) hop;
        const auto lowLimit = minHz.load();
        const auto highLimit = maxHz.load();
        const auto lastRow = (float) (h - 1);
        const auto* centres = getBinCentres (n, sr, usableBins);
        const auto* bins = source.bins.data();

        slotOffsets.resize ((size_t) count);
        // slotOffsets[s] is where slot s, counted from the current one, starts inside timeSlots.
        for (int slot = 0; slot < count; ++slot)
            slotOffsets[(size_t) slot] = ((slotHead + slot) % count) * rows;

        // Three simple loops rather than one long one (few enough values for the
        // registers, no data-dependent jumps: with noise every test is a coin
        // toss): first the bins that fall into a slot and into the shown range,
        // then their value and row, then the updates of the slots, whose memory
        // reads can all overlap. A loop writes each item to the end of its list,
        // which grows only when the item passes (hence the room for four more).
        candidates.frequency.resize ((size_t) usableBins + 4);
        candidates.magnitude.resize ((size_t) usableBins + 4);
        candidates.slotOffset.resize ((size_t) usableBins + 4);
        auto* candidateFrequency = candidates.frequency.data();
        auto* candidateMagnitude = candidates.magnitude.data();
        auto* candidateSlotOffset = candidates.slotOffset.data();
        placements.resize ((size_t) usableBins);
        size_t numCandidates = 0;
        const auto numSlots = (unsigned) count;

        auto placeBin = [&] (int j)
        {
            const auto& bin = bins[j];
            const auto magnitude = bin.magnitude;
            const auto timeOffset = bin.timeOffset;
            const auto frequencyOffset = bin.frequencyOffset;

            // The tests are combined with & on bools, so no test branches.
            auto passes = magnitude > enhancedMagnitudeThreshold;
            passes &= (timeOffset >= -halfLength) & (timeOffset <= halfLength);

            // Computed even for failing bins; a NaN offset gives a huge unsigned slot, which the
            // min below keeps from indexing past slotOffsets.
            const auto slot = (unsigned) roundFloatToInt ((halfLength + timeOffset) / hopLength);
            passes &= slot < numSlots;
            passes &= (frequencyOffset > -binHz) & (frequencyOffset < binHz);

            const auto f = centres[j] + frequencyOffset;
            passes &= (f > lowLimit) & (f < highLimit);

            // Written whether or not the bin passes; only a pass advances numCandidates, so a
            // failing entry is overwritten by the next bin.
            candidateFrequency[numCandidates] = f;
            candidateMagnitude[numCandidates] = magnitude;
            candidateSlotOffset[numCandidates] = (std::uint32_t) slotOffsets[std::min (slot, numSlots - 1)];
            numCandidates += (size_t) passes;
        };

        // Bin 0 (DC) is never placed.
        int j = 1;

       #if JUCE_INTEL
        // The same tests on four bins at a time (the same operations, so the same results).
        static_assert (sizeof (SpectralBin) == 3 * sizeof (float));
        const auto threshold4 = _mm_set1_ps (enhancedMagnitudeThreshold);
        const auto halfLength4 = _mm_set1_ps (halfLength), negativeHalfLength4 = _mm_set1_ps (-halfLength);
        const auto hopLength4 = _mm_set1_ps (hopLength);
        const auto binHz4 = _mm_set1_ps (binHz), negativeBinHz4 = _mm_set1_ps (-binHz);
        const auto lowLimit4 = _mm_set1_ps (lowLimit), highLimit4 = _mm_set1_ps (highLimit);
        const auto count4 = _mm_set1_epi32 (count), minusOne4 = _mm_set1_epi32 (-1);
        alignas (16) float frequencies[4], magnitudes4[4];
        alignas (16) std::int32_t slots[4];

        for (; j + 4 <= usableBins; j += 4)
        {
            // SpectralBin is three packed floats, so v[3k], v[3k + 1] and v[3k + 2] are bin j +
            // k's magnitude, time offset and frequency offset.
            const auto* v = &bins[j].magnitude;
            const auto magnitude = _mm_setr_ps (v[0], v[3], v[6], v[9]);
            const auto timeOffset = _mm_setr_ps (v[1], v[4], v[7], v[10]);
            const auto frequencyOffset = _mm_setr_ps (v[2], v[5], v[8], v[11]);

            auto passes = _mm_cmpgt_ps (magnitude, threshold4);
            passes = _mm_and_ps (passes, _mm_and_ps (_mm_cmpge_ps (timeOffset, negativeHalfLength4),
                                                     _mm_cmple_ps (timeOffset, halfLength4)));

            // _mm_cvtps_epi32 rounds like roundFloatToInt; the signed 0 <= slot < count test below
            // replaces placeBin's unsigned one.
            const auto slot = _mm_cvtps_epi32 (_mm_div_ps (_mm_add_ps (halfLength4, timeOffset), hopLength4));
            const auto slotInside = _mm_and_si128 (_mm_cmpgt_epi32 (slot, minusOne4), _mm_cmplt_epi32 (slot, count4));
            passes = _mm_and_ps (passes, _mm_castsi128_ps (slotInside));
            passes = _mm_and_ps (passes, _mm_and_ps (_mm_cmpgt_ps (frequencyOffset, negativeBinHz4),
                                                     _mm_cmplt_ps (frequencyOffset, binHz4)));

            // Reads centres j to j + 3, all below usableBins.
            const auto f = _mm_add_ps (_mm_loadu_ps (centres + j), frequencyOffset);
            passes = _mm_and_ps (passes, _mm_and_ps (_mm_cmpgt_ps (f, lowLimit4), _mm_cmplt_ps (f, highLimit4)));

            const auto lanes = (unsigned) _mm_movemask_ps (passes);
            _mm_store_ps (frequencies, f);
            _mm_store_ps (magnitudes4, magnitude);
            // Failing lanes get slot 0, so the slotOffsets read stays in range.
            _mm_store_si128 (reinterpret_cast<__m128i*> (slots), _mm_and_si128 (slot, _mm_castps_si128 (passes)));

            for (int k = 0; k < 4; ++k)
            {
                candidateFrequency[numCandidates] = frequencies[k];
                candidateMagnitude[numCandidates] = magnitudes4[k];
                candidateSlotOffset[numCandidates] = (std::uint32_t) slotOffsets[(size_t) slots[k]];
                numCandidates += (lanes >> k) & 1u;
            }
        }
       #endif

        for (; j < usableBins; ++j)
            placeBin (j);

        // Each placement packs a timeSlots index shifted left by 9 with a level code; code 0 and
        // rows outside the column are dropped.
        const auto numPlaced = placeCandidates (candidates, numCandidates, levelTable, *scale, scaleType,
                                                lastRow, (unsigned) rows, placements.data());
        const auto* placement = placements.data();

        auto* values = timeSlots.data();
        for (size_t i = 0; i < numPlaced; ++i)
        {
            // High bits pick the cell, the low 9 bits the code; bins and frames that hit the same
            // cell keep the largest code.
            auto& target = values[placement[i] >> 9];
            target = std::max (target, (LevelCode) (placement[i] & 0x1ff));
        }
    }

    // Copied out of the current slot, which the next call's advanceTimeSlots empties and reuses as
    // the furthest slot.
    out.assign (current, current + rows);
}

size_t SpectrogramImageBuilder::placeCandidates (const Candidates& candidates, size_t numCandidates, const LevelTable& levels,
                                                 const FrequencyScale::State& scale, int scaleType, float lastRow,
                                                 unsigned numRows, std::uint32_t* placement) noexcept
{
    const auto* frequency = candidates.frequency.data();
    const auto* magnitude = candidates.magnitude.data();
    const auto* slotOffset = candidates.slotOffset.data();

    // Frequency to position as the scale computes it, for frequencies inside its table.
    const float* table = scaleType == FrequencyScale::linear        ? scale.linearTable.data()
                       : scaleType == FrequencyScale::logarithmic ? scale.logTable.data()
                                                                   : nullptr;
    const auto scaleLow = scale.minFrequency;
    const auto lastPoint = (float) (scale.tableSize - 1);
    // Table points per Hz. Example: 1025 points over 20..20020 Hz give 0.0512, so 1020 Hz lies at
    // x 51.2 and reads table[51] + 0.2 x (table[52] - table[51]).
    const auto tableStep = lastPoint / (scale.maxFrequency - scaleLow);
    const auto tableUsable = table != nullptr && scale.maxFrequency > scaleLow && scale.tableSize >= 2;
    size_t numPlaced = 0;
    size_t c = 0;

    auto keep = [&] (size_t index, unsigned row)
    {
        const auto code = levels.fromMagnitude (magnitude[index]);
        // The unsigned row turns a negative one into a huge value, which fails row < numRows.
        const auto passes = (code != 0) & (row < numRows);

        // Written whatever passes is: only a passing item is kept (counted).
        placement[numPlaced] = (slotOffset[index] + row) << 9 | code;
        numPlaced += (size_t) passes;
    };

   #if JUCE_INTEL
    // Four at a time: the same operations in the same order, so the same rows and values.
    if (tableUsable && levels.valid)
    {
        const auto low4 = _mm_set1_ps (scaleLow), step4 = _mm_set1_ps (tableStep), lastPoint4 = _mm_set1_ps (lastPoint);
        const auto lastRow4 = _mm_set1_ps (lastRow), one4 = _mm_set1_ps (1.0f), zero4 = _mm_setzero_ps();
        alignas (16) std::int32_t index[4], rows[4], codes[4];
        const auto* buckets = levels.buckets.data();
        const auto firstBucket4 = _mm_set1_epi32 ((int) LevelTable::firstBucket);
        const auto numBuckets4 = _mm_set1_epi32 ((int) LevelTable::numBuckets);
        const auto mixed4 = _mm_set1_epi32 (LevelTable::mixed);
        const auto minusOne4 = _mm_set1_epi32 (-1), allOnes4 = _mm_set1_epi32 (-1), zeroInt4 = _mm_setzero_si128();
        const auto numRows4 = _mm_set1_epi32 ((int) numRows);
        alignas (16) float positions[4];

        for (; c + 4 <= numCandidates; c += 4)
        {
            const auto f = _mm_loadu_ps (frequency + c);
            const auto x = _mm_mul_ps (_mm_sub_ps (f, low4), step4);
            const auto inTable = _mm_and_ps (_mm_cmpge_ps (x, zero4), _mm_cmplt_ps (x, lastPoint4)); // false for NaN
            // Lanes outside the table get x 0, so the gathers read table[0] and table[1]; they are
            // recomputed exactly afterwards.
            const auto xi = _mm_and_ps (x, inTable);
            const auto i = _mm_cvttps_epi32 (xi);
            const auto t = _mm_sub_ps (xi, _mm_cvtepi32_ps (i));
            _mm_store_si128 (reinterpret_cast<__m128i*> (index), i);

            // x < lastPoint keeps index + 1 inside the table.
            const auto ea = _mm_setr_ps (table[index[0]], table[index[1]], table[index[2]], table[index[3]]);
            const auto eb = _mm_setr_ps (table[index[0] + 1], table[index[1] + 1], table[index[2] + 1], table[index[3] + 1]);
            auto position = _mm_add_ps (ea, _mm_mul_ps (t, _mm_sub_ps (eb, ea)));

            if (const auto inside = _mm_movemask_ps (inTable); inside != 0xf) // rare: at the very ends of the range
            {
                _mm_store_ps (positions, position);
                for (int k = 0; k < 4; ++k)
                    if ((inside & (1 << k)) == 0)
                        positions[k] = scale.frequencyToPosition (frequency[c + (size_t) k], scaleType);
                position = _mm_load_ps (positions);
            }

            // Row = round (lastRow x (1 - position)): lastRow 511 and position 0.25 give 383.25,
            // row 383.
            const auto row = _mm_cvtps_epi32 (_mm_mul_ps (lastRow4, _mm_sub_ps (one4, position)));

            // Values through the level table, where it holds them (as LevelTable::fromMagnitude).
            const auto m = _mm_loadu_ps (magnitude + c);
            const auto bucketIndex = _mm_sub_epi32 (_mm_srli_epi32 (_mm_castps_si128 (m), LevelTable::bucketShift), firstBucket4);
            const auto inBuckets = _mm_and_si128 (_mm_cmpgt_epi32 (bucketIndex, minusOne4), _mm_cmplt_epi32 (bucketIndex, numBuckets4));
            // Lanes outside the buckets read bucket 0, which is in range, and are not trusted.
            _mm_store_si128 (reinterpret_cast<__m128i*> (index), _mm_and_si128 (bucketIndex, inBuckets));

            const auto& b0 = buckets[index[0]];
            const auto& b1 = buckets[index[1]];
            const auto& b2 = buckets[index[2]];
            const auto& b3 = buckets[index[3]];
            const auto below = _mm_setr_epi32 (b0.below, b1.below, b2.below, b3.below);
            const auto above = _mm_setr_epi32 (b0.above, b1.above, b2.above, b3.above);
            const auto reachesThreshold = _mm_castps_si128 (_mm_cmpge_ps (m, _mm_setr_ps (b0.threshold, b1.threshold, b2.threshold, b3.threshold)));
            auto code = _mm_or_si128 (_mm_and_si128 (reachesThreshold, above), _mm_andnot_si128 (reachesThreshold, below));
            const auto tableHolds = _mm_andnot_si128 (_mm_cmpeq_epi32 (below, mixed4), inBuckets);

            // If any lane lies outside the buckets or in a mixed bucket, all four codes are
            // converted exactly.
            if (_mm_movemask_ps (_mm_castsi128_ps (tableHolds)) != 0xf) // rare: converted exactly
            {
                _mm_store_si128 (reinterpret_cast<__m128i*> (codes), code);
                for (int k = 0; k < 4; ++k)
                    codes[k] = levels.fromMagnitude (magnitude[c + (size_t) k]);
                code = _mm_load_si128 (reinterpret_cast<const __m128i*> (codes));
            }

            // Kept only with a non-zero code and a row in [0, numRows), as in keep.
            const auto passes = _mm_and_si128 (_mm_andnot_si128 (_mm_cmpeq_epi32 (code, zeroInt4), allOnes4),
                                               _mm_and_si128 (_mm_cmpgt_epi32 (row, minusOne4), _mm_cmplt_epi32 (row, numRows4)));
            const auto packed = _mm_or_si128 (_mm_slli_epi32 (_mm_add_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (slotOffset + c)), row), 9), code);
            _mm_store_si128 (reinterpret_cast<__m128i*> (rows), packed);
            const auto kept = (unsigned) _mm_movemask_ps (_mm_castsi128_ps (passes));

            for (int k = 0; k < 4; ++k)
            {
                placement[numPlaced] = (std::uint32_t) rows[k];
                numPlaced += (kept >> k) & 1u;
            }
        }
    }
   #endif

    // Candidates left after the groups of four, or every candidate without the vector path.
    for (; c < numCandidates; ++c)
    {
        const auto f = frequency[c];
        const auto x = (f - scaleLow) * tableStep;
        const auto inTable = tableUsable & (x >= 0.0f) & (x < lastPoint); // false for NaN
        auto position = 0.0f;

        if (inTable)
        {
            const auto i = (int) x;
            const auto t = x - (float) i;
            position = table[i] + t * (table[i + 1] - table[i]);
        }
        else // rare: at the very ends of the range
        {
            position = scale.frequencyToPosition (f, scaleType);
        }

        keep (c, (unsigned) roundFloatToInt (lastRow * (1.0f - position)));
    }

    return numPlaced;
}

void SpectrogramImageBuilder::advanceTimeSlots (int count, int length)
{
    if (count != slotCount || length != slotLength)
    {
        // Keep what the slots that remain hold (as far as their rows remain), in order.
        std::vector<LevelCode> resized ((size_t) count * (size_t) length, 0);
        // After a height change runPass sets slotCount to 0, so nothing is kept and the modulo in
        // the copy never runs with a zero divisor.
        const auto keptRows = (size_t) std::min (length, slotLength);

        for (int s = 0; s < std::min (count, slotCount); ++s)
        {
            const auto* from = timeSlots.data() + (size_t) ((slotHead + s) % slotCount) * (size_t) slotLength;
            std::copy (from, from + keptRows, resized.data() + (size_t) s * (size_t) length);
        }

        timeSlots = std::move (resized);
        slotCount = count;
        slotLength = length;
        // The kept slots now start at index 0.
        slotHead = 0;
    }

    // Slot 0 (the column that went out last) becomes the last slot, emptied.
    auto* leaving = timeSlots.data() + (size_t) slotHead * (size_t) slotLength;
    std::fill (leaving, leaving + slotLength, (LevelCode) 0);
    // The next slot, which frames have been filling ahead of time, becomes current.
    slotHead = (slotHead + 1) % slotCount;
}

//==============================================================================
void SpectrogramImageBuilder::pushColumns (int numColumns)
{
    // Without a ring the columns are dropped and no sequence numbers are used.
    if (numColumns <= 0 || ! ringImage.isValid())
        return;

    const auto map = getColourMap(); // held until the end of the batch
    const auto ringWidth = getRingWidth();
    const auto height = getRingHeight();
    const auto visible = ringImage.getVisibleWidth();
    const auto floor = floorDb.load();
    const auto ceiling = ceilingDb.load();

    // Entry 0 is the zero colour, entry 1 + i colour-map entry i (see LevelCode).
    juce::PixelARGB palette[numLevelCodes];
    // A map with fewer entries repeats its last colour; a null or empty map paints background for
    // every code.
    const auto paletteSize = map != nullptr ? std::min (map->lookupTable.size(), (int) ColourMap::lookupTableSize) : 0;
    for (int i = 0; i < ColourMap::lookupTableSize; ++i)
        palette[i + 1] = (paletteSize > 0 ? map->lookupTable[std::min (i, paletteSize - 1)] : backgroundColour).getPixelARGB();

    // Code 0 is background, except with floor above ceiling, where it takes the map's last colour.
    palette[0] = ((floor > ceiling && paletteSize > 0) ? map->lookupTable[paletteSize - 1] : backgroundColour).getPixelARGB();

    const auto scroll = lastScrollMode;
    // Static writing stays within the half holding writePosition and wraps inside it: visible 300
    // and writePosition 590 give base 300 and r 290, so 15 columns go to 590..599 and 300..304.
    const auto base = writePosition < visible ? 0 : visible;
    const auto r = writePosition - base;

    pushX.clear();
    pushSources.clear();

    for (int k = 0; k < numColumns; ++k)
    {
        const auto x = scroll ? (writePosition + k) % ringWidth : base + (r + k) % visible;
        // Every pushed column gets its sequence number, drawn or not, so publish knows which ring
        // columns changed.
        columnSequence[(size_t) x] = nextColumnSequence + k;
        const auto& column = columns[(size_t) k];

        if ((int) column.size() != height)
            continue; // a column of another height keeps its place but draws nothing

        pushX.push_back (x);
        pushSources.push_back (column.data());
    }

    if (! pushX.empty())
    {
        // Row by row, so that each pixel row of the ring is visited once per batch
        // rather than once per column.
        juce::Image::BitmapData pixels (ringImage.getImage(), 0, 0, ringWidth, height, juce::Image::BitmapData::writeOnly);
        jassert (pixels.pixelStride == (int) sizeof (juce::PixelARGB));

        const auto drawn = pushX.size();
        const auto* xs = pushX.data();
        const auto* const* sources = pushSources.data();

        for (int y = 0; y < height; ++y)
        {
            auto* line = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));

            for (size_t k = 0; k < drawn; ++k)
                line[xs[k]] = palette[sources[k][y]];
        }
    }

    nextColumnSequence += numColumns;
    // The same wrap as above, so a Static sweep never leaves its half.
    writePosition = scroll ? (writePosition + numColumns) % ringWidth : base + (r + numColumns) % visible;

    if (juce::Time::getMillisecondCounterHiRes() - lastPublishTime.load() >= publishIntervalMs)
        publish();
}

bool SpectrogramImageBuilder::hasUnpublishedPicture() const noexcept
{
    // True after new columns or a new generation (resize or mode switch) since the last
    // publication.
    return ringImage.isValid()
        && (publishedSequence != nextColumnSequence || publishedGeneration != ringGeneration);
}

void SpectrogramImageBuilder::publish()
{
    if (! ringImage.isValid())
        return;

    // The interval restarts even when publication comes from publishPending or the idle path.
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
    // Example: visible 800 gives slots 1000 wide, 200 columns of room for the picture to move
    // right.
    auto& slot = imageBuffer.getProducerSlot();

    // A slot of another size gets a new image.
    if (! slot.image.isValid() || slot.image.getWidth() != slotWidth || slot.image.getHeight() != height)
    {
        slot.image = juce::Image (juce::Image::ARGB, slotWidth, height, false, imageType);
        slot.contentGeneration = 0;
    }

    const auto layout = scroll ? scrollLayout : staticLayout;
    const auto upTo = nextColumnSequence;
    // Each slot keeps its own firstColumn, filledUpTo, layout and generation, so whichever slot
    // the buffer hands out is brought up to date from what that slot last received.
    const auto sameContent = slot.contentGeneration == ringGeneration && slot.layout == layout;

    // Copies the ring columns of sequence range [from, to) that the slot lacks.
    auto copyChangedRange = [&] (int ringStart, int destStart, int width, std::int64_t since)
    {
        // Copies each maximal run of ring columns with sequence >= since in one call; older and
        // never-written (-1) columns are skipped.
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

        // Whole picture again when the slot holds other content, when the picture would start left
        // of the slot, or when the newest column would pass its end. Example: visible 800, width
        // 1000, firstColumn 5000, filled up to 5800: at upTo 5950 only 5800..5949 are copied, to
        // slot columns 800..949; at upTo 6001 the picture is recopied with firstColumn 5201.
        if (! sameContent || pictureStart < slot.firstColumn || upTo - slot.firstColumn > slotWidth)
            slot.firstColumn = pictureStart;
        else
            copyFrom = std::max (slot.filledUpTo, pictureStart);

        // Sequence range [copyFrom, upTo) -> ring columns (wrapping) -> slot columns.
        auto s = copyFrom;
        while (s < upTo)
        {
            // Each run ends at the ring's right edge, where the sequence wraps to ring column 0.
            const auto ringX = wrap (s - scrollOrigin, ringWidth);
            const auto run = (int) std::min<std::int64_t> (upTo - s, ringWidth - ringX);
            SpectrogramImage::copyColumns (ring, ringX, slot.image, (int) (s - slot.firstColumn), run);
            s += run;
        }

        // In the example above the picture starts at slot column 150.
        slot.pictureArea = { (int) (pictureStart - slot.firstColumn), 0, visible, height };
    }
    else
    {
        // Static: the picture is the whole half that the sweep is in.
        const auto windowStart = writePosition < visible ? 0 : visible;
        lastWindowStart = windowStart;

        // The whole half is copied when content or half changed; otherwise only columns written
        // since the slot's last fill.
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

    // Until more columns or a new generation arrive, hasUnpublishedPicture stays false.
    publishedSequence = upTo;
    publishedGeneration = ringGeneration;
    imageBuffer.publish();
}
} // namespace vk::nure
