// The whole plug-in under a host's rough handling: the built VST3 and LV2 bundles loaded with
// JUCE's plug-in hosting, windows opened on the X display, audio played from a real-time host
// audio thread, and the host doing what hosts do: opening and closing the window at any
// moment, automating every parameter from the audio thread, saving and restoring the state
// from another thread, changing the sample rate and block size, running many instances side
// by side, removing an instance in awkward moments, and starting in a damaged home folder.
//
// Each scenario is bounded in time (a watchdog ends the program, naming the scenario, should
// one hang) and leaves nothing behind: no analysis, image or update thread, no window on the
// display. NURE_STRESS_SCALE (0.05 to 1) shortens every duration and count, for slower builds.
#include "tests/support/HostAudioThread.h"
#include "tests/host/HostedPlugin.h"
#include "tests/host/HostedState.h"
#include "tests/host/PictureProbe.h"
#include "tests/host/ProcessResources.h"
#include "tests/host/ProcessThreads.h"
#include "tests/host/StressScale.h"
#include "tests/support/x11/XInputEvents.h"
#include "tests/support/x11/XWindowGrabber.h"
#include "tests/support/MessagePump.h"
#include "tests/support/UnwritableFile.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <thread>
#include <utility>


namespace
{
using vk::test::ProcessResources::countOpenFileDescriptors;
using vk::test::ProcessResources::heapInUseBytes;
using vk::test::ProcessResources::residentMemoryKb;
using vk::test::HostAudioThread;
using vk::test::HostedFormat;
using vk::test::HostedPlugin;
using vk::test::ProcessThreads;
using vk::test::pumpMessagesFor;
using vk::test::pumpMessagesUntil;
using vk::test::scaledForStress;
namespace PictureProbe = vk::test::PictureProbe;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double toneHz = 440.0;

// Generous limits: the scenarios share a loaded machine with other builds.
constexpr int threadTimeoutMs = 6000;
constexpr int pictureTimeoutMs = 10000;

// The bound of every scenario: far beyond what each takes at full scale (under a minute), so
// that only a scenario that hangs reaches it, even in a sanitizer build.
constexpr int watchdogSeconds = 600;

/** Ends the program when a scenario runs past its bound (a deadlock would otherwise hold the
    whole test run until CI gives up), naming the scenario. */
class ScenarioWatchdog
{
public:
    ScenarioWatchdog (std::string scenarioName, int seconds)
        : name (std::move (scenarioName)),
          thread ([this, seconds]
                  {
                      std::unique_lock<std::mutex> lock (mutex);
                      if (! finished.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
                      {
                          std::cerr << "[ WATCHDOG ] scenario \"" << name << "\" still running after " << seconds
                                    << " s: ending the test program\n" << ProcessThreads::describe() << std::flush;
                          std::abort();
                      }
                  })
    {
    }

    ~ScenarioWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_all();
        thread.join();
    }

private:
    std::string name;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};


bool imageThreadRunning()
{
    return ProcessThreads::count ("ima") > 0;
}

bool noPluginThreadLeft()
{
    return ProcessThreads::count ("ana") == 0 && ProcessThreads::count ("ima") == 0
           && ProcessThreads::count ("Web Updater") == 0;
}

//==============================================================================
/** The scenarios' common ground: an X connection for grabs and input, the pointer parked
    away from the windows, and the check that each scenario leaves the display and the
    process as it found them. */
class StressHost
{
public:
    StressHost()
    {
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            input.moveTo ({ display->totalArea.getRight() - 1, display->totalArea.getBottom() - 1 });

        windowsAtStart = input.getMappedTopLevelWindows().size();
    }

    bool isReady() const { return grabber.isConnected() && input.isConnected(); }

    /** The end of a scenario as a host ends a session: the window closes, the audio stops,
        the instance goes; then nothing of it may be left. */
    void endScenario (std::unique_ptr<HostedPlugin>& plugin, HostAudioThread& audio, const std::string& scenario)
    {
        plugin->closeWindow();
        audio.stop();
        plugin.reset();
        expectNothingLeft (scenario);
    }

    /** Nothing of the plug-in left running and no window left on the display. */
    void expectNothingLeft (const std::string& scenario)
    {
        EXPECT_TRUE (pumpMessagesUntil (noPluginThreadLeft, threadTimeoutMs))
            << scenario << ": threads left behind\n" << ProcessThreads::describe();
        EXPECT_TRUE (pumpMessagesUntil ([this] { return input.getMappedTopLevelWindows().size() <= windowsAtStart; },
                                        threadTimeoutMs))
            << scenario << ": " << input.getMappedTopLevelWindows().size() - windowsAtStart << " windows left on the display";
    }

    /** Grabs the plug-in's window until the tone's line is on its picture (or the time is up). */
    PictureProbe::LineSearch waitForToneLine (HostedPlugin& plugin, int minimumColumns, juce::Image& lastGrab,
                                              std::function<bool (const PictureProbe::LineSearch&)> accept = {})
    {
        PictureProbe::LineSearch search;
        pumpMessagesUntil ([&]
                           {
                               lastGrab = plugin.grab();
                               search = PictureProbe::findBrightestRow (lastGrab, plugin.getSpectrogramArea());
                               return search.found (minimumColumns) && (! accept || accept (search));
                           },
                           pictureTimeoutMs);
        return search;
    }

    /** Two grabs some time apart: the pixels of the area that changed in between. */
    int pixelsChangedOver (HostedPlugin& plugin, int milliseconds, juce::Rectangle<int> area)
    {
        const auto before = plugin.grab();
        pumpMessagesFor (milliseconds);
        return PictureProbe::countDifferentPixels (before, plugin.grab(), area);
    }

    bool pictureMoves (HostedPlugin& plugin)
    {
        return pumpMessagesUntil ([&] { return pixelsChangedOver (plugin, 150, plugin.getSpectrogramArea()) > 0; },
                                  pictureTimeoutMs);
    }

    /** A point of the plug-in's editor on the screen. */
    juce::Point<int> onScreen (HostedPlugin& plugin, juce::Point<int> inEditor)
    {
        return input.toScreen (plugin.getWindow().getNativeWindow(), inEditor);
    }

    /** Opens the plug-in's context menu with a right click on its picture (the menu opens in
        the editor, below and right of the click); the click's point in the editor, or
        nothing when no menu showed. */
    std::optional<juce::Point<int>> openContextMenu (HostedPlugin& plugin)
    {
        const auto area = plugin.getSpectrogramArea();
        const auto point = area.getCentre() - juce::Point<int> (area.getWidth() / 4, area.getHeight() / 4);
        const auto menuArea = juce::Rectangle<int> (point.x + 2, point.y + 2, 60, 40);

        pumpMessagesFor (100);
        const auto before = plugin.grab();
        input.click (onScreen (plugin, point), 3);

        juce::Image after;
        const auto shown = pumpMessagesUntil ([&]
                                              {
                                                  after = plugin.grab();
                                                  // The picture moves too, but not everywhere at once.
                                                  return PictureProbe::countDifferentPixels (before, after, menuArea)
                                                         > menuArea.getWidth() * menuArea.getHeight() / 2;
                                              },
                                              threadTimeoutMs);
        PictureProbe::save (after, "context-menu-" + juce::String (plugin.getFormatName()), ! shown);
        return shown ? std::optional<juce::Point<int>> (point) : std::nullopt;
    }

    vk::test::XWindowGrabber grabber;
    vk::test::XInputEvents input;
    size_t windowsAtStart = 0;
};

/** The scenarios that run both formats side by side in one process. */
class StressHostMixedTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (host.isReady()) << "these tests need an X display (DISPLAY)";
        ASSERT_TRUE (pumpMessagesUntil (noPluginThreadLeft, threadTimeoutMs))
            << "threads of an earlier test still running\n" << ProcessThreads::describe();
    }

    StressHost host;
};

class StressHostTest : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (host.isReady()) << "these tests need an X display (DISPLAY)";
        ASSERT_TRUE (pumpMessagesUntil (noPluginThreadLeft, threadTimeoutMs))
            << "threads of an earlier test still running\n" << ProcessThreads::describe();
    }

    std::string formatName() const { return vk::test::hostedFormatName (GetParam()); }

    std::unique_ptr<HostedPlugin> load (double rate = sampleRate, int block = blockSize)
    {
        auto plugin = std::make_unique<HostedPlugin> (GetParam(), rate, block, host.grabber);
        EXPECT_TRUE (plugin->isLoaded()) << formatName() << ": " << plugin->getError();
        return plugin->isLoaded() ? std::move (plugin) : nullptr;
    }

    StressHost host;
};
} // namespace

//==============================================================================
// Editor storm: the window opened and closed again and again while audio plays, with
// "freeze" toggled (by the host and by shift-clicks on the picture), the window hidden and
// shown, and resized between openings. Every so often, and at the end, the picture must
// still come; whatever an opening leaves behind would show a hundredfold.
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
    struct Size { int width, height; };
    const Size sizes[] = { { 909, 500 }, { 1400, 770 }, { 800, 440 }, { 1200, 660 }, { 600, 330 } };
    const int openings = scaledForStress (200, 10);
    const int checkEvery = juce::jmax (5, openings / 5);

    // Memory is compared between two moments alike: the window just closed after showing the
    // picture at every size, the reference size last (the picture buffers keep the room the
    // largest size needed, and hold the last size's picture).
    const auto measureAtReferenceSize = [&]
    {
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
            << scenario << ": \"ima\" running without a window\n" << ProcessThreads::describe();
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
                << label << ": \"ima\" not running with the window showing\n" << ProcessThreads::describe();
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

//==============================================================================
// Destruction: an instance removed by the host with its window open, its audio running and
// its context menu showing; and a window closed by the host as the aftermath of a command of
// the plug-in's own window (the host reacts to the parameter change the command made by
// closing the window while the plug-in's callback is still unwinding).
//
// JUCE's hosting lets an instance go only after its editor: the host's editor of either
// format calls into the instance when it is deleted (~VST3PluginWindow calls
// editorBeingDeleted, the LV2 editor asks the instance for its UI link), so the instance is
// removed as hosts built on JUCE do it: the window first, the instance right after. The
// processor going while the host's window stays open is what JUCE's
// LV2 host does at every change of the sample rate (it makes a new instance under the open
// window): see the lifecycle scenario.
TEST_P (StressHostTest, Destruction)
{
    const std::string scenario = "destruction (" + formatName() + ")";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);

    {
        const auto label = scenario + ", removed with its context menu open";
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        HostAudioThread audio (sampleRate, blockSize);
        audio.add (plugin->getInstance(), toneHz, 0.5f);
        audio.start();

        ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << label;
        plugin->resizeEditor (1050, 578);
        ASSERT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs)) << label;

        // (Inside JUCE's LV2 host on a display without a window manager the menu may close
        // itself at once, see below: there it may be gone before it is seen.)
        const auto menuShown = host.openContextMenu (*plugin).has_value();
        EXPECT_TRUE (menuShown || GetParam() == HostedFormat::lv2) << label << ": no menu appeared";

        // As a host removes a plug-in: its window and its place in the audio thread in one
        // message callback, then the instance. (JUCE 7.0.5's VST3 hosting frees its shared run
        // loop with its last instance while the round of the message loop that deletes it may
        // still hold one of that run loop's descriptor callbacks: deleting the last instance
        // from inside a message callback crashes the test host itself, whatever the plug-in
        // does. The instance therefore goes between two rounds.)
        bool removed = false;
        juce::MessageManager::callAsync ([&]
                                         {
                                             plugin->closeWindowNow();
                                             audio.remove (plugin->getInstance());
                                             removed = true;
                                         });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return removed; }, threadTimeoutMs)) << label;
        plugin.reset();
        audio.stop();
        host.expectNothingLeft (label);
    }

    // A command of the plug-in's own window changes "freeze"; the host hears of it and closes
    // the window: posted right after the change reached it, or at once, from inside the
    // notification of the command's gesture end (the plug-in's callback is still running).
    enum class Command { menuItem, shiftClick };
    enum class Closing { posted, insideGestureEnd };
    struct Case
    {
        Command command;
        Closing closing;
        const char* name;
    };
    const Case cases[] = {
        { Command::menuItem, Closing::posted, "the context menu's Freeze, window closed right after" },
        { Command::shiftClick, Closing::posted, "shift-click on the picture, window closed right after" },
        { Command::shiftClick, Closing::insideGestureEnd, "shift-click on the picture, window closed inside the gesture's end" },
    };

    for (const auto& c : cases)
    {
        const auto label = scenario + ", " + c.name;
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        HostAudioThread audio (sampleRate, blockSize);
        audio.add (plugin->getInstance(), toneHz, 0.5f);
        audio.start();

        ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << label;
        plugin->resizeEditor (1050, 578);
        ASSERT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs)) << label;

        auto* freeze = plugin->findParameter ("Freeze");
        ASSERT_NE (freeze, nullptr);

        struct Closer : juce::AudioProcessorParameter::Listener
        {
            std::function<void()> close;
            Closing closing = Closing::posted;
            std::atomic<bool> armed { true };

            void parameterValueChanged (int, float) override
            {
                if (closing == Closing::posted && armed.exchange (false))
                    juce::MessageManager::callAsync (close);
            }

            void parameterGestureChanged (int, bool starting) override
            {
                const auto onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                ++(onMessageThread ? gesturesOnMessageThread : gesturesElsewhere);

                if (closing == Closing::insideGestureEnd && ! starting && onMessageThread && armed.exchange (false))
                    close();
            }

            std::atomic<int> gesturesOnMessageThread { 0 }, gesturesElsewhere { 0 };
        } closer;

        bool closed = false;
        closer.closing = c.closing;
        closer.close = [&]
        {
            if (plugin->isWindowOpen())
            {
                plugin->closeWindowNow(); // from inside the notification
                closed = true;
            }
        };

        if (c.command == Command::menuItem)
        {
            const auto menuAt = host.openContextMenu (*plugin);
            ASSERT_TRUE (menuAt.has_value()) << label << ": no menu appeared";

            // "Freeze" is the menu's first item, just below where the menu opened: the pointer
            // goes there, then a click (a JUCE menu ignores a release in its first 250 ms).
            const auto firstItem = *menuAt + juce::Point<int> (30, 14);
            host.input.moveTo (host.onScreen (*plugin, firstItem));
            pumpMessagesFor (400);

            const auto menuShowing = plugin->grab().getPixelAt (firstItem.x, firstItem.y + 8) != juce::Colours::black;
            if (! menuShowing && GetParam() == HostedFormat::lv2)
            {
                // JUCE's popup menu closes itself when none of the plug-in's windows has the
                // keyboard focus; inside JUCE's LV2 host on a display without a window manager,
                // the plug-in's window never gets it.
                std::cout << "[   NOTE   ] " << label << ": the menu closed itself at once (no keyboard focus in "
                          << "JUCE's LV2 embedding without a window manager); case left out" << std::endl;
                host.endScenario (plugin, audio, label);
                continue;
            }

            freeze->addListener (&closer);
            host.input.click (host.onScreen (*plugin, firstItem), 1);
        }
        else
        {
            freeze->addListener (&closer);
            host.input.click (host.onScreen (*plugin, plugin->getSpectrogramArea().getCentre()), 1, true);
        }

        const auto reached = pumpMessagesUntil ([&] { return closed || (closer.armed && freeze->getValue() >= 0.5f
                                                                         && c.closing == Closing::insideGestureEnd
                                                                         && closer.gesturesOnMessageThread == 0); },
                                                threadTimeoutMs);
        if (! closed && reached)
        {
            pumpMessagesFor (500);
            if (! closed && closer.gesturesOnMessageThread == 0)
            {
                std::cout << "[   NOTE   ] " << label << ": the host heard of the change but of no gesture on its message thread ("
                          << closer.gesturesElsewhere << " elsewhere); the window is closed right after instead" << std::endl;
                closer.close();
            }
        }
        EXPECT_TRUE (closed) << label << ": the command did not reach the host (freeze " << freeze->getValue() << ")";
        pumpMessagesFor (300);
        freeze->removeListener (&closer);

        EXPECT_TRUE (pumpMessagesUntil ([] { return ! imageThreadRunning(); }, threadTimeoutMs))
            << label << ": \"ima\" still running without a window\n" << ProcessThreads::describe();

        // The instance lives on and opens its window again, frozen by the command.
        ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << label;
        EXPECT_GE (freeze->getValue(), 0.5f) << label;
        freeze->setValueNotifyingHost (0.0f);
        EXPECT_TRUE (host.pictureMoves (*plugin)) << label << ": the picture does not come after reopening";

        host.endScenario (plugin, audio, label);
    }
}

//==============================================================================
// Eight instances in one process, four of each format, each with its window open and its own
// tone playing through one host audio thread: every window shows its own tone, memory stays
// flat after the first seconds, and closing them in any order stops each one's threads
// while the others play on.
TEST_F (StressHostMixedTest, EightInstances)
{
    const std::string scenario = "eight instances";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);

    constexpr int numInstances = 8;
    constexpr int width = 480, height = 264; // the editor's own aspect ratio
    const double tones[numInstances] = { 200.0, 300.0, 450.0, 675.0, 1000.0, 1500.0, 2250.0, 3375.0 };

    std::vector<std::unique_ptr<HostedPlugin>> plugins;
    HostAudioThread audio (sampleRate, blockSize);

    for (int i = 0; i < numInstances; ++i)
    {
        const auto format = i % 2 == 0 ? HostedFormat::vst3 : HostedFormat::lv2;
        auto plugin = std::make_unique<HostedPlugin> (format, sampleRate, blockSize, host.grabber);
        ASSERT_TRUE (plugin->isLoaded()) << scenario << ": instance " << i << ": " << plugin->getError();
        ASSERT_TRUE (plugin->openWindow ({ width * (i % 4), (height + 40) * (i / 4) })) << scenario << ": instance " << i;
        const auto size = plugin->resizeEditor (width, height, 50);
        EXPECT_EQ (size, juce::Rectangle<int> (width, height)) << scenario << ": instance " << i;
        audio.add (plugin->getInstance(), tones[i], 0.5f);
        plugins.push_back (std::move (plugin));
    }

    audio.start();

    const auto expectOwnTone = [&] (int i, const std::string& when)
    {
        auto& plugin = *plugins[(size_t) i];
        const auto label = scenario + ", instance " + std::to_string (i) + " (" + plugin.getFormatName() + ", "
                           + std::to_string ((int) tones[i]) + " Hz) " + when;
        const auto expected = PictureProbe::expectedRow (tones[i], sampleRate, plugin.getSpectrogramArea().getHeight());
        juce::Image grab;
        const auto search = host.waitForToneLine (plugin, 20, grab, [&] (const auto& s) { return std::abs (s.row - expected) <= 2; });
        const auto failed = ! search.found (20) || std::abs (search.row - expected) > 2;
        const auto path = PictureProbe::save (grab, "eight-" + juce::String (i) + "-" + juce::String (when).retainCharacters ("abcdefghijklmnopqrstuvwxyz"), failed);
        EXPECT_FALSE (failed) << label << ": expected row " << expected << ", " << search.describe() << "; grab " << path;
    };

    for (int i = 0; i < numInstances; ++i)
        expectOwnTone (i, "at the start");

    EXPECT_EQ (ProcessThreads::count ("ana"), numInstances) << scenario;
    EXPECT_EQ (ProcessThreads::count ("ima"), numInstances) << scenario;

    // Memory after the first seconds against memory at the end.
    const auto duration = scaledForStress (15000, 3000);
    const auto warmUp = juce::jmin (4000, duration / 4);
    pumpMessagesFor (warmUp);
    const auto memoryAfterWarmUpKb = residentMemoryKb();
    const auto heapAfterWarmUp = heapInUseBytes();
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
    EXPECT_GT (cost.blocks, (std::int64_t) numInstances * (duration - warmUp) / 1000 * 20) << scenario << ": the audio stalled";

    for (int i = 0; i < numInstances; ++i)
        expectOwnTone (i, "at the end");

    // Closed in a shuffled order, as the user closes them: window, audio, instance. Each one's
    // threads go with it; the others keep their pictures.
    std::vector<int> order (numInstances);
    std::iota (order.begin(), order.end(), 0);
    std::shuffle (order.begin(), order.end(), std::mt19937 (8));
    int remaining = numInstances;

    for (const auto i : order)
    {
        auto& plugin = plugins[(size_t) i];
        plugin->closeWindow();
        audio.remove (plugin->getInstance());
        plugin.reset();
        --remaining;

        const auto label = scenario + ", after closing instance " + std::to_string (i);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ProcessThreads::count ("ana") == remaining
                                                     && ProcessThreads::count ("ima") == remaining; },
                                        threadTimeoutMs))
            << label << ": " << remaining << " instances left\n" << ProcessThreads::describe();

        for (int j = 0; j < numInstances; ++j)
            if (plugins[(size_t) j] != nullptr)
            {
                EXPECT_TRUE (host.pictureMoves (*plugins[(size_t) j])) << label << ": instance " << j << "'s picture stopped";
                break;
            }
    }

    audio.stop();
    host.expectNothingLeft (scenario);
}

//==============================================================================
// Parameter thrash: every parameter changed on every block from the audio thread (host
// automation) while, on the message thread, the window's own controls are worked with the
// mouse (its sliders, switches and the picture's shift-click) and the host sets values too.
// Afterwards every parameter holds the value set last (the host's view and the plug-in's own
// state agree with an instance that was given the same values calmly) and the picture moves.
namespace
{
/** Where the window's controls lie in an editor of this size with the settings panel open:
    the panel (right of the side bar, 23 % of the width) is laid out on a 402 x 1000 grid. */
struct ControlMap
{
    ControlMap (int w, int h) : width (w), height (h), sideBar (juce::jmax (15, (int) ((float) w * 0.05f))),
                                panel ((int) ((float) w * 0.23f)) {}

    juce::Point<int> inPanel (float designX, float designY) const
    {
        return { sideBar + juce::roundToInt (designX * (float) panel / 402.0f), juce::roundToInt (designY * (float) height / 1000.0f) };
    }

    juce::Point<int> settingsButton() const
    {
        const auto icon = juce::jmax (juce::jmin (sideBar, 15), (4 * sideBar) / 6);
        return { sideBar / 2, icon / 7 + sideBar / 2 };
    }

    juce::Point<int> picture() const { return { sideBar + panel + (width - sideBar - panel) / 3, height / 2 }; }

    int width, height, sideBar, panel;
};
} // namespace

TEST_P (StressHostTest, ParameterThrash)
{
    const std::string scenario = "parameter thrash (" + formatName() + ")";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    std::vector<juce::AudioProcessorParameter*> parameters;
    for (auto* p : plugin->getInstance().getParameters())
        if (! p->getName (100).containsIgnoreCase ("bypass"))
            parameters.push_back (p);
    ASSERT_EQ (parameters.size(), 13u) << scenario;

    const auto randomLegalValue = [] (juce::AudioProcessorParameter& p, auto& rng)
    {
        const auto steps = p.getNumSteps();
        if (steps > 1 && steps < 1000)
            return (float) (rng() % (unsigned) steps) / (float) (steps - 1);
        return std::uniform_real_distribution<float> (0.0f, 1.0f) (rng);
    };

    // The values set last: freeze off and a scrolling picture, so that it must move afterwards.
    std::map<juce::String, float> finalValues {
        { "Mode", 1.0f },        { "FFT Size", 2.0f / 9.0f }, { "HiDPI", 0.0f },      { "Freeze", 0.0f },
        { "Draw Mode", 1.0f },   { "Floor Gain", 0.2f },      { "Ceiling Gain", 0.95f }, { "Min Freq", 0.1f },
        { "Max Freq", 0.9f },    { "Speed", 0.7f },           { "Show Ruler", 1.0f },  { "Freq Scale", 0.0f },
        { "Colour Map", 5.0f / 127.0f },
    };
    for (auto* p : parameters)
        ASSERT_EQ (finalValues.count (p->getName (100)), 1u) << scenario << ": unknown parameter " << p->getName (100);

    // The even-numbered parameters get their last value from the audio thread, the others
    // from the message thread.
    std::atomic<bool> automating { false }, finalFromAudio { false };
    std::atomic<std::int64_t> automatedBlocks { 0 };
    std::mt19937 audioRng (7);

    HostAudioThread audio (sampleRate, blockSize);
    audio.beforeBlock = [&] (juce::AudioProcessor&, std::int64_t)
    {
        if (automating.load())
        {
            for (auto* p : parameters)
                p->setValue (randomLegalValue (*p, audioRng));
            ++automatedBlocks;
        }
        else if (finalFromAudio.exchange (false))
        {
            for (size_t i = 0; i < parameters.size(); i += 2)
                parameters[i]->setValue (finalValues[parameters[i]->getName (100)]);
        }
    };
    audio.add (plugin->getInstance(), toneHz, 0.5f, 0.05f);

    ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << scenario;
    const auto size = plugin->resizeEditor (1050, 578);
    const ControlMap controls (size.getWidth(), size.getHeight());
    audio.start();
    ASSERT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs)) << scenario;

    // The settings panel opens with its button in the side bar.
    host.input.click (host.onScreen (*plugin, controls.settingsButton()), 1);
    pumpMessagesFor (200);
    PictureProbe::save (plugin->grab(), "thrash-panel-" + juce::String (formatName()), false);

    const juce::Point<float> sliders[] = { { 284, 570 }, { 284, 621 }, { 284, 672 }, { 75, 931 }, { 325, 931 } };
    const juce::Point<float> switches[] = { { 117, 205 }, { 284, 205 }, { 117, 433 }, { 284, 433 }, { 353, 507 }, { 305, 816 }, { 355, 816 } };

    // First, alone: the window's controls do reach the parameters (the host sees the change).
    {
        const auto expectFromWindow = [&] (const juce::String& name, std::function<void()> act, std::function<bool (float)> reached)
        {
            auto* p = plugin->findParameter (name);
            ASSERT_NE (p, nullptr) << scenario << ": " << name;
            act();
            EXPECT_TRUE (pumpMessagesUntil ([&] { return reached (p->getValue()); }, threadTimeoutMs))
                << scenario << ": the window's control did not change \"" << name << "\" (" << p->getValue() << ")";
        };
        const auto clickAt = [&] (juce::Point<float> design)
        {
            return [&, design] { host.input.click (host.onScreen (*plugin, controls.inPanel (design.x, design.y)), 1); };
        };

        expectFromWindow ("Mode", clickAt (switches[0]), [] (float v) { return v < 0.5f; });
        expectFromWindow ("Mode", clickAt (switches[1]), [] (float v) { return v >= 0.5f; });
        expectFromWindow ("Draw Mode", clickAt (switches[3]), [] (float v) { return v >= 0.5f; });
        expectFromWindow ("Show Ruler", clickAt (switches[4]), [] (float v) { return v >= 0.5f; });
        const auto speedBefore = plugin->findParameter ("Speed")->getValue();
        expectFromWindow ("Speed", [&] { host.input.click (host.onScreen (*plugin, controls.inPanel (sliders[0].x, sliders[0].y)), 5); },
                          [&] (float v) { return std::abs (v - speedBefore) > 1.0e-3f; });
    }

    automating = true;

    std::mt19937 rng (11);
    const auto duration = scaledForStress (10000, 1500);
    const auto end = juce::Time::getMillisecondCounterHiRes() + duration;
    int actions = 0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        switch (rng() % 6)
        {
            case 0:
            case 1:
            {
                const auto& at = sliders[rng() % std::size (sliders)];
                host.input.click (host.onScreen (*plugin, controls.inPanel (at.x, at.y)), rng() % 2 == 0 ? 4 : 5);
                break;
            }
            case 2:
            {
                const auto& at = sliders[rng() % std::size (sliders)];
                const auto from = controls.inPanel (at.x, at.y);
                host.input.drag (host.onScreen (*plugin, from), host.onScreen (*plugin, from + juce::Point<int> ((int) (rng() % 41) - 20, 0)), 4);
                break;
            }
            case 3:
            {
                const auto& at = switches[rng() % std::size (switches)];
                host.input.click (host.onScreen (*plugin, controls.inPanel (at.x, at.y)), 1);
                break;
            }
            case 4:
                host.input.click (host.onScreen (*plugin, controls.picture()), 1, true);
                break;
            default:
            {
                // The host's own controls, as a complete gesture.
                auto* p = parameters[rng() % parameters.size()];
                p->beginChangeGesture();
                p->setValueNotifyingHost (randomLegalValue (*p, rng));
                p->endChangeGesture();
                break;
            }
        }

        ++actions;
        pumpMessagesFor ((int) (rng() % 15));
    }

    // The thrash ends; what the controls sent is let arrive.
    automating = false;
    pumpMessagesFor (400);

    finalFromAudio = true;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! finalFromAudio.load(); }, threadTimeoutMs)) << scenario;
    for (size_t i = 1; i < parameters.size(); i += 2)
    {
        parameters[i]->beginChangeGesture();
        parameters[i]->setValueNotifyingHost (finalValues[parameters[i]->getName (100)]);
        parameters[i]->endChangeGesture();
    }
    pumpMessagesFor (500);

    std::cout << "[   INFO   ] " << scenario << ": " << automatedBlocks.load() << " automated blocks, " << actions
              << " actions on the window and the host's controls; audio thread: " << audio.getCost().describe() << std::endl;

    // The host sees the values set last.
    for (auto* p : parameters)
        EXPECT_NEAR (p->getValue(), finalValues[p->getName (100)], 1.0e-4f) << scenario << ": " << p->getName (100);

    // The plug-in holds them: its state agrees with an instance given the same values calmly.
    juce::MemoryBlock state;
    plugin->getInstance().getStateInformation (state);
    const auto thrashed = vk::test::HostedState::readPluginXml (GetParam(), state);
    ASSERT_NE (thrashed, nullptr) << scenario << ": no plug-in state in the host's";

    {
        auto calm = load();
        ASSERT_NE (calm, nullptr);
        for (auto* p : calm->getInstance().getParameters())
            if (finalValues.count (p->getName (100)) > 0)
                p->setValueNotifyingHost (finalValues[p->getName (100)]);

        // LV2 takes parameter values with the audio.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
        {
            buffer.clear();
            calm->getInstance().processBlock (buffer, midi);
        }
        pumpMessagesFor (100);

        juce::MemoryBlock calmState;
        calm->getInstance().getStateInformation (calmState);
        const auto reference = vk::test::HostedState::readPluginXml (GetParam(), calmState);
        ASSERT_NE (reference, nullptr) << scenario;

        const auto expected = vk::test::HostedState::readParameterValues (*reference);
        const auto actual = vk::test::HostedState::readParameterValues (*thrashed);
        EXPECT_EQ (expected.size(), 13u) << scenario;
        for (const auto& [id, value] : expected)
        {
            ASSERT_EQ (actual.count (id), 1u) << scenario << ": " << id << " missing from the state";
            EXPECT_NEAR (actual.at (id), value, 1.0e-3 * juce::jmax (1.0, std::abs (value))) << scenario << ": " << id;
        }
    }

    // And the picture still comes (the panel closed again).
    host.input.click (host.onScreen (*plugin, controls.settingsButton()), 1);
    EXPECT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs)) << scenario;
    EXPECT_TRUE (host.pictureMoves (*plugin)) << scenario << ": the picture stopped; grab "
                                              << PictureProbe::save (plugin->grab(), "thrash-" + juce::String (formatName()), true);

    host.endScenario (plugin, audio, scenario);
}

//==============================================================================
// State from odd threads: while the window is open and audio plays, a thread of the host's
// own (not the message thread) restores and saves the state a thousand times, switching
// between two states that differ in view (standard and clean), editor size, view bounds and
// parameters. Every saved state is one of the two whole, never a mixture, and at the end the
// window shows the view and size of the state restored last.
namespace
{
/** What must travel together in a state: the view, the sizes and two parameters. */
struct ViewOfState
{
    juce::String editorSize, cleanViewMode, normalBounds, cleanBounds, speed, colourMap;

    static ViewOfState read (const juce::XmlElement& xml)
    {
        ViewOfState v;
        v.editorSize = xml.getStringAttribute ("pluginEditorWidth") + "x" + xml.getStringAttribute ("pluginEditorHeight");

        if (auto* settings = xml.getChildByName ("Settings"))
            if (auto* view = settings->getChildByName ("UIVIEW"))
            {
                v.cleanViewMode = view->getBoolAttribute ("CLEAN_VIEW_MODE") ? "clean" : "standard";
                v.normalBounds = view->getStringAttribute ("NORMAL_BOUNDS");
                v.cleanBounds = view->getStringAttribute ("CLEAN_BOUNDS");
            }

        const auto values = vk::test::HostedState::readParameterValues (xml);
        v.speed = juce::String (values.count ("speed") > 0 ? juce::roundToInt (values.at ("speed")) : -1);
        v.colourMap = juce::String (values.count ("colourMap") > 0 ? juce::roundToInt (values.at ("colourMap")) : -1);
        return v;
    }

    bool operator== (const ViewOfState& o) const
    {
        return editorSize == o.editorSize && cleanViewMode == o.cleanViewMode && normalBounds == o.normalBounds
               && cleanBounds == o.cleanBounds && speed == o.speed && colourMap == o.colourMap;
    }

    std::string describe() const
    {
        return (cleanViewMode + " view, editor " + editorSize + ", normal \"" + normalBounds + "\", clean \"" + cleanBounds
                + "\", speed " + speed + ", colour map " + colourMap).toStdString();
    }
};

/** A copy of a plug-in state element with another view, sizes and two parameters. */
std::unique_ptr<juce::XmlElement> withView (const juce::XmlElement& original, bool clean, juce::Rectangle<int> normal,
                                            juce::Rectangle<int> cleanBounds, int speed, int colourMap)
{
    auto xml = std::make_unique<juce::XmlElement> (original);
    const auto editor = clean ? cleanBounds : normal;
    xml->setAttribute ("pluginEditorWidth", editor.getWidth());
    xml->setAttribute ("pluginEditorHeight", editor.getHeight());

    auto* view = xml->getChildByName ("Settings")->getChildByName ("UIVIEW");
    view->setAttribute ("CLEAN_VIEW_MODE", clean ? "1" : "0");
    view->setAttribute ("NORMAL_BOUNDS", normal.toString());
    view->setAttribute ("CLEAN_BOUNDS", cleanBounds.toString());

    for (auto* param : xml->getChildByName ("PARAMS")->getChildWithTagNameIterator ("PARAM"))
    {
        if (param->getStringAttribute ("id") == "speed")
            param->setAttribute ("value", speed);
        if (param->getStringAttribute ("id") == "colourMap")
            param->setAttribute ("value", colourMap);
    }

    return xml;
}
} // namespace

TEST_P (StressHostTest, StateFromOddThreads)
{
    const std::string scenario = "state from odd threads (" + formatName() + ")";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    HostAudioThread audio (sampleRate, blockSize);
    audio.add (plugin->getInstance(), toneHz, 0.5f);
    audio.start();

    ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << scenario;
    plugin->resizeEditor (1050, 578);
    ASSERT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs)) << scenario;

    juce::MemoryBlock current;
    plugin->getInstance().getStateInformation (current);
    const auto original = vk::test::HostedState::readPluginXml (GetParam(), current);
    ASSERT_NE (original, nullptr) << scenario;
    ASSERT_NE (original->getChildByName ("Settings"), nullptr) << scenario;
    ASSERT_NE (original->getChildByName ("Settings")->getChildByName ("UIVIEW"), nullptr) << scenario;

    // Sizes the editor takes as they are: its aspect ratio in the standard view, any in the clean one.
    const auto standardXml = withView (*original, false, { 1050, 578 }, { 800, 500 }, 30, 3);
    const auto cleanXml = withView (*original, true, { 1400, 770 }, { 800, 500 }, 70, 7);
    const juce::MemoryBlock states[] = { vk::test::HostedState::withPluginXml (GetParam(), current, *standardXml),
                                         vk::test::HostedState::withPluginXml (GetParam(), current, *cleanXml) };
    const ViewOfState views[] = { ViewOfState::read (*standardXml), ViewOfState::read (*cleanXml) };
    ASSERT_GT (states[0].getSize(), 0u);
    ASSERT_GT (states[1].getSize(), 0u);

    const int rounds = scaledForStress (1000, 50);
    std::atomic<bool> done { false };
    std::atomic<int> lastRestored { -1 }, completed { 0 };
    std::mutex problemsLock;
    std::vector<std::string> problems;

    std::thread stateThread ([&]
    {
        juce::Thread::setCurrentThreadName ("host state");
        std::mt19937 rng (5);

        for (int i = 0; i < rounds; ++i)
        {
            const auto which = (int) (rng() % 2);
            plugin->getInstance().setStateInformation (states[which].getData(), (int) states[which].getSize());
            lastRestored = which;

            juce::MemoryBlock saved;
            plugin->getInstance().getStateInformation (saved);
            const auto xml = vk::test::HostedState::readPluginXml (GetParam(), saved);
            const auto view = xml != nullptr ? ViewOfState::read (*xml) : ViewOfState();

            if (! (view == views[0] || view == views[1]))
            {
                const std::lock_guard<std::mutex> lock (problemsLock);
                if (problems.size() < 5)
                    problems.push_back ("round " + std::to_string (i) + ": saved " + view.describe() + " after restoring "
                                        + views[which].describe());
            }

            ++completed;
        }

        done = true;
    });

    // The message thread keeps running the window meanwhile (and serves the host's lock).
    pumpMessagesUntil ([&] { return done.load(); }, 150000);
    stateThread.join();

    std::cout << "[   INFO   ] " << scenario << ": " << completed.load() << " restores and saves from a thread of the host" << std::endl;
    EXPECT_EQ (completed.load(), rounds) << scenario;
    for (const auto& problem : problems)
        ADD_FAILURE() << scenario << ": torn state, " << problem;

    // The window follows the state restored last: its view and size, once the message thread
    // has caught up.
    ASSERT_GE (lastRestored.load(), 0);
    const auto& last = views[lastRestored.load()];
    const auto expectedSize = lastRestored.load() == 0 ? juce::Rectangle<int> (1050, 578) : juce::Rectangle<int> (800, 500);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return plugin->getWindow().getEditor().getLocalBounds() == expectedSize; }, threadTimeoutMs))
        << scenario << ": the window is " << plugin->getWindow().getEditor().getLocalBounds().toString() << " after restoring "
        << last.describe();
    pumpMessagesFor (300);

    juce::MemoryBlock saved;
    plugin->getInstance().getStateInformation (saved);
    const auto xml = vk::test::HostedState::readPluginXml (GetParam(), saved);
    ASSERT_NE (xml, nullptr) << scenario;
    EXPECT_EQ (ViewOfState::read (*xml).describe(), last.describe()) << scenario << ": the state after the window caught up";

    // The picture still comes, in the view restored last.
    plugin->keepPluginInPlace (100);
    EXPECT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs)) << scenario;
    const auto grab = plugin->grab();
    const auto area = lastRestored.load() == 0 ? plugin->getSpectrogramArea() : plugin->getWindow().getEditor().getLocalBounds();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host.pixelsChangedOver (*plugin, 150, area) > 0; }, pictureTimeoutMs))
        << scenario << ": the picture does not move; grab " << PictureProbe::save (grab, "state-" + juce::String (formatName()), true);

    host.endScenario (plugin, audio, scenario);
}

//==============================================================================
// Lifecycle: processing before any prepareToPlay, then prepareToPlay again and again with
// other sample rates (44.1 to 192 kHz) and largest block sizes (1 to 4096) with the window
// open, blocks of every size up to the largest passed through unchanged, releaseResources in
// between; at every rate the tone's line lies where the frequency axis of that rate puts it.
// (JUCE's LV2 host makes a new plug-in instance for a new rate, under the open window.)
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
    const auto burst = [&] (std::initializer_list<int> sizes, int repeats, bool mustPassThrough)
    {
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
        { 44100.0, 4096, 512 }, { 48000.0, 1, 0 }, { 48000.0, 256, 256 }, { 96000.0, 333, 333 },
        { 192000.0, 4096, 1024 }, { 44100.0, 64, 64 },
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
        pumpMessagesUntil ([&]
                           {
                               grab = plugin->grab();
                               const auto drawn = PictureProbe::changedColumns (before, grab, area);
                               search = PictureProbe::findBrightestRow (grab, drawn.isEmpty() ? area : drawn);
                               return search.found (50) && std::abs (search.row - expected) <= 2;
                           },
                           pictureTimeoutMs);
        const auto failed = ! search.found (50) || std::abs (search.row - expected) > 2;
        const auto path = PictureProbe::save (grab, "lifecycle-" + juce::String (formatName()) + "-" + juce::String ((int) s.rate)
                                                        + "-" + juce::String (s.realTimeBlock), failed);
        EXPECT_FALSE (failed) << label << ": the tone belongs on row " << expected << ", " << search.describe() << "; grab " << path;

        audio.stop();
    }

    instance.releaseResources();
    EXPECT_TRUE (burst ({ 512 }, 2, false)) << scenario << ": processing after releaseResources";

    plugin->closeWindow();
    plugin.reset();
    host.expectNothingLeft (scenario);
}

//==============================================================================
// Bad surroundings at start: the plug-in starts in a home folder where its settings file is
// damaged or cannot be read, its presets folder is a file or holds a symlink loop, or nothing
// can be written at all. The window opens and works (the picture comes, the presets menu,
// which reads the presets folder, opens), and nothing the user had there is damaged.
namespace
{
/** Points HOME and the XDG folders at another home for as long as it lives. */
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home)
    {
        for (const auto* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS" })
        {
            const auto* value = std::getenv (name);
            saved.emplace_back (name, value != nullptr ? std::optional<std::string> (value) : std::nullopt);
        }

        const auto path = [&home] (const char* child) { return home.getChildFile (child).getFullPathName().toStdString(); };
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", path ("config").c_str(), 1);
        setenv ("XDG_DATA_HOME", path ("data").c_str(), 1);
        setenv ("XDG_DATA_DIRS", path ("system-data").c_str(), 1);
    }

    ~ScopedHome()
    {
        for (const auto& [name, value] : saved)
        {
            if (value.has_value())
                setenv (name.c_str(), value->c_str(), 1);
            else
                unsetenv (name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

/** Every entry below a folder, symbolic links not followed: its kind and content (a file's
    bytes, a link's target). */
std::map<std::string, std::string> snapshotOf (const juce::File& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code error;

    for (fs::recursive_directory_iterator it (folder.getFullPathName().toStdString(), error), end; ! error && it != end; it.increment (error))
    {
        const auto& path = it->path();
        const auto status = fs::symlink_status (path, error);
        std::string content;

        if (fs::is_symlink (status))
            content = "link to " + fs::read_symlink (path, error).string();
        else if (fs::is_directory (status))
            content = "folder";
        else
            content = "file: " + juce::File (path.string()).loadFileAsString().toStdString();

        entries[path.string()] = content;
    }

    return entries;
}
/** The settings (keys of the "settings" tree in a settings file's text) that before holds
    and after lacks or holds with another value; empty when after keeps them all. The plug-in
    rewrites its settings file when it closes, and may add settings of its own. */
std::string missingSettings (const std::string& before, const std::string& after)
{
    const auto settingsOf = [] (const std::string& text)
    {
        std::unique_ptr<juce::XmlElement> settings;
        if (auto properties = juce::parseXML (juce::String (text)))
            if (auto* value = properties->getChildByAttribute ("name", "settings"))
                if (auto* tree = value->getChildByName ("settings"))
                    settings = std::make_unique<juce::XmlElement> (*tree);
        return settings;
    };

    const auto had = settingsOf (before);
    const auto has = settingsOf (after);
    if (had == nullptr)
        return {};
    if (has == nullptr)
        return "all of them";

    std::string missing;
    for (int i = 0; i < had->getNumAttributes(); ++i)
        if (has->getStringAttribute (had->getAttributeName (i)) != had->getAttributeValue (i))
            missing += had->getAttributeName (i).toStdString() + " ";
    return missing;
}
} // namespace

TEST_P (StressHostTest, BadSurroundingsAtStart)
{
    const std::string scenario = "bad surroundings at start (" + formatName() + ")";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);

    struct Case
    {
        const char* name;
        std::function<void (const juce::File& home)> prepare;
        bool settingsFileMayBeRewritten = false;
        bool needsUnwritableHome = false;
    };

    const auto nureConfig = [] (const juce::File& home) { return home.getChildFile ("config/Vaskor/Nure"); };
    const juce::String userSettings ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"settings\">\n"
                                     "    <settings preferedMap=\"4\" checkForUpdates=\"0\"/>\n  </VALUE>\n</PROPERTIES>\n");

    const Case cases[] = {
        { "a damaged settings file",
          [&] (const juce::File& home)
          {
              auto file = nureConfig (home).getChildFile ("Nure.settings");
              file.create();
              file.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"settings\"><settings preferedMap=\"4\" che");
              file.appendData ("\0\xff\xfe\x01<<>>&&", 10);
          },
          true },
        { "a settings file that cannot be read (a folder in its place)",
          [&] (const juce::File& home)
          {
              nureConfig (home).getChildFile ("Nure.settings").createDirectory();
              nureConfig (home).getChildFile ("Nure.settings/notes.txt").replaceWithText ("the user's notes");
          } },
        { "a presets folder that is a file",
          [&] (const juce::File& home)
          {
              nureConfig (home).createDirectory();
              nureConfig (home).getChildFile ("presets").replaceWithText ("not a folder: the user's file");
              nureConfig (home).getChildFile ("Nure.settings").replaceWithText (userSettings);
          } },
        { "a symlink loop in the presets folder",
          [&] (const juce::File& home)
          {
              const auto presets = nureConfig (home).getChildFile ("presets");
              presets.getChildFile ("Mine").createDirectory();
              presets.getChildFile ("Mine/Bright.vkpreset").replaceWithText ("<Nure version=\"1.1.0\"><PARAMS/></Nure>");
              presets.getChildFile ("Mine/again").createSymbolicLink (presets, true);
              presets.getChildFile ("itself").createSymbolicLink (presets.getChildFile ("itself"), true);
              presets.getChildFile ("one").createSymbolicLink (presets.getChildFile ("two"), true);
              presets.getChildFile ("two").createSymbolicLink (presets.getChildFile ("one"), true);
          } },
        { "a home below a regular file (nothing can be made there)",
          [&] (const juce::File& home)
          {
              home.deleteRecursively();
              home.replaceWithText ("a file where the home should be");
          } },
        { "a read-only home",
          [&] (const juce::File& home)
          {
              nureConfig (home).createDirectory();
              nureConfig (home).getChildFile ("Nure.settings").replaceWithText (userSettings);
              home.getChildFile ("data").createDirectory();
              home.getChildFile ("system-data").createDirectory();
          },
          false, true },
    };

    for (const auto& c : cases)
    {
        const auto label = scenario + ", " + c.name;
        const auto base = juce::File::createTempFile ("surroundings");
        base.createDirectory();
        const auto home = base.getChildFile ("home");
        home.createDirectory();
        c.prepare (home);

        // Read-only for the super-user too: folders marked immutable.
        std::vector<std::unique_ptr<vk::test::ScopedUnwritable>> unwritable;
        if (c.needsUnwritableHome)
        {
            for (const auto& folder : { home, home.getChildFile ("config"), home.getChildFile ("config/Vaskor"), nureConfig (home),
                                        home.getChildFile ("data"), home.getChildFile ("system-data") })
                unwritable.push_back (std::make_unique<vk::test::ScopedUnwritable> (folder));

            if (! unwritable.front()->isUnwritable() || ! unwritable[3]->isUnwritable())
            {
                std::cout << "[   NOTE   ] " << label << ": this system lets this process write anyway; case left out" << std::endl;
                unwritable.clear();
                base.deleteRecursively();
                continue;
            }
        }

        const auto before = snapshotOf (base);

        {
            const ScopedHome scopedHome (home);
            auto plugin = load();
            ASSERT_NE (plugin, nullptr) << label;
            HostAudioThread audio (sampleRate, blockSize);
            audio.add (plugin->getInstance(), toneHz, 0.5f);
            audio.start();

            ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << label;
            const auto size = plugin->resizeEditor (1050, 578);
            juce::Image grab;
            const auto expected = PictureProbe::expectedRow (toneHz, sampleRate, size.getHeight());
            const auto search = host.waitForToneLine (*plugin, 20, grab, [&] (const auto& found) { return std::abs (found.row - expected) <= 2; });
            EXPECT_NEAR (search.row, expected, 2) << label << ": " << search.describe();

            // The presets menu reads the presets folder when it opens; a click elsewhere closes it.
            const ControlMap controls (size.getWidth(), size.getHeight());
            host.input.click (host.onScreen (*plugin, controls.settingsButton()), 1);
            pumpMessagesFor (150);
            host.input.click (host.onScreen (*plugin, controls.inPanel (223, 59)), 1);
            pumpMessagesFor (300);
            PictureProbe::save (plugin->grab(), "surroundings-" + juce::String (formatName()) + "-"
                                                    + juce::String (c.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz"), false);
            host.input.click (host.onScreen (*plugin, controls.inPanel (100, 30)), 1);
            pumpMessagesFor (150);
            EXPECT_TRUE (imageThreadRunning()) << label << ": the picture stopped";

            host.endScenario (plugin, audio, label);
        }

        // Nothing the user had is gone or changed (the plug-in may only add).
        unwritable.clear();
        const auto after = snapshotOf (base);

        for (const auto& [path, content] : before)
        {
            const auto found = after.find (path);
            const auto settingsFile = juce::File (path).getFileName() == "Nure.settings" && content.rfind ("file: ", 0) == 0;

            if (settingsFile && c.settingsFileMayBeRewritten)
                continue;

            if (found == after.end())
                ADD_FAILURE() << label << ": " << path << " is gone";
            else if (settingsFile)
                EXPECT_EQ (missingSettings (content.substr (6), found->second.substr (6)), "")
                    << label << ": the user's settings were lost from " << path;
            else
                EXPECT_EQ (found->second, content) << label << ": " << path << " changed";
        }

        if (c.settingsFileMayBeRewritten)
        {
            // The damaged file is replaced by one the next start can read (the settings reset).
            const auto file = nureConfig (home).getChildFile ("Nure.settings");
            const auto xml = juce::parseXML (file);
            EXPECT_TRUE (xml != nullptr && xml->hasTagName ("PROPERTIES")) << label << ": " << file.loadFileAsString();
        }

        base.deleteRecursively();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, StressHostTest, testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const testing::TestParamInfo<HostedFormat>& paramInfo) { return vk::test::hostedFormatName (paramInfo.param); });
