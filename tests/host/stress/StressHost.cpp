/*
 * Provides what the stress scenarios share. A watchdog thread ends the process when a scenario
 * outlives its bound. Thread-name checks look for plug-in threads left running. StressHost parks
 * the pointer and counts the windows on the display at start; at each scenario's end it pumps
 * messages until those threads are gone and the window count is back to that baseline. The picture
 * helpers grab the plug-in's window again and again while messages are pumped. Both fixtures'
 * SetUp asserts a usable display and no leftover threads before a scenario runs.
 */
#include "tests/host/stress/StressHost.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace vk::test::stress
{
ScenarioWatchdog::ScenarioWatchdog (std::string scenarioName, int seconds)
    : name (std::move (scenarioName)),
      thread ([this, seconds] {
          // The predicate re-checks done, so a spurious wake does not end the wait early and a
          // done set before the wait began is still seen.
          std::unique_lock<std::mutex> lock (mutex);
          if (! finished.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
          {
              std::cerr << "[ WATCHDOG ] scenario \"" << name << "\" still running after " << seconds
                        << " s: ending the test program\n"
                        << ProcessThreads::describe() << std::flush;
              // Reached only when done stayed false for the whole interval; abort ends the whole
              // test program, so no later scenario runs.
              std::abort();
          }
      })
{
}

ScenarioWatchdog::~ScenarioWatchdog()
{
    {
        // done is set under the mutex so the waiting thread cannot check it, then miss the notify
        // before it sleeps.
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }
    finished.notify_all();
    // The join must come before the members are destroyed, because the thread's lambda uses name,
    // mutex and done through this.
    thread.join();
}

bool imageThreadRunning()
{
    return ProcessThreads::count ("ima") > 0;
}

bool noPluginThreadLeft()
{
    // All three counts must be zero; any one thread still alive keeps this false, so
    // pumpMessagesUntil keeps waiting.
    return ProcessThreads::count ("ana") == 0 && ProcessThreads::count ("ima") == 0
           && ProcessThreads::count ("Web Updater") == 0;
}

//==============================================================================
StressHost::StressHost()
{
    // Without a primary display the pointer stays where it is; right and bottom lie outside the
    // area, hence the -1.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        input.moveTo ({ display->totalArea.getRight() - 1, display->totalArea.getBottom() - 1 });

    // This is the baseline for expectNothingLeft: windows mapped before the scenario are not taken
    // for leftovers.
    windowsAtStart = input.getMappedTopLevelWindows().size();
}

void StressHost::endScenario (std::unique_ptr<HostedPlugin>& plugin, HostAudioThread& audio, const std::string& scenario)
{
    // The window closes first, then the audio stops so no block runs on a freed instance, then the
    // instance goes, and only then are leftovers checked.
    plugin->closeWindow();
    audio.stop();
    plugin.reset();
    expectNothingLeft (scenario);
}

void StressHost::expectNothingLeft (const std::string& scenario)
{
    EXPECT_TRUE (pumpMessagesUntil (noPluginThreadLeft, threadTimeoutMs))
        << scenario << ": threads left behind\n"
        << ProcessThreads::describe();
    // The check uses <= so windows of other programs closing meanwhile cannot fail it; the
    // unsigned difference in the message is only built on failure, when the count is above the
    // start.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return input.getMappedTopLevelWindows().size() <= windowsAtStart; },
                                    threadTimeoutMs))
        << scenario << ": " << input.getMappedTopLevelWindows().size() - windowsAtStart << " windows left on the display";
}

PictureProbe::LineSearch StressHost::waitForToneLine (HostedPlugin& plugin, int minimumColumns, juce::Image& lastGrab,
                                                      std::function<bool (const PictureProbe::LineSearch&)> accept)
{
    PictureProbe::LineSearch search;
    // Each try grabs afresh into the caller's lastGrab and search, so on timeout they hold the
    // final attempt.
    pumpMessagesUntil ([&] {
        lastGrab = plugin.grab();
        search = PictureProbe::findBrightestRow (lastGrab, plugin.getSpectrogramArea());
        // An empty accept takes any line spanning at least minimumColumns.
        return search.found (minimumColumns) && (! accept || accept (search));
    },
                       pictureTimeoutMs);
    return search;
}

int StressHost::pixelsChangedOver (HostedPlugin& plugin, int milliseconds, juce::Rectangle<int> area)
{
    const auto before = plugin.grab();
    pumpMessagesFor (milliseconds);
    return PictureProbe::countDifferentPixels (before, plugin.grab(), area);
}

bool StressHost::pictureMoves (HostedPlugin& plugin)
{
    // Repeats 150 ms comparisons until one shows a change; false only after pictureTimeoutMs of a
    // still picture.
    return pumpMessagesUntil ([&] { return pixelsChangedOver (plugin, 150, plugin.getSpectrogramArea()) > 0; },
                              pictureTimeoutMs);
}

juce::Point<int> StressHost::onScreen (HostedPlugin& plugin, juce::Point<int> inEditor)
{
    return input.toScreen (plugin.getWindow().getNativeWindow(), inEditor);
}

std::optional<juce::Point<int>> StressHost::openContextMenu (HostedPlugin& plugin)
{
    const auto area = plugin.getSpectrogramArea();
    // For a 400x200 area at 0,0, the centre 200,100 minus 100,50 puts the click at 100,50.
    const auto point = area.getCentre() - juce::Point<int> (area.getWidth() / 4, area.getHeight() / 4);
    const auto menuArea = juce::Rectangle<int> (point.x + 2, point.y + 2, 60, 40);

    // Lets pending repaints settle before the reference grab.
    pumpMessagesFor (100);
    const auto before = plugin.grab();
    // Button 3 is the right click.
    input.click (onScreen (plugin, point), 3);

    juce::Image after;
    const auto shown = pumpMessagesUntil ([&] {
        after = plugin.grab();
        // The picture moves too, but not everywhere at once.
        return PictureProbe::countDifferentPixels (before, after, menuArea)
               > menuArea.getWidth() * menuArea.getHeight() / 2;
    },
                                          threadTimeoutMs);
    PictureProbe::save (after, "context-menu-" + juce::String (plugin.getFormatName()), ! shown);
    return shown ? std::optional<juce::Point<int>> (point) : std::nullopt;
}

//==============================================================================
namespace
{
/** A scenario starts on a display it can use, with nothing of an earlier one still running
    (a fatal failure here skips the scenario). */
void assertReadyForScenario (const StressHost& host)
{
    ASSERT_TRUE (host.isReady()) << "these tests need an X display (DISPLAY)";
    ASSERT_TRUE (pumpMessagesUntil (noPluginThreadLeft, threadTimeoutMs))
        << "threads of an earlier test still running\n"
        << ProcessThreads::describe();
}
} // namespace

void StressHostMixedTest::SetUp()
{
    assertReadyForScenario (host);
}

void StressHostTest::SetUp()
{
    assertReadyForScenario (host);
}

std::unique_ptr<HostedPlugin> StressHostTest::load (double rate, int block)
{
    auto plugin = std::make_unique<HostedPlugin> (GetParam(), rate, block, host.grabber);
    EXPECT_TRUE (plugin->isLoaded()) << formatName() << ": " << plugin->getError();
    // Null after the expectation records the error, so a scenario can stop without dereferencing a
    // failed load.
    return plugin->isLoaded() ? std::move (plugin) : nullptr;
}

INSTANTIATE_TEST_SUITE_P (Formats, StressHostTest, testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const testing::TestParamInfo<HostedFormat>& paramInfo) { return hostedFormatName (paramInfo.param); });
} // namespace vk::test::stress
