/*
 * Owns a toggle button bound to one parameter and swaps its tooltip with the toggle state. The
 * constructor registers the control as the button's listener, then attaches the button to the
 * parameter if the tree has it. buttonStateChanged picks the tooltip.
 */
#include "framework/gui/controls/PluginToggleControl.h"

namespace vk::pluginCore
{
PluginToggleControl::PluginToggleControl (PluginProcessor& processor, const juce::String& id, juce::Button* b,
                                          const juce::String& offText, const juce::String& onText)
    : parameterID (id),
      offTooltip (offText),
      onTooltip (onText),
      button (b)
{
    jassert (button != nullptr);
    // In a release build a null button leaves the control empty, with no listener and no
    // attachment.
    if (button == nullptr)
        return;

    // Listening before the attachment exists, so its first update (parameter on)
    // already sets the tooltip.
    button->addListener (this);
    button->setClickingTogglesState (true);
    addAndMakeVisible (*button);

    if (auto* parameter = processor.apvts.getParameter (parameterID))
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *button, processor.apvts.undoManager);
}

PluginToggleControl::~PluginToggleControl()
{
    // attachment is declared after button, so it is destroyed first, while the button still
    // exists.
    if (button != nullptr)
        button->removeListener (this);
}

void PluginToggleControl::buttonStateChanged (juce::Button* b)
{
    // Runs on every state change, hover and press included; the tooltip depends only on the toggle
    // state.
    b->setTooltip (b->getToggleState() ? onTooltip : offTooltip);
}

void PluginToggleControl::resized()
{
    if (button != nullptr)
        button->setBounds (getLocalBounds());
}
} // namespace vk::pluginCore
