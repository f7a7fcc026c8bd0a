/*
 * Checks that setting the manager's language changes what juce::translate returns for the plugin's
 * own entries. It also checks that addPluginTranslations accepts only the exact lower-case codes
 * it has tables for, and that each language's text opens with a header naming the language and its
 * countries. The fixture restores English afterwards because juce::translate reads mappings held
 * for the whole process, which later tests also read.
 */
#include "processor/LocalisedStringsManager.h"
#include "processor/PluginTexts.h"

#include <gtest/gtest.h>

namespace vk::nure
{
namespace
{
/** Puts English back for the other tests. */
class PluginTranslations : public ::testing::Test
{
protected:
    // Running this in the destructor restores English even when an expectation in the loop fails,
    // so a later test never starts on Italian.
    ~PluginTranslations() override { strings.setLanguage ("en"); }

    LocalisedStringsManager strings;
};

struct Expected
{
    const char* code;
    const char* update;
    const char* download;
    const char* close;
};
} // namespace

TEST_F (PluginTranslations, EachLanguageTranslatesThePluginEntries)
{
    const Expected table[] = {
        { "en", "An update is available", "proceed to download page", "close" },
        { "fr", "Une mise à jour est disponible", "page de téléchargement", "fermer" },
        { "es", "Hay una actualización disponible", "página de descarga", "cerrar" },
        { "pt", "Há uma atualização disponível", "página de download", "fechar" },
        { "it", "È disponibile un aggiornamento", "pagina di download", "chiudi" },
    };

    // Each row sets its language before translating, and its code is streamed into every failure
    // so the broken language is named.
    for (const auto& row : table)
    {
        strings.setLanguage (row.code);
        EXPECT_EQ (juce::translate ("An update is available"), juce::String::fromUTF8 (row.update)) << row.code;
        EXPECT_EQ (juce::translate ("proceed to download page"), juce::String::fromUTF8 (row.download)) << row.code;
        EXPECT_EQ (juce::translate ("close"), juce::String::fromUTF8 (row.close)) << row.code;
    }
}

TEST_F (PluginTranslations, UnknownCodesReportFalseAndMergeNothing)
{
    strings.setLanguage ("en");

    // Upper case, a three-letter code, empty text, a language with no table and mixed case must
    // each return false and leave English in place, so "close" stays untranslated.
    for (const auto* code : { "FR", "fra", "", "de", "It" })
    {
        EXPECT_FALSE (strings.addPluginTranslations (code)) << code;
        EXPECT_EQ (juce::translate ("close"), "close") << code;
    }

    // A known code accepted after the refusals shows the false results came from the codes and not
    // from a merge that never works.
    EXPECT_TRUE (strings.addPluginTranslations ("fr"));
    EXPECT_EQ (juce::translate ("An update is available"), juce::String::fromUTF8 ("Une mise à jour est disponible"));
}

TEST (PluginTexts, HeaderLinesNameLanguageAndCountry)
{
    const std::pair<const char*, const char*> headers[] = {
        { "en", "language: [english]\ncountries: [en]" },
        { "fr", "language: [french]\ncountries: [fr]" },
        { "es", "language: [spanish]\ncountries: [es]" },
        { "pt", "language: [portuguese (br)]\ncountries: [pt]" },
        { "it", "language: [italian]\ncountries: [it]" },
    };

    for (const auto& [code, header] : headers)
    {
        const auto text = PluginTexts::getText (code);
        EXPECT_TRUE (text.startsWith (header)) << code;
    }

    // Lookup by code is case-sensitive: "EN" gets empty text, not the English table.
    EXPECT_TRUE (PluginTexts::getText ("EN").isEmpty());
}
} // namespace vk::nure
