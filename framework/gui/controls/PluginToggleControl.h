#pragma once

#include "framework/PluginProcessor.h"

#include <memory>

namespace vk::pluginCore
{
/** A button that toggles one parameter, with one tooltip for each state.

    The button fills the control; clicks toggle it, and each toggle is written as
    one complete gesture. A parameter ID the tree lacks leaves the button unbound.

    Message thread only.
*/
class PluginToggleControl : public juce::Component,
                            private juce::Button::Listener
{
public:
    /** Takes ownership of the button (the plug-in passes buttons that ignore right clicks). */
    PluginToggleControl (PluginProcessor& processor, const juce::String& parameterID, juce::Button* button,
                         const juce::String& offTooltip, const juce::String& onTooltip);
    ~PluginToggleControl() override;

    const juce::String& getParameterID() const noexcept { return parameterID; }
    juce::Button* getButton() const noexcept { return button.get(); }

    void resized() override;

private:
    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override;

    const juce::String parameterID;
    const juce::String offTooltip, onTooltip;
    std::unique_ptr<juce::Button> button;
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginToggleControl)
};
} // namespace vk::pluginCore
