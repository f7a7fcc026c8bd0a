/*
 * Holds the framework's four built-in translation tables as UTF-8 text in juce::LocalisedStrings'
 * format, one per language, and hands one out by language code. getText picks a table by comparing
 * the code exactly and decodes it with fromUTF8, because the literals hold non-ASCII characters.
 * Each table starts with its "language:" and "countries:" header lines, followed by "key" = "text"
 * entries; the "//" lines only group the entries. The Spanish table is put together from ordinary
 * string literals and a raw one, because a raw literal does not process the escape sequences its
 * first entry needs.
 */
#include "framework/LocalisedStringsFrameworkTexts.h"

// This file is UTF-8. The keys are the English texts the framework and JUCE's own components
// look up; a key without an entry shows in English.

namespace vk::pluginCore
{
namespace
{
// Every key maps to itself, so English lookups return the key's own text; its header names the
// language "english" with country code "en".
const char* const englishText = R"(language: [english]
countries: [en]

"version" = "version"
"close" = "close"
"An update is available" = "An update is available"
"proceed to download page" = "proceed to download page"

// Presets
"Save Preset" = "Save Preset"
"Save" = "Save"
"Save as" = "Save as"
"Show presets location" = "Show presets location"
"Reveal in the explorer" = "Reveal in the explorer"

// Parameter texts
"On" = "On"
"Off" = "Off"
"on" = "on"
"off" = "off"
"yes" = "yes"
"no" = "no"

// Dialogs, file browser, text editor
"OK" = "OK"
"Cancel" = "Cancel"
"New Folder" = "New Folder"
"Cut" = "Cut"
"Copy" = "Copy"
"Paste" = "Paste"
"Delete" = "Delete"
"Select All" = "Select All"
)";

// Has no "An update is available" entry, so that key is not translated to French.
const char* const frenchText = R"(language: [french]
countries: [fr]

"version" = "version"
"close" = "fermer"
"proceed to download page" = "visiter la page de téléchargement"

// Presets
"Save Preset" = "Enregistrement d'un preset"
"Save" = "Enregistrer"
"Save as" = "Enregistrer sous"
"Show presets location" = "Ouvrir le dossier preset"
"Reveal in the explorer" = "Afficher dans l'Explorateur"

// Parameter texts
"On" = "On"
"Off" = "Off"
"on" = "on"
"off" = "off"
"yes" = "oui"
"no" = "non"

// Dialogs, file browser, text editor
"OK" = "OK"
"Cancel" = "Annuler"
"New Folder" = "Nouveau Dossier"
"Cut" = "Couper"
"Copy" = "Copier"
"Paste" = "Coller"
"Delete" = "Effacer"
"Select All" = "Sélectionner Tout"
)";

// The update notice begins with a narrow no-break space (U+202F).
const char* const spanishText = "language: [spanish]\n"
                                "countries: [es]\n"
                                "\n"
                                "\"An update is available\" = \"\xE2\x80\xAF"
                                "Hay una actualización disponible\"\n"
                                R"(
"version" = "versión"
"close" = "cerrar"
"proceed to download page" = "ver página de descarga"

// Presets
"Save Preset" = "Guardar como Preset"
"Save" = "Guardar"
"Save as" = "Guardar como"
"Show presets location" = "Abrir la carpeta presets"
"Reveal in the explorer" = "Mostrar en el Explorador"

// Parameter texts
"On" = "On"
"Off" = "Off"
"on" = "on"
"off" = "off"
"yes" = "si"
"no" = "no"

// Dialogs, file browser, text editor
"OK" = "OK"
"Cancel" = "Cancelar"
"New Folder" = "Nueva Carpeta"
"Cut" = "Cortar"
"Copy" = "Copiar"
"Paste" = "Pegar"
"Delete" = "Borrar"
"Select All" = "Seleccionar Todo"
)";

// The language name is "portuguese (br)", and the country code is "pt".
const char* const portugueseText = R"(language: [portuguese (br)]
countries: [pt]

"version" = "versão"
"close" = "fechar"
"proceed to download page" = "continuar para a página de download"

// Presets
"Save Preset" = "Salvar como Preset"
"Save" = "Salvar"
"Save as" = "Salvar como"
"Show presets location" = "Mostrar pasta preset"
"Reveal in the explorer" = "Mostrar no explorer"

// Parameter texts
"On" = "On"
"Off" = "Off"
"on" = "on"
"off" = "off"
"yes" = "sim"
"no" = "não"

// Dialogs, file browser, text editor
"OK" = "OK"
"Cancel" = "Cancelar"
"New Folder" = "Nova Pasta"
"Cut" = "Cortar"
"Copy" = "Copiar"
"Paste" = "Colar"
"Delete" = "Apagar"
"Select All" = "Selecionar Tudo"
)";
} // namespace

// The comparisons are exact and case-sensitive: "EN" or "pt-BR" matches none of them and gets the
// empty string, which callers read as "no built-in texts".
juce::String LocalisedStringsFrameworkTexts::getText (const juce::String& languageCode)
{
    if (languageCode == "en") return juce::String::fromUTF8 (englishText);
    if (languageCode == "fr") return juce::String::fromUTF8 (frenchText);
    if (languageCode == "es") return juce::String::fromUTF8 (spanishText);
    if (languageCode == "pt") return juce::String::fromUTF8 (portugueseText);
    // An empty string for any other code; callers test isNotEmpty rather than compare it with a
    // value.
    return {};
}
} // namespace vk::pluginCore
