#pragma once

#include <juce_core/juce_core.h>

namespace vk::nure
{
/** The plug-in's built-in translations, in juce::LocalisedStrings' text format. */
struct PluginTexts
{
    /** The text for "en", "fr", "es", "pt" or "it" (exact, case-sensitive code), or an empty
        string for any other code. Any thread. */
    static juce::String getText (const juce::String& languageCode);
};
} // namespace vk::nure
