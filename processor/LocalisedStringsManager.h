#pragma once

#include "framework/LocalisedStringsManager.h"

namespace vk::nure
{
/** The framework's localised-strings manager with the plug-in's own texts added (English,
    French, Spanish, Portuguese and Italian). Its constructor selects the system language
    again, so that the plug-in's texts are merged over the framework's.

    Threads as the framework's manager.
*/
class LocalisedStringsManager : public pluginCore::LocalisedStringsManager
{
public:
    LocalisedStringsManager();
    ~LocalisedStringsManager() override;

    /** Merges the plug-in's texts for languageCode ("en", "fr", "es", "pt" or "it", exact
        case) into the installed translations, replacing equal keys; nothing is installed
        when no translations are installed. Returns false, changing nothing, for any other
        code. */
    bool addPluginTranslations (const juce::String& languageCode) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LocalisedStringsManager)
};
} // namespace vk::nure
