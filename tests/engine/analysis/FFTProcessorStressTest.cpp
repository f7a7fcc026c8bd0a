#include "engine/analysis/FFTProcessor.h"
#include "framework/ThreadRules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

using vk::nure::FFTProcessor;
using vk::nure::SpectralFrame;

// The audio thread pushes blocks of random sizes as fast as it can while a
// control thread changes the FFT size, the mode, the hop and the sample rate,
// and a reader drains frames the way "ima" does. Every frame must be whole and
// consistent with the analysis it says it was made with. Run under
// ThreadSanitizer in CI.
TEST (FFTProcessorStress, AudioControlAndReaderThreadsTogether)
{
    FFTProcessor processor;
    processor.setHopSize (256);

    std::atomic<bool> stop { false };
    std::atomic<int> requestedFftSize { 1024 };
    const auto duration = std::chrono::milliseconds (1500);

    std::thread audio ([&] {
        std::mt19937 rng (11);
        std::uniform_int_distribution<int> blockSize (0, 2048);
        std::normal_distribution<float> noise (0.0f, 0.3f);
        std::vector<float> block (2048);

        while (! stop)
        {
            const int n = blockSize (rng);
            for (int i = 0; i < n; ++i)
                block[(size_t) i] = noise (rng);

            processor.setWindowLength (requestedFftSize.load() - 1); // as the processor does every block
            processor.pushSamples (block.data(), n);
        }
    });

    std::thread control ([&] {
        const vk::pluginCore::threadRules::ScopedMessageThreadStandIn controlThread;
        std::mt19937 rng (12);
        const int sizes[] = { 256, 512, 1024, 2048, 4096, 8192 };
        const double rates[] = { 44100.0, 48000.0, 96000.0 };
        int step = 0;

        while (! stop)
        {
            requestedFftSize = sizes[rng() % 6];
            processor.enhanced = (rng() % 2) == 0;
            processor.setHopSize (64 + (int) (rng() % 4000));
            processor.floorGain = (step % 3 == 0) ? 0.0f : 1.0e-5f;
            if (step % 7 == 0)
                processor.prepareToPlay (rates[rng() % 3]);
            if (step % 11 == 0)
                processor.flushFifos();
            ++step;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    long long frames = 0;
    bool consistent = true;
    const auto end = std::chrono::steady_clock::now() + duration;
    SpectralFrame frame;

    while (std::chrono::steady_clock::now() < end)
    {
        if (! processor.popFrame (frame))
        {
            std::this_thread::sleep_for (std::chrono::microseconds (200));
            continue;
        }

        ++frames;
        const int n = frame.fftSize;
        consistent = consistent && n >= 256 && n <= 8192 && (n & (n - 1)) == 0
                     && frame.getNumBins() == n / 2 + 1 && frame.windowLength == n - 1
                     && frame.hopSize >= 64 && (frame.sampleRate == 44100.0 || frame.sampleRate == 48000.0 || frame.sampleRate == 96000.0);

        for (const auto& b : frame.bins)
            consistent = consistent && std::isfinite (b.magnitude) && b.magnitude >= 0.0f
                         && std::isfinite (b.timeOffset) && std::isfinite (b.frequencyOffset)
                         && (frame.enhanced || (b.timeOffset == 0.0f && b.frequencyOffset == 0.0f));
    }

    stop = true;
    audio.join();
    control.join();

    EXPECT_TRUE (consistent);
    EXPECT_GT (frames, 0);
}
