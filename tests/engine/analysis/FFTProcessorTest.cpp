#include "engine/analysis/FFTProcessor.h"
#include "tests/support/BecomesTrueWithin.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <thread>

using vk::nure::FFTProcessor;
using vk::nure::SpectralFrame;

extern std::atomic<int> fftwForwardTransformCalls; // FftwWrap.cpp

namespace
{
constexpr double twoPi = 6.283185307179586;

/** A processor whose thread is stopped, so the test drives the analysis itself. */
struct DrivenProcessor
{
    DrivenProcessor() { p.stopThread (1000); }

    void configure (int windowLength, int hop, bool enhanced = false, double rate = 44100.0)
    {
        p.sampleRate = rate;
        p.setWindowLength (windowLength);
        p.applyPendingSettings();
        p.setHopSize (hop);
        p.enhanced = enhanced;
    }

    std::vector<SpectralFrame> run (const std::vector<float>& samples)
    {
        p.pushSamples (samples.data(), (int) samples.size());
        p.processPendingSamples();

        std::vector<SpectralFrame> frames;
        SpectralFrame f;
        while (p.popFrame (f))
            frames.push_back (f);
        return frames;
    }

    FFTProcessor p;
};

std::vector<float> sine (int n, double freq, double rate, double amplitude = 1.0)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (float) (amplitude * std::sin (twoPi * freq * i / rate));
    return v;
}

int peakBin (const SpectralFrame& f)
{
    int best = 0;
    for (int k = 1; k < f.getNumBins(); ++k)
        if (f.bins[(size_t) k].magnitude > f.bins[(size_t) best].magnitude)
            best = k;
    return best;
}
} // namespace

TEST (FFTProcessor, StartsWithTheDefaultAnalysisAndMakesNoFrameWithoutAHop)
{
    DrivenProcessor d;
    EXPECT_EQ (d.p.fftSize.load(), 1024);
    EXPECT_EQ (d.p.getNumBins(), 513);
    EXPECT_EQ (d.p.getWindowLength(), 1023);
    EXPECT_EQ (d.p.hopSize.load(), 0);
    EXPECT_EQ (d.p.sampleRate.load(), 44100.0);

    const auto& w = d.p.getWindow();
    ASSERT_EQ (w.size(), 1023u);
    EXPECT_NEAR (std::accumulate (w.begin(), w.end(), 0.0), 1023.0, 0.01);

    // Hann over 1023 values, 0.5 - 0.5 cos (2 pi i / 1022), sums to 511 (the cosines of a
    // whole period cancel, the last one adds 1); normalised to sum 1023 it is scaled by
    // 1023 / 511.
    for (const int i : { 0, 1, 100, 255, 300, 511, 700, 1021, 1022 })
    {
        const auto hann = (1023.0 / 511.0) * (0.5 - 0.5 * std::cos (twoPi * i / 1022.0));
        EXPECT_NEAR (w[(size_t) i], hann, 1.0e-5) << "value " << i;
    }

    EXPECT_TRUE (d.run (sine (4096, 1000.0, 44100.0)).empty());
}

// Classic makes one transform per frame, Enhanced three, and every one reaches FFTW.
TEST (FFTProcessor, UsesTheFftwEngine)
{
    for (const bool enhanced : { false, true })
    {
        const int before = fftwForwardTransformCalls.load();

        DrivenProcessor d;
        d.configure (1023, 1023, enhanced);
        EXPECT_EQ (d.run (sine (1023 * 2, 1000.0, 44100.0)).size(), 2u);
        EXPECT_EQ (fftwForwardTransformCalls.load() - before, enhanced ? 6 : 2) << "enhanced " << enhanced;
    }
}

// A full-scale sine centred on a bin reads A * L / N in either mode.
TEST (FFTProcessor, BinCentredSineReadsCloseToFullScale)
{
    struct Case
    {
        int windowLength;
        int bin;
        bool enhanced;
        double expected;
    };
    const Case cases[] = {
        { 1023, 100, false, 1023.0 / 1024.0 },
        { 1023, 100, true, 1023.0 / 1024.0 },
        { 255, 20, false, 255.0 / 256.0 },
        { 8191, 1000, true, 8191.0 / 8192.0 },
    };

    for (const auto& c : cases)
    {
        DrivenProcessor d;
        d.configure (c.windowLength, c.windowLength, c.enhanced);
        const int N = d.p.fftSize.load();
        auto frames = d.run (sine (c.windowLength, (double) c.bin, (double) N));

        ASSERT_EQ (frames.size(), 1u);
        EXPECT_EQ (peakBin (frames[0]), c.bin);
        EXPECT_NEAR (frames[0].bins[(size_t) c.bin].magnitude, c.expected, 2.0e-4) << "L=" << c.windowLength;
    }
}

TEST (FFTProcessor, AveragedPushAnalysesTheMeanOfAllChannels)
{
    DrivenProcessor d;
    d.configure (1023, 1023);
    auto loud = sine (1023, 100.0, 1024.0, 3.0);
    std::vector<float> silent (1023, 0.0f), inverted (loud);
    for (auto& v : inverted)
        v = -v;

    const float* three[] = { loud.data(), silent.data(), silent.data() };
    d.p.pushAveragedSamples (three, 3, 1023);
    const float* cancelling[] = { loud.data(), inverted.data() };
    d.p.pushAveragedSamples (cancelling, 2, 1023);
    auto frames = d.run ({});

    ASSERT_EQ (frames.size(), 2u);
    EXPECT_NEAR (frames[0].bins[100].magnitude, 1023.0 / 1024.0, 2.0e-4);
    for (const auto& b : frames[1].bins)
        ASSERT_EQ (b.magnitude, 0.0f);
}

TEST (FFTProcessor, EnhancedOffsetsMoveTheNeighbouringBinsOntoTheTone)
{
    DrivenProcessor d;
    d.configure (2047, 2047, true, 48000.0);
    auto frames = d.run (sine (2047, 1000.0, 48000.0));

    ASSERT_EQ (frames.size(), 1u);
    const auto& f = frames[0];
    EXPECT_EQ (f.fftSize, 2048);
    EXPECT_EQ (peakBin (f), 43);

    for (int k : { 42, 43 })
    {
        const double reassigned = k * 48000.0 / 2048.0 + (double) f.bins[(size_t) k].frequencyOffset;
        EXPECT_NEAR (reassigned, 1000.0, 0.1) << "bin " << k;
    }
}

// An impulse at sample 700 of a 1023-sample window lies 189 samples after its
// centre (511): Enhanced places it there in every bin; Classic computes no offsets.
TEST (FFTProcessor, ImpulseIsPlacedAtItsTimeInEveryBin)
{
    for (bool enhanced : { true, false })
    {
        DrivenProcessor d;
        d.configure (1023, 1023, enhanced);
        std::vector<float> x (1023, 0.0f);
        x[700] = 1.0f;
        auto frames = d.run (x);

        ASSERT_EQ (frames.size(), 1u);
        const float expected = enhanced ? 700.0f - 511.0f : 0.0f;
        for (int k = 0; k < frames[0].getNumBins(); ++k)
            ASSERT_NEAR (frames[0].bins[(size_t) k].timeOffset, expected, 0.01f) << "bin " << k << " enhanced " << enhanced;
    }
}

// Offsets are computed only for bins of at least 1e-6. An impulse of height a at sample 700
// of the 1023-sample Hann window reads a x w[700] x 2 / 1024 in every bin between DC and
// Nyquist, w[700] = (1023 / 511) (0.5 - 0.5 cos (2 pi 700 / 1022)) = 1.40066: heights that
// put the bins 10 % below and above the threshold.
TEST (FFTProcessor, OffsetsOnlyForBinsOfAtLeastOneMillionth)
{
    const auto w700 = (1023.0 / 511.0) * (0.5 - 0.5 * std::cos (twoPi * 700.0 / 1022.0));
    const auto perHeight = w700 * 2.0 / 1024.0;

    for (const double target : { 0.9e-6, 1.1e-6 })
    {
        DrivenProcessor d;
        d.configure (1023, 1023, true);
        std::vector<float> x (1023, 0.0f);
        x[700] = (float) (target / perHeight);

        const auto frames = d.run (x);
        ASSERT_EQ (frames.size(), 1u);
        for (const int k : { 1, 100, 300, 511 })
        {
            const auto& bin = frames[0].bins[(size_t) k];
            ASSERT_NEAR (bin.magnitude, target, target * 0.01) << "bin " << k;
            EXPECT_NEAR (bin.timeOffset, target > 1.0e-6 ? 189.0f : 0.0f, 0.5f) << "bin " << k << " magnitude " << target;
        }
    }
}

TEST (FFTProcessor, WeakBinsCarryNoOffsetsFromAnEarlierHop)
{
    DrivenProcessor d;
    d.configure (511, 511, true);
    d.p.floorGain = std::pow (10.0f, -100.0f * 0.05f);

    std::vector<float> input ((size_t) 511 * 2, 0.0f);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 0; i < 511; ++i)
        input[(size_t) i] = noise (rng); // a loud hop, then a silent one

    auto frames = d.run (input);
    ASSERT_EQ (frames.size(), 2u);
    for (const auto& b : frames[1].bins)
    {
        ASSERT_EQ (b.magnitude, 0.0f);
        ASSERT_EQ (b.timeOffset, 0.0f);
        ASSERT_EQ (b.frequencyOffset, 0.0f);
    }
}

TEST (FFTProcessor, FloorGainZeroesBinsAtOrBelowIt)
{
    DrivenProcessor d;
    d.configure (1023, 1023);
    d.p.floorGain = 0.5f;
    auto frames = d.run (sine (1023, 100.0, 1024.0, 0.5)); // peak just below 0.5
    ASSERT_EQ (frames.size(), 1u);
    for (const auto& b : frames[0].bins)
        ASSERT_EQ (b.magnitude, 0.0f);

    // A bin passes only when its magnitude lies above the floor: at it, it reads 0; just
    // below it, it keeps its magnitude.
    const auto tone = sine (1023, 100.0, 1024.0, 0.7);
    d.p.floorGain = 0.0f;
    const auto peak = d.run (tone).at (0).bins[100].magnitude;
    ASSERT_GT (peak, 0.6f);

    d.p.floorGain = peak;
    EXPECT_EQ (d.run (tone).at (0).bins[100].magnitude, 0.0f);
    d.p.floorGain = std::nextafter (peak, 0.0f);
    EXPECT_EQ (d.run (tone).at (0).bins[100].magnitude, peak);
}

// The scale of the transform: bins 1 to N/2 - 1 by 2/N, the DC and Nyquist bins by 1/N. With
// the window's values summing to L, a constant A reads A x L / N at DC, and a signal that
// alternates between A and -A reads the same at Nyquist; bins beyond the window's main lobe
// read about 0.
TEST (FFTProcessor, DcAndNyquistBinsAreScaledByOneOverN)
{
    struct Case
    {
        const char* what;
        float sign; // the sample i is A x sign^i
        int bin;
    };

    for (const auto& c : { Case { "constant", 1.0f, 0 }, Case { "alternating", -1.0f, 512 } })
    {
        DrivenProcessor d;
        d.configure (1023, 1023);
        std::vector<float> x (1023);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.25f * ((i % 2) == 1 ? c.sign : 1.0f);

        const auto frames = d.run (x);
        ASSERT_EQ (frames.size(), 1u);
        EXPECT_NEAR (frames[0].bins[(size_t) c.bin].magnitude, 0.25 * 1023.0 / 1024.0, 1.0e-5) << c.what;
        for (const int away : { 3, 100, 256, 500 }) // beyond the window's main lobe
            EXPECT_LT (frames[0].bins[(size_t) std::abs (c.bin - away)].magnitude, 0.01f) << c.what << ", " << away << " bins away";
    }
}

// With hop > 2N (FFT 256 at 44.1 kHz and speed 0: 2205 samples per column)
// only the newest window of each hop is analysed and nothing is overrun.
TEST (FFTProcessor, HopLongerThanTheBufferAnalysesTheNewestWindow)
{
    DrivenProcessor d;
    d.configure (255, 2205);

    std::vector<float> input;
    for (int hop = 0; hop < 3; ++hop)
    {
        auto early = sine (2205 - 255, 50.0 * 44100.0 / 256.0, 44100.0);
        auto late = sine (255, 10.0 * 44100.0 / 256.0, 44100.0);
        input.insert (input.end(), early.begin(), early.end());
        input.insert (input.end(), late.begin(), late.end());
    }

    auto frames = d.run (input);
    ASSERT_EQ (frames.size(), 3u);
    for (const auto& f : frames)
    {
        EXPECT_EQ (f.hopSize, 2205);
        EXPECT_EQ (peakBin (f), 10);
        EXPECT_LT (f.bins[50].magnitude, 0.01f);
    }
    EXPECT_EQ (d.p.getNumSamplesReady(), 0);
}

TEST (FFTProcessor, EachHopSharesWindowMinusHopSamplesWithThePrevious)
{
    // Window 1023, hop 256: after hop h the window holds samples [256h - 1023, 256h),
    // oldest first, so an impulse at sample 600 sits at position 855 in the third
    // frame and 599 in the fourth (time offsets from the centre, 511: 344 and 88).
    DrivenProcessor d;
    d.configure (1023, 256, true);
    std::vector<float> x (1024, 0.0f);
    x[600] = 1.0f;

    auto frames = d.run (x);
    ASSERT_EQ (frames.size(), 4u);
    EXPECT_EQ (frames[1].bins[5].magnitude, 0.0f);
    EXPECT_NEAR (frames[2].bins[5].timeOffset, 344.0f, 0.01f);
    EXPECT_NEAR (frames[3].bins[5].timeOffset, 88.0f, 0.01f);
}

TEST (FFTProcessor, FramesQueuedBeforeASizeChangeKeepTheirSize)
{
    DrivenProcessor d;
    d.configure (2047, 2047, false, 48000.0);
    d.p.pushSamples (sine (2047, 1000.0, 48000.0).data(), 2047);
    d.p.processPendingSamples();

    d.p.setWindowLength (255);
    d.p.setHopSize (255);
    auto frames = d.run (sine (255 * 8, 1000.0, 48000.0));

    ASSERT_GE (frames.size(), 2u);
    EXPECT_EQ (frames[0].getNumBins(), 1025);
    EXPECT_EQ (frames[0].fftSize, 2048);
    EXPECT_EQ (frames[0].windowLength, 2047);
    EXPECT_EQ (frames.back().getNumBins(), 129);
    EXPECT_EQ (frames.back().fftSize, 256);
    EXPECT_EQ (frames.back().sampleRate, 48000.0);
}

TEST (FFTProcessor, RequestDifferingOnlyInPaddingOrWindowChangesNothing)
{
    DrivenProcessor d;
    d.configure (1023, 0);
    const auto windowBefore = d.p.getWindow();
    d.p.setWindowLength (1023);
    d.p.applyPendingSettings();
    EXPECT_EQ (d.p.fftSize.load(), 1024);
    EXPECT_EQ (d.p.getWindow(), windowBefore);

    // The processor applies a request only when it differs from the analysis in use, and that
    // decision is the request's own: another padding or window type alone is no difference.
    struct Case
    {
        vk::nure::AnalysisSettings request;
        bool differs;
    };
    const vk::nure::AnalysisSettings inUse { 1023, 0, 2 };
    const Case cases[] = {
        { { 1023, 0, 2 }, false },
        { { 1023, 1, 2 }, false },
        { { 1023, 2, 2 }, false },
        { { 1023, 0, 0 }, false },
        { { 1023, 0, 8 }, false },
        { { 1023, 2, 8 }, false },
        { { 1024, 0, 2 }, true },
        { { 511, 0, 2 }, true },
        { { 2047, 1, 3 }, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.request.differsFrom (inUse), c.differs)
            << "L " << c.request.windowLength << ", padding " << c.request.zeroPadding << ", window " << c.request.windowType;
}

TEST (FFTProcessor, AfterAFlushFramesWaitForAWindowOfNewSamples)
{
    // The window is shown again after a pause: the samples before the pause and after it meet
    // at a jump. A frame across that jump is bright in every bin, a column from top to bottom of
    // the picture; the analysis waits until the window holds only new samples instead.
    DrivenProcessor d;
    d.configure (1023, 256);
    const int N = d.p.fftSize.load();
    const auto before = sine (4096, 100.0, (double) N);
    EXPECT_FALSE (d.run (before).empty());

    d.p.flushFifos();
    auto after = sine (7 * 256, 100.0, (double) N);
    for (auto& v : after)
        v = -v; // half a period away from where the old samples stopped
    const auto frames = d.run (after);

    // Four hops fill the window with new samples; the three after it each make a frame too.
    ASSERT_EQ (frames.size(), 4u);
    for (const auto& f : frames)
    {
        EXPECT_EQ (peakBin (f), 100);
        // Far from the tone the window's side lobes are below -100 dB; across a jump they are not.
        for (int k = 300; k < f.getNumBins(); ++k)
            ASSERT_LT (f.bins[(size_t) k].magnitude, 1.0e-4f) << "bin " << k;
    }
}

TEST (FFTProcessor, NonFiniteAndDenormalInputNeverReachesAFrame)
{
    for (bool enhanced : { false, true })
    {
        DrivenProcessor d;
        d.configure (511, 128, enhanced);
        auto x = sine (511 * 4, 1000.0, 44100.0);
        x[100] = std::numeric_limits<float>::quiet_NaN();
        x[600] = std::numeric_limits<float>::infinity();
        x[900] = -std::numeric_limits<float>::infinity();
        x[1200] = 1.0e-42f;
        x[1300] = 3.0e38f;

        auto frames = d.run (x);
        ASSERT_FALSE (frames.empty());
        for (const auto& f : frames)
            for (const auto& b : f.bins)
                ASSERT_TRUE (std::isfinite (b.magnitude) && std::isfinite (b.timeOffset) && std::isfinite (b.frequencyOffset));
    }
}

TEST (FFTProcessor, SampleRateChangeIsReportedOnceOnTheMessageThread)
{
    FFTProcessor p;
    int calls = 0;
    double reported = 0.0;
    bool onMessageThread = false;
    p.onSampleRateChanged = [&] (double rate) {
        ++calls;
        reported = rate;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    };

    p.prepareToPlay (48000.0);
    EXPECT_EQ (p.sampleRate.load(), 48000.0);

    // Rates that differ from 48000 only in the last bits are the same rate.
    const double sameRates[] = { std::nextafter (48000.0, 1.0e9), std::nextafter (48000.0, 0.0) };
    for (const auto rate : sameRates)
    {
        ASSERT_NE (rate, 48000.0);
        p.prepareToPlay (rate);
        EXPECT_EQ (p.sampleRate.load(), 48000.0);
    }

    vk::test::handlePendingMessages();

    EXPECT_EQ (calls, 1);
    EXPECT_EQ (reported, 48000.0);
    EXPECT_TRUE (onMessageThread);

    // One a little further away is another rate.
    p.prepareToPlay (48000.0 * (1.0 + 1.0e-12));
    vk::test::handlePendingMessages();
    EXPECT_EQ (calls, 2);
}

TEST (FFTProcessor, PendingSampleRateCallDoesNothingAfterDestruction)
{
    int calls = 0;
    {
        FFTProcessor p;
        p.onSampleRateChanged = [&] (double) { ++calls; };
        p.prepareToPlay (96000.0);
    }
    vk::test::handlePendingMessages();
    EXPECT_EQ (calls, 0);
}

// Hosts delete the processor, and the FFT processor with it, on a thread of their own, at any
// moment: also while the message thread runs its sample-rate notification. The deletion waits
// until the notification is over.
TEST (FFTProcessor, DeletedOnAnotherThreadWhileItsSampleRateCallRuns)
{
    auto p = std::make_unique<FFTProcessor>();
    std::atomic<bool> deleted { false };
    std::atomic<bool> deletedDuringTheCall { false };
    std::thread host;
    p->onSampleRateChanged = [&] (double) {
        host = std::thread ([&] {
            p.reset();
            deleted = true;
        });
        deletedDuringTheCall = vk::test::becomesTrueWithin (deleted, 1000);
    };

    p->prepareToPlay (96000.0);
    EXPECT_TRUE (vk::test::pumpMessagesUntil ([&] { return deleted.load(); }));
    host.join();
    EXPECT_FALSE (deletedDuringTheCall.load()) << "the FFT processor was deleted while its notification ran";
}

TEST (FFTProcessor, StoppingTheWaitingThreadReturnsAtOnce)
{
    // "ana" sleeps without a time-out, so a stop request that does not wake it never ends:
    // the stop then fails at the time-out. The bound on the time leaves room for a loaded
    // two-core machine and still lies far below the time-out (and any polling interval).
    FFTProcessor p;
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE (p.stopThread (5000));
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (1000));
}

TEST (FFTProcessor, RunningThreadTurnsQueuedHopsIntoFrames)
{
    FFTProcessor p;
    p.setHopSize (512);
    auto x = sine (512 * 10, 1000.0, 44100.0);
    p.pushSamples (x.data(), (int) x.size());

    for (int i = 0; i < 200 && p.getNumFramesReady() < 10; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    EXPECT_EQ (p.getNumFramesReady(), 10);
}

// The audio thread wakes "ana" once the queue holds the smaller of the window length and the
// hop: with a short hop a frame follows as soon as one hop is queued; with a long hop the
// wake comes once a window is queued, which "ana" uses to apply a pending size request.
TEST (FFTProcessor, WakesOnceTheSmallerOfWindowAndHopIsQueued)
{
    auto waitFor = [] (auto condition) {
        for (int i = 0; i < 2000 && ! condition(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        return condition();
    };

    {
        FFTProcessor p; // window 1023
        p.setHopSize (512);
        std::vector<float> x (512, 0.1f);
        p.pushSamples (x.data(), 511);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_EQ (p.getNumFramesReady(), 0) << "woken before a hop was queued";
        p.pushSamples (x.data(), 1);
        EXPECT_TRUE (waitFor ([&] { return p.getNumFramesReady() == 1; })) << "not woken at one hop";
    }

    {
        FFTProcessor p; // window 1023
        p.setHopSize (4000);
        p.setWindowLength (255); // pending: applied at the next wake
        std::vector<float> x (1023, 0.1f);
        p.pushSamples (x.data(), 1022);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_EQ (p.getWindowLength(), 1023) << "woken before a window was queued";
        p.pushSamples (x.data(), 1);
        EXPECT_TRUE (waitFor ([&] { return p.getWindowLength() == 255; })) << "not woken at one window";
    }
}

TEST (FFTProcessor, WindowDerivativeFollowsTheWindowsSlope)
{
    std::vector<float> w (101);
    for (int i = 0; i < 101; ++i)
        w[(size_t) i] = (float) std::sin (3.141592653589793 * i / 100.0); // zero at both ends

    const auto d = FFTProcessor::computeWindowDerivative (w);
    ASSERT_EQ (d.size(), 101u);
    for (int i = 1; i < 100; ++i)
        EXPECT_NEAR (d[(size_t) i], 3.141592653589793 / 100.0 * std::cos (3.141592653589793 * i / 100.0), 1.0e-3);
    EXPECT_TRUE (FFTProcessor::computeWindowDerivative ({ 1.0f }).empty());
}
