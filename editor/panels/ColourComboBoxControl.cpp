#include "editor/panels/ColourComboBoxControl.h"

#include "editor/panels/ColourMapMenuItem.h"
#include "engine/colour/ColourMapNames.h"
#include "framework/ParameterLookup.h"

namespace vk::nure
{
int getColourMapIndex (const juce::String& name)
{
    return juce::jmax (0, getColourMapNames().indexOf (name, false));
}

juce::StringArray ColourComboBoxControl::getDisplayOrder (const juce::AudioParameterChoice& choiceParameter)
{
    auto names = choiceParameter.choices;
    names.removeEmptyStrings (true);
    names.sortNatural();

    const auto first = getColourMapNames()[0];
    names.removeString (first, false);
    names.insert (0, first);
    return names;
}

ColourComboBoxControl::ColourComboBoxControl (juce::AudioParameterChoice& choiceParameter)
    : box (juce::String())
{
    bindTo (&choiceParameter);
}

ColourComboBoxControl::ColourComboBoxControl (vk::pluginCore::PluginProcessor& processor, const juce::String& parameterID)
    : box (juce::String())
{
    bindTo (vk::pluginCore::findParameter<juce::AudioParameterChoice> (processor.apvts, parameterID));
}

void ColourComboBoxControl::bindTo (juce::AudioParameterChoice* choiceParameter)
{
    parameter = choiceParameter;

    if (parameter != nullptr)
    {
        box.setComponentID (parameter->paramID);
        addAndMakeVisible (box);

        // Item IDs are map index + 1, as the attachment expects; the order is the display order.
        for (const auto& name : getDisplayOrder (*parameter))
        {
            const auto index = getColourMapIndex (name);
            box.getRootMenu()->addCustomItem (index + 1, std::make_unique<ColourMapMenuItem> (index), nullptr, name);
        }

        // The attachment selects the nearest item for a blank choice, and selects nothing new
        // when that item is already shown: both roads are corrected, the first where every
        // selection change ends (the box's onChange runs after its listeners, the attachment
        // among them), the second by listening to the parameter too.
        box.onChange = [this] {
            showMapInUse();
            if (onChange != nullptr)
                onChange();
        };

        attachment = std::make_unique<vk::pluginCore::ComboBoxAttachment> (*parameter, box);
        mapInUseAttachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float) {
                if (showMapInUse() && onChange != nullptr)
                    onChange();
            },
            nullptr);
        mapInUseAttachment->sendInitialUpdate();

        box.addMouseListener (this, true);
    }

    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    box.setWantsKeyboardFocus (false);
    box.setMouseClickGrabsKeyboardFocus (false);
}

ColourComboBoxControl::~ColourComboBoxControl()
{
    box.removeMouseListener (this);
    attachment.reset();
    mapInUseAttachment.reset();
}

bool ColourComboBoxControl::showMapInUse()
{
    // A blank choice has no item: the attachment would show the nearest one ("voltage"),
    // while the picture falls back to the first map. Show that one instead, without a
    // notification, so that the parameter is not written.
    const auto fallbackId = getColourMapIndex (getColourMapNames()[0]) + 1;

    if (box.indexOfItemId (parameter->getIndex() + 1) >= 0 || box.getSelectedId() == fallbackId)
        return false;

    box.setSelectedId (fallbackId, juce::dontSendNotification);
    return true;
}

void ColourComboBoxControl::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu() || ! box.isEnabled() || box.isPopupActive())
        return;

    // Opened a moment later, as the box does for its own clicks: the click first closes any
    // other menu on the screen.
    juce::MessageManager::callAsync ([safeBox = juce::Component::SafePointer<juce::ComboBox> (&box)] {
        if (safeBox != nullptr && ! safeBox->isPopupActive())
            safeBox->showPopup();
    });
}

void ColourComboBoxControl::resized()
{
    box.setBounds (getLocalBounds());
}
} // namespace vk::nure
