/*
 * Checks TwoValueSliderAttachment, which binds a two-value slider's minimum and maximum thumbs to
 * two parameters. It covers the range and text taken from the parameters, and one host gesture per
 * dragged or set thumb. It also covers no writes while the right button is held, and a pushed
 * thumb carrying its parameter along. The remaining tests cover updates from other threads applied
 * on the message thread, missing IDs, and thumbs that show what a stepped parameter took. Drags go
 * through a desktop mouse on a ParameterSlider in a test window.
 */
#include "framework/gui/controls/TwoValueSliderAttachment.h"
#include "framework/gui/controls/ParameterSlider.h"
#include "tests/framework/gui/controls/ControlTestProcessor.h"
#include "tests/support/x11/DesktopMouse.h"
#include "tests/support/x11/TestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace vk::pluginCore;
using namespace vk::pluginCore::test;
using vk::test::DesktopMouse;
using vk::test::TestWindow;

namespace
{
/** "lo" (20) and "hi" (80), both 0..100, on a horizontal two-value slider 300 wide. */
class TwoValueSlider : public ::testing::Test
{
protected:
    TwoValueSlider()
    {
        slider.setBounds (10, 10, 300, 40);
        window.addAndMakeVisible (slider);
    }

    // Maps a value to a pixel on the slider at mid height, for presses and drag offsets.
    juce::Point<int> thumbPosition (double value)
    {
        return { juce::roundToInt (slider.getPositionOfValue (value)), slider.getHeight() / 2 };
    }

    ControlTestProcessor processor;
    TestWindow window;
    DesktopMouse mouse { window };
    // Declared after the window, so the slider is destroyed first.
    ParameterSlider slider { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
};

const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
} // namespace

TEST_F (TwoValueSlider, TakesRangeAndValuesOfItsParameters)
{
    TwoValueSliderAttachment attachment (processor.apvts, { "lo", "hi" }, slider);

    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 100.0);
    EXPECT_DOUBLE_EQ (slider.getMinValue(), 20.0);
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), 80.0);
    // The slider's text comes from "lo": 42 on 0..100 is 0.42 normalised.
    EXPECT_EQ (slider.getTextFromValue (42.0), processor.parameter ("lo").getText (0.42f, 0));
}

TEST_F (TwoValueSlider, DraggingTheMaximumIsOneGestureOnTheMaximumOnly)
{
    TwoValueSliderAttachment attachment (processor.apvts, { "lo", "hi" }, slider);
    HostRecorder host (processor);

    // Drag the maximum thumb from 80 down to 10: it pushes the minimum along.
    const auto from = thumbPosition (80.0);
    // The last argument is the drag offset from the press point.
    mouse.click (slider, from, leftButton, thumbPosition (10.0) - from);

    // The tolerance of 1 allows for pixel rounding of the drag end.
    EXPECT_NEAR (processor.get ("hi"), 10.0f, 1.0f);
    EXPECT_NEAR (processor.get ("lo"), processor.get ("hi"), 1.0e-4f) << "minimum pushed along";
    EXPECT_TRUE (host.sawOneCompleteGesture ("hi")) << host.events.joinIntoString (", ");
    // The pushed minimum gets a plain set with no begin or end of its own.
    EXPECT_EQ (host.foldedEventsFor ("lo"), juce::StringArray { "set lo" }) << "no gesture for the pushed thumb";

    // The slider reports drags asynchronously; nothing may reach the host after the gesture.
    const auto eventsAtRelease = host.events;
    vk::test::handlePendingMessages();
    EXPECT_EQ (host.events, eventsAtRelease);
}

TEST_F (TwoValueSlider, DraggingTheMinimumIsOneGestureOnTheMinimum)
{
    TwoValueSliderAttachment attachment (processor.apvts, { "lo", "hi" }, slider);
    HostRecorder host (processor);

    const auto from = thumbPosition (20.0);
    mouse.click (slider, from, leftButton, thumbPosition (50.0) - from);
    // Pending messages are handled before reading, since the slider reports drags asynchronously.
    vk::test::handlePendingMessages();

    EXPECT_NEAR (processor.get ("lo"), 50.0f, 1.0f);
    EXPECT_EQ (processor.get ("hi"), 80.0f);
    EXPECT_TRUE (host.sawOneCompleteGesture ("lo")) << host.events.joinIntoString (", ");
    EXPECT_TRUE (host.sawNothingFor ("hi"));
}

TEST_F (TwoValueSlider, WritesNothingWhileTheRightButtonIsHeld)
{
    TwoValueSliderAttachment attachment (processor.apvts, { "lo", "hi" }, slider);

    // The global modifiers are faked to show the right button held and are cleared afterwards, so
    // later code sees no button.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    slider.setMaxValue (90.0, juce::sendNotificationSync);
    slider.setMinValue (5.0, juce::sendNotificationSync);
    juce::ModifierKeys::currentModifiers = {};

    EXPECT_EQ (processor.get ("lo"), 20.0f);
    EXPECT_EQ (processor.get ("hi"), 80.0f);
}

TEST_F (TwoValueSlider, ChangeOutsideADragIsOneGesturePerParameter)
{
    TwoValueSliderAttachment attachment (processor.apvts, { "lo", "hi" }, slider);
    HostRecorder host (processor);

    slider.setMinValue (30.0, juce::sendNotificationSync); // as a typed value does
    EXPECT_FLOAT_EQ (processor.get ("lo"), 30.0f);
    EXPECT_TRUE (host.sawOneCompleteGesture ("lo")) << host.events.joinIntoString (", ");
    EXPECT_TRUE (host.sawNothingFor ("hi"));
}

TEST_F (TwoValueSlider, ParameterPushingPastTheOtherNudgesIt)
{
    TwoValueSliderAttachment attachment (processor.apvts, { "lo", "hi" }, slider);

    // 90 is past the maximum of 80, so the maximum thumb is pushed up to 90 and "hi" is written to
    // match.
    processor.set ("lo", 90.0f);
    EXPECT_DOUBLE_EQ (slider.getMinValue(), 90.0);
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), 90.0);
    EXPECT_FLOAT_EQ (processor.get ("hi"), 90.0f) << "the pushed thumb's parameter follows";

    processor.set ("hi", 10.0f);
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), 10.0);
    EXPECT_DOUBLE_EQ (slider.getMinValue(), 10.0);
    EXPECT_FLOAT_EQ (processor.get ("lo"), 10.0f);
}

TEST_F (TwoValueSlider, ChangesFromAnotherThreadArriveOnTheMessageThread)
{
    TwoValueSliderAttachment attachment (processor.apvts, { "lo", "hi" }, slider);

    std::thread writer ([this] { processor.set ("lo", 35.0f); processor.set ("hi", 65.0f); });
    writer.join();

    // Right after the join the slider still shows the old minimum.
    EXPECT_DOUBLE_EQ (slider.getMinValue(), 20.0) << "not applied on the writing thread";
    EXPECT_TRUE (pumpMessagesUntil ([this] { return std::abs (slider.getMinValue() - 35.0) < 1.0e-4
                                                    && std::abs (slider.getMaxValue() - 65.0) < 1.0e-4; }));
}

TEST_F (TwoValueSlider, MissingParametersAreSkipped)
{
    {
        // Only the minimum's parameter exists: the range comes from "lo", and moving the maximum
        // writes nothing.
        TwoValueSliderAttachment attachment (processor.apvts, { "lo", "nope" }, slider);
        EXPECT_EQ (slider.getMaximum(), 100.0) << "range of the minimum parameter";
        EXPECT_DOUBLE_EQ (slider.getMinValue(), 20.0);
        slider.setMaxValue (70.0, juce::sendNotificationSync);
        EXPECT_EQ (processor.get ("hi"), 80.0f);
    }
    {
        TwoValueSliderAttachment attachment (processor.apvts, { "nope", "hi" }, slider);
        // Without the minimum's parameter the slider falls back to 0..1, and moving the minimum
        // writes nothing.
        EXPECT_EQ (slider.getMaximum(), 1.0) << "a 0..1 range without the minimum parameter";
        slider.setMinValue (0.5, juce::sendNotificationSync);
        EXPECT_EQ (processor.get ("lo"), 20.0f);
    }
}

TEST_F (TwoValueSlider, TheThumbShowsWhatTheParameterTookOfAValue)
{
    // "step" takes 0..50 in steps of 10, while the slider offers the 0..100 of "lo".
    TwoValueSliderAttachment attachment (processor.apvts, { "lo", "step" }, slider);

    struct Case
    {
        double written, taken;
    };

    // Each written value snaps to the nearest step that "step" allows: 27 becomes 30, 44.9 becomes
    // 40, and 73 stops at the top of 50. 20 is already a step and stays 20.
    for (const auto c : { Case { 27.0, 30.0 }, Case { 44.9, 40.0 }, Case { 73.0, 50.0 }, Case { 20.0, 20.0 } })
    {
        slider.setMaxValue (c.written, juce::sendNotificationSync); // as a typed value does
        EXPECT_FLOAT_EQ (processor.get ("step"), (float) c.taken) << "written " << c.written;
        EXPECT_DOUBLE_EQ (slider.getMaxValue(), c.taken) << "written " << c.written;
        EXPECT_DOUBLE_EQ (slider.getMinValue(), 20.0) << "written " << c.written;
    }
}

TEST_F (TwoValueSlider, ADraggedThumbEndsWhereTheParameterStopped)
{
    TwoValueSliderAttachment attachment (processor.apvts, { "lo", "step" }, slider);

    const auto from = thumbPosition (40.0);
    // The maximum is dragged from 40 toward 90, but "step" stops at 50, and the thumb must end
    // there too.
    mouse.click (slider, from, leftButton, thumbPosition (90.0) - from);
    vk::test::handlePendingMessages();

    EXPECT_FLOAT_EQ (processor.get ("step"), 50.0f);
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), 50.0);
}
