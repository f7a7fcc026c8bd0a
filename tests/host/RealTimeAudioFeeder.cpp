/*
 * Plays a sine tone through a hosted plug-in at real-time pace on a thread of its own. start()
 * spawns that thread on run(), and stop() (also called by the destructor) clears the shared
 * running flag and joins it. Each loop fills one block, processes it, counts it and sleeps until
 * the next block is due.
 */
#include "tests/host/RealTimeAudioFeeder.h"

#include <chrono>
#include <cmath>

namespace vk::test
{
RealTimeAudioFeeder::RealTimeAudioFeeder (juce::AudioPluginInstance& p, double rate, int block, double hz, float level)
    : plugin (p), sampleRate (rate), blockSize (block), toneHz (hz), amplitude (level)
{
}

RealTimeAudioFeeder::~RealTimeAudioFeeder()
{
    stop();
}

void RealTimeAudioFeeder::start()
{
    // A second start() while running returns here, so no second thread is made.
    if (running.exchange (true))
        return;

    thread = std::thread ([this] { run(); });
}

void RealTimeAudioFeeder::stop()
{
    running = false;

    if (thread.joinable())
        thread.join();
}

void RealTimeAudioFeeder::run()
{
    juce::Thread::setCurrentThreadName ("host audio");

    // The buffer has at least one channel, and the same tone is written to every channel.
    const auto channels = juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;

    // For example, 512 samples at 48000 Hz gives about 10.67 ms per block.
    const auto blockDuration = std::chrono::duration<double> ((double) blockSize / sampleRate);
    auto due = std::chrono::steady_clock::now();
    const auto phaseStep = juce::MathConstants<double>::twoPi * toneHz / sampleRate;
    double phase = 0.0;

    while (running.load())
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = amplitude * (float) std::sin (phase);
            // Wrapping keeps the phase below two pi, so its precision does not wear away over a
            // long run.
            phase = std::fmod (phase + phaseStep, juce::MathConstants<double>::twoPi);

            for (int ch = 0; ch < channels; ++ch)
                buffer.setSample (ch, i, sample);
        }

        plugin.processBlock (buffer, midi);
        midi.clear();
        ++blocksProcessed;

        // Deadlines step from the first one rather than from now, so late blocks are followed back
        // to back until the schedule is caught up.
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
        std::this_thread::sleep_until (due);
    }
}
} // namespace vk::test
