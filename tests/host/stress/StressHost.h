#pragma once

// The whole plug-in under a host's rough handling: the built VST3 and LV2 bundles loaded with
// JUCE's plug-in hosting, windows opened on the X display, audio played from a real-time host
// audio thread, and the host doing what hosts do: opening and closing the window at any
// moment, automating every parameter from the audio thread, saving and restoring the state
// from another thread, changing the sample rate and block size, running many instances side
// by side, removing an instance in awkward moments, and starting in a damaged home folder.
// One scenario a file, each a test of both formats (StressHostTest) or of both side by side
// (StressHostMixedTest); what they share is here.
//
// Each scenario is bounded in time (a watchdog ends the program, naming the scenario, should
// one hang) and leaves nothing behind: no analysis, image or update thread, no window on the
// display. NURE_STRESS_SCALE (0.05 to 1) shortens every duration and count, for slower builds.
#include "tests/host/EditorControlMap.h"
#include "tests/host/HostedPlugin.h"
#include "tests/host/PictureProbe.h"
#include "tests/host/ProcessResources.h"
#include "tests/host/ProcessThreads.h"
#include "tests/host/StressScale.h"
#include "tests/support/HostAudioThread.h"
#include "tests/support/MessagePump.h"
#include "tests/support/x11/XInputEvents.h"
#include "tests/support/x11/XWindowGrabber.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vk::test::stress
{
using ProcessResources::countOpenFileDescriptors;
using ProcessResources::heapInUseBytes;
using ProcessResources::residentMemoryKb;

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
    whole test run until CI gives up), naming the scenario. Made and destroyed on one thread;
    its own thread only waits. */
class ScenarioWatchdog
{
public:
    ScenarioWatchdog (std::string scenarioName, int seconds);
    ~ScenarioWatchdog();

private:
    std::string name;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};

bool imageThreadRunning();
bool noPluginThreadLeft();

//==============================================================================
/** The scenarios' common ground: an X connection for grabs and input, the pointer parked
    away from the windows, and the check that each scenario leaves the display and the
    process as it found them. Message thread. */
class StressHost
{
public:
    StressHost();

    bool isReady() const { return grabber.isConnected() && input.isConnected(); }

    /** The end of a scenario as a host ends a session: the window closes, the audio stops,
        the instance goes; then nothing of it may be left. */
    void endScenario (std::unique_ptr<HostedPlugin>& plugin, HostAudioThread& audio, const std::string& scenario);

    /** Nothing of the plug-in left running and no window left on the display. */
    void expectNothingLeft (const std::string& scenario);

    /** Grabs the plug-in's window until the tone's line is on its picture (or the time is up). */
    PictureProbe::LineSearch waitForToneLine (HostedPlugin& plugin, int minimumColumns, juce::Image& lastGrab,
                                              std::function<bool (const PictureProbe::LineSearch&)> accept = {});

    /** Two grabs some time apart: the pixels of the area that changed in between. */
    int pixelsChangedOver (HostedPlugin& plugin, int milliseconds, juce::Rectangle<int> area);

    bool pictureMoves (HostedPlugin& plugin);

    /** A point of the plug-in's editor on the screen. */
    juce::Point<int> onScreen (HostedPlugin& plugin, juce::Point<int> inEditor);

    /** Opens the plug-in's context menu with a right click on its picture (the menu opens in
        the editor, below and right of the click); the click's point in the editor, or
        nothing when no menu showed. */
    std::optional<juce::Point<int>> openContextMenu (HostedPlugin& plugin);

    XWindowGrabber grabber;
    XInputEvents input;
    size_t windowsAtStart = 0;
};

/** The scenarios that run both formats side by side in one process. */
class StressHostMixedTest : public testing::Test
{
protected:
    void SetUp() override;

    StressHost host;
};

/** The scenarios run for each format. */
class StressHostTest : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override;

    std::string formatName() const { return hostedFormatName (GetParam()); }

    std::unique_ptr<HostedPlugin> load (double rate = sampleRate, int block = blockSize);

    StressHost host;
};
} // namespace vk::test::stress
