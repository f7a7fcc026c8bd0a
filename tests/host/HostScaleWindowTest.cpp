// The plug-in's window at a host's scale: the built VST3 and LV2 bundles are loaded through
// JUCE's plug-in hosting, the host gives the plug-in a scale (VST3's content scale, LV2's
// ui:scaleFactor; the plug-in draws its editor that much larger) and asks for window sizes, as
// a user resizes the host's window. The plug-in's window is read from the X server: its size,
// the size hints it offers the host, and the size the plug-in stored in its state.
#include "tests/host/CornerGrip.h"
#include "tests/host/HostedPlugin.h"
#include "tests/host/HostedState.h"
#include "tests/host/PictureProbe.h"
#include "tests/support/MessagePump.h"
#include "tests/support/x11/ForeignWindows.h"
#include "tests/support/x11/XWindowGrabber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

namespace
{
using vk::test::HostedFormat;
using vk::test::pumpMessagesUntil;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int settleTimeoutMs = 5000;

/** A number of the editor's pixels in the window at this scale, as the plug-in wrappers size
    their window: scaled, rounded up. */
int inWindow (int editorPixels, float scale)
{
    return (int) std::ceil ((double) editorPixels * (double) scale - 1.0e-6);
}

/** The editor a window of this size holds at this scale: the largest editor area inside the
    window (its pixels divided by the scale, rounded down), and in it the widest editor of the
    design ratio whose height fits (see PictureProbe::fittedEditor; the sizes asked for here lie
    within the display's limits). */
juce::Rectangle<int> editorInside (juce::Rectangle<int> window, float scale)
{
    const auto area = [scale] (int windowPixels) { return (int) std::floor ((double) windowPixels / (double) scale + 1.0e-6); };
    return vk::test::PictureProbe::fittedEditor (area (window.getWidth()), area (window.getHeight()), { 0, 0, 10000, 10000 });
}

std::string sizeText (juce::Rectangle<int> r)
{
    return std::to_string (r.getWidth()) + "x" + std::to_string (r.getHeight());
}

//==============================================================================
class HostScaleWindowTest : public testing::TestWithParam<std::tuple<HostedFormat, float>>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (grabber.isConnected() && windows.isConnected()) << "these tests need an X display (DISPLAY)";

        // The pointer away from every window, so no enter event shows the corner or a button.
        grabber.warpPointer (screen().getRight() - 1, screen().getBottom() - 1);

        hosted = std::make_unique<vk::test::HostedPlugin> (format(), sampleRate, blockSize, grabber);
        ASSERT_TRUE (hosted->isLoaded()) << label() << ": " << hosted->getError();
        ASSERT_TRUE (hosted->openWindow ({ 0, 0 })) << label() << ": the host got no editor";

        // The host's scale, as a host passes it after opening the window (a change of the
        // display's scale, or the user's choice).
        hostEditor().setScaleFactor (scale());
    }

    void TearDown() override { hosted.reset(); }

    HostedFormat format() const { return std::get<0> (GetParam()); }
    float scale() const { return std::get<1> (GetParam()); }
    std::string label() const { return vk::test::hostedFormatName (format()) + " at host scale " + juce::String (scale()).toStdString(); }

    static juce::Rectangle<int> screen() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea; }

    juce::AudioProcessorEditor& hostEditor() const { return hosted->getWindow().getEditor(); }

    /** The plug-in's own X window inside the host's window. */
    vk::test::ForeignWindows::WindowId pluginWindow()
    {
        return windows.findLargestLeaf (hosted->getWindow().getNativeWindow());
    }

    /** The editor size the plug-in stores in its state (empty when it stores none). */
    juce::Rectangle<int> storedEditorSize() const
    {
        juce::MemoryBlock state;
        hosted->getInstance().getStateInformation (state);

        if (auto xml = vk::test::HostedState::readPluginXml (format(), state))
            return { xml->getIntAttribute ("pluginEditorWidth"), xml->getIntAttribute ("pluginEditorHeight") };

        return {};
    }

    /** The host asks for a window size and waits until it and the plug-in agree on one (the
        plug-in's window has the host's size, and the plug-in answered); the size settled on. */
    juce::Rectangle<int> askForWindowSize (juce::Rectangle<int> size, juce::Rectangle<int> expected)
    {
        hostEditor().setSize (size.getWidth(), size.getHeight());

        const auto settled = [&] {
            return hostEditor().getLocalBounds() == expected
                   && windows.getScreenBounds (pluginWindow()).withZeroOrigin() == expected;
        };

        pumpMessagesUntil (settled, settleTimeoutMs);

        // JUCE's own LV2 embedding may leave the plug-in's window cut off by a window of its own
        // (see HostedPlugin): the host repairs that, as every host test does.
        if (format() == HostedFormat::lv2)
            hosted->keepPluginInPlace (100);

        return hostEditor().getLocalBounds();
    }

    vk::test::XWindowGrabber grabber;
    vk::test::ForeignWindows windows;
    std::unique_ptr<vk::test::HostedPlugin> hosted;
};
} // namespace

//==============================================================================
TEST_P (HostScaleWindowTest, TheWindowsHintsAndTheStoredSizeAgreeWithTheWindowTheHostSettledOn)
{
    // Worked by hand for a 1920 x 1080 screen: the smallest editor is 181 x 100, the largest the
    // widest of the ratio 1.818 inside 1920 x (1080 - 90) screen pixels counted in the editor's
    // (each is `scale` of the screen's): 1800 x 990, 1440 x 792, 1200 x 660, 1028 x 565 and
    // 900 x 495 at the five scales; in the window, scaled and rounded up.
    ASSERT_EQ (screen().getWidth(), 1920) << "the expected limits are worked out for a 1920 x 1080 screen";
    ASSERT_EQ (screen().getHeight(), 1080) << "the expected limits are worked out for a 1920 x 1080 screen";
    const std::map<float, juce::Rectangle<int>> largestWindow { { 1.0f, { 1800, 990 } },
                                                                { 1.25f, { 1800, 990 } },
                                                                { 1.5f, { 1800, 990 } },
                                                                { 1.75f, { 1799, 989 } },
                                                                { 2.0f, { 1800, 990 } } };
    const juce::Rectangle<int> smallestWindow (inWindow (181, scale()), inWindow (100, scale()));

    // Window sizes a user gives the host's window: the ratio's own, wider, taller, small.
    const juce::Rectangle<int> asked[] = { { 400, 300 }, { 1001, 551 }, { 1500, 700 }, { 761, 420 }, { 1199, 661 } };

    for (const auto& size : asked)
    {
        const auto editor = editorInside (size, scale());
        const juce::Rectangle<int> window (inWindow (editor.getWidth(), scale()), inWindow (editor.getHeight(), scale()));
        const auto what = label() + ", asked for " + sizeText (size) + " (editor " + sizeText (editor) + " in a window of "
                          + sizeText (window) + ")";

        // The host settles on the window that holds the editor: the editor takes no more.
        const auto settled = askForWindowSize (size, window);
        EXPECT_EQ (sizeText (settled), sizeText (window)) << what << ": the host's window";
        EXPECT_EQ (sizeText (windows.getScreenBounds (pluginWindow())), sizeText (window)) << what << ": the plug-in's window";

        // Shown whole, so stored.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return storedEditorSize() == editor; }, settleTimeoutMs))
            << what << ": stored " << sizeText (storedEditorSize());

        // What the screen shows: the editor over the whole window (its side bar down the left
        // edge to the bottom, its picture up to the right edge).
        juce::Image grab;
        std::string problems;
        pumpMessagesUntil ([&] {
            grab = hosted->grab();
            problems = vk::test::PictureProbe::checkEditorPlacement (grab, window);
            return problems.empty();
        },
                           settleTimeoutMs);
        const auto grabPath = vk::test::PictureProbe::save (grab, juce::String ("host-scale-") + vk::test::hostedFormatName (format()) + "-" + juce::String (juce::roundToInt (scale() * 100.0f)) + "-" + sizeText (size),
                                                            ! problems.empty());
        EXPECT_EQ (problems, "") << what << "; grab " << grabPath;

        // The hints are the window's own pixels.
        const auto hints = windows.getSizeHints (pluginWindow());
        EXPECT_EQ (sizeText (hints.base), sizeText (window)) << what << ": base size";
        EXPECT_EQ (sizeText (hints.minimum), sizeText (smallestWindow)) << what << ": minimum size";
        EXPECT_EQ (sizeText (hints.maximum), sizeText (largestWindow.at (scale()))) << what << ": maximum size";
        EXPECT_EQ (hints.minimumAspect.toString(), "18180, 10000") << what << ": aspect";
        EXPECT_EQ (hints.maximumAspect.toString(), "18180, 10000") << what << ": aspect";
    }
}

TEST_P (HostScaleWindowTest, TheCornerGripGrowsTheWindowOfAHostThatFollows)
{
    // JUCE's hosting follows a plug-in's resize requests (VST3 resizeView, LV2 ui:resize). The
    // pointer drags the editor's corner through the X server, as a hand does.
    vk::test::XTestInput pointer;
    ASSERT_TRUE (pointer.isAvailable()) << "the X server has no XTEST extension";

    const auto start = editorInside ({ 1001, 551 }, scale());
    const juce::Rectangle<int> startWindow (inWindow (start.getWidth(), scale()), inWindow (start.getHeight(), scale()));
    ASSERT_EQ (sizeText (askForWindowSize ({ 1001, 551 }, startWindow)), sizeText (startWindow)) << label();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return storedEditorSize() == start; }, settleTimeoutMs)) << label();

    // The pointer onto the grip, as a hand brings it there.
    ASSERT_TRUE (vk::test::CornerGrip::bringPointerOntoGrip (
        pointer, windows.getScreenBounds (pluginWindow()), [this] { return hosted->grab(); },
        [] (std::function<bool()> condition, int timeoutMs) { return pumpMessagesUntil (condition, timeoutMs); }))
        << label() << ": the plug-in did not take the pointer";
    const auto grip = vk::test::CornerGrip::pointOnGrip (windows.getScreenBounds (pluginWindow()));

    // Dragged 300 x 165 screen pixels outward in steps; the host follows each (its window grows).
    pointer.press();
    constexpr int steps = 10;
    for (int step = 1; step <= steps; ++step)
    {
        const auto previous = hostEditor().getLocalBounds();
        pointer.moveTo (grip + juce::Point<int> (300, 165) * step / steps);
        pumpMessagesUntil ([&] { return hostEditor().getLocalBounds() != previous; }, 1000);
    }
    pointer.release();

    // The window grew, holds the editor exactly, and that editor is stored.
    juce::Rectangle<int> editor, window;
    const auto agreed = [&] {
        editor = storedEditorSize();
        window = windows.getScreenBounds (pluginWindow()).withZeroOrigin();
        return hostEditor().getLocalBounds() == window && window.getWidth() == inWindow (editor.getWidth(), scale())
               && window.getHeight() == inWindow (editor.getHeight(), scale());
    };
    EXPECT_TRUE (pumpMessagesUntil (agreed, settleTimeoutMs))
        << label() << ": the host's window " << sizeText (hostEditor().getLocalBounds()) << ", the plug-in's " << sizeText (window)
        << ", the stored editor " << sizeText (editor);
    EXPECT_GT (window.getWidth(), startWindow.getWidth() + 200) << label() << ": the window did not follow the corner";
    EXPECT_NEAR ((double) editor.getWidth() / (double) editor.getHeight(), 1.818, 0.01) << label();

    grabber.warpPointer (screen().getRight() - 1, screen().getBottom() - 1);
}

INSTANTIATE_TEST_SUITE_P (Scales, HostScaleWindowTest,
                          testing::Combine (testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                                            testing::Values (1.0f, 1.25f, 1.5f, 1.75f, 2.0f)),
                          [] (const testing::TestParamInfo<std::tuple<HostedFormat, float>>& paramInfo) {
                              return vk::test::hostedFormatName (std::get<0> (paramInfo.param)) + "_"
                                     + std::to_string (juce::roundToInt (std::get<1> (paramInfo.param) * 100.0f));
                          });
