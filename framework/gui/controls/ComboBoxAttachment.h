#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore
{
/** Keeps a combo box and a choice parameter in step, in both directions.

    By default an item's ID is its choice index + 1 (the items may stand in any
    order). A box that leaves some choices out (blank ones, say) passes the choice
    index of each item instead: item ID k then stands for choiceIndexOfItem[k - 1].

    Choosing an item writes the parameter as one complete, undoable gesture; the
    parameter's changes reach the box on the message thread.

    Message thread only. The box must outlive the attachment.
*/
class ComboBoxAttachment : private juce::ComboBox::Listener
{
public:
    /** The parameter must be a juce::AudioParameterChoice (std::bad_cast otherwise). */
    ComboBoxAttachment (juce::RangedAudioParameter& parameter, juce::ComboBox& box,
                        juce::Array<int> choiceIndexOfItem = {});
    ~ComboBoxAttachment() override;

    /** Selects the item for a value in the parameter's own range: the nearest choice,
        never below the first item nor above the last. */
    void showParameterValue (float newValue);

    /** The item ID that showParameterValue selects for a value. */
    int getItemIdForValue (float value) const;

    /** The choice index an item ID stands for (-1 for no item). */
    int getChoiceIndexForItemId (int itemId) const;

private:
    void comboBoxChanged (juce::ComboBox*) override;

    juce::AudioParameterChoice& choiceParameter;
    juce::ComboBox& comboBox;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;
    const juce::Array<int> choiceIndices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxAttachment)
};
} // namespace vk::pluginCore
