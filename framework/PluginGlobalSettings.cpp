#include "framework/PluginGlobalSettings.h"

#include "framework/GlobalSettingsFile.h"
#include "framework/GlobalSettingsIDs.h"
#include "framework/SharedInstanceHolder.h"

namespace vk::pluginCore
{
PluginGlobalSettings::InnerData::InnerData()
    : propertiesFile (GlobalSettingsFile::getLocation(), GlobalSettingsFile::getOptions()),
      tree (GlobalSettingsIDs::settings)
{
    if (auto xml = juce::parseXML (propertiesFile.getValue (GlobalSettingsIDs::settings.toString())))
        if (auto stored = juce::ValueTree::fromXml (*xml); stored.isValid())
            tree = stored;
}

PluginGlobalSettings::InnerData::~InnerData()
{
    juce::String settingsText;

    if (auto xml = tree.createXml())
        settingsText = xml->toString();

    const juce::ScopedLock scopedLock (propertiesFile.getLock());
    auto& properties = propertiesFile.getAllProperties();

    // Another process may have rewritten the file while this store was open. Its other keys
    // are taken over; only the settings tree itself follows "the last writer wins".
    const auto propertiesAsOpened = properties;

    if (! propertiesFile.reload())
        properties = propertiesAsOpened; // unreadable now: keep what was read at opening

    // Set directly rather than through setValue, which would arm the save timer of a
    // file that is about to be destroyed.
    properties.set (GlobalSettingsIDs::settings.toString(), settingsText);

    GlobalSettingsFile::write (properties, propertiesFile.getFile());

    // Whether or not that worked, juce::PropertiesFile must not save again on destruction:
    // its own save can replace a good file with a truncated one when the disk is full.
    propertiesFile.setNeedsToBeSaved (false);
}

PluginGlobalSettings::PluginGlobalSettings()
    : data (SharedInstanceHolder<InnerData>::getSharedData())
{
}

juce::ValueTree& PluginGlobalSettings::getTree() const noexcept
{
    return data->tree;
}
} // namespace vk::pluginCore
