#pragma once

#include "framework/PluginProcessor.h"
#include "framework/gui/controls/ComboBoxAttachment.h"
#include "framework/gui/controls/ComponentIgnoringRightButton.h"

#include <memory>

namespace vk::pluginCore
{
/** A combo box bound to a choice parameter. Blank choices (empty or only
    whitespace) are left out; the others are items 1, 2, 3 ... in choice order,
    each standing for its own choice. Choosing an item writes the parameter as one
    complete gesture. A parameter that is missing or not a choice leaves the box
    empty and hidden.

    The control never takes keyboard focus. Message thread only.
*/
class PluginComboBoxControl : public juce::Component
{
public:
    PluginComboBoxControl (PluginProcessor& processor, const juce::String& parameterID);
    ~PluginComboBoxControl() override;

    juce::ComboBox& getComboBox() noexcept { return box; }
    bool isBound() const noexcept { return attachment != nullptr; }

    void resized() override;

private:
    ComponentIgnoringRightButton<juce::ComboBox> box;
    std::unique_ptr<ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginComboBoxControl)
};
} // namespace vk::pluginCore
