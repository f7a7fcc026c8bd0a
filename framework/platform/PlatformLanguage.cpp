/*
 * Reduces a locale name to a lower-case language code, falling back to "en", and picks which name
 * to reduce: the first set locale variable on Linux, JUCE's display language elsewhere.
 */
#include "framework/platform/PlatformLanguage.h"

#include <cstdlib>

namespace vk::pluginCore
{
// Each cut keeps the text before its separator, so "de_DE.UTF-8" gives "de" and "en-US" gives
// "en".
juce::String PlatformLanguage::languageFromLocaleName (const juce::String& localeName)
{
    // language[_territory][.codeset][@modifier]
    auto language = localeName.trim()
                        .upToFirstOccurrenceOf (".", false, false)
                        .upToFirstOccurrenceOf ("@", false, false)
                        .upToFirstOccurrenceOf ("_", false, false)
                        .upToFirstOccurrenceOf ("-", false, false);

    const bool isLanguageCode = (language.length() == 2 || language.length() == 3)
                                && language.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

    // "C" and "POSIX" fail the test above and so give English, as does anything unusable.
    return isLanguageCode ? language.toLowerCase() : juce::String ("en");
}

juce::String PlatformLanguage::getDisplayLanguage()
{
#if JUCE_LINUX || JUCE_BSD
    for (auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        const char* value = std::getenv (name);

        if (value != nullptr && *value != 0)
            return languageFromLocaleName (juce::String::fromUTF8 (value));
    }

    return "en";
#else
    return languageFromLocaleName (juce::SystemStats::getDisplayLanguage());
#endif
}
} // namespace vk::pluginCore
