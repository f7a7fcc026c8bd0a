#include "engine/analysis/FFTProcessor.h"

#include "engine/analysis/AnalysisKernels.h"
#include "framework/JuceCompat.h"
#include "framework/ThreadRules.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vk::nure
{
namespace
{
inline void cpuPause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}
} // namespace

FFTProcessor::FFTProcessor()
    : juce::Thread ("ana"),
      history (RealFft::allocate (2 * (size_t) maximumWindowLength))
{
    for (auto& buffer : windowed)
        buffer = RealFft::allocate ((size_t) maximumFftLength);
    for (auto& buffer : spectra)
        buffer = RealFft::allocate ((size_t) maximumFftLength + 2);

    if (history == nullptr || windowed[2] == nullptr || spectra[2] == nullptr)
        throw std::bad_alloc();

    // The current window length starts at 512 so that the default request always rebuilds.
    currentSettings.windowLength = 512;
    currentWindowLength.store (512);

    lockSettings();
    pendingSettings = AnalysisSettings { 1023, 0, 2 };
    unlockSettings();

    applyPendingSettings();
    sampleFifo.reset();
    frameFifo.reset();

    addListener (this);
    startThread (juce::Thread::Priority::highest);
}

FFTProcessor::~FFTProcessor()
{
    // A sample-rate notification still queued for the message thread must not reach us, and
    // one under way there must end before the members it reads go.
    callbacks.close();
    stopThread (1000);
    removeListener (this);
}

//==============================================================================
void FFTProcessor::prepareToPlay (double newSampleRate)
{
    if (pluginCore::approximatelyEqual (newSampleRate, sampleRate.load()))
        return;

    sampleRate.store (newSampleRate);

    // A running "ima" shows the range at the new rate before any audio of it arrives.
    wakeFrameWaiter();

    callbacks.callAsync ([this] {
        if (onSampleRateChanged)
            onSampleRateChanged (sampleRate.load());
    });
}

void FFTProcessor::setWindowLength (int windowLength) noexcept
{
    if (windowLength == getWindowLength())
        return;

    // The audio thread never waits: when "ana" holds the lock the same request
    // is written again with the next block.
    if (! tryLockSettings())
        return;

    pendingSettings.windowLength = windowLength;
    unlockSettings();
    requestPending.store (true, std::memory_order_release);
}

void FFTProcessor::setHopSize (int newHopSize) noexcept
{
    NURE_ASSERT_MESSAGE_THREAD();
    if (hopSize.load() != newHopSize)
        hopSize.store (newHopSize);
}

void FFTProcessor::flushFifos() noexcept
{
    NURE_ASSERT_MESSAGE_THREAD();
    sampleFifo.flush();
    frameFifo.flush();
    flushPending.store (true, std::memory_order_release);
}

void FFTProcessor::pushSamples (const float* samples, int count) noexcept
{
    if (freeze.load (std::memory_order_relaxed) || samples == nullptr || count <= 0)
        return;

    sampleFifo.pushOverwritingOldest (samples, count);
    wakeIfHopReady();
}

void FFTProcessor::pushAveragedSamples (const float* const* channels, int numChannels, int count) noexcept
{
    if (freeze.load (std::memory_order_relaxed) || channels == nullptr || numChannels <= 0 || count <= 0)
        return;

    if (numChannels == 1)
    {
        pushSamples (channels[0], count);
        return;
    }

    const float scale = 1.0f / (float) numChannels;
    sampleFifo.pushRunsOverwritingOldest (count, [channels, numChannels, scale] (float* dest, int offset, int n) {
        const float* a = channels[0] + offset;
        const float* b = channels[1] + offset;

        if (numChannels == 2)
        {
            AnalysisKernels::averageTwo (a, b, scale, dest, n);
            return;
        }

        for (int i = 0; i < n; ++i)
            dest[i] = a[i] + b[i];
        for (int ch = 2; ch < numChannels; ++ch)
        {
            const float* c = channels[ch] + offset;
            for (int i = 0; i < n; ++i)
                dest[i] += c[i];
        }
        for (int i = 0; i < n; ++i)
            dest[i] *= scale;
    });

    wakeIfHopReady();
}

void FFTProcessor::wakeIfHopReady() noexcept
{
    const int hop = hopSize.load (std::memory_order_relaxed);

    // Without a hop there is no frame to make: "ana" is only worth waking for a
    // size request, not after every block.
    if (hop <= 0)
    {
        if (requestPending.load (std::memory_order_acquire))
            wakeEvent.signal();
        return;
    }

    if (sampleFifo.getNumReady() >= juce::jmin (getWindowLength(), hop))
        wakeEvent.signal();
}

//==============================================================================
void FFTProcessor::lockSettings() noexcept
{
    int spins = 1;
    while (settingsLock.exchange (1, std::memory_order_acquire) == 1)
    {
        while (settingsLock.load (std::memory_order_relaxed) != 0)
        {
            for (int i = 0; i < spins; ++i)
                cpuPause();
            spins = spins >= 64 ? 64 : spins * 2;
        }
    }
}

bool FFTProcessor::tryLockSettings() noexcept
{
    return settingsLock.exchange (1, std::memory_order_acquire) == 0;
}

void FFTProcessor::unlockSettings() noexcept
{
    settingsLock.store (0, std::memory_order_release);
}

//==============================================================================
void FFTProcessor::run()
{
    while (! threadShouldExit())
    {
        wakeEvent.wait (-1);

        if (threadShouldExit())
            break;

        processPendingSamples();
    }
}

void FFTProcessor::processPendingSamples()
{
    applyPendingSettings();

    const int hop = hopSize.load();

    if (hop <= 0)
        return;

    if (flushPending.exchange (false, std::memory_order_acq_rel))
        samplesToRefill = currentSettings.windowLength;

    bool queued = false;

    // Only "ana" itself stops early for a stop request; which thread this is is
    // asked once per batch (the question costs a thread-local lookup).
    const auto onOwnThread = juce::Thread::getCurrentThread() == this;

    while (sampleFifo.getNumReady() >= hop && ! (onOwnThread && threadShouldExit()))
        queued = analyseHop (hop) || queued;

    // One wake for the whole batch: "ima" takes every frame that is ready.
    if (queued)
        framesReady.signal();
}

bool FFTProcessor::readIntoWindow (int count)
{
    // count <= L: the samples go after the newest ones, wrapping at L, each
    // stored twice so that the window stays contiguous.
    const int L = currentSettings.windowLength;
    auto* samples = history.get();
    const int first = std::min (count, L - windowStart);

    if (sampleFifo.read (samples + windowStart, first) != first)
        return false;

    if (count > first && sampleFifo.read (samples, count - first) != count - first)
        return false;

    // Non-finite input would poison every bin of the frame: analyse it as silence.
    // Anything beyond +120 dBFS is garbage too and is limited so that no bin overflows.
    AnalysisKernels::sanitiseSamples (samples + windowStart, first);
    AnalysisKernels::sanitiseSamples (samples, count - first);
    std::copy (samples + windowStart, samples + windowStart + first, samples + windowStart + L);
    std::copy (samples, samples + (count - first), samples + L);

    windowStart = (windowStart + count) % L;
    return true;
}

bool FFTProcessor::analyseHop (int hop)
{
    const int L = currentSettings.windowLength;
    const int N = fftSize.load (std::memory_order_relaxed);

    if (hop < L)
    {
        if (! readIntoWindow (hop))
            return false;
    }
    else
    {
        // A hop longer than the window: only its newest L samples are analysed,
        // so nothing is written past the window.
        sampleFifo.skip (hop - L);

        if (! readIntoWindow (L))
            return false;
    }

    if (samplesToRefill > 0)
    {
        samplesToRefill -= std::min (hop, L);
        if (samplesToRefill > 0)
            return false;
    }

    // The frame goes straight into its queue slot; when "ima" holds that slot
    // (a full queue) this hop's frame is dropped, as a full queue drops frames.
    auto* slot = frameFifo.beginPush();
    if (slot == nullptr)
        return false;

    const bool isEnhanced = enhanced.load (std::memory_order_relaxed);
    const auto rate = sampleRate.load (std::memory_order_relaxed);
    const float* samples = history.get() + windowStart; // oldest first

    if (isEnhanced)
    {
        AnalysisKernels::applyWindows (samples, window.data(), windowDerivative.data(), timeWeightedWindow.data(),
                                       windowed[0].get(), windowed[1].get(), windowed[2].get(), L);
        for (int i = 0; i < 3; ++i)
            fft.forward (windowed[i].get(), spectra[i].get());
    }
    else
    {
        AnalysisKernels::applyWindow (samples, window.data(), windowed[0].get(), L);
        fft.forward (windowed[0].get(), spectra[0].get());
    }

    slot->numBins = N / 2 + 1;
    slot->fftSize = N;
    slot->windowLength = L;
    slot->hopSize = hop;
    slot->sampleRate = rate;
    slot->enhanced = isEnhanced;
    slot->hasOffsets = isEnhanced;

    AnalysisKernels::BinsJob job;
    job.spectrum = spectra[0].get();
    job.derivativeSpectrum = spectra[1].get();
    job.timeWeightedSpectrum = spectra[2].get();
    job.fftSize = N;
    job.floorGain = floorGain.load (std::memory_order_relaxed);
    job.sampleRate = (float) rate;
    job.magnitudes = slot->magnitudes;
    job.timeOffsets = slot->timeOffsets;
    job.frequencyOffsets = slot->frequencyOffsets;

    if (isEnhanced)
        AnalysisKernels::computeReassignedBins (job);
    else
        AnalysisKernels::computeMagnitudes (job); // a Classic frame carries no offsets

    frameFifo.commitPush();
    return true;
}

//==============================================================================
void FFTProcessor::applyPendingSettings()
{
    requestPending.store (false, std::memory_order_relaxed);
    lockSettings();
    auto request = pendingSettings;
    unlockSettings();

    if (! request.differsFrom (currentSettings))
        return;

    // Lengths outside what the analysis can hold are brought into range rather than allocated.
    request.windowLength = juce::jlimit (2, maximumWindowLength, request.windowLength);
    if (! request.differsFrom (currentSettings))
        return;

    if (request.getFftLength() > maximumFftLength)
        request.zeroPadding = 0;

    // Planned here, on "ana" (or the constructing thread), never on the audio
    // thread; a size planned before in this process is taken from the cache.
    RealFft newFft (request.getFftLength());
    if (! newFft.isValid())
        return; // FFTW could not plan it: keep the analysis in use

    const int oldLength = currentSettings.windowLength;
    const int L = request.windowLength;
    const int N = newFft.getSize();
    fft = newFft;
    fftSize.store (N);
    numBins = N / 2 + 1;

    buildWindows (request);

    // The window keeps the newest samples it held (as many as fit, newest
    // last); the rest of it, and the zero padding after it, read as silence.
    {
        auto* samples = history.get();
        auto* newest = windowed[0].get(); // free until the next hop
        const int kept = std::min (L, oldLength);
        std::copy (samples + windowStart + oldLength - kept, samples + windowStart + oldLength, newest);

        std::fill (samples, samples + 2 * (size_t) maximumWindowLength, 0.0f);
        std::copy (newest, newest + kept, samples + (L - kept));
        std::copy (samples, samples + L, samples + L);
        windowStart = 0;
    }

    for (auto& buffer : windowed)
        std::fill (buffer.get() + L, buffer.get() + N, 0.0f);

    currentSettings = request;
    currentWindowLength.store (request.windowLength, std::memory_order_release);
}

void FFTProcessor::buildWindows (const AnalysisSettings& request)
{
    const int L = request.windowLength;
    window.assign ((size_t) L, 0.0f);

    if (request.windowType == 8)
    {
        const float sigma = (float) L / 6.0f;
        const float c = (float) (L - 1) / 2.0f;
        windowDerivative.assign ((size_t) L, 0.0f);
        for (int i = 0; i < L; ++i)
        {
            const float x = ((float) i - c) / sigma;
            window[(size_t) i] = std::exp (-0.5f * x * x);
            windowDerivative[(size_t) i] = -(((float) i - c) / (sigma * sigma)) * window[(size_t) i];
        }
    }
    else
    {
        using WF = juce::dsp::WindowingFunction<float>;
        const auto method = (WF::WindowingMethod) juce::jlimit (0, 7, request.windowType);
        WF::fillWindowingTables (window.data(), (size_t) L, method, true, 5.0f);
        windowDerivative = computeWindowDerivative (window);
    }

    timeWeightedWindow.assign ((size_t) L, 0.0f);
    for (int i = 0; i < L; ++i)
        timeWeightedWindow[(size_t) i] = (float) (i - L / 2) * window[(size_t) i];
}

std::vector<float> FFTProcessor::computeWindowDerivative (const std::vector<float>& w)
{
    const int L = (int) w.size();
    if (L < 2)
        return {};

    const float step = (w[0] + w[(size_t) L - 1]) / 2.0f;
    const float ramp = (w[(size_t) L - 1] - w[0]) / (float) (L - 1);
    const int c = (L - 1) / 2;

    std::vector<float> h ((size_t) L + 2, 0.0f);
    for (int j = 0; j < L; ++j)
        h[(size_t) j + 1] = w[(size_t) j] - step - ramp * (float) (j - c);

    std::vector<float> d ((size_t) L, 0.0f);
    for (int j = 0; j < L; ++j)
        d[(size_t) j] = (h[(size_t) j + 2] - h[(size_t) j]) / 2.0f + ramp;

    d[0] += step;
    d[(size_t) L - 1] -= step;
    return d;
}
} // namespace vk::nure
