#pragma once

#include "engine/analysis/ColourMap.h"
#include "engine/analysis/FrequencyScale.h"
#include "engine/analysis/ImageTripleBuffer.h"
#include "engine/analysis/SpectralFrame.h"
#include "engine/analysis/SpectrogramImage.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vk::nure
{
class FFTProcessor;

/** Thread "ima": turns the spectral frames of the analysis thread into image
    columns of normalised levels (one frame, or the element-wise maximum of
    several, per column), colours them into a ring image twice as wide as the
    view, and publishes the visible part of the ring through an
    ImageTripleBuffer to the view.

    Every frame is drawn with the FFT size, window length, hop and sample rate
    it was made with. The builder owns the FrequencyScale that maps image rows
    to frequencies and keeps its range equal to the shown range.

    The builder can also be driven without its thread (tests, benchmarks, the
    render tool): processPass() does one pass of the thread's loop.
*/
class SpectrogramImageBuilder : public juce::Thread
{
public:
    /** Sizes beyond these are limited (a larger request would only exhaust memory). */
    static constexpr int maximumImageWidth = 8192;
    static constexpr int maximumImageHeight = 4096;
    /** Enhanced placement spreads a frame over at most this many pending columns. */
    static constexpr int maximumTimeSlots = 512;
    static constexpr double publishIntervalMs = 8.0;

    /** Message thread. The thread is created, not started. */
    explicit SpectrogramImageBuilder (FFTProcessor& processorToUse);

    /** Stops the thread (1000 ms time-out). */
    ~SpectrogramImageBuilder() override;

    //==============================================================================
    // Settings: any thread (the message thread in the plug-in); each is one atomic store,
    // taking effect at the next column or pass.
    void setFramesPerColumn (int frames) noexcept { framesPerColumn.store (frames); }
    void setFloorDb (float db) noexcept { floorDb.store (db); }
    void setCeilingDb (float db) noexcept { ceilingDb.store (db); }
    void setScrollMode (bool shouldScroll) noexcept { scrollMode.store (shouldScroll); }
    /** Fraction of the Nyquist frequency (parameter percent x 0.01). */
    void setMinFrequency (float fraction) noexcept { minFrequency.store (fraction); }
    void setMaxFrequency (float fraction) noexcept { maxFrequency.store (fraction); }
    /** The visible image size in pixels; negative values count as 0, large ones are limited. */
    void setImageSize (int width, int height) noexcept;

    /** Message thread. 0 linear, 1 logarithmic; notifies the scale's listeners on this thread when it changed. */
    void setFrequencyScaleType (int type);

    /** Message thread. Swaps in a new colour map (a null map is ignored); the
        previous one is released after the lock, or later by "ima" when it is
        still colouring with it. */
    void setColourMap (std::unique_ptr<ColourMap> newMap);

    /** Any thread. A copy of the current colour map pointer. */
    std::shared_ptr<ColourMap> getColourMap() const;

    /** Any thread: the row/frequency mapping (ruler, mouse readout). */
    FrequencyScale& getFrequencyScale() noexcept { return frequencyScale; }
    const FrequencyScale& getFrequencyScale() const noexcept { return frequencyScale; }

    int getFramesPerColumn() const noexcept { return framesPerColumn.load(); }
    float getFloorDb() const noexcept { return floorDb.load(); }
    float getCeilingDb() const noexcept { return ceilingDb.load(); }
    bool isScrollMode() const noexcept { return scrollMode.load(); }
    float getMinFrequency() const noexcept { return minFrequency.load(); }
    float getMaxFrequency() const noexcept { return maxFrequency.load(); }
    int getImageWidth() const noexcept { return imageWidth.load(); }
    int getImageHeight() const noexcept { return imageHeight.load(); }

    //==============================================================================
    /** Message thread (the view's paint): takes the newest published picture,
        when there is one, and returns the picture now held (V x H pixels; null
        before the first publication). The returned image shares the slot's
        pixels: paint it before calling again. */
    juce::Image getNewestImage();

    /** Message thread: the consumer side itself. */
    ImageTripleBuffer& getImageBuffer() noexcept { return imageBuffer; }

    //==============================================================================
    /** "ima", or any one thread while the thread is not running: one pass of the
        loop (takes every frame ready in the analysis' frame queue, or, when none
        is, publishes a picture that is newer than the last published one). */
    void processPass();

    /** Same thread rules as processPass: one pass with these frames instead of the queue's. */
    void processFrames (const SpectralFrame* frames, int numFrames);

    /** Same thread rules as processPass: publishes at once when the ring holds
        columns that were not published yet; returns true when it published. */
    bool publishPending();

    /** Inspection, same thread rules as processPass. */
    int getWritePosition() const noexcept { return writePosition; }
    int getPendingFrameCount() const noexcept { return pendingFrameCount; }
    const juce::Image& getRingImage() const noexcept { return ringImage.getImage(); }
    /** First ring column of the last published picture. */
    int getLastWindowStart() const noexcept { return lastWindowStart; }

    void run() override;

private:
    /** A column value: 0 when the level is not above 0 (drawn in the zero colour),
        else 1 + the colour-map entry of the level. The mapping from level to code
        keeps the order of levels, so the maximum of codes is the code of the
        maximum level, and colouring is one table look-up per pixel. */
    using LevelCode = std::uint16_t;
    using Column = std::vector<LevelCode>;
    static constexpr int numLevelCodes = ColourMap::lookupTableSize + 1;

    /** Normalised level to column value, for the current floor and ceiling. */
    struct LevelCoder
    {
        float floor = 0.0f, ceiling = 0.0f;

        LevelCode fromDb (float db) const noexcept;
        LevelCode fromMagnitude (float magnitude) const noexcept;
    };

    /** Magnitude to column value without a logarithm: the positive floats are
        cut into buckets of 1/256 octave (by their bit patterns), and each bucket
        holds the value its magnitudes get, or the one magnitude inside it where
        the value steps up or down. Magnitudes outside the table, and the rare
        bucket with more than one step, are converted exactly. The buckets are
        computed with the exact conversion, so both give the same values; they
        are rebuilt when the floor or the ceiling changes. */
    struct LevelTable
    {
        static constexpr int bucketShift = 15;                        // keeps 8 mantissa bits
        static constexpr std::uint32_t firstBucket = (127u - 24u) << 8; // 2^-24 (below the Enhanced threshold)
        static constexpr std::uint32_t numBuckets = 40u << 8;          // up to 2^16
        static constexpr LevelCode mixed = 0xffff;

        struct Bucket
        {
            float threshold;        // magnitudes at or above it get above, the others below
            LevelCode below, above; // below == mixed: convert exactly
        };

        LevelCoder coder;
        bool valid = false;
        std::vector<Bucket> buckets;

        void update (const LevelCoder& newCoder);
        LevelCode fromMagnitude (float magnitude) const noexcept;
    };

    /** Classic rendering: for every row, the two bins it reads and their weights.
        They depend only on the scale, the height, the FFT length and the rate,
        so they are computed once per change of those, not per frame. */
    struct ClassicRowMap
    {
        std::shared_ptr<const FrequencyScale::State> scale;
        int scaleType = -1, rows = -1, height = -1, fftSize = -1, usableBins = -1;
        float binHz = 0.0f;
        std::vector<int> lowBin, highBin; // usableBins stands for "reads 0"
        std::vector<float> lowWeight, highWeight;
    };

    template <typename FrameSource>
    void runPass (int numFrames, FrameSource&& takeFrame);

    void applyDrawModeChange();
    void updateImageSize();
    void renderColumn (const SpectralFrame& source, Column& out);
    void updateClassicRowMap (const std::shared_ptr<const FrequencyScale::State>& scale, int scaleType, int rows,
                              int height, int fftSize, int usableBins, int nyquistBin, float binHz);
    const float* getBinCentres (int fftSize, double sampleRate, int numBins);
    void advanceTimeSlots (int count, int length);
    struct Candidates;
    /** Value and row of each candidate bin; returns how many passed (written first to placement). */
    static size_t placeCandidates (const Candidates& candidates, size_t numCandidates, const LevelTable& levels,
                                   const FrequencyScale::State& scale, int scaleType, float lastRow,
                                   unsigned numRows, std::uint32_t* placement) noexcept;
    void pushColumns (int numColumns);
    void publish();
    bool hasUnpublishedPicture() const noexcept;
    void startNewGeneration() noexcept;
    int getRingWidth() const noexcept { return ringImage.getWidth(); }
    int getRingHeight() const noexcept { return ringImage.getHeight(); }

    FrequencyScale frequencyScale;
    std::atomic<int> framesPerColumn { 1 };
    std::atomic<float> floorDb { 1.0e-7f };
    std::atomic<float> ceilingDb { 0.0f };
    std::atomic<bool> scrollMode { false };
    bool lastScrollMode = false;
    std::atomic<float> minFrequency { 0.0f }, maxFrequency { 0.0f };
    std::atomic<float> minHz { 0.0f }, maxHz { 20000.0f };
    int writePosition = 0;
    int pendingFrameCount = 0;
    juce::SoftwareImageType imageType;
    SpectrogramImage ringImage;
    FFTProcessor& fftProcessor;
    SpectralFrame frame;
    // Time slots, all in one block: slot s (0 = next column out) is the
    // slotLength values from (slotHead + s) mod slotCount times slotLength, so
    // moving on by one column only moves slotHead.
    std::vector<LevelCode> timeSlots;
    int slotCount = 0, slotLength = 0, slotHead = 0;
    std::vector<Column> columns;
    Column accumulator, scratchColumn;
    int columnHeight = 0; // row count of the pending columns (accumulator, time slots)
    const juce::Colour backgroundColour { juce::Colours::black };

    // Per-frame work tables, rebuilt only when what they depend on changes.
    LevelTable levelTable;
    ClassicRowMap classicRows;
    std::vector<float> magnitudes;  // Classic: the frame's magnitudes and a trailing 0
    std::vector<float> binCentres;  // centre frequency of every bin, in Hz
    int binCentresFftSize = 0;
    double binCentresRate = 0.0;
    std::vector<int> slotOffsets;                // Enhanced: first value of every time slot
    struct Candidates
    {
        std::vector<float> frequency, magnitude;
        std::vector<std::uint32_t> slotOffset;
    };
    Candidates candidates;                       // Enhanced: bins inside the slots and the range
    std::vector<std::uint32_t> placements;       // Enhanced: value index << 9 | code, per placed bin
    std::vector<int> pushX;                      // ring column of each pushed column
    std::vector<const LevelCode*> pushSources;   // the pushed columns that get drawn

    mutable std::mutex colourMapLock; // held only to copy or swap the pointer
    std::shared_ptr<ColourMap> colourMap;

    ImageTripleBuffer imageBuffer;
    std::atomic<int> requestedWidth { 0 }, requestedHeight { 0 };
    std::atomic<int> imageWidth { 0 }, imageHeight { 0 };
    std::atomic<double> lastPublishTime { 0.0 };

    // Incremental publishing: every column written gets the next sequence number;
    // each triple-buffer slot remembers up to which number it holds the ring, so a
    // publication copies only what changed since that slot was last filled.
    std::vector<std::int64_t> columnSequence; // per ring column: number of its last write
    std::int64_t nextColumnSequence = 0;
    std::int64_t scrollOrigin = 0;   // Scroll mode: sequence number that maps to ring column 0
    std::uint64_t ringGeneration = 1; // changes whenever the ring changes as a whole
    std::int64_t publishedSequence = 0;
    std::uint64_t publishedGeneration = 0;
    int lastWindowStart = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrogramImageBuilder)
};
} // namespace vk::nure
