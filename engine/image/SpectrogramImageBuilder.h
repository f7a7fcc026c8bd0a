#pragma once

#include "engine/analysis/SpectralFrame.h"
#include "engine/analysis/SpectralFrameView.h"
#include "engine/colour/ColourMap.h"
#include "engine/image/ClassicColumnRenderer.h"
#include "engine/image/FrequencyScale.h"
#include "engine/image/ImageTripleBuffer.h"
#include "engine/image/LevelCodeTable.h"
#include "engine/image/ReassignedPlacement.h"
#include "engine/image/SpectrogramRing.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vk::nure
{
class FFTProcessor;

/** Thread "ima": turns the spectral frames of the analysis thread into image
    columns (one frame, or the element-wise maximum of several, per column),
    colours them into a ring image twice as wide as the view, and publishes the
    visible part of the ring through an ImageTripleBuffer to the view.

    The work is done by its parts: LevelCodeTable (levels to colour codes),
    ClassicColumnRenderer and ReassignedPlacement (a frame's column in either
    mode, with the pending columns; both are told where the frame lands by its
    PictureGeometry), SpectrogramRing (the ring, its resizing and publication). The builder holds the settings, takes the frames and
    runs the thread, which sleeps until "ana" has queued frames (or until a
    newer picture is due for publication).

    Every frame is drawn with the FFT size, window length, hop and sample rate
    it was made with. The builder owns the FrequencyScale that maps image rows
    to frequencies and keeps its range equal to the shown range.

    The builder can also be driven without its thread (tests, benchmarks, the
    render tool): processPass() does one pass of the thread's loop.
*/
class SpectrogramImageBuilder : public juce::Thread,
                                private juce::Thread::Listener
{
public:
    /** Sizes beyond these are limited (a larger request would only exhaust memory). */
    static constexpr int maximumImageWidth = 8192;
    static constexpr int maximumImageHeight = 4096;
    /** Enhanced placement spreads a frame over at most this many pending columns. */
    static constexpr int maximumTimeSlots = ReassignedPlacement::maximumSlots;
    static constexpr double publishIntervalMs = 8.0;

    /** The clock the publication interval is measured with: milliseconds on any monotonic
        scale (juce::Time::getMillisecondCounterHiRes unless replaced). */
    using Clock = double (*)() noexcept;

    /** Any thread but the audio thread (the processor's, which hosts create on a thread of
        their own). The thread is created, not started. */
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
    /** Fraction of the Nyquist frequency (parameter percent x 0.01). A changed value wakes
        "ima", which shows the new range at once, whether frames arrive or not. */
    void setMinFrequency (float fraction) noexcept;
    void setMaxFrequency (float fraction) noexcept;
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
    /** Any thread: the size last asked for with setImageSize (applied by "ima" on its next pass). */
    int getRequestedImageWidth() const noexcept { return requestedWidth.load(); }
    int getRequestedImageHeight() const noexcept { return requestedHeight.load(); }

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
        is, brings the frequency scale to the range asked for at the analysis'
        current rate and publishes a picture that is newer than the last
        published one). */
    void processPass();

    /** Same thread rules as processPass: one pass with these frames instead of the queue's. */
    void processFrames (const SpectralFrame* frames, int numFrames);

    /** Same thread rules as processPass: publishes at once when the ring holds
        columns that were not published yet; returns true when it published. */
    bool publishPending();

    /** Same thread rules as processPass: replaces the clock (null restores the default), so
        that a test decides when a publication is due instead of racing the real clock. */
    void setClock (Clock newClock) noexcept;

    /** Inspection, same thread rules as processPass. */
    int getWritePosition() const noexcept { return ring.getWritePosition(); }
    int getPendingFrameCount() const noexcept { return pendingFrameCount; }
    /** The ring as an image (column x, row y); a copy made for inspection. */
    const juce::Image& getRingImage() { return ring.getInspectionImage(); }
    /** First ring column of the last published picture. */
    int getLastWindowStart() const noexcept { return ring.getLastWindowStart(); }

    void run() override;

private:
    using Code = LevelCodeTable::Code;

    void exitSignalSent() override;

    template <typename FrameSource>
    void runPass (int numFrames, FrameSource&& takeFrame);

    void updateImageSize();
    /** "ima": the range shown for audio at this rate, from the fractions asked for; the
        frequency scale is brought to it when it differs. Returns the range (lowest, highest Hz). */
    std::pair<float, float> updateShownRange (double sampleRate);
    void renderColumn (const SpectralFrameView& source);
    void completeColumn (const Code* codes);
    const float* getBinCentres (int fftSize, double sampleRate, int numBins);
    void publishIfDue();
    int getMillisecondsUntilPublication() const;
    double now() const noexcept { return clock(); }

    FrequencyScale frequencyScale;
    std::atomic<int> framesPerColumn { 1 };
    std::atomic<float> floorDb { 1.0e-7f };
    std::atomic<float> ceilingDb { 0.0f };
    std::atomic<bool> scrollMode { false };
    std::atomic<float> minFrequency { 0.0f }, maxFrequency { 0.0f };
    std::atomic<float> minHz { 0.0f }, maxHz { 20000.0f };
    int pendingFrameCount = 0;
    juce::SoftwareImageType imageType;
    SpectrogramRing ring;
    FFTProcessor& fftProcessor;

    // The parts that make a column.
    LevelCodeTable levels;
    ClassicColumnRenderer classic;
    ReassignedPlacement placement;
    std::vector<Code> accumulator; // running maximum of the unfinished column
    int columnHeight = 0;          // row count of the pending columns
    std::vector<float> binCentres; // centre frequency of every bin, in Hz
    int binCentresFftSize = 0;
    double binCentresRate = 0.0;
    std::vector<float> frameValues; // a SpectralFrame laid out as a view

    // The colours of the current pass, checked when its first column is written.
    SpectrogramRing::Palette palette;
    std::shared_ptr<ColourMap> paletteMap; // the map the palette was made from
    bool paletteInverted = false;          // its zero colour is the map's last one
    bool paletteReady = false;             // checked in this pass
    const juce::Colour backgroundColour { juce::Colours::black };

    mutable std::mutex colourMapLock; // held only to copy or swap the pointer
    std::shared_ptr<ColourMap> colourMap;

    ImageTripleBuffer imageBuffer;
    std::atomic<int> requestedWidth { 0 }, requestedHeight { 0 };
    std::atomic<int> imageWidth { 0 }, imageHeight { 0 };
    std::atomic<double> lastPublishTime { 0.0 };
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrogramImageBuilder)
};
} // namespace vk::nure
