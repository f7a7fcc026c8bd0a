/*
 * Makes one shared look-and-feel instance JUCE's default while it lives, handed out through a
 * shared holder.
 */
#include "editor/look/PluginDefaultLookAndFeel.h"

#include "framework/SharedInstanceHolder.h"

namespace vk::nure
{
PluginDefaultLookAndFeel::PluginDefaultLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

PluginDefaultLookAndFeel::~PluginDefaultLookAndFeel()
{
    // Passing nullptr returns components that use the default to JUCE's built-in look before this
    // one is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

std::shared_ptr<PluginDefaultLookAndFeel> PluginDefaultLookAndFeel::getDefaultLookAndFeel()
{
    return vk::pluginCore::SharedInstanceHolder<PluginDefaultLookAndFeel>::getSharedData();
}
} // namespace vk::nure
