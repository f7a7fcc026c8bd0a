/*
 * Tests that tie a juce::ComboBox to a choice parameter of ControlTestProcessor, either through a
 * ComboBoxAttachment on a box the test owns or through a PluginComboBoxControl that builds and
 * holds its own box. The cases check how out-of-range and fractional values pick an item, that
 * showing a value neither writes it back nor reaches the host, that a user's selection writes the
 * parameter as one complete gesture seen by HostRecorder, and that a parameter that is no choice
 * is refused or leaves the box empty.
 */
#include "framework/gui/controls/ComboBoxAttachment.h"
#include "framework/gui/controls/PluginComboBoxControl.h"
#include "tests/framework/gui/controls/ControlTestProcessor.h"

#include <gtest/gtest.h>

using namespace vk::pluginCore;
using namespace vk::pluginCore::test;

namespace
{
// Renders each item as "id=text", such as "1=A", so one StringArray comparison checks the ids, the
// texts and which choices were left out.
juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (juce::String (box.getItemId (i)) + "=" + box.getItemText (i));
    return texts;
}
} // namespace

TEST (ComboBoxAttachment, ValuesOutsideTheItemsSelectTheNearestEnd)
{
    ControlTestProcessor processor;
    juce::ComboBox box;
    // With a first id of 1 the four items get ids 1 to 4 for choices 0 to 3, so an item id is the
    // choice index plus one.
    box.addItemList ({ "One", "Two", "Three", "Four" }, 1);
    ComboBoxAttachment attachment (processor.parameter ("mode"), box);

    struct Case
    {
        float value;
        int itemId;
    };
    // 7.2 lies above the last choice 3 and -3 below choice 0, so they land on items 4 and 1; 1.5
    // and 2.5 both give item 3 (choice 2) and 0.49 gives item 1.
    const Case cases[] = { { 7.2f, 4 }, { -3.0f, 1 }, { 0.0f, 1 }, { 1.5f, 3 }, { 2.5f, 3 }, { 0.49f, 1 }, { 3.0f, 4 } };

    for (const auto& c : cases)
        EXPECT_EQ (attachment.getItemIdForValue (c.value), c.itemId) << "value " << c.value;
}

TEST (ComboBoxAttachment, ShowingAValueDoesNotWriteItBack)
{
    ControlTestProcessor processor;
    juce::ComboBox box;
    box.addItemList ({ "One", "Two", "Three", "Four" }, 1);
    ComboBoxAttachment attachment (processor.parameter ("mode"), box);
    HostRecorder host (processor);

    // 7.2 shows item 4 (choice 3); writing the selection back would move the parameter from 0.
    attachment.showParameterValue (7.2f);
    EXPECT_EQ (box.getSelectedId(), 4);
    EXPECT_EQ (processor.get ("mode"), 0.0f);
    EXPECT_TRUE (host.events.isEmpty());
}

TEST (ComboBoxAttachment, FollowsTheParameterAndWritesChoicesAsOneGesture)
{
    ControlTestProcessor processor;
    // Set before the attachment exists, so the box can only show item 3 (choice 2) if the
    // attachment reads the current value when it is built.
    processor.set ("mode", 2.0f);

    juce::ComboBox box;
    box.addItemList ({ "One", "Two", "Three", "Four" }, 1);
    ComboBoxAttachment attachment (processor.parameter ("mode"), box);
    EXPECT_EQ (box.getSelectedId(), 3) << "current value shown at once";

    processor.set ("mode", 1.0f);
    EXPECT_EQ (box.getSelectedId(), 2);

    // Made only after the parameter-driven changes above, so it records nothing but what the
    // user's selection sends.
    HostRecorder host (processor);
    // A synchronous notification runs the box's listeners before this call returns, so the
    // parameter can be checked on the next line.
    box.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (processor.get ("mode"), 3.0f);
    EXPECT_TRUE (host.sawOneCompleteGesture ("mode")) << host.events.joinIntoString (", ");
}

TEST (ComboBoxAttachment, RefusesAParameterThatIsNoChoice)
{
    ControlTestProcessor processor;
    juce::ComboBox box;
    // "gain" is an AudioParameterFloat, not a choice; building the attachment on it throws
    // std::bad_cast.
    EXPECT_THROW (ComboBoxAttachment (processor.parameter ("gain"), box), std::bad_cast);
}

TEST (PluginComboBoxControl, DropsBlankChoicesAndMapsItemsToTheirOwnChoice)
{
    // Choices: "A", " ", "B", "", "C" (indices 0 to 4).
    ControlTestProcessor processor;
    PluginComboBoxControl control (processor, "choice");
    auto& box = control.getComboBox();

    // The blanks " " and "" at indices 1 and 3 are dropped, so three items remain, for choices 0,
    // 2 and 4.
    EXPECT_EQ (itemTexts (box), (juce::StringArray { "1=A", "2=B", "3=C" }));
    EXPECT_EQ (box.getComponentID(), "choice");
    EXPECT_EQ (box.getParentComponent(), &control);

    struct Case
    {
        float choice;
        int itemId;
    };
    // Blank choice 1 falls back to item 1 (choice 0), blank choice 3 to item 2 (choice 2).
    const Case shown[] = { { 0.0f, 1 }, { 2.0f, 2 }, { 4.0f, 3 }, { 1.0f, 1 }, { 3.0f, 2 } }; // a blank shows the item before it
    for (const auto& c : shown)
    {
        processor.set ("choice", c.choice);
        EXPECT_EQ (box.getSelectedId(), c.itemId) << "choice " << c.choice;
    }

    struct Pick
    {
        int itemId;
        float choice;
    };
    // The table above leaves choice 3 showing item 2, so picking item 3 first is a change; each
    // item then writes its own choice: 3 to 4, 2 to 2, 1 to 0.
    const Pick picks[] = { { 3, 4.0f }, { 2, 2.0f }, { 1, 0.0f } }; // from item 2 (choice 3)
    for (const auto& p : picks)
    {
        // A fresh recorder per pick, so each pick must make exactly one gesture of its own.
        HostRecorder host (processor);
        box.setSelectedId (p.itemId, juce::sendNotificationSync);
        EXPECT_EQ (processor.get ("choice"), p.choice) << "item " << p.itemId;
        EXPECT_TRUE (host.sawOneCompleteGesture ("choice")) << host.events.joinIntoString (", ");
    }
}

TEST (PluginComboBoxControl, FillsTheControlAndTakesNoFocus)
{
    ControlTestProcessor processor;
    PluginComboBoxControl control (processor, "mode");
    control.setBounds (0, 0, 120, 30);

    EXPECT_EQ (control.getComboBox().getBounds(), control.getLocalBounds());
    EXPECT_FALSE (control.getWantsKeyboardFocus());
    EXPECT_FALSE (control.getComboBox().getWantsKeyboardFocus());
    EXPECT_FALSE (control.getComboBox().getMouseClickGrabsKeyboardFocus());
}

TEST (PluginComboBoxControl, ParameterThatIsNoChoiceLeavesTheBoxEmptyAndHidden)
{
    ControlTestProcessor processor;
    // "gain" exists but is a float parameter and "nope" exists not at all; both must leave the
    // control unbound with an empty box that has no parent.
    for (auto id : { "gain", "nope" })
    {
        PluginComboBoxControl control (processor, id);
        EXPECT_FALSE (control.isBound()) << id;
        EXPECT_EQ (control.getComboBox().getNumItems(), 0) << id;
        EXPECT_EQ (control.getComboBox().getParentComponent(), nullptr) << id;
    }
}
