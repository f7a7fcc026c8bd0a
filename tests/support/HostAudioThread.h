#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vk::test
{
/** A host's audio thread: one thread that, once per block period (real time), runs one block
    of a tone through every instance it has been given (plug-ins loaded from their bundles, or
    processors made in this process), as a host's engine does for the instances of a session,
    and measures what each processBlock call costs.

    add(), remove(), start() and stop() on one controlling thread (the message thread in the
    tests); instances may be added and removed while the thread runs: remove() returns once
    the thread no longer calls the instance, so the host may delete it then. beforeBlock is
    set before start() and runs on the audio thread before each instance's block (host
    automation). The statistics may be read from any thread.
*/
class HostAudioThread
{
public:
    HostAudioThread (double sampleRate, int blockSize);
    ~HostAudioThread();

    /** The instance gets a sine tone of this frequency and amplitude, plus white noise of
        noiseLevel (0 for none). It must be prepared for the thread's rate and block size. */
    void add (juce::AudioProcessor& instance, double toneHz, float amplitude, float noiseLevel = 0.0f);
    void remove (juce::AudioProcessor& instance);

    void start();
    void stop();

    /** Audio thread: called before each block of an instance, with the block's index for
        that instance. */
    std::function<void (juce::AudioProcessor&, std::int64_t block)> beforeBlock;

    /** Blocks processed so far, by all instances together. */
    std::int64_t getBlocksProcessed() const noexcept { return blocksProcessed.load(); }

    /** What the processBlock calls have cost since start (or resetCosts), all instances
        together, in microseconds per block. */
    struct Cost
    {
        std::int64_t blocks = 0;
        double mean = 0.0, median = 0.0, p99 = 0.0, max = 0.0;
        /** Share of the block period the whole cycle over all instances took, on average. */
        double meanLoad = 0.0;

        std::string describe() const;
    };

    Cost getCost() const;
    void resetCosts();

private:
    struct Voice
    {
        juce::AudioProcessor* instance = nullptr;
        double phaseStep = 0.0, phase = 0.0;
        float amplitude = 0.0f, noiseLevel = 0.0f;
        std::int64_t blocks = 0;
        juce::AudioBuffer<float> buffer;
    };

    void run();
    void record (double microseconds);

    const double sampleRate;
    const int blockSize;
    std::mutex voicesLock; // held by the audio thread for one whole cycle
    std::vector<Voice> voices;
    std::atomic<bool> running { false };
    std::atomic<std::int64_t> blocksProcessed { 0 };
    std::thread thread;

    // 10-microsecond buckets up to 50 ms; the last bucket takes everything longer.
    static constexpr int numBuckets = 5000;
    mutable std::mutex costLock;
    std::vector<std::uint32_t> histogram;
    double costSum = 0.0, costMax = 0.0, cycleSum = 0.0;
    std::int64_t costCount = 0, cycleCount = 0;

    JUCE_DECLARE_NON_COPYABLE (HostAudioThread)
};
} // namespace vk::test
