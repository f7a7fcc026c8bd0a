#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore
{
/** A plug-in window's header strip. The framework look-and-feel gives text buttons inside a
    header a larger font (see LookAndFeel::getTextButtonFont). Message thread. */
class PluginHeaderComponent : public juce::Component
{
public:
    /** Implemented by a look-and-feel that lays out a header's children itself. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** Places the children of header within its bounds. */
        virtual void layoutPluginHeader (PluginHeaderComponent& header) = 0;
    };

    PluginHeaderComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHeaderComponent)
};
} // namespace vk::pluginCore
