// Eight instances in one process, four of each format, each with its window open and its own
// tone playing through one host audio thread: every window shows its own tone, memory stays
// flat after the first seconds, and closing them in any order stops each one's threads
// while the others play on.
#include "tests/host/stress/StressHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vk::test::stress
{
// Loads eight hosted instances, alternating VST3 and LV2, lays their windows out in a four-by-two
// grid and feeds each its own tone through one shared HostAudioThread. expectOwnTone checks that
// each window's tone line lies within two rows of the row PictureProbe predicts for that tone.
// Thread counts, memory and the audio block count are then compared between the end of a warm-up
// and the end of the run. Last, the instances are torn down in a shuffled order, one at a time,
// while the survivors are checked.
TEST_F (StressHostMixedTest, EightInstances)
{
    const std::string scenario = "eight instances";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);

    constexpr int numInstances = 8;
    constexpr int width = 480, height = 264; // the editor's own aspect ratio
    // Each tone is 1.5 times the one before, from 200 Hz up to 3375 Hz, so every instance's
    // expected row is different.
    const double tones[numInstances] = { 200.0, 300.0, 450.0, 675.0, 1000.0, 1500.0, 2250.0, 3375.0 };

    std::vector<std::unique_ptr<HostedPlugin>> plugins;
    HostAudioThread audio (sampleRate, blockSize);

    for (int i = 0; i < numInstances; ++i)
    {
        const auto format = i % 2 == 0 ? HostedFormat::vst3 : HostedFormat::lv2;
        auto plugin = std::make_unique<HostedPlugin> (format, sampleRate, blockSize, host.grabber);
        ASSERT_TRUE (plugin->isLoaded()) << scenario << ": instance " << i << ": " << plugin->getError();
        // The column is i % 4 and the row is i / 4. Instance 5, for example, opens at (480, 304),
        // where the extra 40 pixels leave a gap between the two rows of windows.
        ASSERT_TRUE (plugin->openWindow ({ width * (i % 4), (height + 40) * (i / 4) })) << scenario << ": instance " << i;
        const auto size = plugin->resizeEditor (width, height, 50);
        EXPECT_EQ (size, juce::Rectangle<int> (width, height)) << scenario << ": instance " << i;
        audio.add (plugin->getInstance(), tones[i], 0.5f);
        plugins.push_back (std::move (plugin));
    }

    audio.start();

    const auto expectOwnTone = [&] (int i, const std::string& when) {
        auto& plugin = *plugins[(size_t) i];
        const auto label = scenario + ", instance " + std::to_string (i) + " (" + plugin.getFormatName() + ", "
                           + std::to_string ((int) tones[i]) + " Hz) " + when;
        const auto expected = PictureProbe::expectedRow (tones[i], sampleRate, plugin.getSpectrogramArea().getHeight());
        juce::Image grab;
        const auto search = host.waitForToneLine (plugin, 20, grab, [&] (const auto& s) { return std::abs (s.row - expected) <= 2; });
        // A search fails when no line is found at all, or when the line it found lies more than
        // two rows from the expected one.
        const auto failed = ! search.found (20) || std::abs (search.row - expected) > 2;
        // retainCharacters keeps only lower-case letters, so "at the start" becomes "atthestart"
        // in the grab's file name.
        const auto path = PictureProbe::save (grab, "eight-" + juce::String (i) + "-" + juce::String (when).retainCharacters ("abcdefghijklmnopqrstuvwxyz"), failed);
        EXPECT_FALSE (failed) << label << ": expected row " << expected << ", " << search.describe() << "; grab " << path;
    };

    for (int i = 0; i < numInstances; ++i)
        expectOwnTone (i, "at the start");

    EXPECT_EQ (ProcessThreads::count ("ana"), numInstances) << scenario;
    EXPECT_EQ (ProcessThreads::count ("ima"), numInstances) << scenario;

    // Memory after the first seconds against memory at the end.
    const auto duration = scaledForStress (15000, 3000);
    // With the full 15000 ms the warm-up is min(4000, 3750) = 3750 ms; with 3000 ms it is 750 ms.
    const auto warmUp = juce::jmin (4000, duration / 4);
    pumpMessagesFor (warmUp);
    const auto memoryAfterWarmUpKb = residentMemoryKb();
    const auto heapAfterWarmUp = heapInUseBytes();
    // The costs are reset here so that the block count and the cost figures cover only the time
    // after the warm-up.
    audio.resetCosts();

    const auto end = juce::Time::getMillisecondCounterHiRes() + (duration - warmUp);
    while (juce::Time::getMillisecondCounterHiRes() < end)
        pumpMessagesFor (250);

    const auto memoryAtEndKb = residentMemoryKb();
    const auto heapAtEnd = heapInUseBytes();
    const auto cost = audio.getCost();
    std::cout << "[   INFO   ] " << scenario << ": " << duration / 1000.0 << " s; memory " << memoryAfterWarmUpKb << " -> "
              << memoryAtEndKb << " kB resident, " << heapAfterWarmUp / 1024 << " -> " << heapAtEnd / 1024
              << " kB allocated; audio thread, " << numInstances << " instances: " << cost.describe() << std::endl;
    if (vk::test::ProcessResources::memoryFiguresMeanSomething())
    {
        EXPECT_LE (memoryAtEndKb, memoryAfterWarmUpKb + 32 * 1024)
            << scenario << ": memory grew from " << memoryAfterWarmUpKb << " kB to " << memoryAtEndKb << " kB";
        EXPECT_LE (heapAtEnd, heapAfterWarmUp + 2 * 1024 * 1024)
            << scenario << ": allocated memory grew from " << heapAfterWarmUp << " to " << heapAtEnd << " bytes";
    }
    // The cast makes the product 64-bit, and the integer division truncates. With the full
    // duration this is 8 * 11250 / 1000 * 20 = 1800, so more than 1800 blocks must have run.
    EXPECT_GT (cost.blocks, (std::int64_t) numInstances * (duration - warmUp) / 1000 * 20) << scenario << ": the audio stalled";

    for (int i = 0; i < numInstances; ++i)
        expectOwnTone (i, "at the end");

    // Closed in a shuffled order, as the user closes them: window, audio, instance. Each one's
    // threads go with it; the others keep their pictures.
    std::vector<int> order (numInstances);
    std::iota (order.begin(), order.end(), 0);
    // The fixed seed gives the same closing order on every run.
    std::shuffle (order.begin(), order.end(), std::mt19937 (8));
    int remaining = numInstances;

    for (const auto i : order)
    {
        auto& plugin = plugins[(size_t) i];
        // The window closes before the instance is freed, because the host's editor calls into the
        // instance when it is deleted.
        plugin->closeWindow();
        audio.remove (plugin->getInstance());
        plugin.reset();
        --remaining;

        const auto label = scenario + ", after closing instance " + std::to_string (i);
        // Each removal must take exactly one "ana" and one "ima" thread with it, so both counts
        // have to reach the remaining number of instances.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ProcessThreads::count ("ana") == remaining
                                                     && ProcessThreads::count ("ima") == remaining; },
                                        threadTimeoutMs))
            << label << ": " << remaining << " instances left\n"
            << ProcessThreads::describe();

        // Only the first surviving instance in index order is checked before the loop breaks.
        // After the last removal none survive, so nothing is checked.
        for (int j = 0; j < numInstances; ++j)
            if (plugins[(size_t) j] != nullptr)
            {
                EXPECT_TRUE (host.pictureMoves (*plugins[(size_t) j])) << label << ": instance " << j << "'s picture stopped";
                break;
            }
    }

    // The audio thread stops only once every instance has been removed from it and freed.
    audio.stop();
    host.expectNothingLeft (scenario);
}
} // namespace vk::test::stress
