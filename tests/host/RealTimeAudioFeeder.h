#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace vk::test
{
/** A host's audio thread in miniature: calls processBlock on a hosted plug-in with blocks of
    a sine tone, each block due when the one before would have finished playing (real time).

    start() and stop() on one controlling thread (the message thread in the tests); the
    blocks run on the feeder's own thread. The plug-in must be prepared before start() and
    outlive stop().
*/
class RealTimeAudioFeeder
{
public:
    RealTimeAudioFeeder (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, double toneHz, float amplitude);
    ~RealTimeAudioFeeder();

    void start();
    void stop();

    /** Any thread: the blocks processed so far. */
    std::int64_t getBlocksProcessed() const noexcept { return blocksProcessed.load(); }

private:
    void run();

    juce::AudioPluginInstance& plugin;
    const double sampleRate;
    const int blockSize;
    const double toneHz;
    const float amplitude;
    std::atomic<bool> running { false };
    std::atomic<std::int64_t> blocksProcessed { 0 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (RealTimeAudioFeeder)
};
} // namespace vk::test
