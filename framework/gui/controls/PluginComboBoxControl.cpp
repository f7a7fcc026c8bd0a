/*
 * Builds a combo box for one choice parameter. The constructor finds the parameter by ID, fills
 * the box with its non-blank choices, and hands the item-to-choice map to a ComboBoxAttachment,
 * which keeps box and parameter in step from then on. resized keeps the box filling the control.
 */
#include "framework/gui/controls/PluginComboBoxControl.h"

#include "framework/ParameterLookup.h"

namespace vk::pluginCore
{
PluginComboBoxControl::PluginComboBoxControl (PluginProcessor& processor, const juce::String& parameterID)
{
    if (auto* choice = findParameter<juce::AudioParameterChoice> (processor.apvts, parameterID))
    {
        box.setComponentID (parameterID);

        // Item IDs count the kept choices; each item remembers which choice it is.
        juce::Array<int> choiceIndexOfItem;
        for (int i = 0; i < choice->choices.size(); ++i)
        {
            const auto& text = choice->choices.getReference (i);
            if (! text.containsNonWhitespaceChars())
                continue;

            choiceIndexOfItem.add (i);
            box.addItem (text, choiceIndexOfItem.size());
        }

        addAndMakeVisible (box);
        attachment = std::make_unique<ComboBoxAttachment> (*choice, box, std::move (choiceIndexOfItem));
    }

    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    box.setWantsKeyboardFocus (false);
    box.setMouseClickGrabsKeyboardFocus (false);
}

PluginComboBoxControl::~PluginComboBoxControl() = default;

void PluginComboBoxControl::resized()
{
    box.setBounds (getLocalBounds());
}
} // namespace vk::pluginCore
