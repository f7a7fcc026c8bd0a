/*
 * Binds a choice parameter to a combo box through juce::ParameterAttachment. Parameter changes
 * reach showParameterValue, which maps the value to an item ID and selects it. A user's choice
 * reaches comboBoxChanged, which maps the ID back to a choice index and writes it as one gesture.
 */
#include "framework/gui/controls/ComboBoxAttachment.h"

#include "framework/ThreadRules.h"

namespace vk::pluginCore
{
ComboBoxAttachment::ComboBoxAttachment (juce::RangedAudioParameter& parameter, juce::ComboBox& box,
                                        juce::Array<int> choiceIndexOfItem)
    : choiceParameter (dynamic_cast<juce::AudioParameterChoice&> (parameter)),
      comboBox (box),
      attachment (
          parameter, [this] (float v) { showParameterValue (v); }, nullptr),
      choiceIndices (std::move (choiceIndexOfItem))
{
    NURE_ASSERT_MESSAGE_THREAD();
    ignoreCallbacks = false;
    // The current value is shown before the box listener is added, so this first selection writes
    // nothing back.
    attachment.sendInitialUpdate();
    comboBox.addListener (this);
}

ComboBoxAttachment::~ComboBoxAttachment()
{
    comboBox.removeListener (this);
}

int ComboBoxAttachment::getItemIdForValue (float value) const
{
    const auto choice = juce::roundToInt (value);
    int itemId = choice + 1;

    if (! choiceIndices.isEmpty())
    {
        // The last item whose choice is not above the value (the first item when
        // every item lies above it), the same rule as for a box holding every choice.
        int position = 0;
        // Example: with choiceIndices {0, 2, 5} and a value of 3.4, the choice is 3; indices 0 and
        // 2 are not above it, so position is 1 and the item ID is 2.
        for (int i = 0; i < choiceIndices.size(); ++i)
            if (choiceIndices.getUnchecked (i) <= choice)
                position = i;

        itemId = position + 1;
    }

    if (itemId < 1)
        return 1;

    // For an empty box this gives 0, which clears the selection.
    return juce::jmin (itemId, comboBox.getNumItems());
}

int ComboBoxAttachment::getChoiceIndexForItemId (int itemId) const
{
    if (choiceIndices.isEmpty())
        return itemId - 1;

    // An ID outside 1 to size, including 0 for no selection, gives -1.
    return itemId >= 1 && itemId <= choiceIndices.size() ? choiceIndices.getUnchecked (itemId - 1) : -1;
}

void ComboBoxAttachment::showParameterValue (float newValue)
{
    const auto itemId = getItemIdForValue (newValue);

    if (itemId != comboBox.getSelectedId())
    {
        // Holds ignoreCallbacks through the synchronous notification, so comboBoxChanged does not
        // write the shown value back.
        const juce::ScopedValueSetter<bool> svs (ignoreCallbacks, true);
        comboBox.setSelectedId (itemId, juce::sendNotificationSync);
    }
}

void ComboBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (ignoreCallbacks)
        return;

    attachment.setValueAsCompleteGesture ((float) getChoiceIndexForItemId (comboBox.getSelectedId()));
}
} // namespace vk::pluginCore
