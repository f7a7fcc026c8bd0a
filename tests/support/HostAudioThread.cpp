/*
 * Acts as a host's audio engine. On each block period, one thread fills every voice's buffer with
 * tone plus noise, runs processBlock on it, and times the call. add and remove change the voice
 * list under voicesLock, which run holds for a whole cycle. Each block's cost goes into a
 * histogram of 10 microsecond buckets under costLock, and getCost reads its mean, max, bucketed
 * median and 99th percentile from it.
 */
#include "tests/support/HostAudioThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <sstream>

namespace vk::test
{
HostAudioThread::HostAudioThread (double rate, int block)
    : sampleRate (rate), blockSize (block), histogram ((size_t) numBuckets, 0u)
{
}

HostAudioThread::~HostAudioThread()
{
    stop();
}

void HostAudioThread::add (juce::AudioProcessor& instance, double toneHz, float amplitude, float noiseLevel)
{
    Voice voice;
    voice.instance = &instance;
    // A 440 Hz tone at 48000 Hz advances 2π·440/48000 ≈ 0.0576 radians per sample.
    voice.phaseStep = juce::MathConstants<double>::twoPi * toneHz / sampleRate;
    voice.amplitude = amplitude;
    voice.noiseLevel = noiseLevel;
    // One buffer serves as both input and output, so it takes the larger channel count, and it has
    // at least one channel.
    const auto channels = juce::jmax (1, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    voice.buffer.setSize (channels, blockSize);

    const std::lock_guard<std::mutex> lock (voicesLock);
    voices.push_back (std::move (voice));
}

void HostAudioThread::remove (juce::AudioProcessor& instance)
{
    const std::lock_guard<std::mutex> lock (voicesLock);
    voices.erase (std::remove_if (voices.begin(), voices.end(), [&] (const Voice& v) { return v.instance == &instance; }),
                  voices.end());
}

void HostAudioThread::start()
{
    // The exchange returns the old flag, so a second start while running does nothing.
    if (running.exchange (true))
        return;

    thread = std::thread ([this] { run(); });
}

void HostAudioThread::stop()
{
    running = false;

    // The thread leaves its loop only after finishing the current cycle and its sleep. A thread
    // that never started is not joinable.
    if (thread.joinable())
        thread.join();
}

void HostAudioThread::record (double microseconds)
{
    const std::lock_guard<std::mutex> lock (costLock);
    // A 123.4 microsecond call lands in bucket 12. A call of 49990 microseconds or more lands in
    // the last bucket.
    ++histogram[(size_t) juce::jlimit (0, numBuckets - 1, (int) (microseconds / 10.0))];
    costSum += microseconds;
    costMax = std::max (costMax, microseconds);
    ++costCount;
}

void HostAudioThread::resetCosts()
{
    const std::lock_guard<std::mutex> lock (costLock);
    std::fill (histogram.begin(), histogram.end(), 0u);
    costSum = costMax = cycleSum = 0.0;
    costCount = cycleCount = 0;
}

HostAudioThread::Cost HostAudioThread::getCost() const
{
    const std::lock_guard<std::mutex> lock (costLock);
    Cost cost;
    cost.blocks = costCount;

    if (costCount == 0)
        return cost;

    cost.mean = costSum / (double) costCount;
    cost.max = costMax;

    const auto percentile = [this] (double fraction) {
        const auto wanted = (std::int64_t) std::ceil (fraction * (double) costCount);
        std::int64_t seen = 0;
        for (int i = 0; i < numBuckets; ++i)
        {
            seen += histogram[(size_t) i];
            if (seen >= wanted)
                return 10.0 * (i + 1);
        }
        return 10.0 * numBuckets;
    };

    cost.median = percentile (0.5);
    cost.p99 = percentile (0.99);

    // For 512 samples at 48000 Hz the period is about 10667 microseconds.
    const auto periodUs = 1.0e6 * blockSize / sampleRate;
    cost.meanLoad = cycleCount > 0 ? cycleSum / (double) cycleCount / periodUs : 0.0;
    return cost;
}

std::string HostAudioThread::Cost::describe() const
{
    std::ostringstream out;
    out.precision (3);
    out << blocks << " blocks, per block: mean " << mean << " us, median <= " << median << " us, 99 % <= " << p99
        << " us, max " << max << " us; cycle load " << 100.0 * meanLoad << " % of the block period";
    return out.str();
}

void HostAudioThread::run()
{
    juce::Thread::setCurrentThreadName ("host audio");

    // The fixed seed repeats the same noise on every run.
    std::minstd_rand noise (1);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    juce::MidiBuffer midi;

    const auto period = std::chrono::duration<double> ((double) blockSize / sampleRate);
    auto due = std::chrono::steady_clock::now();

    while (running.load())
    {
        {
            const std::lock_guard<std::mutex> lock (voicesLock);
            // Time spent waiting for the lock is left out of the cycle.
            const auto cycleStart = std::chrono::steady_clock::now();

            for (auto& voice : voices)
            {
                auto& buffer = voice.buffer;
                for (int i = 0; i < blockSize; ++i)
                {
                    auto sample = voice.amplitude * (float) std::sin (voice.phase);
                    if (voice.noiseLevel > 0.0f)
                        sample += voice.noiseLevel * uniform (noise);

                    // fmod keeps the phase below 2π, so it does not grow and lose precision.
                    voice.phase = std::fmod (voice.phase + voice.phaseStep, juce::MathConstants<double>::twoPi);

                    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                        buffer.setSample (ch, i, sample);
                }

                if (beforeBlock)
                    beforeBlock (*voice.instance, voice.blocks);

                const auto start = std::chrono::steady_clock::now();
                voice.instance->processBlock (buffer, midi);
                const auto end = std::chrono::steady_clock::now();

                // processBlock may leave events in the buffer, so each block starts with an empty
                // one.
                midi.clear();
                ++voice.blocks;
                ++blocksProcessed;
                record (std::chrono::duration<double, std::micro> (end - start).count());
            }

            const auto cycle = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - cycleStart).count();
            const std::lock_guard<std::mutex> costs (costLock);
            cycleSum += cycle;
            ++cycleCount;
        }

        // due advances by whole periods rather than from now, so late wake-ups do not accumulate.
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);

        // A host that falls behind does not try to catch up with a burst of blocks.
        const auto now = std::chrono::steady_clock::now();
        if (due < now - std::chrono::duration_cast<std::chrono::steady_clock::duration> (4 * period))
            due = now;

        std::this_thread::sleep_until (due);
    }
}
} // namespace vk::test
