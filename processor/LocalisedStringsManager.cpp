#include "processor/LocalisedStringsManager.h"

#include "processor/PluginTexts.h"

namespace vk::nure
{
LocalisedStringsManager::LocalisedStringsManager()
{
    // The base constructor could only reach the base hook.
    selectSystemLanguage();
}

LocalisedStringsManager::~LocalisedStringsManager() = default;

bool LocalisedStringsManager::addPluginTranslations (const juce::String& languageCode)
{
    const auto text = PluginTexts::getText (languageCode);
    if (text.isEmpty())
        return false;

    mergeIntoCurrentMappings (text);
    return true;
}
} // namespace vk::nure
