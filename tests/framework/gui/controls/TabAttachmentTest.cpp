/*
 * Checks TabAttachment, which binds a list of buttons to a choice parameter as tabs. It covers the
 * radio group ID derived from the parameter ID and turning on the button whose index the parameter
 * holds. It also covers writing a clicked tab's index as one host gesture and ignoring repeat
 * clicks, right clicks, null entries and deleted buttons. The TabBar fixture puts three 50x30
 * AnimatedTextButtons in a test window so a desktop mouse can click them.
 */
#include "framework/gui/controls/TabAttachment.h"
#include "framework/gui/controls/AnimatedTextButton.h"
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
class TabBar : public ::testing::Test
{
protected:
    TabBar()
    {
        for (int i = 0; i < 3; ++i)
        {
            auto* b = buttons.add (new AnimatedTextButton ("Tab " + juce::String (i)));
            // Buttons sit 60 apart, giving a 10-pixel gap between 50-wide tabs.
            b->setBounds (10 + 60 * i, 10, 50, 30);
            window.addAndMakeVisible (b);
        }
    }

    // Converted to base Button pointers, in the order that becomes each tab's index.
    std::vector<juce::Button*> buttonList() { return { buttons[0], buttons[1], buttons[2] }; }

    // Reads all three states as "on" and "off" strings, so one expectation shows the whole bar.
    juce::StringArray toggleStates() const
    {
        juce::StringArray states;
        for (auto* b : buttons)
            states.add (b->getToggleState() ? "on" : "off");
        return states;
    }

    ControlTestProcessor processor;
    TestWindow window;
    DesktopMouse mouse { window };
    // Declared last, so the buttons are deleted before the mouse and the window they were added
    // to.
    juce::OwnedArray<AnimatedTextButton> buttons;
};
} // namespace

TEST (TabAttachment, RadioGroupIsTheIdHashModulo65535)
{
    // Hashes as JUCE computes them (31 x hash + code point, 32 bits, unsigned).
    struct Case
    {
        const char* id;
        int group;
    };
    const Case cases[] = {
        { "tab", 49046 },      // hash 114581
        { "mode", 14806 },     // hash 3357091
        { "drawMode", 26555 }, // hash 3467876615: negative as an int, so the modulo must be unsigned
        { "fldn", 0 },         // hash 3145680 = 48 x 65535: no radio group at all
    };

    // Each case builds a standalone choice parameter and an attachment with no undo manager. The
    // static function and the groups given to both buttons must agree.
    for (const auto& c : cases)
    {
        juce::AudioParameterChoice parameter (juce::ParameterID { c.id, 1 }, c.id, { "x", "y" }, 0);
        juce::TextButton a, b;
        TabAttachment attachment (parameter, { &a, &b }, nullptr);

        EXPECT_EQ (TabAttachment::getRadioGroupIdFor (c.id), c.group) << c.id;
        EXPECT_EQ (a.getRadioGroupId(), c.group) << c.id;
        EXPECT_EQ (b.getRadioGroupId(), c.group) << c.id;
        EXPECT_EQ (a.getComponentID(), c.id);
        EXPECT_TRUE (a.getClickingTogglesState());
    }
}

TEST_F (TabBar, ShowsTheParameterAndFollowsIt)
{
    // Written before the attachment exists, so the first expectation checks what the attachment
    // shows on construction.
    processor.set ("tab", 2.0f);
    TabAttachment attachment (processor.parameter ("tab"), buttonList(), &processor.undoManager);
    EXPECT_EQ (toggleStates(), (juce::StringArray { "off", "off", "on" }));

    processor.set ("tab", 1.0f);
    EXPECT_EQ (toggleStates(), (juce::StringArray { "off", "on", "off" }));
}

TEST_F (TabBar, ClickingATabWritesItsIndexAsOneGesture)
{
    TabAttachment attachment (processor.parameter ("tab"), buttonList(), &processor.undoManager);

    HostRecorder host (processor);
    // Clicks the middle of the third 50x30 button, which must write index 2.
    mouse.click (*buttons[2], { 25, 15 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));

    EXPECT_EQ (processor.get ("tab"), 2.0f);
    EXPECT_TRUE (host.sawOneCompleteGesture ("tab")) << host.events.joinIntoString (", ");
    EXPECT_EQ (toggleStates(), (juce::StringArray { "off", "off", "on" }));
}

TEST_F (TabBar, ClickingTheTabAlreadyOnChangesNothing)
{
    processor.set ("tab", 1.0f);
    TabAttachment attachment (processor.parameter ("tab"), buttonList(), &processor.undoManager);

    HostRecorder host (processor);
    // Clicking the tab that is already on sends nothing to the host.
    mouse.click (*buttons[1], { 25, 15 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));

    EXPECT_EQ (processor.get ("tab"), 1.0f);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
    EXPECT_EQ (toggleStates(), (juce::StringArray { "off", "on", "off" }));
}

TEST_F (TabBar, SecondaryClickOnATabChangesNothing)
{
    TabAttachment attachment (processor.parameter ("tab"), buttonList(), &processor.undoManager);

    HostRecorder host (processor);
    // A right click must neither write the parameter nor start a gesture.
    mouse.click (*buttons[2], { 25, 15 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));

    EXPECT_EQ (processor.get ("tab"), 0.0f);
    EXPECT_TRUE (host.events.isEmpty());
}

TEST_F (TabBar, NullButtonsAreSkippedAndDeletedOnesIgnored)
{
    TabAttachment attachment (processor.parameter ("tab"), { buttons[0], nullptr, buttons[2] }, nullptr);

    // buttons[2] is tab 1 now.
    processor.set ("tab", 1.0f);
    EXPECT_TRUE (buttons[2]->getToggleState());
    EXPECT_FALSE (buttons[1]->getToggleState());

    // OwnedArray::remove deletes the button; the attachment must no longer touch it.
    buttons.remove (2);
    processor.set ("tab", 0.0f);
    processor.set ("tab", 1.0f); // its button is gone: nothing to switch on, and no crash
    EXPECT_TRUE (buttons[0]->getToggleState()) << "radio partner is only switched off by a new tab";
}
