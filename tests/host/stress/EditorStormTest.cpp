// Editor storm: the window opened and closed again and again while audio plays, with
// "freeze" toggled (by the host and by shift-clicks on the picture), the window hidden and
// shown, and resized between openings. Every so often, and at the end, the picture must
// still come; whatever an opening leaves behind would show a hundredfold.
#include "tests/host/stress/StressHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>
#include <string>
#include <utility>

namespace vk::test::stress
{
TEST_P (StressHostTest, EditorStorm)
{
    const std::string scenario = "editor storm (" + formatName() + ")";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* freeze = plugin->findParameter ("Freeze");
    ASSERT_NE (freeze, nullptr);

    HostAudioThread audio (sampleRate, blockSize);
    audio.add (plugin->getInstance(), toneHz, 0.5f);
    audio.start();

    // Sizes the editor takes as they are (its own aspect ratio, inside the display).
    struct Size
    {
        int width, height;
    };
    const Size sizes[] = { { 909, 500 }, { 1400, 770 }, { 800, 440 }, { 1200, 660 }, { 600, 330 } };
    const int openings = scaledForStress (200, 10);
    const int checkEvery = juce::jmax (5, openings / 5);

    // Memory is compared between two moments alike: the window just closed after showing the
    // picture at every size, the reference size last (the picture buffers keep the room the
    // largest size needed, and hold the last size's picture).
    const auto measureAtReferenceSize = [&] {
        for (const auto& size : sizes)
        {
            plugin->openWindow ({ 0, 0 });
            plugin->resizeEditor (size.width, size.height, 150);
            plugin->closeWindow();
        }

        plugin->openWindow ({ 0, 0 });
        plugin->resizeEditor (1050, 578, 50);
        freeze->setValueNotifyingHost (0.0f);
        EXPECT_TRUE (host.pictureMoves (*plugin)) << scenario << ": the picture does not move";
        plugin->closeWindow();
        EXPECT_TRUE (pumpMessagesUntil ([] { return ! imageThreadRunning(); }, threadTimeoutMs))
            << scenario << ": \"ima\" running without a window\n"
            << ProcessThreads::describe();
        pumpMessagesFor (100);
        return std::make_pair (residentMemoryKb(), heapInUseBytes());
    };

    std::mt19937 rng (2024);
    std::pair<juce::int64, juce::int64> memoryAfterWarmUp;
    int windowsAfterWarmUp = 0, descriptorsAfterWarmUp = 0;
    const int warmUp = juce::jmin (20, openings / 4);

    for (int i = 0; i < openings; ++i)
    {
        const auto label = scenario + ", opening " + std::to_string (i + 1);
        ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << label << ": the host got no editor";
        pumpMessagesFor ((int) (rng() % 10));

        switch (rng() % 5)
        {
            case 0:
                freeze->setValueNotifyingHost (freeze->getValue() < 0.5f ? 1.0f : 0.0f);
                break;
            case 1:
            {
                const auto area = plugin->getSpectrogramArea();
                host.input.click (host.onScreen (*plugin, area.getCentre()), 1, true);
                break;
            }
            case 2:
                plugin->getWindow().setVisible (false);
                pumpMessagesFor ((int) (rng() % 60));
                plugin->getWindow().setVisible (true);
                break;
            case 3:
            {
                const auto& size = sizes[rng() % std::size (sizes)];
                plugin->resizeEditor (size.width, size.height, 10 + (int) (rng() % 40));
                break;
            }
            default:
                break;
        }

        pumpMessagesFor ((int) (rng() % 10));

        if (i % checkEvery == checkEvery - 1)
        {
            // Unfrozen, the picture comes with every opening, at whatever size it was left. (A
            // shift-click's change may still be on its way to the host: it is let arrive first.)
            pumpMessagesFor (150);
            freeze->setValueNotifyingHost (0.0f);
            EXPECT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs))
                << label << ": \"ima\" not running with the window showing\n"
                << ProcessThreads::describe();
            EXPECT_TRUE (host.pictureMoves (*plugin)) << label << ": the picture does not move (freeze " << freeze->getValue() << ")";
            juce::Image grab;
            const auto search = host.waitForToneLine (*plugin, 20, grab);
            EXPECT_TRUE (search.found (20)) << label << ": no picture; " << search.describe() << "; grab "
                                            << PictureProbe::save (grab, "storm-" + juce::String (formatName()), true);
            EXPECT_EQ (ProcessThreads::count ("ima"), 1) << label;
        }

        plugin->closeWindow();
        pumpMessagesFor ((int) (rng() % 10));

        if (i == warmUp)
        {
            memoryAfterWarmUp = measureAtReferenceSize();
            windowsAfterWarmUp = host.grabber.countAllWindows();
            descriptorsAfterWarmUp = countOpenFileDescriptors();
        }
    }

    // After the storm: no image thread without a window, one analysis thread, nothing that
    // an opening leaves behind, and a window that still shows the tone where it belongs.
    const auto memoryAtEnd = measureAtReferenceSize();
    EXPECT_EQ (ProcessThreads::count ("ana"), 1) << scenario;
    EXPECT_LE (host.grabber.countAllWindows(), windowsAfterWarmUp + 2) << scenario << ": X windows left behind";
    EXPECT_LE (countOpenFileDescriptors(), descriptorsAfterWarmUp + 4) << scenario << ": file descriptors left behind";
    if (vk::test::ProcessResources::memoryFiguresMeanSomething())
    {
        // The allocated bytes are the leak's measure (a picture kept per opening would add 2 MB
        // each time); the resident size also swings by tens of MB with the allocator's caches and
        // the X server's shared images, so it only catches a gross leak.
        EXPECT_LE (memoryAtEnd.first, memoryAfterWarmUp.first + 48 * 1024)
            << scenario << ": memory grew from " << memoryAfterWarmUp.first << " kB to " << memoryAtEnd.first << " kB";
        EXPECT_LE (memoryAtEnd.second, memoryAfterWarmUp.second + 4 * 1024 * 1024)
            << scenario << ": allocated memory grew from " << memoryAfterWarmUp.second << " to " << memoryAtEnd.second << " bytes";
    }

    ASSERT_TRUE (plugin->openWindow ({ 0, 0 }));
    const auto size = plugin->resizeEditor (1050, 578);
    juce::Image grab;
    const auto expected = PictureProbe::expectedRow (toneHz, sampleRate, size.getHeight());
    const auto search = host.waitForToneLine (*plugin, 50, grab, [&] (const auto& s) { return std::abs (s.row - expected) <= 2; });
    EXPECT_NEAR (search.row, expected, 2) << scenario << ": after the storm, " << search.describe() << "; grab "
                                          << PictureProbe::save (grab, "storm-end-" + juce::String (formatName()), true);

    std::cout << "[   INFO   ] " << scenario << ": " << openings << " openings; memory " << memoryAfterWarmUp.first << " -> "
              << memoryAtEnd.first << " kB resident, " << memoryAfterWarmUp.second / 1024 << " -> " << memoryAtEnd.second / 1024
              << " kB allocated; audio thread: " << audio.getCost().describe() << std::endl;

    host.endScenario (plugin, audio, scenario);
}
} // namespace vk::test::stress
