// What a host hears when the user changes something in the plug-in's window: the built VST3
// and LV2 bundles are loaded through JUCE's plug-in hosting, which turns each format's "state
// changed" notice (VST3's setDirty, LV2's state:StateChanged from the plug-in's output) into
// updateHostDisplay with non-parameter state changed, the call hosts take as "the project is
// modified". The window is driven with X events, as a user's mouse drives it; a tone plays from
// a real-time "audio" thread, which an LV2 plug-in needs to send anything to its host.
#include "tests/host/HostedPlugin.h"
#include "tests/support/HostAudioThread.h"
#include "tests/support/HostRecorder.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using vk::test::HostedFormat;
using vk::test::pumpMessagesUntil;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int timeoutMs = 8000;

// How long the host listens after an action before it concludes that no notice comes: this
// many audio blocks (about 0.5 s), counted on the audio thread, with the message loop running.
// A notice comes once the plug-in's state has stood still for 150 ms, plus one block.
constexpr int quietBlocks = 45;

class HostNoticeHostTest : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (grabber.isConnected()) << "these tests need an X display (DISPLAY)";
        ASSERT_TRUE (hosted.isLoaded()) << hosted.getFormatName() << ": " << hosted.getError();

        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            grabber.warpPointer (display->totalArea.getRight() - 1, display->totalArea.getBottom() - 1);

        recorder = std::make_unique<vk::test::HostRecorder> (hosted.getInstance());
        audio.add (hosted.getInstance(), 1000.0, 0.5f);
        audio.start();
    }

    void TearDown() override
    {
        hosted.closeWindow();
        audio.stop();
        recorder.reset();
    }

    std::string name() const { return hosted.getFormatName(); }

    /** The notices that arrived while the host went on for quietBlocks blocks. */
    int noticesAfterAWhile()
    {
        const auto until = audio.getBlocksProcessed() + quietBlocks;
        EXPECT_TRUE (pumpMessagesUntil ([&] { return audio.getBlocksProcessed() >= until; }, timeoutMs)) << "the audio thread stands still";
        return recorder->stateChangeNotices.load();
    }

    /** The notices an action brought: the host waits for the first (up to a deadline), then
        listens on for a while for any further one. */
    int noticesFor (const std::function<void()>& action)
    {
        recorder->stateChangeNotices = 0;
        action();
        pumpMessagesUntil ([&] { return recorder->stateChangeNotices.load() > 0; }, timeoutMs);
        return noticesAfterAWhile();
    }

    /** The notices an action the host took itself brought, which must be none: the host
        listens for a while. */
    int noticesForTheHosts (const std::function<void()>& action)
    {
        recorder->stateChangeNotices = 0;
        action();
        return noticesAfterAWhile();
    }

    /** A shift-click on the picture (the plug-in freezes or unfreezes it), as X button events
        sent to the plug-in's own window under the point. */
    void shiftClickThePicture()
    {
        const auto point = hosted.getSpectrogramArea().getCentre();
        ASSERT_TRUE (grabber.sendClick (hosted.getWindow().getNativeWindow(), point.x, point.y, true)) << name();
    }

    vk::test::XWindowGrabber grabber;
    vk::test::HostedPlugin hosted { GetParam(), sampleRate, blockSize, grabber };
    vk::test::HostAudioThread audio { sampleRate, blockSize };
    std::unique_ptr<vk::test::HostRecorder> recorder;
};
} // namespace

TEST_P (HostNoticeHostTest, TheHostHearsOfTheUsersChangesAndOfNothingElse)
{
    auto* freeze = hosted.findParameter ("Freeze");
    ASSERT_NE (freeze, nullptr) << name();

    // Opening the window fills in sizes and views nobody chose: nothing to report.
    ASSERT_TRUE (hosted.openWindow ({ 0, 0 })) << name() << ": the host got no editor";
    EXPECT_EQ (noticesAfterAWhile(), 0) << name() << ": opening the window";

    // A control of the window: a parameter change, which the host hears as one (inside a
    // gesture where the format has gestures), and the notice that the state changed.
    recorder->clear();
    EXPECT_EQ (noticesFor ([&] { shiftClickThePicture(); }), 1) << name() << ": the picture frozen by a click";
    EXPECT_GE (freeze->getValue(), 0.5f) << name() << ": the click did not freeze";
    const auto freezeIndex = juce::String (freeze->getParameterIndex());
    if (GetParam() == HostedFormat::vst3)
    {
        EXPECT_TRUE (recorder->sawOneCompleteGesture (freezeIndex)) << name() << ": " << recorder->allEvents();
    }

    // The window's size is saved with the state. (It opened at the size a window of the plug-in
    // last had anywhere, which the other format's test may have changed: it grows from there.)
    const auto width = hosted.getWindow().getEditor().getWidth() + 150;
    EXPECT_EQ (noticesFor ([&] { hosted.resizeEditor (width, juce::roundToInt (width / 1.818), 0); }), 1) << name() << ": the window resized";

    // The host's own changes: a restored state, automation.
    juce::MemoryBlock state;
    hosted.getInstance().getStateInformation (state);
    EXPECT_EQ (noticesForTheHosts ([&] {
                   freeze->setValueNotifyingHost (0.0f);
                   hosted.getInstance().setStateInformation (state.getData(), (int) state.getSize());
                   hosted.getInstance().getParameters()[0]->setValueNotifyingHost (1.0f);
               }),
               0)
        << name() << ": the host restoring a state and automating a parameter";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostNoticeHostTest, testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const testing::TestParamInfo<HostedFormat>& paramInfo) { return vk::test::hostedFormatName (paramInfo.param); });
