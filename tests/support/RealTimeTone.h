#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace vk::test
{
/** A host's audio thread for a processor in this process: 512-sample stereo blocks of a sine at
    48 kHz, paced at about real time, with optional work of its own before every block (host
    automation). The processor must be prepared by the caller. Constructed and stopped on any
    thread but its own. */
class RealTimeTone
{
public:
    RealTimeTone (juce::AudioProcessor& p, double frequency, std::function<void (int block)> perBlock = {})
        : processor (p), hz (frequency), onBlock (std::move (perBlock))
    {
        thread = std::thread ([this] { run(); });
    }

    ~RealTimeTone() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int blocks() const { return numBlocks.load(); }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        const auto increment = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
        auto next = std::chrono::steady_clock::now();

        while (running)
        {
            for (int i = 0; i < blockSize; ++i, phase += increment)
                buffer.setSample (0, i, 0.5f * (float) std::sin (phase));
            buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);

            if (onBlock)
                onBlock (numBlocks.load());

            processor.processBlock (buffer, midi);
            ++numBlocks;
            next += std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate));
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioProcessor& processor;
    const double hz;
    std::function<void (int)> onBlock;
    std::atomic<bool> running { true };
    std::atomic<int> numBlocks { 0 };
    std::thread thread;
};
} // namespace vk::test
