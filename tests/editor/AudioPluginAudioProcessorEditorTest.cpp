/*
 * Tests the plug-in's window as a host opens, sizes, saves and closes it. Each test gets a fresh
 * offline processor, and SetUp clears the window-size keys from the global settings tree so no
 * test inherits another's sizes. Switching `uiView.cleanViewMode` reaches the editor only through
 * the message queue, so every switch is followed by `handlePendingMessages` before anything is
 * checked. The standard and clean views keep separate bounds, stored as "x y w h" strings in
 * `uiView`. The clean size is also written to the global `latestCleanViewBounds`, which seeds a
 * new instance's clean view.
 */
#include "editor/look/PluginLookAndFeel.h"
#include "framework/GlobalSettingsIDs.h"
#include "processor/Params.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/HostRecorder.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace vk::nure
{
namespace
{
using test::setParameter;
namespace ids = pluginCore::GlobalSettingsIDs;

// Returns the processor's state as a host would store it, so a second processor can restore it
// with `setStateInformation`.
juce::MemoryBlock saveState (AudioPluginAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

class EditorTest : public testing::Test
{
protected:
    // A user who never resized a window: what an earlier test in this program left in the
    // process's shared settings is forgotten.
    void SetUp() override
    {
        // Only these three keys are removed, so the disabled update check that
        // `makeOfflineProcessor` wrote stays in place.
        auto settings = processor->globalSettings.getTree();
        for (const auto& key : { ids::latestCleanViewBounds, ids::defaultWidth, ids::defaultHeight })
            settings.removeProperty (key, nullptr);
    }

    // Reads a global setting as text, so the expectations can compare stored bounds strings
    // directly.
    juce::String setting (const juce::Identifier& key) { return processor->globalSettings.getTree().getProperty (key).toString(); }

    // Member initialisers run when the fixture is constructed, before SetUp, so the processor
    // already exists when SetUp reads its settings tree.
    std::unique_ptr<AudioPluginAudioProcessor> processor = test::makeOfflineProcessor();
};
} // namespace

TEST_F (EditorTest, HostsGetTheWindow)
{
    EXPECT_TRUE (processor->hasEditor());
    test::OpenEditor editor (*processor);
    ASSERT_NE (editor.editor, nullptr);
    EXPECT_EQ (editor->getMainComponent().getBounds(), editor->getLocalBounds());
    // With no stored size, the window opens at 1050 x 578.
    EXPECT_EQ (editor->getWidth(), 1050);
    EXPECT_EQ (editor->getHeight(), 578);
}

// A resize is recorded in the bounds of whichever view is showing, and saved state carries both
// views' sizes into a new processor.
TEST_F (EditorTest, EachViewKeepsItsOwnSizeThroughTheHostState)
{
    juce::MemoryBlock state;
    {
        test::OpenEditor editor (*processor);
        editor->setSize (1200, 660);
        EXPECT_EQ (processor->uiView.normalBounds.get(), "0 0 1200 660");

        processor->uiView.cleanViewMode = true;
        test::handlePendingMessages();
        // The clean view sets an aspect ratio of 0, meaning none, so any size such as 700 x 300 is
        // accepted.
        EXPECT_EQ (editor->getFixedAspectRatio(), 0.0);
        editor->setSize (700, 300);
        EXPECT_EQ (processor->uiView.cleanBounds.get(), "0 0 700 300");
        EXPECT_EQ (setting (ids::latestCleanViewBounds), "0 0 700 300");
        EXPECT_EQ (processor->uiView.normalBounds.get(), "0 0 1200 660");

        processor->uiView.cleanViewMode = false;
        test::handlePendingMessages();
        EXPECT_EQ (editor->getWidth(), 1200);
        EXPECT_EQ (editor->getHeight(), 660);
        // The tolerance of 1e-9 shows that the ratio is a fixed 1.818, not the current 1200 / 660
        // = 1.8182.
        EXPECT_NEAR (editor->getFixedAspectRatio(), 1.818, 1.0e-9);

        // Resizing the standard view leaves the clean size as it was.
        editor->setSize (1100, 605);
        EXPECT_EQ (setting (ids::latestCleanViewBounds), "0 0 700 300");
        // The state is taken after the last resize, so it holds a standard size of 1100 x 605 and
        // a clean size of 700 x 300.
        state = saveState (*processor);
    }

    auto restored = test::makeOfflineProcessor();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    test::OpenEditor editor (*restored);
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 605);

    restored->uiView.cleanViewMode = true;
    test::handlePendingMessages();
    EXPECT_EQ (editor->getWidth(), 700);
    EXPECT_EQ (editor->getHeight(), 300);
}

TEST_F (EditorTest, ANewInstanceSeedsItsCleanViewFromTheLastCleanViewAnywhere)
{
    // Simulates another instance that last used the clean view at 640 x 360.
    processor->globalSettings.getTree().setProperty (ids::latestCleanViewBounds, "0 0 640 360", nullptr);
    test::OpenEditor editor (*processor);
    // `cleanBounds` is seeded when the window opens, before the clean view is ever shown.
    EXPECT_EQ (processor->uiView.cleanBounds.get(), "0 0 640 360");

    processor->uiView.cleanViewMode = true;
    test::handlePendingMessages();
    EXPECT_EQ (editor->getWidth(), 640);
    EXPECT_EQ (editor->getHeight(), 360);
}

// SetUp removed `latestCleanViewBounds`, so there is no clean size to apply, and the switch leaves
// the 1050 x 578 bounds unchanged.
TEST_F (EditorTest, WithNoStoredCleanSizeTheSwitchKeepsTheSize)
{
    test::OpenEditor editor (*processor);
    const auto before = editor->getBounds();
    processor->uiView.cleanViewMode = true;
    test::handlePendingMessages();
    EXPECT_EQ (editor->getBounds(), before);
}

TEST_F (EditorTest, TheResizerShowsPerViewInTheSharedLook)
{
    test::OpenEditor editor (*processor);
    // The editor's look and feel is checked through one reference, so the colour change after the
    // switch shows up on that same object.
    auto& look = editor->getLookAndFeel();
    EXPECT_NE (dynamic_cast<PluginLookAndFeel*> (&look), nullptr);
    EXPECT_EQ (look.findColour (PluginLookAndFeel::resizerColourId), juce::Colour (0x80808080));

    processor->uiView.cleanViewMode = true;
    test::handlePendingMessages();
    EXPECT_EQ (look.findColour (PluginLookAndFeel::resizerColourId), juce::Colour (0x00ffffff));
}

// Parameter values 0, 9 and 45 select the map with that index, while 46 and 127 fall back to map
// 0. Both the editor and the image builder are checked to agree on the index.
TEST_F (EditorTest, TheColourMapParameterPicksTheBuildersMap)
{
    test::OpenEditor editor (*processor);
    struct Case
    {
        float value;
        int index;
    };

    for (const auto& c : { Case { 0, 0 }, Case { 9, 9 }, Case { 45, 45 }, Case { 46, 0 }, Case { 127, 0 } })
    {
        setParameter (*processor, ParameterIDs::colourMap, c.value);
        EXPECT_EQ (editor->getColourMapIndex(), c.index) << c.value;
        ASSERT_NE (processor->imageBuilder.getColourMap(), nullptr);
        EXPECT_EQ (processor->imageBuilder.getColourMap()->mapIndex, c.index) << c.value;
    }

    // The same index again builds nothing new.
    const auto map = processor->imageBuilder.getColourMap();
    // Applying the current index again leaves the builder holding the same map pointer.
    editor->applyColourMap();
    EXPECT_EQ (processor->imageBuilder.getColourMap(), map);
}

// The steps switch each condition on and off in turn, so both the gain and the loss of double
// resolution are checked. It is on only when the parameter is on and the scale is even.
TEST_F (EditorTest, DoubleResolutionNeedsTheParameterAndAnEvenScale)
{
    test::OpenEditor editor (*processor);
    auto& view = editor->getMainComponent().getSpectrogramContainer().getSpectrogram();

    struct Step
    {
        bool even, parameter, expected;
    };

    for (const auto& s : { Step { false, true, false }, Step { true, true, true }, Step { true, false, false },
                           Step { true, true, true }, Step { false, true, false } })
    {
        setParameter (*processor, ParameterIDs::hiDPI, s.parameter ? 1.0f : 0.0f);
        // Calls the move detector's callback directly, as if the window had moved to a screen with
        // that scale.
        editor->evenIntegerScaleChanged (editor->getMoveDetector(), s.even);
        EXPECT_EQ (view.isHiDPI(), s.expected) << s.even << s.parameter;
    }
}

TEST_F (EditorTest, UpdateNoticesInTheCleanViewAreDroppedButTheCheckIsRecorded)
{
    test::LoopbackHttpServer server;
    ASSERT_NE (server.getPort(), 0);
    // The loopback server answers requests whose path ends in changeLogWin.php with this reply.
    server.setReply ("changeLogWin.php", { 200, "Version 1.2.0: new colour maps", 0 });

    test::OpenEditor editor (*processor);
    auto* checker = editor->getUpdateChecker();
    // `makeOfflineProcessor` turned off automatic checks, so the test alone drives the checker.
    ASSERT_FALSE (checker->isThreadRunning()) << "no automatic check in these tests";
    checker->updateURL = server.getURL ("releaseNotes/nure");

    processor->uiView.cleanViewMode = true;
    test::handlePendingMessages();
    // Setting `lastVersionCheck` to "0" lets the assertion below see it move forward to at least
    // `now`.
    processor->globalSettings.getTree().setProperty (ids::lastVersionCheck, "0", nullptr);

    // A newer version released just now: the standard view would fetch and show its change log.
    const auto now = juce::Time::currentTimeMillis();
    editor->versionInfoReceived (checker, true, now);
    EXPECT_GE (setting (ids::lastVersionCheck).getLargeIntValue(), now);
    // Waits 500 ms and expects no request at all.
    EXPECT_FALSE (server.waitForRequests (1, 500)) << "no change log is asked for in the clean view";
    EXPECT_FALSE (editor->getChangeLogComponent().isVisible());

    processor->uiView.cleanViewMode = false;
    test::handlePendingMessages();
    // The same report, once back in the standard view, makes the editor fetch the change log and
    // then show it.
    editor->versionInfoReceived (checker, true, now);
    ASSERT_TRUE (server.waitForRequests (1, 3000));
    EXPECT_TRUE (server.getRequests()[0].path.endsWith ("changeLogWin.php"));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return editor->getChangeLogComponent().isVisible(); }, 3000));
}

// A host that opens a project prepares each instance, restores its state and may run it only
// once its transport runs (LV2 hosts prepare an instance when they make it). The window opened
// before any audio block shows the restored range at once: the ruler's two ends and the readout
// at the view's top and bottom are the restored fractions of the Nyquist frequency.
TEST_F (EditorTest, ARestoredRangeShowsOnTheRulerAndInTheReadoutBeforeAnyAudio)
{
    // Worked example: at 44100 Hz the Nyquist frequency is 22050 Hz, so 10 % gives 2205 Hz and 25
    // % gives 5512.5 Hz. At 48000 Hz, 50 % of 24000 Hz gives 12000 Hz.
    struct Case
    {
        double rate;
        float minPercent, maxPercent, lowHz, highHz;
    };

    for (const auto& c : { Case { 48000.0, 0.0f, 50.0f, 0.0f, 12000.0f }, Case { 44100.0, 10.0f, 25.0f, 2205.0f, 5512.5f } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.minPercent) + " % to " + juce::String (c.maxPercent) + " %");
        setParameter (*processor, ParameterIDs::minFreq, c.minPercent);
        setParameter (*processor, ParameterIDs::maxFreq, c.maxPercent);
        setParameter (*processor, ParameterIDs::ruler, 1.0f);
        const auto state = saveState (*processor);

        auto restored = test::makeOfflineProcessor();
        // Prepares the processor before restoring its state, in the order a host follows when it
        // opens a project.
        restored->prepareToPlay (c.rate, 512);
        restored->setStateInformation (state.getData(), (int) state.getSize());
        test::OpenEditor editor (*restored);
        // Puts the window on the desktop so that it is laid out and the ruler computes its ticks.
        editor->addToDesktop (0);
        editor->setVisible (true);

        auto& container = editor->getMainComponent().getSpectrogramContainer();
        const auto& ruler = container.getFreqScale();
        const auto rulerShowsTheRange = [&] {
            const auto& ticks = ruler.getTicks();
            return ! ticks.empty() && std::abs (ticks.front() - c.lowHz) < 0.05f && std::abs (ticks.back() - c.highHz) < 0.05f;
        };
        EXPECT_TRUE (test::pumpMessagesUntil (rulerShowsTheRange, 5000))
            << "the ruler runs from " << (ruler.getTicks().empty() ? -1.0f : ruler.getTicks().front()) << " to "
            << (ruler.getTicks().empty() ? -1.0f : ruler.getTicks().back()) << " Hz";

        // The readout's text starts with the frequency under the pointer.
        auto& view = container.getSpectrogram();
        // A y just above the top reads the highest frequency, and y equal to the view height reads
        // the lowest.
        EXPECT_NEAR (view.getReadoutText ({ 10.0f, -0.5f }).getDoubleValue(), c.highHz, 0.05);
        EXPECT_NEAR (view.getReadoutText ({ 10.0f, (float) view.getHeight() }).getDoubleValue(), c.lowHz, 0.05);

        // No frames are ready, so the range shown can only have come from the restored parameters.
        EXPECT_EQ (restored->fftProcessor.getNumFramesReady(), 0); // nothing of it came from audio
    }
}

TEST_F (EditorTest, ClosingTheWindowSuspendsTheAnalysisFirst)
{
    {
        test::OpenEditor editor (*processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Showing the window resumes the analysis, and the image builder's thread then runs.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! processor->analysisSuspended.load(); }, 3000));
        EXPECT_TRUE (processor->imageBuilder.isThreadRunning());
    }

    // Once the window is closed, the analysis is suspended and the builder's thread has stopped.
    EXPECT_TRUE (processor->analysisSuspended.load());
    EXPECT_FALSE (processor->imageBuilder.isThreadRunning());
}

// The window's size and views are saved with the host's state: changing them is a change the
// host must hear of, so that it counts its project as modified; opening and closing the window
// changes nothing the user made.
TEST_F (EditorTest, TheHostHearsOfTheWindowsChangesButNotOfItsOpening)
{
    test::HostRecorder host (*processor);
    // Waits until the notifier has settled, then returns the count and resets it to 0, so each
    // check counts only what happened since the previous one.
    const auto notices = [&] {
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor->stateChangeNotifier.isSettled(); }));
        return host.stateChangeNotices.exchange (0);
    };

    {
        test::OpenEditor editor (*processor);
        EXPECT_EQ (notices(), 0) << "opening the window of a new instance";

        editor->setSize (1200, 660);
        EXPECT_EQ (notices(), 1) << "the window resized";

        processor->uiView.cleanViewMode = true; // what the clean-view button does
        // Switching the view is one change, just as a resize is.
        EXPECT_EQ (notices(), 1) << "the clean view switched on";
    }
    // Closing the window raises no notice.
    EXPECT_EQ (notices(), 0) << "closing the window";

    test::OpenEditor editor (*processor);
    EXPECT_EQ (notices(), 0) << "opening it again";
}
} // namespace vk::nure
