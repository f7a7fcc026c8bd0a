/*
 * Ties JUCE's default look-and-feel to this holder's lifetime: it is set while the holder exists,
 * and getDefaultLookAndFeel returns the one holder shared through SharedInstanceHolder.
 */
#include "framework/gui/DefaultPluginLookAndFeel.h"

#include "framework/SharedInstanceHolder.h"

namespace vk::pluginCore
{
DefaultPluginLookAndFeel::DefaultPluginLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

DefaultPluginLookAndFeel::~DefaultPluginLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

std::shared_ptr<DefaultPluginLookAndFeel> DefaultPluginLookAndFeel::getDefaultLookAndFeel()
{
    return SharedInstanceHolder<DefaultPluginLookAndFeel>::getSharedData();
}
} // namespace vk::pluginCore
