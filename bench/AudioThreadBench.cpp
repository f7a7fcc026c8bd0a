// Cost of the audio thread's work for one 512-sample stereo block, beside the
// floor it is measured against: a plain loop that averages the two channels.
#include "processor/AudioPluginAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
juce::AudioBuffer<float> makeBlock()
{
    juce::AudioBuffer<float> b (2, 512);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            b.setSample (ch, i, d (rng));
    return b;
}

void plainAverageLoop (benchmark::State& state)
{
    auto block = makeBlock();
    std::vector<float> mono (512);
    for (auto _ : state)
    {
        const float* l = block.getReadPointer (0);
        const float* r = block.getReadPointer (1);
        for (int i = 0; i < 512; ++i)
            mono[(size_t) i] = (l[i] + r[i]) * 0.5f;
        benchmark::DoNotOptimize (mono.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK (plainAverageLoop);

void processBlockStereo512 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vk::nure::AudioPluginAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.analysisSuspended = false;
    processor.fftProcessor.setHopSize (state.range (0));

    auto block = makeBlock();
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor.processBlock (block, midi);
        benchmark::ClobberMemory();
    }
}
// Hop 0: "ana" is woken after every block (a futex wake each time, as it goes
// back to sleep at once); hop 512: a frame per block, analysed on its own core
// while the audio thread is timed; hop 2048: a wake every few blocks.
BENCHMARK (processBlockStereo512)->Arg (0)->Arg (512)->Arg (2048);
} // namespace

BENCHMARK_MAIN();
