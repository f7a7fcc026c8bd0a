/*
 * Tests LocalisedStringsManager: choosing a language from LC_ALL, LC_MESSAGES or LANG, setting one
 * by code, the built-in texts for en, fr, es and pt, and how a subclass's addPluginTranslations
 * hook merges its own entries over them. juce::translate reads one process-wide table that a
 * manager installs and that outlives it, so the fixture gives the three locale variables no value
 * and removes the table when each test ends, keeping each test's outcome its own.
 * PluginStringsManager records every code its hook receives, which lets the tests see which
 * language code the environment produced.
 */
#include "framework/LocalisedStringsManager.h"
#include "tests/framework/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>

namespace vk::pluginCore
{
namespace
{
using test::ScopedEnvironmentVariable;
using Env = std::optional<std::string>;

// The narrow literals here hold UTF-8 bytes; decoding them makes accented text compare equal to
// what translate returns.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Stands in for a plug-in's manager: records the hook's code and carries Italian texts,
// a language the framework itself lacks.
class PluginStringsManager : public LocalisedStringsManager
{
public:
    // SystemLanguageTest expects hookCodes to hold exactly one code after construction, the one
    // this call passes.
    PluginStringsManager()
    {
        selectSystemLanguage(); // the base constructor could only reach the base hook
    }

    // Returns true only for "it" and "fr", after merging; any other code adds nothing and returns
    // false.
    bool addPluginTranslations (const juce::String& languageCode) override
    {
        hookCodes.add (languageCode);

        // The framework has no Italian, so these two entries are the only Italian texts and
        // everything else, such as "Cancel", stays English.
        if (languageCode == "it")
            return mergeIntoCurrentMappings (utf8 ("language: [italian]\ncountries: [it]\n\n"
                                                   "\"close\" = \"chiudi\"\n"
                                                   "\"An update is available\" = \"È disponibile un aggiornamento\"\n"));

        // Its "close" entry replaces the framework's French "fermer", while framework entries it
        // does not name, such as "Cancel", keep their French text.
        if (languageCode == "fr")
            return mergeIntoCurrentMappings (utf8 ("language: [french]\ncountries: [fr]\n"
                                                   "\"An update is available\" = \"Une mise à jour est disponible\"\n"
                                                   "\"close\" = \"fermer (plug-in)\"\n"));

        return false;
    }

    // Lets a test call the protected merge with no table installed.
    static bool merge (const juce::String& text) { return mergeIntoCurrentMappings (text); }

    juce::StringArray hookCodes;
};

// Giving each locale variable no value means only the variable a test sets itself decides the
// language.
class LocalisedStringsTest : public testing::Test
{
protected:
    // Leave no table behind for the tests that follow.
    ~LocalisedStringsTest() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    ScopedEnvironmentVariable lcAll { "LC_ALL", std::nullopt };
    ScopedEnvironmentVariable lcMessages { "LC_MESSAGES", std::nullopt };
    ScopedEnvironmentVariable lang { "LANG", std::nullopt };
};

// One environment setting and what it must lead to: the result of selectSystemLanguage, the code
// handed to the hook and three expected translations.
struct LanguageCase
{
    const char* name;
    const char* variable;
    const char* value;
    bool frameworkHasLanguage;
    const char* hookCode;
    const char* cancel;
    const char* version;
    const char* selectAll;
};

class SystemLanguageTest : public LocalisedStringsTest,
                           public testing::WithParamInterface<LanguageCase>
{
};

TEST_P (SystemLanguageTest, InstallsTheFrameworkTextsForTheEnvironmentsLanguage)
{
    const auto& languageCase = GetParam();
    // Set in addition to the fixture's cleared variables; for example LC_ALL=fr_CA.UTF-8 must lead
    // to "fr" and French texts.
    ScopedEnvironmentVariable variable (languageCase.variable, languageCase.value);

    LocalisedStringsManager manager;
    // False for Italian and German, which the framework lacks; translate then returns the English
    // keys unchanged.
    EXPECT_EQ (manager.selectSystemLanguage(), languageCase.frameworkHasLanguage);

    EXPECT_EQ (juce::translate ("Cancel"), utf8 (languageCase.cancel));
    EXPECT_EQ (juce::translate ("version"), utf8 (languageCase.version));
    EXPECT_EQ (juce::translate ("Select All"), utf8 (languageCase.selectAll));
    // A key with no entry comes back as it was given.
    EXPECT_EQ (juce::translate ("no entry for this key"), "no entry for this key");

    PluginStringsManager pluginManager;
    // The hook receives exactly one code: "fre" and "spa" become "fr" and "es", "C" becomes "en",
    // and "de" is passed on even though neither table has German.
    EXPECT_EQ (pluginManager.hookCodes, juce::StringArray (languageCase.hookCode));
}

INSTANTIATE_TEST_SUITE_P (
    Environment, SystemLanguageTest,
    testing::Values (
        LanguageCase { "French", "LANG", "fr_FR.UTF-8", true, "fr", "Annuler", "version", "Sélectionner Tout" },
        LanguageCase { "FrenchCanada", "LC_ALL", "fr_CA.UTF-8", true, "fr", "Annuler", "version", "Sélectionner Tout" },
        LanguageCase { "FrenchThreeLetters", "LANG", "fre", true, "fr", "Annuler", "version", "Sélectionner Tout" },
        LanguageCase { "Spanish", "LC_MESSAGES", "es_ES.UTF-8", true, "es", "Cancelar", "versión", "Seleccionar Todo" },
        LanguageCase { "SpanishThreeLetters", "LANG", "spa", true, "es", "Cancelar", "versión", "Seleccionar Todo" },
        LanguageCase { "Portuguese", "LC_ALL", "pt_BR.UTF-8", true, "pt", "Cancelar", "versão", "Selecionar Tudo" },
        LanguageCase { "English", "LANG", "en_GB.UTF-8", true, "en", "Cancel", "version", "Select All" },
        LanguageCase { "CLocale", "LC_ALL", "C", true, "en", "Cancel", "version", "Select All" },
        LanguageCase { "Italian", "LANG", "it_IT.UTF-8", false, "it", "Cancel", "version", "Select All" },
        LanguageCase { "German", "LANG", "de_DE.UTF-8", false, "de", "Cancel", "version", "Select All" }),
    [] (const testing::TestParamInfo<LanguageCase>& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (LocalisedStringsTest, ItalianComesFromThePluginOverEnglishFrameworkTexts)
{
    ScopedEnvironmentVariable italian ("LANG", "it_IT.UTF-8");

    PluginStringsManager manager;
    EXPECT_EQ (juce::translate ("close"), "chiudi");
    EXPECT_EQ (juce::translate ("An update is available"), utf8 ("È disponibile un aggiornamento"));
    EXPECT_EQ (juce::translate ("Cancel"), "Cancel");
}

// "cut" has no entry of its own here and is found through a match that ignores case, giving the
// text of "Cut".
TEST_F (LocalisedStringsTest, KeysDifferingInCaseAreFoundThroughTheFallback)
{
    ScopedEnvironmentVariable french ("LANG", "fr_FR.UTF-8");
    LocalisedStringsManager manager;

    EXPECT_EQ (juce::translate ("cut"), "Couper");
    EXPECT_EQ (juce::translate ("Cut"), "Couper");
    // Both spellings have entries of their own, so each keeps its own text.
    EXPECT_EQ (juce::translate ("yes"), "oui");
    EXPECT_EQ (juce::translate ("On"), "On");
}

// The manager starts with no locale variable set, so only setLanguage chooses the table here.
TEST_F (LocalisedStringsTest, TheUpdateNoticeIsEnglishWhereTheFrameworkHasNoEntry)
{
    LocalisedStringsManager manager;

    EXPECT_TRUE (manager.setLanguage ("fr"));
    EXPECT_EQ (juce::translate ("An update is available"), "An update is available");
    EXPECT_TRUE (manager.setLanguage ("pt"));
    EXPECT_EQ (juce::translate ("An update is available"), "An update is available");
    EXPECT_TRUE (manager.setLanguage ("es"));
    // The Spanish entry begins with three further UTF-8 bytes before the words, and they must come
    // back exactly.
    EXPECT_EQ (juce::translate ("An update is available"), utf8 ("\xE2\x80\xAF"
                                                                 "Hay una actualización disponible"));
}

// Only exact lowercase two-letter codes are accepted: uppercase, three-letter, region forms and
// the empty code all fail and "Cancel" stays English.
TEST_F (LocalisedStringsTest, LanguageCodesAreExact)
{
    LocalisedStringsManager manager;

    for (auto* code : { "FR", "fra", "fr-FR", "" })
    {
        EXPECT_FALSE (manager.setLanguage (code)) << code;
        EXPECT_EQ (juce::translate ("Cancel"), "Cancel") << code;
    }
}

// Every text the system looks up, in each built-in language (null: no entry, the key shows).
TEST_F (LocalisedStringsTest, EveryLookedUpTextInEveryLanguage)
{
    // A null column means that language has no entry, so the key itself must come back.
    struct Row
    {
        const char* key;
        const char* en;
        const char* fr;
        const char* es;
        const char* pt;
    };

    const Row table[] = {
        { "version", "version", "version", "versión", "versão" },
        { "close", "close", "fermer", "cerrar", "fechar" },
        { "An update is available", "An update is available", nullptr,
          "\xE2\x80\xAF"
          "Hay una actualización disponible",
          nullptr },
        { "proceed to download page", "proceed to download page", "visiter la page de téléchargement",
          "ver página de descarga", "continuar para a página de download" },
        { "Save Preset", "Save Preset", "Enregistrement d'un preset", "Guardar como Preset", "Salvar como Preset" },
        { "Save", "Save", "Enregistrer", "Guardar", "Salvar" },
        { "Save as", "Save as", "Enregistrer sous", "Guardar como", "Salvar como" },
        { "Show presets location", "Show presets location", "Ouvrir le dossier preset", "Abrir la carpeta presets", "Mostrar pasta preset" },
        { "Reveal in the explorer", "Reveal in the explorer", "Afficher dans l'Explorateur", "Mostrar en el Explorador", "Mostrar no explorer" },
        { "On", "On", "On", "On", "On" },
        { "Off", "Off", "Off", "Off", "Off" },
        { "on", "on", "on", "on", "on" },
        { "off", "off", "off", "off", "off" },
        { "yes", "yes", "oui", "si", "sim" },
        { "no", "no", "non", "no", "não" },
        { "OK", "OK", "OK", "OK", "OK" },
        { "Cancel", "Cancel", "Annuler", "Cancelar", "Cancelar" },
        { "New Folder", "New Folder", "Nouveau Dossier", "Nueva Carpeta", "Nova Pasta" },
        { "Cut", "Cut", "Couper", "Cortar", "Cortar" },
        { "Copy", "Copy", "Copier", "Copiar", "Copiar" },
        { "Paste", "Paste", "Coller", "Pegar", "Colar" },
        { "Delete", "Delete", "Effacer", "Borrar", "Apagar" },
        { "Select All", "Select All", "Sélectionner Tout", "Seleccionar Todo", "Selecionar Tudo" },
    };
    // Fixes the row count so adding or dropping a row is noticed here.
    static_assert (std::size (table) == 23);

    LocalisedStringsManager manager;
    // English is checked too: its texts are the keys themselves.
    for (const auto* code : { "en", "fr", "es", "pt" })
    {
        ASSERT_TRUE (manager.setLanguage (code)) << code;

        for (const auto& row : table)
        {
            const auto* text = juce::String (code) == "en"   ? row.en
                               : juce::String (code) == "fr" ? row.fr
                               : juce::String (code) == "es" ? row.es
                                                             : row.pt;
            EXPECT_EQ (juce::translate (row.key), utf8 (text != nullptr ? text : row.key)) << code << ": " << row.key;
        }
    }
}

// Plugin entries win over framework entries for the same key, also through the case-ignoring match
// ("CLOSE"), while framework entries the plugin does not name stay.
TEST_F (LocalisedStringsTest, PluginEntriesReplaceFrameworkEntriesAndTheOthersStay)
{
    ScopedEnvironmentVariable french ("LANG", "fr_FR.UTF-8");
    PluginStringsManager manager;

    EXPECT_EQ (juce::translate ("close"), "fermer (plug-in)");
    EXPECT_EQ (juce::translate ("CLOSE"), "fermer (plug-in)");
    EXPECT_EQ (juce::translate ("An update is available"), utf8 ("Une mise à jour est disponible"));
    EXPECT_EQ (juce::translate ("Cancel"), "Annuler");
    EXPECT_EQ (juce::translate ("cancel"), "Annuler");
}

// Merging needs an installed table: with none it returns false and installs nothing.
TEST_F (LocalisedStringsTest, MergingWithoutAnInstalledTableInstallsNothing)
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_FALSE (PluginStringsManager::merge ("\"close\" = \"chiudi\""));
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings(), nullptr);
    EXPECT_EQ (juce::translate ("close"), "close");
}

// The French table stays after its manager is gone, and a manager made later replaces it with its
// own language's table.
TEST_F (LocalisedStringsTest, TheTableOutlivesItsManagerAndTheLatestManagerWins)
{
    {
        ScopedEnvironmentVariable french ("LANG", "fr_FR.UTF-8");
        LocalisedStringsManager manager;
    }
    EXPECT_EQ (juce::translate ("Paste"), "Coller");

    ScopedEnvironmentVariable spanish ("LANG", "es_ES.UTF-8");
    LocalisedStringsManager later;
    EXPECT_EQ (juce::translate ("Paste"), "Pegar");
}
} // namespace
} // namespace vk::pluginCore
