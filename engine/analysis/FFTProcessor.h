#pragma once

#include "engine/analysis/AnalysisSettings.h"
#include "engine/analysis/FifoBuffer.h"
#include "engine/analysis/RealFft.h"
#include "engine/analysis/SpectralFrame.h"
#include "engine/analysis/WakeEvent.h"
#include "framework/CallbackGuard.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vk::nure
{
/** Thread "ana": turns the mono samples that the audio thread queues into one
    SpectralFrame per hop, with the magnitudes of a windowed real FFT and, in
    mode "Enhanced", each bin's time-frequency reassignment offsets (three
    transforms: with the window, its time derivative and the time-weighted
    window).

    The analysis size follows a request that the audio thread writes under a
    short spin lock (never waited on by the audio thread); everything else that
    crosses threads is a single atomic value.

    The transforms run on FFTW directly (RealFft: aligned buffers, out of place,
    plans made once per size per process), and each frame's bins are written
    once, straight into the frame-queue slot that "ima" reads. "ana" wakes
    "ima" when it has queued frames (waitForFrames).
*/
class FFTProcessor : public juce::Thread,
                     private juce::Thread::Listener
{
public:
    static constexpr int sampleFifoCapacity = 163840;
    static constexpr int frameFifoCapacity = 50;
    static constexpr int maximumWindowLength = 8191;
    /** The largest transform: the largest window without zero padding (the
        processor never asks for padding; a padded request is analysed
        unpadded where it would exceed this). */
    static constexpr int maximumFftLength = 8192;
    static constexpr int maximumBins = maximumFftLength / 2 + 1;

    /** Builds the default analysis (window 1023, N = 1024, Hann) and starts the thread. */
    FFTProcessor();

    /** Stops the thread (1000 ms) and cancels a pending sample-rate notification; one under
        way on the message thread (the host's thread may delete the processor) ends first. */
    ~FFTProcessor() override;

    //==============================================================================
    /** Message thread: called with the new rate after a sample-rate change. */
    std::function<void (double)> onSampleRateChanged;

    std::atomic<bool> freeze { false };    ///< audio thread writes; while set, nothing is queued
    std::atomic<bool> enhanced { false };  ///< audio thread writes; "ana" reads once per hop
    std::atomic<float> floorGain { 0.0f }; ///< message thread writes; bins at or below it get magnitude 0
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> hopSize { 0 }; ///< message thread writes; 0 means no analysis
    std::atomic<int> fftSize { 0 }; ///< N in use; "ana" writes

    //==============================================================================
    /** Thread that prepares the processor (host's choice), only with a rate above 0.
        Stores a rate that differs, wakes the frame waiter ("ima" shows the range at that
        rate) and posts onSampleRateChanged to the message thread. */
    void prepareToPlay (double newSampleRate);

    /** Audio thread. Requests a new window length; the request is written under
        the settings lock, taken with a try: when "ana" holds it, the request is
        simply written again with the next block. */
    void setWindowLength (int windowLength) noexcept;

    /** Message thread. */
    void setHopSize (int newHopSize) noexcept;

    /** Any thread. The window length in use. */
    int getWindowLength() const noexcept { return currentWindowLength.load (std::memory_order_acquire); }

    /** Any thread. Number of bins of the analysis in use (N/2 + 1). */
    int getNumBins() const noexcept { return fftSize.load() / 2 + 1; }

    /** "ima" (the frame queue's only reader). */
    bool popFrame (SpectralFrame& out) { return frameFifo.pop (out); }

    /** "ima" (the frame queue's only reader): the oldest frame where it lies in
        the queue, or null when none is queued; it stays valid, and is never
        written by "ana", until releaseFrame(). */
    const FifoBuffer<SpectralFrame>::Slot* claimFrame() noexcept { return frameFifo.claimOldest(); }

    /** "ima", after a claimFrame() that returned a frame: the frame is consumed. */
    void releaseFrame() noexcept { frameFifo.releaseOldest(); }

    /** "ima" (the one thread that waits for frames): sleeps until "ana" has
        queued frames since the last wait, until wakeFrameWaiter(), or until the
        timeout (ms, -1 for none). True when woken rather than timed out. */
    bool waitForFrames (int timeoutMs) noexcept { return framesReady.wait (timeoutMs); }

    /** Any thread: ends the current or next waitForFrames() at once. */
    void wakeFrameWaiter() noexcept { framesReady.signal(); }

    /** Any thread. Frames waiting in the frame queue. */
    int getNumFramesReady() const noexcept { return frameFifo.getNumReady(); }

    /** Any thread. Samples waiting in the sample queue. */
    int getNumSamplesReady() const noexcept { return sampleFifo.getNumReady(); }

    /** Message thread. Drops everything queued in both queues; the next frame is made only
        once the window holds nothing but samples that arrived after this call (what the
        window held before would meet the new samples at a jump, a bright column from top to
        bottom of the picture). */
    void flushFifos() noexcept;

    /** Audio thread. Unless frozen, queues the samples (dropping the oldest when
        full) and wakes "ana" once a hop or a window of samples is waiting. */
    void pushSamples (const float* samples, int count) noexcept;

    /** Audio thread. As pushSamples, for the average of numChannels channels,
        averaged straight into the queue (one pass, no intermediate buffer). */
    void pushAveragedSamples (const float* const* channels, int numChannels, int count) noexcept;

    /** "ana" (or a test or benchmark that has not started the thread): applies a
        pending size request and turns every complete hop into a frame. */
    void processPendingSamples();

    /** "ana" only (tests and benchmarks call it on a processor whose thread is stopped). */
    void applyPendingSettings();

    /** The numerical time derivative of a window (end steps and linear ramp
        removed, central difference, ramp and steps added back). */
    static std::vector<float> computeWindowDerivative (const std::vector<float>& w);

    /** Read-only views for tests. "ana" only, or while the thread is stopped. */
    const std::vector<float>& getWindow() const noexcept { return window; }
    const std::vector<float>& getWindowDerivative() const noexcept { return windowDerivative; }
    const std::vector<float>& getTimeWeightedWindow() const noexcept { return timeWeightedWindow; }

    void run() override;

private:
    void exitSignalSent() override { wakeEvent.signal(); }
    void lockSettings() noexcept;
    bool tryLockSettings() noexcept;
    void unlockSettings() noexcept;
    void buildWindows (const AnalysisSettings& request);
    bool readIntoWindow (int count);
    bool analyseHop (int hop);
    void wakeIfHopReady() noexcept;

    std::atomic<int> settingsLock { 0 };
    AnalysisSettings pendingSettings; // guarded by settingsLock
    AnalysisSettings currentSettings; // "ana" only
    std::atomic<int> currentWindowLength { 512 };
    std::atomic<bool> requestPending { false }; // a window length was requested and not applied yet

    WakeEvent wakeEvent;   // wakes "ana"
    WakeEvent framesReady; // wakes "ima"
    FifoBuffer<float> sampleFifo { sampleFifoCapacity };
    FifoBuffer<SpectralFrame> frameFifo { frameFifoCapacity, maximumBins };

    int numBins = 0;
    RealFft fft;

    // The newest L samples, each stored twice (at i and i + L), so the window
    // is always the contiguous run [windowStart, windowStart + L), oldest
    // first, and a hop writes only its own samples.
    RealFft::Buffer history;
    int windowStart = 0;
    /** "ana": samples still to arrive before the window is free of what it held before a
        flush; flushPending hands the flush over from the message thread. */
    int samplesToRefill = 0;
    std::atomic<bool> flushPending { false };

    std::vector<float> window, windowDerivative, timeWeightedWindow;
    // The windowed inputs (zero from L to N) and the unscaled transforms
    // (interleaved bins 0..N/2), sized for the largest transform.
    RealFft::Buffer windowed[3], spectra[3];

    // The sample-rate notification runs through it, so a call still queued when the
    // processor is destroyed does nothing, and one under way ends before it goes.
    pluginCore::CallbackGuard callbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTProcessor)
};
} // namespace vk::nure
