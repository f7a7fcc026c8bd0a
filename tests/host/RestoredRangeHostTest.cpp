// A project opened while the host's transport stands still: the host makes each instance of
// the built VST3 and LV2 bundles (through JUCE's plug-in hosting), prepares it, restores its
// state and runs no audio through it (Qtractor runs a track's plug-ins only while it plays).
// The window opened then must show the restored frequency range on its ruler at once, exactly
// as it shows it once audio has run. What the window shows is read back from the X server.
#include "tests/host/HostedPlugin.h"
#include "tests/host/HostedState.h"
#include "tests/host/PictureProbe.h"
#include "tests/support/HostAudioThread.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
using vk::test::HostedFormat;
using vk::test::pumpMessagesFor;
using vk::test::pumpMessagesUntil;
using vk::test::PictureProbe::countDifferentPixels;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int timeoutMs = 8000;

// The editor's size during the test: at 1050 pixels wide the ruler's small text is held at its
// smallest height, 15 pixels (25 design pixels of the 1818-wide design would be 14.4), and the
// ruler is two such heights wide, at the right edge of the picture.
constexpr int editorWidth = 1050, editorHeight = 578;
constexpr int rulerWidth = 30;

class RestoredRangeHostTest : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (grabber.isConnected()) << "these tests need an X display (DISPLAY)";

        // The pointer goes to the far corner of the screen, so no readout or button shows.
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            grabber.warpPointer (display->totalArea.getRight() - 1, display->totalArea.getBottom() - 1);
    }

    std::string name() const { return vk::test::hostedFormatName (GetParam()); }

    /** A new instance, prepared as a host prepares one it makes, with the state of a fresh
        instance in which these parameters (in their own ranges) were changed, restored into it. */
    std::unique_ptr<vk::test::HostedPlugin> restoredInstance (const std::map<juce::String, double>& changes)
    {
        auto hosted = std::make_unique<vk::test::HostedPlugin> (GetParam(), sampleRate, blockSize, grabber);
        EXPECT_TRUE (hosted->isLoaded()) << name() << ": " << hosted->getError();
        if (! hosted->isLoaded())
            return nullptr;

        juce::MemoryBlock hostState;
        hosted->getInstance().getStateInformation (hostState);
        const auto xml = vk::test::HostedState::readPluginXml (GetParam(), hostState);
        EXPECT_NE (xml, nullptr) << name() << ": the host's state holds no state of the plug-in";
        if (xml == nullptr)
            return nullptr;

        int found = 0;
        if (auto* params = xml->getChildByName ("PARAMS"))
            for (auto* param : params->getChildWithTagNameIterator ("PARAM"))
                if (const auto change = changes.find (param->getStringAttribute ("id")); change != changes.end())
                {
                    param->setAttribute ("value", change->second);
                    ++found;
                }
        EXPECT_EQ (found, (int) changes.size()) << name() << ": " << xml->toString();

        const auto changed = vk::test::HostedState::withPluginXml (GetParam(), hostState, *xml);
        hosted->getInstance().setStateInformation (changed.getData(), (int) changed.getSize());
        return hosted;
    }

    /** Opens the instance's window at the top left of the screen at the test's size. */
    bool openWindow (vk::test::HostedPlugin& hosted)
    {
        if (! hosted.openWindow ({ 0, 0 }))
            return false;

        const auto size = hosted.resizeEditor (editorWidth, editorHeight);
        EXPECT_EQ (size, juce::Rectangle<int> (editorWidth, editorHeight)) << name();
        return size == juce::Rectangle<int> (editorWidth, editorHeight);
    }

    /** The ruler's strip down to the window's corner grip, which is drawn over the ruler's
        bottom end and comes and goes with the pointer. */
    static juce::Rectangle<int> rulerArea (vk::test::HostedPlugin& hosted)
    {
        const auto picture = hosted.getSpectrogramArea();
        return picture.withLeft (picture.getRight() - rulerWidth).withTrimmedBottom (rulerWidth);
    }

    /** The ruler once it stands still: two grabs, 200 ms apart with the messages handled, that
        show the same ruler. */
    juce::Image settledRuler (vk::test::HostedPlugin& hosted)
    {
        juce::Image now;
        const auto settled = pumpMessagesUntil ([&] {
            const auto before = hosted.grab();
            pumpMessagesFor (200);
            now = hosted.grab();
            return countDifferentPixels (before, now, rulerArea (hosted)) == 0;
        },
                                                timeoutMs);
        EXPECT_TRUE (settled) << name() << ": the ruler keeps changing";
        return now;
    }

    vk::test::XWindowGrabber grabber;
};
} // namespace

TEST_P (RestoredRangeHostTest, TheRulerShowsARestoredRangeBeforeAnyAudio)
{
    // Max Freq at half the Nyquist frequency (0 to 12 kHz at 48 kHz) with the ruler shown.
    const std::map<juce::String, double> restored { { "maxFreq", 50.0 }, { "ruler", 1.0 } };

    // What the ruler shows for that state once audio has run: the instance draws a tone, so
    // the picture's range is the one its frames were drawn with.
    juce::Image withAudio;
    {
        auto hosted = restoredInstance (restored);
        ASSERT_NE (hosted, nullptr);
        ASSERT_TRUE (openWindow (*hosted)) << name() << ": the host got no editor";

        vk::test::HostAudioThread audio (sampleRate, blockSize);
        audio.add (hosted->getInstance(), 1000.0, 0.5f);
        audio.start();
        const auto picture = hosted->getSpectrogramArea().withTrimmedRight (rulerWidth);
        vk::test::PictureProbe::LineSearch line;
        juce::Image grab;
        ASSERT_TRUE (pumpMessagesUntil ([&] {
            grab = hosted->grab();
            line = vk::test::PictureProbe::findBrightestRow (grab, picture);
            return line.found (20);
        },
                                        timeoutMs))
            << name() << ": no tone on the picture after " << audio.getBlocksProcessed() << " blocks; " << line.describe() << "; grab " << vk::test::PictureProbe::save (grab, "restored-range-tone-" + name(), true);
        audio.stop();

        withAudio = settledRuler (*hosted);
        hosted->closeWindow();
    }

    // The same state in an instance that never runs: the same ruler, without waiting for audio.
    {
        auto hosted = restoredInstance (restored);
        ASSERT_NE (hosted, nullptr);
        ASSERT_TRUE (openWindow (*hosted)) << name() << ": the host got no editor";

        juce::Image grab;
        int differing = -1;
        EXPECT_TRUE (pumpMessagesUntil ([&] {
            grab = hosted->grab();
            differing = countDifferentPixels (grab, withAudio, rulerArea (*hosted));
            return differing == 0;
        },
                                        timeoutMs))
            << name() << ": " << differing << " pixels of the ruler differ from the ruler after audio; grabs " << vk::test::PictureProbe::save (grab, "restored-range-" + name(), true) << " and " << vk::test::PictureProbe::save (withAudio, "restored-range-audio-" + name(), true);
        hosted->closeWindow();
    }

    // The ruler of the full range (the default) looks otherwise: the comparison above tells the
    // two ranges apart.
    {
        auto hosted = restoredInstance ({ { "ruler", 1.0 } });
        ASSERT_NE (hosted, nullptr);
        ASSERT_TRUE (openWindow (*hosted)) << name() << ": the host got no editor";
        EXPECT_GT (countDifferentPixels (settledRuler (*hosted), withAudio, rulerArea (*hosted)), 0) << name();
        hosted->closeWindow();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, RestoredRangeHostTest, testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const testing::TestParamInfo<HostedFormat>& paramInfo) { return vk::test::hostedFormatName (paramInfo.param); });
