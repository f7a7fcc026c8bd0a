#include "engine/analysis/FFTProcessor.h"
#include "engine/image/SpectrogramImageBuilder.h"
#include "framework/ThreadRules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

using vk::nure::ColourMap;
using vk::nure::FFTProcessor;
using vk::nure::FrequencyScale;
using vk::nure::SpectrogramImageBuilder;

namespace
{
struct CountingListener : FrequencyScale::Listener
{
    void frequencyScaleChanged() override { calls.fetch_add (1); }
    std::atomic<int> calls { 0 };
};
} // namespace

// "ana" and "ima" run while an audio thread feeds samples and changes the
// analysis size, another thread swaps colour maps, resizes and changes the
// range, and this (message) thread paints pictures, reads the frequency scale
// and switches its type. Built with ThreadSanitizer, this is the race check.
TEST (SpectrogramImageBuilderThreads, ImageThreadRunsWhileEverythingChanges)
{
    FFTProcessor analysis;
    analysis.sampleRate = 48000.0;
    analysis.setHopSize (256);

    SpectrogramImageBuilder builder (analysis);
    CountingListener listener;
    builder.getFrequencyScale().addListener (&listener);
    builder.setImageSize (120, 60);
    builder.setFloorDb (-100.0f);
    builder.setCeilingDb (0.0f);
    builder.setMaxFrequency (1.0f);
    builder.startThread (juce::Thread::Priority::high);

    std::atomic<bool> done { false };

    std::thread audio ([&] {
        std::vector<float> block (256);
        double phase = 0.0;
        for (int i = 0; ! done.load(); ++i)
        {
            for (auto& s : block)
            {
                s = (float) (0.5 * std::sin (phase));
                phase += 0.07;
            }
            if (i % 50 == 0)
            {
                analysis.setWindowLength ((i / 50) % 2 == 0 ? 1023 : 511);
                analysis.enhanced = (i / 50) % 3 != 0;
            }
            analysis.pushSamples (block.data(), (int) block.size());
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    std::thread settings ([&] {
        const vk::pluginCore::threadRules::ScopedMessageThreadStandIn standIn;
        for (int i = 0; ! done.load(); ++i)
        {
            builder.setColourMap (std::make_unique<ColourMap> (i % 50 - 2));
            builder.setImageSize (1 + (i % 7) * 37, (i % 5) * 23);
            builder.setMinFrequency ((float) (i % 4) * 0.1f);
            builder.setMaxFrequency (1.0f - (float) (i % 3) * 0.2f);
            builder.setScrollMode (i % 3 == 0);
            builder.setFramesPerColumn (1 + i % 4);
            builder.setFloorDb (i % 9 == 0 ? 0.0f : -100.0f);
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });

    // Every picture has a width and a height that were asked for (never the ring's width,
    // never a size of nothing).
    std::set<int> askedWidths { 120 }, askedHeights { 60 };
    for (int i = 0; i < 35; ++i)
    {
        askedWidths.insert (1 + (i % 7) * 37);
        if ((i % 5) * 23 > 0)
            askedHeights.insert ((i % 5) * 23);
    }

    int pictures = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);

    for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
    {
        {
            const auto picture = builder.getNewestImage();
            if (picture.isValid())
            {
                ++pictures;
                ASSERT_TRUE (askedWidths.count (picture.getWidth()) == 1 && askedHeights.count (picture.getHeight()) == 1)
                    << picture.getWidth() << " x " << picture.getHeight();
            }
        }

        const auto& scale = builder.getFrequencyScale();
        const auto hz = scale.positionToFrequency (0.5f);
        ASSERT_TRUE (std::isfinite (hz));
        const auto p = scale.frequencyToPosition (hz);
        ASSERT_TRUE (p >= -0.01f && p <= 1.0f);
        if (i % 20 == 0)
            builder.setFrequencyScaleType ((i / 20) % 2);
        if (builder.getColourMap() == nullptr)
            FAIL();

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    done = true;
    audio.join();
    settings.join();
    builder.stopThread (1000);
    builder.getFrequencyScale().removeListener (&listener);

    EXPECT_GT (pictures, 0);
    EXPECT_GT (listener.calls.load(), 0);
}

// A running image thread with no audio at all (the window open on a stopped host): a change of
// the range asked for, or of the rate the host prepared, reaches the frequency scale and its
// listeners (the ruler) without a single frame: fraction x rate / 2 at the top.
TEST (SpectrogramImageBuilderThreads, TheRunningImageThreadShowsRangeAndRateChangesWithoutAudio)
{
    FFTProcessor analysis;
    analysis.sampleRate = 48000.0;
    SpectrogramImageBuilder builder (analysis);
    CountingListener listener;
    builder.getFrequencyScale().addListener (&listener);
    builder.setMaxFrequency (1.0f);
    builder.startThread (juce::Thread::Priority::high);

    const auto& scale = builder.getFrequencyScale();
    const auto topReaches = [&] (float hz) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (std::abs (scale.getMaxFrequency() - hz) > 0.01f)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    };

    EXPECT_TRUE (topReaches (24000.0f)) << "the top stays at " << scale.getMaxFrequency();

    const auto callsBefore = listener.calls.load();
    builder.setMaxFrequency (0.5f);
    EXPECT_TRUE (topReaches (12000.0f)) << "the top stays at " << scale.getMaxFrequency();
    EXPECT_GT (listener.calls.load(), callsBefore);

    analysis.prepareToPlay (96000.0);
    EXPECT_TRUE (topReaches (24000.0f)) << "the top stays at " << scale.getMaxFrequency();

    EXPECT_EQ (analysis.getNumFramesReady(), 0);
    builder.stopThread (1000);
    builder.getFrequencyScale().removeListener (&listener);
}
