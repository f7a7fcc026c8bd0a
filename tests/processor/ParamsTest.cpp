#include "processor/Params.h"
#include "engine/EngineSettings.h"
#include "processor/AudioPluginAudioProcessor.h"

#include <gtest/gtest.h>

using vk::nure::AudioPluginAudioProcessor;

namespace
{
struct ParamCase
{
    const char* id;
    const char* name;
    int choices; // 0: not a choice parameter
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

    for (int i = 0; i < 13; ++i)
    {
        const auto& c = cases[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), c.id) << i;
        EXPECT_EQ (p->getName (100), c.name) << i;
        EXPECT_NEAR (p->getDefaultValue(), c.defaultNormalised, 1.0e-6f) << c.id;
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
    EXPECT_EQ (colourMap->choices[46], "");
    auto* fftSize = dynamic_cast<juce::AudioParameterChoice*> (params[1]);
    EXPECT_EQ (fftSize->choices[5], "8192");
    EXPECT_EQ (fftSize->choices[6], "");

    EXPECT_EQ (params[0]->getVersionHint(), 1);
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

    EXPECT_EQ (floor->getText (floor->convertTo0to1 (-99.6f), 100), "-100");
    EXPECT_EQ (floor->getLabel(), " dB");
    EXPECT_EQ (speed->getLabel(), " % ");
    EXPECT_EQ (speed->getText (speed->convertTo0to1 (33.7f), 100), "34");

    struct Typed
    {
        const char* text;
        float expectedDb;
    };
    const Typed typed[] = { { "40", -40.0f }, { "-40", -40.0f }, { "0", 0.0f }, { "loud", 0.0f }, { "200", -140.0f } };
    for (const auto& t : typed)
        EXPECT_NEAR (floor->convertFrom0to1 (floor->getValueForText (t.text)), t.expectedDb, 1.0e-3f) << t.text;

    EXPECT_NEAR (speed->convertFrom0to1 (speed->getValueForText ("33.7")), 33.7f, 1.0e-3f);
}

TEST (Params, FftSizeChoiceSelectsTheWindowLength)
{
    const int expected[] = { 255, 511, 1023, 2047, 4095, 8191, 8191, 8191, 8191, 8191 };
    for (int index = 0; index < 10; ++index)
        EXPECT_EQ (vk::nure::EngineSettings::fftSizeForChoice ((float) index) - 1, expected[index]) << index;
    EXPECT_EQ (vk::nure::EngineSettings::fftSizeForChoice (-3.0f), 256);
}
