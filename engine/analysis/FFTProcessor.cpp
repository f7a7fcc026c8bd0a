#include "engine/analysis/FFTProcessor.h"

#include "framework/JuceCompat.h"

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
      aliveToken (std::make_shared<Alive> (Alive { this }))
{
    frame.bins.assign (4097, SpectralBin {});

    // The current window length starts at 512 so that the default request always rebuilds.
    currentSettings.windowLength = 512;
    currentWindowLength.store (512);

    if (getWindowLength() != 1023)
    {
        lockSettings();
        pendingSettings = AnalysisSettings { 1023, 0, 2 };
        unlockSettings();
    }

    applyPendingSettings();
    sampleFifo.reset();
    frameFifo.reset();

    addListener (this);
    startThread (juce::Thread::Priority::highest);
}

FFTProcessor::~FFTProcessor()
{
    // A sample-rate notification still queued for the message thread must not reach us.
    aliveToken.reset();
    stopThread (1000);
    removeListener (this);
}

//==============================================================================
void FFTProcessor::prepareToPlay (double newSampleRate)
{
    if (pluginCore::approximatelyEqual (newSampleRate, sampleRate.load()))
        return;

    sampleRate.store (newSampleRate);

    std::weak_ptr<Alive> weak = aliveToken;
    juce::MessageManager::callAsync ([weak]
    {
        if (auto alive = weak.lock())
        {
            auto* self = alive->owner;
            if (self->onSampleRateChanged)
                self->onSampleRateChanged (self->sampleRate.load());
        }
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
    if (hopSize.load() != newHopSize)
        hopSize.store (newHopSize);
}

void FFTProcessor::flushFifos() noexcept
{
    sampleFifo.flush();
    frameFifo.flush();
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
    sampleFifo.pushRunsOverwritingOldest (count, [channels, numChannels, scale] (float* dest, int offset, int n)
    {
        const float* a = channels[0] + offset;
        const float* b = channels[1] + offset;

        if (numChannels == 2)
        {
            for (int i = 0; i < n; ++i)
                dest[i] = (a[i] + b[i]) * scale;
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

bool FFTProcessor::shouldStopProcessing() const
{
    return juce::Thread::getCurrentThread() == this && threadShouldExit();
}

void FFTProcessor::processPendingSamples()
{
    applyPendingSettings();

    const int hop = hopSize.load();

    if (hop <= 0)
        return;

    while (sampleFifo.getNumReady() >= hop && ! shouldStopProcessing())
        analyseHop (hop);
}

void FFTProcessor::analyseHop (int hop)
{
    const int L = currentSettings.windowLength;
    const int N = fftSize.load (std::memory_order_relaxed);
    auto* buffer = analysisBuffer.data();

    // Where this hop's new samples land in the window.
    float* fresh = buffer;
    int numFresh = L;

    if (hop < L)
    {
        const int keep = L - hop;
        std::memmove (buffer, buffer + hop, (size_t) keep * sizeof (float));

        if (sampleFifo.read (buffer + keep, hop) != hop)
            return;

        fresh = buffer + keep;
        numFresh = hop;
    }
    else
    {
        // A hop longer than the window: only its newest L samples are analysed,
        // so the buffer is never written past the window.
        sampleFifo.skip (hop - L);

        if (sampleFifo.read (buffer, L) != L)
            return;
    }

    // Non-finite input would poison every bin of the frame: analyse it as silence.
    // Anything beyond +120 dBFS is garbage too and is limited so that no bin overflows.
    for (int i = 0; i < numFresh; ++i)
        fresh[i] = std::isfinite (fresh[i]) ? juce::jlimit (-1.0e6f, 1.0e6f, fresh[i]) : 0.0f;

    const bool isEnhanced = enhanced.load (std::memory_order_relaxed);

    computeSpectrum (window, spectrum);
    if (isEnhanced)
    {
        computeSpectrum (windowDerivative, derivativeSpectrum);
        computeSpectrum (timeWeightedWindow, timeWeightedSpectrum);
    }

    const int bins = N / 2 + 1;
    frame.bins.resize ((size_t) bins);
    frame.fftSize = N;
    frame.windowLength = L;
    frame.hopSize = hop;
    frame.sampleRate = sampleRate.load (std::memory_order_relaxed);
    frame.enhanced = isEnhanced;

    const float floor = floorGain.load (std::memory_order_relaxed);
    const float toHz = (float) frame.sampleRate / juce::MathConstants<float>::twoPi;
    auto* out = frame.bins.data();
    const auto* X = spectrum.data();
    const auto* scale = binScale.data();

    // The transforms are unscaled: the magnitude takes the bin's scale (so a
    // bin-centred sine of amplitude A reads about A * L / N); the offsets are
    // ratios of two transforms of the same bin, in which the scale cancels.
    if (! isEnhanced)
    {
        for (int k = 0; k < bins; ++k)
        {
            const float re = X[2 * k], im = X[2 * k + 1];
            const float m = std::sqrt (re * re + im * im) * scale[k];
            out[k].magnitude = (m > floor && m <= std::numeric_limits<float>::max()) ? m : 0.0f;
            out[k].timeOffset = 0.0f;
            out[k].frequencyOffset = 0.0f;
        }
    }
    else
    {
        const auto* Xd = derivativeSpectrum.data();
        const auto* Xt = timeWeightedSpectrum.data();

        for (int k = 0; k < bins; ++k)
        {
            const float re = X[2 * k], im = X[2 * k + 1];
            const float raw2 = re * re + im * im;
            const float m = std::sqrt (raw2) * scale[k];
            const bool passes = m > floor && m <= std::numeric_limits<float>::max();
            const bool hasOffsets = passes && m >= 0.000001f;

            // Offsets of bins too weak to place are zero, never left from an earlier hop.
            const float inv = hasOffsets ? 1.0f / raw2 : 0.0f;
            out[k].magnitude = passes ? m : 0.0f;
            out[k].timeOffset = hasOffsets ? (Xt[2 * k] * re + Xt[2 * k + 1] * im) * inv : 0.0f;
            out[k].frequencyOffset = hasOffsets ? -(Xd[2 * k + 1] * re - Xd[2 * k] * im) * inv * toHz : 0.0f;
        }
    }

    frameFifo.pushOverwritingOldest (&frame, 1);
}

void FFTProcessor::computeSpectrum (const std::vector<float>& windowToUse, std::vector<float>& out)
{
    const int L = currentSettings.windowLength;
    const int N = fftSize.load (std::memory_order_relaxed);
    auto* work = out.data();

    juce::FloatVectorOperations::multiply (work, analysisBuffer.data(), windowToUse.data(), L);
    juce::FloatVectorOperations::clear (work + L, N - L);

    fft->performRealOnlyForwardTransform (work, true);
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

    const int N = request.getFftLength();
    const int order = (int) std::log2 ((double) N);

    fft = std::make_unique<juce::dsp::FFT> (order);
    fftSize.store (fft->getSize());
    numBins = fft->getSize() / 2 + 1;

    buildWindows (request);

    const auto n = (size_t) fft->getSize();
    analysisBuffer.resize (2 * n, 0.0f);
    spectrum.resize (2 * n, 0.0f);
    derivativeSpectrum.resize (2 * n, 0.0f);
    timeWeightedSpectrum.resize (2 * n, 0.0f);

    // A shorter window leaves old samples in [L, N): they must read as the zero padding.
    std::fill (analysisBuffer.begin() + request.windowLength, analysisBuffer.end(), 0.0f);

    binScale.assign ((size_t) numBins, 2.0f / (float) n);
    binScale.front() = 1.0f / (float) n;
    binScale.back() = 1.0f / (float) n;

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
