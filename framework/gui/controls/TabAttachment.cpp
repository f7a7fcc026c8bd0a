/*
 * Lets a row of buttons select one parameter's value. A ParameterAttachment calls
 * showParameterValue through onParameterValue whenever the parameter changes. A click goes through
 * buttonClicked to setValueAsCompleteGesture. onParameterValue is declared before attachment, so
 * it is built first.
 */
#include "framework/gui/controls/TabAttachment.h"

#include "framework/ThreadRules.h"

namespace vk::pluginCore
{
TabAttachment::TabAttachment (juce::RangedAudioParameter& parameter, const std::vector<juce::Button*>& buttons,
                              juce::UndoManager* undoManager)
    : onParameterValue ([this] (float v) { showParameterValue (v); }),
      attachment (parameter, onParameterValue, undoManager)
{
    NURE_ASSERT_MESSAGE_THREAD();
    const auto groupId = getRadioGroupIdFor (parameter.paramID);

    for (auto* button : buttons)
    {
        if (button == nullptr)
            continue;

        tabButtons.add (button);
        button->addListener (this);
        button->setRadioGroupId (groupId, juce::sendNotification);
        button->setClickingTogglesState (true);
        button->setComponentID (parameter.paramID);
    }

    // Sent only after every button is registered, so the current value can switch on its tab.
    attachment.sendInitialUpdate();
}

TabAttachment::~TabAttachment()
{
    for (auto& button : tabButtons)
        if (button != nullptr)
            button->removeListener (this);
}

int TabAttachment::getRadioGroupIdFor (const juce::String& parameterID)
{
    // The result lies in 0 to 65534.
    return (int) ((juce::uint32) parameterID.hashCode() % 65535u);
}

void TabAttachment::showParameterValue (float newValue)
{
    // The attachment reports the choice index as a float; 1.6 rounds to tab 2.
    const auto index = juce::roundToInt (newValue);

    if (juce::isPositiveAndBelow (index, tabButtons.size()))
        if (auto* button = tabButtons.getReference (index).getComponent())
            button->setToggleState (true, juce::dontSendNotification);
}

void TabAttachment::buttonClicked (juce::Button* button)
{
    // Only a button that is now on writes; a call for a button that is off changes nothing.
    if (! button->getToggleState())
        return;

    int index = -1;
    for (int i = 0; i < tabButtons.size(); ++i)
        if (tabButtons.getReference (i).getComponent() == button)
            index = i;

    attachment.setValueAsCompleteGesture ((float) index);
}
} // namespace vk::pluginCore
