// Numbers read from states, presets and typed values: the same in the "C" locale and in a host process whose numeric locale writes decimals with a comma (as
// GTK and Qt hosts set it from a German, French, Spanish or Brazilian desktop).
#include "framework/NumberText.h"
#include "framework/FloatParameterAttributes.h"
#include "tests/framework/StateTestProcessor.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace vk::pluginCore
{
namespace
{
using test::StateTestProcessor;

/** Runs a check once in the process's own locale ("C": nothing in a test program sets another)
    and once in the comma locale, naming the locale in its messages. */
template <typename Check>
void inBothLocales (Check check)
{
    check ("the C locale");

    const vk::test::ScopedCommaLocale comma;
    ASSERT_EQ (comma.getProblem(), "");
    check (vk::test::CommaLocale::name);
}

//==============================================================================
struct PlainDecimalCase
{
    const char* text;
    std::optional<double> value; // none: refused
};

const PlainDecimalCase plainDecimalCases[] = {
    { "-60.0", -60.0 },
    { "0", 0.0 },
    { "100", 100.0 },
    { "12.5", 12.5 },
    { " \t12.5\r\n", 12.5 },
    { "+5", 5.0 },
    { ".5", 0.5 },
    { "5.", 5.0 },
    { "-.25", -0.25 },
    { "1e3", 1000.0 },
    { "1E-2", 0.01 },
    { "-1.5e+2", -150.0 },
    { "0.30102998", 0.30102998 },
    { "4.94065645841247e-324", std::numeric_limits<double>::denorm_min() },
    { "1e-400", 0.0 },
    { "-1e-400", 0.0 },
    { "0.000000000000000000000000000001e-300", 0.0 },
    { "1e-99999999999999999999", 0.0 },
    // A comma is no decimal separator, in any locale.
    { "0,5", std::nullopt },
    { "-60,0", std::nullopt },
    { "1.000,5", std::nullopt },
    { "1,000.5", std::nullopt },
    { "1 000", std::nullopt },
    // Nothing but plain decimals.
    { "", std::nullopt },
    { "   ", std::nullopt },
    { ".", std::nullopt },
    { "-", std::nullopt },
    { "+", std::nullopt },
    { "e5", std::nullopt },
    { ".e5", std::nullopt },
    { "1e", std::nullopt },
    { "1e+", std::nullopt },
    { "1.2.3", std::nullopt },
    { "--5", std::nullopt },
    { "+-5", std::nullopt },
    { "5-", std::nullopt },
    { "12abc", std::nullopt },
    { "0x10", std::nullopt },
    { "0x1p3", std::nullopt },
    { "nan", std::nullopt },
    { "NaN", std::nullopt },
    { "inf", std::nullopt },
    { "-inf", std::nullopt },
    { "infinity", std::nullopt },
    { "1e999", std::nullopt },
    { "-1.8e308", std::nullopt },
    { "1e99999999999999999999", std::nullopt },
    { "\u0661\u0662", std::nullopt }, // Arabic-Indic digits one and two
    { "\uff11", std::nullopt },       // a full-width one
    { "\u200312", std::nullopt },     // an em space before the number
    { "12\u00a0", std::nullopt },     // a no-break space after it
};

TEST (NumberText, PlainDecimalsReadAlikeInEveryLocale)
{
    inBothLocales ([] (const char* locale) {
        for (const auto& c : plainDecimalCases)
        {
            const auto text = juce::String::fromUTF8 (c.text);
            const auto read = NumberText::parsePlainDecimal (text);

            ASSERT_EQ (read.has_value(), c.value.has_value()) << "\"" << c.text << "\" in " << locale << " read as "
                                                              << (read.has_value() ? juce::String (*read, 17) : "nothing");
            if (c.value.has_value())
            {
                EXPECT_EQ (*read, *c.value) << "\"" << c.text << "\" in " << locale;
            }
        }
    });
}

//==============================================================================
struct LeadingNumberCase
{
    const char* text;
    double value;
    const char* rest; // what follows the number; none: the text starts with no number
};

constexpr auto largest = std::numeric_limits<double>::max();

const LeadingNumberCase leadingNumberCases[] = {
    { "-40.5 dB", -40.5, " dB" },
    { "33.7", 33.7, "" },
    { "  7 %", 7.0, " %" },
    { "+3", 3.0, "" },
    { ".25", 0.25, "" },
    { "1.5k", 1.5, "k" },
    { "1e3 Hz", 1000.0, " Hz" },
    { "2E-1", 0.2, "" },
    { "1e", 1.0, "e" },
    { "4e+x", 4.0, "e+x" },
    { "1.2.3", 1.2, ".3" },
    { "0,5", 0.0, ",5" },
    { "12,75", 12.0, ",75" },
    { "-60,0 dB", -60.0, ",0 dB" },
    { "1,5k", 1.0, ",5k" },
    { "5\u00a0Hz", 5.0, "\u00a0Hz" },
    { "0x10", 0.0, "x10" }, // no hexadecimal: the number is the 0
    { "1e-400", 0.0, "" },
    // Never an infinity: a number too large for a double is the largest one of its sign.
    { "1e999", largest, "" },
    { "-1e999", -largest, "" },
    // Text that does not start with a number reads 0.
    { "", 0.0, nullptr },
    { "dB", 0.0, nullptr },
    { "-", 0.0, nullptr },
    { "--60", 0.0, nullptr },
    { ".", 0.0, nullptr },
    { "nan", 0.0, nullptr },
    { "inf", 0.0, nullptr },
    { "-inf", 0.0, nullptr },
};

TEST (NumberText, TypedNumbersReadAlikeInEveryLocale)
{
    inBothLocales ([] (const char* locale) {
        for (const auto& c : leadingNumberCases)
        {
            const auto text = juce::String::fromUTF8 (c.text);
            EXPECT_EQ (NumberText::readLeadingNumber (text), c.value) << "\"" << c.text << "\" in " << locale;

            const auto split = NumberText::splitLeadingNumber (text);
            ASSERT_EQ (split.has_value(), c.rest != nullptr) << "\"" << c.text << "\" in " << locale;
            if (split.has_value())
            {
                EXPECT_EQ (split->value, c.value) << "\"" << c.text << "\" in " << locale;
                EXPECT_EQ (split->rest, juce::String::fromUTF8 (c.rest)) << "\"" << c.text << "\" in " << locale;
            }
        }
    });
}

TEST (NumberText, ParameterTextsUseThePointInEveryLocale)
{
    inBothLocales ([] (const char* locale) {
        const juce::NormalisableRange<float> range (-140.0f, 0.0f);
        juce::AudioParameterFloat wholeParameter (juce::ParameterID { "whole", 1 }, "Whole", range, -100.0f,
                                                  getFloatParameterAttributesWithNDecimals (0));
        juce::AudioParameterFloat twoPlacesParameter (juce::ParameterID { "two", 1 }, "Two", range, -100.0f,
                                                      getFloatParameterAttributesWithNDecimals (2));
        // As a host sees them.
        juce::RangedAudioParameter& whole = wholeParameter;
        juce::RangedAudioParameter& twoPlaces = twoPlacesParameter;

        EXPECT_EQ (whole.getText (whole.convertTo0to1 (-40.25f), 100), "-40") << locale;
        EXPECT_EQ (twoPlaces.getText (twoPlaces.convertTo0to1 (-40.25f), 100), "-40.25") << locale;
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (whole.getValueForText ("-40.25")), -40.25f) << locale;
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (whole.getValueForText ("-40,25")), -40.0f) << locale;
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (whole.getValueForText ("nan")), 0.0f) << locale;
    });
}

//==============================================================================
/** Where a state or preset is written and where it is read: a project saved on one desktop and
    opened on another, or both in a host whose locale writes decimals with a comma. */
struct LocalePair
{
    const char* name;
    bool writtenInCommaLocale, readInCommaLocale;
};

const LocalePair localePairs[] = {
    { "CommaToComma", true, true },
    { "PointToComma", false, true },
    { "CommaToPoint", true, false },
};

class StateInCommaLocale : public testing::TestWithParam<LocalePair>
{
protected:
    /** The comma locale while the pair says so; checked, so that no test passes without it. */
    std::unique_ptr<vk::test::ScopedCommaLocale> localeFor (bool comma)
    {
        if (! comma)
            return {};

        auto scoped = std::make_unique<vk::test::ScopedCommaLocale>();
        EXPECT_EQ (scoped->getProblem(), "");
        return scoped;
    }

    /** Values that are no parameter's default, with decimals where the parameter has them. */
    static void setNonDefaultValues (StateTestProcessor& p)
    {
        p.setParameter ("floor", -61.0f);
        p.setParameter ("speed", 33.75f);
        p.setParameter ("ruler", 0.0f);
        p.setParameter ("fftSize", 5.0f);
        p.setParameter ("colourMap", 19.0f);
    }

    static void expectNonDefaultValues (StateTestProcessor& p, const std::string& what)
    {
        EXPECT_EQ (p.getParameter ("floor"), -61.0f) << what;
        EXPECT_EQ (p.getParameter ("speed"), 33.75f) << what;
        EXPECT_EQ (p.getParameter ("ruler"), 0.0f) << what;
        EXPECT_EQ (p.getParameter ("fftSize"), 5.0f) << what;
        EXPECT_EQ (p.getParameter ("colourMap"), 19.0f) << what;
    }
};

TEST_P (StateInCommaLocale, AHostStateRestoresEveryValue)
{
    juce::MemoryBlock state;
    {
        const auto locale = localeFor (GetParam().writtenInCommaLocale);
        StateTestProcessor source;
        setNonDefaultValues (source);
        state = source.saveState();
    }

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9);
    EXPECT_TRUE (text.contains ("value=\"33.75\"")) << text;

    const auto locale = localeFor (GetParam().readInCommaLocale);
    StateTestProcessor restored;
    restored.restoreState (state);
    expectNonDefaultValues (restored, "restored state");
}

TEST_P (StateInCommaLocale, APresetLoads)
{
    const auto folders = test::makeTestPresetsFolders();
    const auto file = juce::File (folders.userPresetsFolder).getChildFile ("Decimals.vkpreset");
    {
        const auto locale = localeFor (GetParam().writtenInCommaLocale);
        StateTestProcessor source (folders);
        setNonDefaultValues (source);
        ASSERT_TRUE (source.presetsManager.writePresetFile (file, false));
    }

    EXPECT_TRUE (file.loadFileAsString().contains ("value=\"33.75\"")) << file.loadFileAsString();

    const auto locale = localeFor (GetParam().readInCommaLocale);
    StateTestProcessor loader (folders);
    EXPECT_TRUE (loader.presetsManager.loadPreset (file));
    expectNonDefaultValues (loader, "loaded preset");
}

INSTANTIATE_TEST_SUITE_P (Locales, StateInCommaLocale, testing::ValuesIn (localePairs),
                          [] (const testing::TestParamInfo<LocalePair>& paramInfo) { return std::string (paramInfo.param.name); });
} // namespace
} // namespace vk::pluginCore
