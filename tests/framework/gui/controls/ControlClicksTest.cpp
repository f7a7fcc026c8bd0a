/*
 * Clicks the slider, toggle and combo box controls of ControlTestProcessor's parameters in a real
 * window with each entry of one table of buttons and modifier keys. Only a primary click may
 * change a parameter, report a gesture to the host or open the combo box's list; a secondary one
 * must leave the value, the host's events and the number of desktop windows as they were. Each
 * case builds a fresh control and a fresh HostRecorder, so no state passes from one click to the
 * next. Two further tests show that alt+click and a left double click on the slider do restore its
 * default.
 */
#include "framework/gui/controls/PluginComboBoxControl.h"
#include "framework/gui/controls/PluginSliderControl.h"
#include "framework/gui/controls/PluginToggleControl.h"
#include "tests/framework/gui/controls/ControlTestProcessor.h"
#include "tests/support/x11/DesktopMouse.h"
#include "tests/support/x11/TestWindow.h"

#include <gtest/gtest.h>

using namespace vk::pluginCore;
using namespace vk::pluginCore::test;
using vk::test::DesktopMouse;
using vk::test::TestWindow;

namespace
{
using Keys = juce::ModifierKeys;

struct ClickCase
{
    const char* name;
    // juce::ModifierKeys flags, a mouse button combined with keys by bitwise or.
    int buttonAndKeys;
    bool handled; // false: a secondary click, which must change and open nothing
};

// Any right-button click and left with ctrl and alt together count as secondary; left alone or
// with a single key is primary.
const ClickCase clickCases[] = {
    { "left", Keys::leftButtonModifier, true },
    { "right", Keys::rightButtonModifier, false },
    { "right+shift", Keys::rightButtonModifier | Keys::shiftModifier, false },
    { "ctrl+alt", Keys::leftButtonModifier | Keys::ctrlModifier | Keys::altModifier, false },
    { "ctrl", Keys::leftButtonModifier | Keys::ctrlModifier, true },
    { "alt", Keys::leftButtonModifier | Keys::altModifier, true },
    { "shift", Keys::leftButtonModifier | Keys::shiftModifier, true },
};

class ControlClicks : public ::testing::Test
{
protected:
    ControlTestProcessor processor;
    TestWindow window;
    DesktopMouse mouse { window };
};
} // namespace

TEST_F (ControlClicks, SliderActsOnPrimaryClicksOnly)
{
    for (const auto& c : clickCases)
    {
        SCOPED_TRACE (c.name);
        // Reset each pass, as a handled click moves it; -30 differs from the default -20, so
        // alt+click's restore shows as a change too.
        processor.set ("gain", -30.0f); // away from the default, which alt+click restores

        PluginSliderControl control (processor, "gain", "Gain");
        control.setBounds (10, 10, 100, 120);
        window.addAndMakeVisible (control);

        HostRecorder host (processor);
        auto& slider = control.getSlider();
        // A pop-up menu or bubble would be an extra top-level component, so the count must be the
        // same after the click.
        const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
        mouse.click (slider, slider.getLocalBounds().getCentre(), Keys (c.buttonAndKeys), { 0, -30 });
        // Lets messages queued by the click run, so anything opened later still shows up in the
        // count.
        vk::test::handlePendingMessages();

        if (c.handled)
        {
            // Each handled click moves the value off -30, whether by dragging or, for alt, by
            // restoring -20.
            EXPECT_NE (processor.get ("gain"), -30.0f);
            EXPECT_TRUE (host.sawOneCompleteGesture ("gain")) << host.events.joinIntoString (", ");
        }
        else
        {
            EXPECT_EQ (processor.get ("gain"), -30.0f);
            EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
        }

        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore) << "no menu or pop-up opens";
    }
}

TEST_F (ControlClicks, AltClickOnSliderRestoresTheDefault)
{
    // JUCE's own single-click modifier: proof that alt alone reaches the slider.
    processor.set ("gain", -30.0f);
    PluginSliderControl control (processor, "gain", "Gain");
    control.setBounds (10, 10, 100, 120);
    window.addAndMakeVisible (control);

    auto& slider = control.getSlider();
    mouse.click (slider, slider.getLocalBounds().getCentre(), Keys (Keys::leftButtonModifier | Keys::altModifier));
    // -20 is the default createLayout gives "gain".
    EXPECT_FLOAT_EQ (processor.get ("gain"), -20.0f);
}

TEST_F (ControlClicks, ToggleActsOnPrimaryClicksOnly)
{
    for (const auto& c : clickCases)
    {
        SCOPED_TRACE (c.name);
        processor.set ("switch", 0.0f);

        // Created per pass and handed to the control; the click is aimed at the button itself.
        auto* button = new ComponentIgnoringRightButton<juce::DrawableButton> ("switch", juce::DrawableButton::ImageFitted);
        PluginToggleControl control (processor, "switch", button, "Off", "On");
        control.setBounds (10, 10, 40, 40);
        window.addAndMakeVisible (control);

        HostRecorder host (processor);
        mouse.click (*button, button->getLocalBounds().getCentre(), Keys (c.buttonAndKeys));

        // "switch" starts off at 0, so only a handled click turns it on, above 0.5.
        EXPECT_EQ (processor.get ("switch") > 0.5f, c.handled);
        EXPECT_EQ (button->getToggleState(), c.handled);
        if (c.handled)
            EXPECT_TRUE (host.sawOneCompleteGesture ("switch")) << host.events.joinIntoString (", ");
        else
            EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
    }
}

TEST_F (ControlClicks, ComboBoxOpensOnPrimaryClicksOnly)
{
    for (const auto& c : clickCases)
    {
        SCOPED_TRACE (c.name);
        // Choice 1 shows item 2; opening the list must leave that selection alone.
        processor.set ("mode", 1.0f);

        PluginComboBoxControl control (processor, "mode");
        control.setBounds (10, 10, 150, 30);
        window.addAndMakeVisible (control);

        HostRecorder host (processor);
        auto& box = control.getComboBox();
        mouse.click (box, box.getLocalBounds().getCentre(), Keys (c.buttonAndKeys));

        EXPECT_EQ (box.isPopupActive(), c.handled);
        EXPECT_EQ (box.getSelectedId(), 2);
        EXPECT_TRUE (host.events.isEmpty()) << "opening the list writes nothing";
        // The control goes before its pending pop-up is shown, so no menu is left behind.
    }
}

TEST_F (ControlClicks, SecondaryDoubleClickDoesNotResetSlider)
{
    processor.set ("gain", -30.0f);
    PluginSliderControl control (processor, "gain", "Gain");
    control.setBounds (10, 10, 100, 120);
    window.addAndMakeVisible (control);

    auto& slider = control.getSlider();
    const auto centre = slider.getLocalBounds().getCentre();
    const Keys rightButton (Keys::rightButtonModifier);

    // Two presses close together in time make a double click, which JUCE would
    // answer by resetting the slider to its default.
    mouse.doubleClick (slider, centre, rightButton);
    EXPECT_EQ (processor.get ("gain"), -30.0f);

    mouse.doubleClick (slider, centre, Keys (Keys::leftButtonModifier));
    // -20 is the default of "gain" in createLayout.
    EXPECT_FLOAT_EQ (processor.get ("gain"), -20.0f) << "a plain double click does reset";
}
