/*
 * Builds JUCE's process-wide translation table and lets a derived manager merge its own entries
 * into it. setLanguage installs a case-sensitive table for the framework texts, with a
 * case-insensitive copy as its fallback, and then calls the addPluginTranslations hook. Overrides
 * of the hook call mergeIntoCurrentMappings, which never edits the installed table: it builds a
 * merged copy with a rebuilt fallback and installs that copy in its place.
 */
#include "framework/LocalisedStringsManager.h"

#include "framework/LocalisedStringsFrameworkTexts.h"
#include "framework/ThreadRules.h"
#include "framework/platform/PlatformLanguage.h"

#include <memory>

namespace vk::pluginCore
{
namespace
{
// Two- and three-letter codes map to the same result; any other code passes through unchanged, so
// "de" stays "de", gets the English texts, and still reaches the hook as "de".
juce::String mapToFrameworkCode (const juce::String& language)
{
    if (language == "en" || language == "eng") return "en";
    if (language == "fr" || language == "fre") return "fr";
    if (language == "es" || language == "spa") return "es";
    if (language == "pt" || language == "por") return "pt";
    return language;
}

bool isHeaderLine (const juce::String& line)
{
    auto trimmed = line.trimStart();
    return trimmed.startsWithIgnoreCase ("language:") || trimmed.startsWithIgnoreCase ("countries:");
}

// A table's own header lines, so that entries parsed under them can be added to it.
juce::String createHeaderOf (const juce::LocalisedStrings& table)
{
    return "language: " + table.getLanguageName() + "\n"
           + "countries: " + table.getCountryCodes().joinIntoString (" ") + "\n";
}
} // namespace

LocalisedStringsManager::LocalisedStringsManager()
{
    selectSystemLanguage();
}

LocalisedStringsManager::~LocalisedStringsManager() = default;

bool LocalisedStringsManager::selectSystemLanguage()
{
    // "pt-BR" gives "pt"; a code without "-" is used whole.
    auto language = PlatformLanguage::getDisplayLanguage().upToFirstOccurrenceOf ("-", false, false);
    return setLanguage (mapToFrameworkCode (language));
}

bool LocalisedStringsManager::setLanguage (const juce::String& languageCode)
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    auto text = LocalisedStringsFrameworkTexts::getText (languageCode);
    // Decided before the switch to English, so the result reflects the code that was asked for,
    // not the texts installed.
    const bool isBuiltIn = text.isNotEmpty();

    if (! isBuiltIn)
        text = LocalisedStringsFrameworkTexts::getText ("en");

    // Exact keys first; keys that differ only in case are found through the fallback.
    auto table = std::make_unique<juce::LocalisedStrings> (text, false);
    table->setFallback (new juce::LocalisedStrings (text, true));
    juce::LocalisedStrings::setCurrentMappings (table.release());

    // Called after the install so that mergeIntoCurrentMappings finds a table to merge into; it
    // runs for codes without built-in texts too.
    addPluginTranslations (languageCode);
    return isBuiltIn;
}

bool LocalisedStringsManager::addPluginTranslations (const juce::String&)
{
    return false;
}

bool LocalisedStringsManager::mergeIntoCurrentMappings (const juce::String& translationText)
{
    auto* current = juce::LocalisedStrings::getCurrentMappings();

    // Null when no table is installed yet.
    if (current == nullptr)
        return false;

    juce::StringArray lines;
    lines.addLines (translationText);

    juce::StringArray entryLines;

    // Header lines are dropped so that the merged entries are parsed under the installed table's
    // own language and countries.
    for (auto& line : lines)
        if (! isHeaderLine (line))
            entryLines.add (line);

    const auto header = createHeaderOf (*current);
    const auto entries = entryLines.joinIntoString ("\n");

    auto merged = std::make_unique<juce::LocalisedStrings> (*current);
    // addStrings lets the merged text's entries replace those with equal keys.
    merged->addStrings (juce::LocalisedStrings (header + entries, false));

    // The fallback cannot be reached through JUCE's interface, so it is rebuilt from the merged
    // table: the same entries, with keys compared regardless of case.
    auto fallback = std::make_unique<juce::LocalisedStrings> (header, true);
    // Starts from a header with no entries, then takes every entry of the merged table, compared
    // without regard to case.
    fallback->addStrings (*merged);
    merged->setFallback (fallback.release());

    juce::LocalisedStrings::setCurrentMappings (merged.release());
    return true;
}
} // namespace vk::pluginCore
