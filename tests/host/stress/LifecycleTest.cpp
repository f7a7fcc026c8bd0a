// Lifecycle: processing before any prepareToPlay, then prepareToPlay again and again with
// other sample rates (44.1 to 192 kHz) and largest block sizes (1 to 4096) with the window
// open, blocks of every size up to the largest passed through unchanged, releaseResources in
// between; at every rate the tone's line lies where the frequency axis of that rate puts it.
// (JUCE's LV2 host makes a new plug-in instance for a new rate, under the open window.)
#include "tests/host/stress/StressHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vk::test::stress
{
TEST_P (StressHostTest, Lifecycle)
{
    const std::string scenario = "lifecycle (" + formatName() + ")";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);
    constexpr double lifecycleTone = 1000.0;

    auto plugin = std::make_unique<HostedPlugin> (GetParam(), sampleRate, blockSize, host.grabber, false);
    ASSERT_TRUE (plugin->isLoaded()) << scenario << ": " << plugin->getError();
    auto& instance = plugin->getInstance();
    const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());

    // A burst of blocks of the given sizes; false when a block did not come out as it went in
    // (or, before any preparation, was not left finite).
    std::mt19937 rng (3);
    const auto burst = [&] (std::initializer_list<int> sizes, int repeats, bool mustPassThrough) {
        juce::MidiBuffer midi;
        for (int r = 0; r < repeats; ++r)
            for (const auto n : sizes)
            {
                juce::AudioBuffer<float> buffer (channels, n);
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (ch, i, std::uniform_real_distribution<float> (-1.0f, 1.0f) (rng));

                const juce::AudioBuffer<float> input (buffer);
                instance.processBlock (buffer, midi);

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        const auto out = buffer.getSample (ch, i);
                        if (! std::isfinite (out) || (mustPassThrough && out != input.getSample (ch, i)))
                            return false;
                    }
            }
        return true;
    };

    // Before any preparation: the window opens, blocks are taken without harm.
    ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << scenario;
    plugin->resizeEditor (1050, 578);
    EXPECT_TRUE (burst ({ 512, 64, 1, 333 }, 4, false)) << scenario << ": processing before prepareToPlay";
    pumpMessagesFor (200);

    struct Setting
    {
        double rate;
        int largestBlock;  ///< the block size prepareToPlay is given
        int realTimeBlock; ///< the block size the tone is played with
    };
    const Setting settings[] = {
        { 44100.0, 4096, 512 },
        { 48000.0, 1, 0 },
        { 48000.0, 256, 256 },
        { 96000.0, 333, 333 },
        { 192000.0, 4096, 1024 },
        { 44100.0, 64, 64 },
    };

    bool first = true;
    for (const auto& s : settings)
    {
        const auto label = scenario + ", " + std::to_string ((int) s.rate) + " Hz, blocks up to " + std::to_string (s.largestBlock);

        if (! first)
            instance.releaseResources();
        first = false;

        instance.prepareToPlay (s.rate, s.largestBlock);
        pumpMessagesFor (100);

        std::vector<int> sizes;
        for (const auto n : { 1, 2, 7, 64, 333, 512, 1024, 4096 })
            if (n <= s.largestBlock)
                sizes.push_back (n);
        EXPECT_TRUE (burst ({ 1, 1 }, s.largestBlock == 1 ? 500 : 1, true)) << label << ": blocks of one sample";
        for (const auto n : sizes)
            EXPECT_TRUE (burst ({ n }, 3, true)) << label << ": blocks of " << n << " samples were changed";

        if (s.realTimeBlock == 0)
            continue;

        // Only the columns drawn at this rate count: the picture still holds the earlier ones.
        plugin->keepPluginInPlace (100);
        pumpMessagesFor (300);
        const auto before = plugin->grab();

        HostAudioThread audio (s.rate, s.realTimeBlock);
        audio.add (instance, lifecycleTone, 0.5f);
        audio.start();

        const auto area = plugin->getSpectrogramArea();
        const auto expected = PictureProbe::expectedRow (lifecycleTone, s.rate, area.getHeight());
        juce::Image grab;
        PictureProbe::LineSearch search;
        pumpMessagesUntil ([&] {
            grab = plugin->grab();
            const auto drawn = PictureProbe::changedColumns (before, grab, area);
            search = PictureProbe::findBrightestRow (grab, drawn.isEmpty() ? area : drawn);
            return search.found (50) && std::abs (search.row - expected) <= 2;
        },
                           pictureTimeoutMs);
        const auto failed = ! search.found (50) || std::abs (search.row - expected) > 2;
        const auto path = PictureProbe::save (grab, "lifecycle-" + juce::String (formatName()) + "-" + juce::String ((int) s.rate) + "-" + juce::String (s.realTimeBlock), failed);
        EXPECT_FALSE (failed) << label << ": the tone belongs on row " << expected << ", " << search.describe() << "; grab " << path;

        audio.stop();
    }

    instance.releaseResources();
    EXPECT_TRUE (burst ({ 512 }, 2, false)) << scenario << ": processing after releaseResources";

    plugin->closeWindow();
    plugin.reset();
    host.expectNothingLeft (scenario);
}
} // namespace vk::test::stress
