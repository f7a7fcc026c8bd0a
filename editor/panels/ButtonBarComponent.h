#pragma once

#include "editor/look/PluginColourIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::nure
{
/** A row of text buttons on a shared background. The plug-in look-and-feel outlines text buttons
    that lie inside one in the bar's background colour, so neighbouring buttons read as separate
    pills. Message thread. */
class ButtonBarComponent : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColourId = PluginColourIds::buttonBarBackground
    };

    ButtonBarComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonBarComponent)
};
} // namespace vk::nure
