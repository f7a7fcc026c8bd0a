#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore
{
/** A strip that shows tooltip texts in a plug-in window. The framework look-and-feel draws
    labels inside it with a smaller font (see LookAndFeel::getLabelFont). Message thread. */
class TooltipDisplayComponent : public juce::Component
{
public:
    TooltipDisplayComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipDisplayComponent)
};
} // namespace vk::pluginCore
