#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore
{
/** A preset strip: the current preset's name on a button that opens the presets menu, with
    previous / next arrows either side. Message thread. */
class PresetsBar : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColourId = 0xc19910 ///< the bar's background
    };

    /** Implemented by a look-and-feel that lays out the bar itself. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** Places the bar's name button and its two arrow buttons within the bar's bounds. */
        virtual void layoutPresetsBar (PresetsBar& bar, juce::Button& nameButton, juce::Button& previousButton,
                                       juce::Button& nextButton) = 0;
    };

    PresetsBar() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsBar)
};
} // namespace vk::pluginCore
