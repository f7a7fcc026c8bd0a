#pragma once

#include <juce_core/juce_core.h>

namespace vk::pluginCore
{
/** Installs the translated texts for the user's language as JUCE's process-wide table, which
    juce::translate (TRANS) reads.

    The framework carries texts for English, French, Spanish and Portuguese; any other
    language gets the English texts. A plug-in derives its own manager and overrides
    addPluginTranslations to add its texts (for any language it has, also ones the framework
    lacks); since the base constructor can only call the base hook, the derived manager calls
    selectSystemLanguage again once it is constructed.

    The installed table outlives the manager: destroying a manager uninstalls nothing.
    All members run on the message thread, or on the thread that constructs the processor
    (hosts construct it on a thread of their own, see PluginProcessor), never on the audio
    thread; lookups through juce::translate may run anywhere.
*/
class LocalisedStringsManager
{
public:
    /** Selects the system language (see selectSystemLanguage). */
    LocalisedStringsManager();

    virtual ~LocalisedStringsManager();

    /** Installs the texts for the user's display language (see PlatformLanguage): the code
        before any "-" is mapped ("en"/"eng", "fr"/"fre", "es"/"spa", "pt"/"por" to the
        two-letter code; anything else unchanged) and passed to setLanguage.
        Returns setLanguage's result. */
    bool selectSystemLanguage();

    /** Installs the framework texts for languageCode ("en", "fr", "es" or "pt", exact case),
        or the English texts for any other code, replacing the previous table; then calls
        addPluginTranslations with languageCode as given. Returns true when the framework
        has texts for the code. */
    bool setLanguage (const juce::String& languageCode);

    /** Hook for the plug-in's own texts, called by setLanguage after the framework table is
        installed, with the code that was asked for. An override adds its entries with
        mergeIntoCurrentMappings and returns whether it had texts for the code.
        The base adds nothing and returns false. */
    virtual bool addPluginTranslations (const juce::String& languageCode);

protected:
    /** Adds the entries of a text in juce::LocalisedStrings' format to the installed table,
        replacing entries with equal keys (in the case-sensitive table and in its
        case-insensitive fallback). The text's own "language:" and "countries:" lines are
        ignored. Returns false, installing nothing, when no table is installed.

        The installed table is never changed in place, as other threads may be reading it:
        a merged copy replaces it under JUCE's mapping lock. */
    static bool mergeIntoCurrentMappings (const juce::String& translationText);

private:
    JUCE_DECLARE_NON_COPYABLE (LocalisedStringsManager)
};
} // namespace vk::pluginCore
