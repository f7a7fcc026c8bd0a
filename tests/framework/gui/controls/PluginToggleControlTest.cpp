/*
 * Checks PluginToggleControl. The button and its state-dependent tooltip must follow the "switch"
 * parameter from construction onward. The button must fill the control, and a click must write the
 * parameter as one host gesture. An unknown ID must leave the button writing nothing. Each test
 * passes the control a newly allocated button and keeps a raw pointer to it for the checks.
 */
#include "framework/gui/controls/PluginToggleControl.h"
#include "tests/framework/gui/controls/ControlTestProcessor.h"

#include <gtest/gtest.h>

using namespace vk::pluginCore;
using namespace vk::pluginCore::test;

TEST (PluginToggleControl, TooltipFollowsTheToggleStateFromTheStart)
{
    ControlTestProcessor processor;
    processor.set ("switch", 1.0f);

    auto* button = new juce::ToggleButton();
    PluginToggleControl control (processor, "switch", button, "Paused", "Running");
    EXPECT_TRUE (button->getToggleState());
    // The tooltip is already right before any later write, so the control applied the parameter's
    // state during construction.
    EXPECT_EQ (button->getTooltip(), "Running") << "the first update already reached the control";

    processor.set ("switch", 0.0f);
    // Read with no message pump: a write made on the message thread reaches the button at once.
    EXPECT_FALSE (button->getToggleState());
    EXPECT_EQ (button->getTooltip(), "Paused");
}

TEST (PluginToggleControl, ButtonFillsTheControlAndWritesToggles)
{
    ControlTestProcessor processor;
    auto* button = new juce::ToggleButton();
    PluginToggleControl control (processor, "switch", button, "Off", "On");
    control.setSize (30, 20);

    EXPECT_EQ (control.getParameterID(), "switch");
    EXPECT_EQ (button->getBounds(), control.getLocalBounds());
    EXPECT_TRUE (button->getClickingTogglesState());
    EXPECT_EQ (button->getParentComponent(), &control);

    HostRecorder host (processor);
    button->triggerClick();
    // Pending messages are handled before the parameter and the host events are read.
    vk::test::handlePendingMessages();
    EXPECT_EQ (processor.get ("switch"), 1.0f);
    EXPECT_TRUE (host.sawOneCompleteGesture ("switch")) << host.events.joinIntoString (", ");
}

TEST (PluginToggleControl, UnknownParameterLeavesTheButtonUnbound)
{
    ControlTestProcessor processor;
    auto* button = new juce::ToggleButton();
    PluginToggleControl control (processor, "nope", button, "Off", "On");

    HostRecorder host (processor);
    button->setToggleState (true, juce::sendNotificationSync);
    // The button still toggles, but with no bound parameter nothing reaches the host.
    EXPECT_TRUE (host.events.isEmpty());
}
