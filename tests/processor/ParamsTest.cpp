/*
 * Checks the processor's parameter layout as a host sees it: the order, IDs, names, normalised
 * defaults, choice counts and version hints of its thirteen parameters, plus a sample of its float
 * ranges. It also covers how gain and speed values are shown and parsed, and how typed text is
 * read the same way in the C locale and in a comma-decimal locale. The last test checks how the
 * engine settings turn an FFT-size choice index into a window length.
 */
#include "processor/Params.h"
#include "engine/EngineSettings.h"
#include "processor/AudioPluginAudioProcessor.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

using vk::nure::AudioPluginAudioProcessor;

namespace
{
struct ParamCase
{
    const char* id;
    const char* name;
    int choices; // 0: not a choice parameter
    // Normalised 0 to 1: fftSize index 3 of 10 choices is 3/9, and floor -100 dB on the -140 to 0
    // range is 40/140.
    float defaultNormalised;
};
} // namespace

TEST (Params, LayoutListsTheThirteenParametersInHostOrder)
{
    const ParamCase cases[] = {
        { "mode", "Mode", 2, 1.0f },
        { "fftSize", "FFT Size", 10, 3.0f / 9.0f },
        { "hiDPI", "HiDPI", 2, 0.0f },
        { "freeze", "Freeze", 0, 0.0f },
        { "drawMode", "Draw Mode", 2, 0.0f },
        { "floor", "Floor Gain", 0, 40.0f / 140.0f },
        { "ceiling", "Ceiling Gain", 0, 1.0f },
        { "minFreq", "Min Freq", 0, 0.0f },
        { "maxFreq", "Max Freq", 0, 1.0f },
        { "speed", "Speed", 0, 0.6f },
        { "ruler", "Show Ruler", 0, 0.0f },
        { "freqScale", "Freq Scale", 6, 1.0f / 5.0f },
        { "colourMap", "Colour Map", 128, 0.0f },
    };

    AudioPluginAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 13);

    // The ASSERT on the size above keeps both cases[i] and params[i] in bounds, and index i stands
    // for the host's order.
    for (int i = 0; i < 13; ++i)
    {
        const auto& c = cases[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), c.id) << i;
        EXPECT_EQ (p->getName (100), c.name) << i;
        EXPECT_NEAR (p->getDefaultValue(), c.defaultNormalised, 1.0e-6f) << c.id;
        // Checks the current value as well as the stored default, so a fresh processor really
        // starts on its defaults.
        EXPECT_NEAR (p->getValue(), c.defaultNormalised, 1.0e-6f) << c.id;
        EXPECT_TRUE (p->isAutomatable());

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
            EXPECT_EQ (choice->choices.size(), c.choices) << c.id;
        else
            EXPECT_EQ (c.choices, 0) << c.id;
    }

    auto* colourMap = dynamic_cast<juce::AudioParameterChoice*> (params[12]);
    EXPECT_EQ (colourMap->choices[0], "gray");
    EXPECT_EQ (colourMap->choices[45], "voltage");
    // colourMap has 128 choices but entry 46 is empty; likewise fftSize has 10 choices with entry
    // 6 empty.
    EXPECT_EQ (colourMap->choices[46], "");
    auto* fftSize = dynamic_cast<juce::AudioParameterChoice*> (params[1]);
    EXPECT_EQ (fftSize->choices[5], "8192");
    EXPECT_EQ (fftSize->choices[6], "");

    EXPECT_EQ (params[0]->getVersionHint(), 1);
    // Parameter 6 ("ceiling") carries version hint 2, while the first and last carry 1.
    EXPECT_EQ (params[6]->getVersionHint(), 2);
    EXPECT_EQ (params[12]->getVersionHint(), 1);
}

TEST (Params, FloatRanges)
{
    AudioPluginAudioProcessor processor;
    auto range = [&] (const char* id) { return processor.apvts.getParameterRange (id); };

    EXPECT_EQ (range ("floor").start, -140.0f);
    EXPECT_EQ (range ("ceiling").end, 0.0f);
    EXPECT_EQ (range ("minFreq").skew, 0.30102998f);
    EXPECT_EQ (range ("maxFreq").end, 100.0f);
    EXPECT_EQ (range ("speed").skew, 1.0f);
    EXPECT_EQ (range ("speed").interval, 0.0f);
}

TEST (Params, GainAndSpeedTexts)
{
    AudioPluginAudioProcessor processor;
    auto* floor = processor.apvts.getParameter ("floor");
    auto* speed = processor.apvts.getParameter ("speed");

    // Text is rounded to whole numbers: -99.6 shows as "-100" and 33.7 as "34".
    EXPECT_EQ (floor->getText (floor->convertTo0to1 (-99.6f), 100), "-100");
    EXPECT_EQ (floor->getLabel(), " dB");
    EXPECT_EQ (speed->getLabel(), " % ");
    EXPECT_EQ (speed->getText (speed->convertTo0to1 (33.7f), 100), "34");

    struct Typed
    {
        const char* text;
        float expectedDb;
    };
    // A positive entry is taken as attenuation (40 gives -40), text that is not a number gives 0,
    // and 200 clamps to the range start of -140.
    const Typed typed[] = { { "40", -40.0f }, { "-40", -40.0f }, { "0", 0.0f }, { "loud", 0.0f }, { "200", -140.0f } };
    for (const auto& t : typed)
        EXPECT_NEAR (floor->convertFrom0to1 (floor->getValueForText (t.text)), t.expectedDb, 1.0e-3f) << t.text;

    EXPECT_NEAR (speed->convertFrom0to1 (speed->getValueForText ("33.7")), 33.7f, 1.0e-3f);
}

// What a host's own value field sends (a VST3 host's getParamValueByString reaches the
// parameter's getValueForText): every float parameter reads it one way, in every locale, as the
// window's fields do: the number the text starts with, a comma ending it; text that starts with
// no number reads 0. Never NaN or an infinity: a number too large for a float is the end of the
// range it points to. The gains take a positive number as attenuation.
TEST (Params, EveryFloatParameterReadsAHostsTypedTextOneWayInEveryLocale)
{
    AudioPluginAudioProcessor processor;

    struct Row
    {
        const char* typed;
        float gain;    // floor, ceiling
        float percent; // minFreq, maxFreq, speed
    };
    // In both locales a comma ends the number: "1,5" reads 1 and "33,7 %" reads 33. A negative
    // percent such as "-60 dB" clamps to 0, and 1e39 overflows a float and lands on the end of the
    // range its sign points to.
    const Row rows[] = {
        { "12.5", -12.5f, 12.5f },
        { "1,5", -1.0f, 1.0f },
        { "33,7 %", -33.0f, 33.0f },
        { "-60 dB", -60.0f, 0.0f },
        { "1e1", -10.0f, 10.0f },
        { "nan", 0.0f, 0.0f },
        { "NaN", 0.0f, 0.0f },
        { "inf", 0.0f, 0.0f },
        { "-inf", 0.0f, 0.0f },
        { "infinity", 0.0f, 0.0f },
        { "abc", 0.0f, 0.0f },
        { "", 0.0f, 0.0f },
        { "1e39", -140.0f, 100.0f },
        { "-1e39", -140.0f, 0.0f },
        { "1e999", -140.0f, 100.0f },
        { "-1e999", -140.0f, 0.0f },
    };

    const auto check = [&] (const char* locale) {
        for (const auto* id : { "floor", "ceiling", "minFreq", "maxFreq", "speed" })
        {
            auto* parameter = processor.apvts.getParameter (id);
            const auto isGain = juce::String (id) == "floor" || juce::String (id) == "ceiling";

            for (const auto& row : rows)
            {
                const auto normalised = parameter->getValueForText (row.typed);
                // The result must stay inside 0 to 1, which also rules out NaN, since every
                // comparison with NaN is false.
                EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f)
                    << "\"" << row.typed << "\" for " << id << " in " << locale << " gave " << normalised;
                EXPECT_NEAR (parameter->convertFrom0to1 (normalised), isGain ? row.gain : row.percent, 1.0e-3f)
                    << "\"" << row.typed << "\" for " << id << " in " << locale;
            }
        }
    };

    check ("the C locale");

    const vk::test::ScopedCommaLocale comma;
    // An empty problem means the comma locale was really set; otherwise the ASSERT stops here so
    // the C-locale check is not silently run a second time.
    ASSERT_EQ (comma.getProblem(), "");
    check (vk::test::CommaLocale::name);
}

TEST (Params, FftSizeChoiceSelectsTheWindowLength)
{
    // Indices 0 to 5 double the size from 256 to 8192, and indices 6 to 9 stay at 8192; the
    // expected values are the sizes minus one.
    const int expected[] = { 255, 511, 1023, 2047, 4095, 8191, 8191, 8191, 8191, 8191 };
    for (int index = 0; index < 10; ++index)
        EXPECT_EQ (vk::nure::EngineSettings::fftSizeForChoice ((float) index) - 1, expected[index]) << index;
    // A negative index clamps to the smallest size, 256.
    EXPECT_EQ (vk::nure::EngineSettings::fftSizeForChoice (-3.0f), 256);
}
