#pragma once

#include <juce_core/juce_core.h>

namespace vk::pluginCore
{
/** The framework's built-in translations, in juce::LocalisedStrings' text format. */
struct LocalisedStringsFrameworkTexts
{
    /** The text for "en", "fr", "es" or "pt" (exact, case-sensitive code), or an empty
        string for any other code. */
    static juce::String getText (const juce::String& languageCode);
};
} // namespace vk::pluginCore
