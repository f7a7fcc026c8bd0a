/*
 * Checks how ParameterSlider picks the thumb under the mouse. A table of styles and mouse
 * positions is checked against synthesized mouse events. A second test moves a real desktop
 * pointer over a slider in a test window and reads back the thumb the slider noted. Thumb numbers
 * follow the cases: 0 is the value thumb, 1 the minimum and 2 the maximum.
 */
#include "framework/gui/controls/ParameterSlider.h"
#include "tests/support/x11/DesktopMouse.h"
#include "tests/support/x11/TestWindow.h"

#include <gtest/gtest.h>

using namespace vk::pluginCore;
using vk::test::DesktopMouse;
using vk::test::TestWindow;

namespace
{
// Builds a mouse event at the given position, with the component as both event component and
// originator, zero pressure and rotation, and a click count of one; the position is the only thing
// the cases vary.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> position)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), position, juce::Time(), 1, false };
}
} // namespace

TEST (ParameterSlider, FindsTheThumbNearestTheMouse)
{
    struct Case
    {
        const char* name;
        juce::Slider::SliderStyle style;
        double atValue; // where the mouse is, as a value on the slider
        int thumb;
    };

    // Minimum 20, value 50, maximum 80 on 0..100.
    const Case cases[] = {
        { "two-value near min", juce::Slider::TwoValueHorizontal, 25.0, 1 },
        { "two-value near max", juce::Slider::TwoValueHorizontal, 70.0, 2 },
        { "two-value below both", juce::Slider::TwoValueHorizontal, 0.0, 1 },
        { "two-value vertical near min", juce::Slider::TwoValueVertical, 22.0, 1 },
        { "two-value vertical near max", juce::Slider::TwoValueVertical, 95.0, 2 },
        { "three-value near min", juce::Slider::ThreeValueHorizontal, 30.0, 1 },
        { "three-value near value", juce::Slider::ThreeValueHorizontal, 52.0, 0 },
        { "three-value near max", juce::Slider::ThreeValueHorizontal, 75.0, 2 },
        { "one value", juce::Slider::LinearHorizontal, 80.0, 0 },
    };

    // Every case starts from the same slider: minimum 20, value 50 and maximum 80 on 0..100. So
    // "below both" at 0 is 20 from the minimum and 80 from the maximum, and picks thumb 1. The
    // vertical case at 95 is 15 from the maximum and 75 from the minimum, and picks thumb 2.
    for (const auto& c : cases)
    {
        ParameterSlider slider (c.style, juce::Slider::NoTextBox);
        slider.setBounds (0, 0, 300, 300);
        slider.setRange (0.0, 100.0);
        if (slider.isTwoValue() || slider.isThreeValue())
            slider.setMinAndMaxValues (20.0, 80.0, juce::dontSendNotification);
        slider.setValue (50.0, juce::dontSendNotification);

        // The position comes from the slider's own value-to-pixel mapping, so each case names a
        // value rather than a pixel.
        const auto p = slider.getPositionOfValue (c.atValue);
        const auto vertical = c.style == juce::Slider::TwoValueVertical;
        // Vertical cases vary y with x at the middle of the 300-wide bounds; the others vary x at
        // the middle of the height.
        const auto position = vertical ? juce::Point<float> (150.0f, p) : juce::Point<float> (p, 150.0f);

        EXPECT_EQ (slider.getThumbUnderMouse (eventAt (slider, position)), c.thumb) << c.name;
    }
}

TEST (ParameterSlider, MouseMoveNotesTheThumbUnderTheMouse)
{
    TestWindow window;
    DesktopMouse mouse { window };
    ParameterSlider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    slider.setBounds (10, 10, 300, 40);
    slider.setRange (0.0, 100.0);
    slider.setMinAndMaxValues (20.0, 80.0, juce::dontSendNotification);
    window.addAndMakeVisible (slider);

    // At 85 the pointer is 5 from the maximum and 65 from the minimum, so thumb 2 is noted; at 15
    // it is 5 from the minimum, so thumb 1.
    mouse.moveTo (slider, { juce::roundToInt (slider.getPositionOfValue (85.0)), 20 });
    EXPECT_EQ (slider.getLastThumbUnderMouse(), 2);

    mouse.moveTo (slider, { juce::roundToInt (slider.getPositionOfValue (15.0)), 20 });
    EXPECT_EQ (slider.getLastThumbUnderMouse(), 1);
}
