/*
 * Keeps five built-in translations in juce::LocalisedStrings' text format and hands one out by
 * language code. Each text maps the same three English keys, so a missing code simply leaves the
 * English wording in use.
 */
#include "processor/PluginTexts.h"

// This file is UTF-8.

namespace vk::nure
{
namespace
{
const char* const englishText = R"(language: [english]
countries: [en]

"An update is available" = "An update is available"
"proceed to download page" = "proceed to download page"
"close" = "close"
)";

const char* const frenchText = R"(language: [french]
countries: [fr]

"An update is available" = "Une mise à jour est disponible"
"proceed to download page" = "page de téléchargement"
"close" = "fermer"
)";

const char* const spanishText = R"(language: [spanish]
countries: [es]

"An update is available" = "Hay una actualización disponible"
"proceed to download page" = "página de descarga"
"close" = "cerrar"
)";

const char* const portugueseText = R"(language: [portuguese (br)]
countries: [pt]

"An update is available" = "Há uma atualização disponível"
"proceed to download page" = "página de download"
"close" = "fechar"
)";

const char* const italianText = R"(language: [italian]
countries: [it]

"An update is available" = "È disponibile un aggiornamento"
"proceed to download page" = "pagina di download"
"close" = "chiudi"
)";
} // namespace

juce::String PluginTexts::getText (const juce::String& languageCode)
{
    const char* text = nullptr;

    // The comparison is exact and case-sensitive: "EN", "en-GB" or "pt-BR" match nothing and fall
    // through with text still null.
    if (languageCode == "en")
        text = englishText;
    else if (languageCode == "fr")
        text = frenchText;
    else if (languageCode == "es")
        text = spanishText;
    else if (languageCode == "pt")
        text = portugueseText;
    else if (languageCode == "it")
        text = italianText;

    // fromUTF8 reads the literal's bytes as UTF-8, so accented letters such as "à" or "È" arrive
    // intact; an unknown code gives an empty String, never the English text.
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}
} // namespace vk::nure
