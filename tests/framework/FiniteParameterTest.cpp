#include "framework/FiniteParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace vk::pluginCore
{
namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** One parameter of each kind, set to a value away from its default; the float one has a
    skewed range, where a normalised value does not convert back to the same float. */
struct Kind
{
    const char* name;
    std::function<std::unique_ptr<juce::RangedAudioParameter>()> make;
    float ownValue; // set before each road, in the parameter's own range
};

const Kind kinds[] = {
    { "a float parameter with a skewed range",
      [] {
          return std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (juce::ParameterID { "freq", 1 }, "Freq",
                                                                               juce::NormalisableRange<float> (0.0f, 100.0f, 0.0f, 0.30102998f),
                                                                               100.0f);
      },
      2.5f },
    { "a float parameter in whole steps",
      [] {
          return std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (juce::ParameterID { "gain", 1 }, "Gain",
                                                                               juce::NormalisableRange<float> (-140.0f, 0.0f, 1.0f), -100.0f);
      },
      -61.0f },
    { "a choice parameter",
      [] {
          return std::make_unique<FiniteParameter<juce::AudioParameterChoice>> (juce::ParameterID { "size", 1 }, "Size",
                                                                                juce::StringArray { "a", "b", "c", "d", "e", "f", "", "", "", "" }, 3);
      },
      7.0f },
    { "a switch that is on",
      [] { return std::make_unique<FiniteParameter<juce::AudioParameterBool>> (juce::ParameterID { "freeze", 1 }, "Freeze", false); },
      1.0f },
    { "a switch that is off",
      [] { return std::make_unique<FiniteParameter<juce::AudioParameterBool>> (juce::ParameterID { "ruler", 1 }, "Ruler", true); },
      0.0f },
};

/** The roads a value that is not a number takes into a plug-in's parameter. */
struct Road
{
    const char* name;
    std::function<void (juce::RangedAudioParameter&)> take;
};

const Road roads[] = {
    // JUCE's VST3 wrapper passes setParamNormalized and automation on as they come.
    { "set as a VST3 host sets it", [] (juce::RangedAudioParameter& p) { p.setValueNotifyingHost (notANumber); } },
    // JUCE's LV2 wrapper scales a control port's value first and sets it when it differs.
    { "set as an LV2 host sets it",
      [] (juce::RangedAudioParameter& p) {
          const auto scaled = p.convertTo0to1 (notANumber);
          if (scaled != p.getValue())
              p.setValueNotifyingHost (scaled);
      } },
    // JUCE's own reading of typed text (juce::String::getFloatValue) takes "nan" for one. (A
    // choice or a switch reads text as an entry's name or a word: "nan" is no number there.)
    { "typed and read by the parameter",
      [] (juce::RangedAudioParameter& p) {
          if (dynamic_cast<juce::AudioParameterFloat*> (&p) != nullptr)
              p.setValueNotifyingHost (p.getValueForText ("nan"));
      } },
    // A host that calls the parameter itself, without telling anyone.
    { "stored without a notice", [] (juce::RangedAudioParameter& p) { static_cast<juce::AudioProcessorParameter&> (p).setValue (notANumber); } },
};
/** The value in the parameter's own range exactly as it holds it. */
float heldValue (const juce::RangedAudioParameter& p)
{
    if (auto* f = dynamic_cast<const juce::AudioParameterFloat*> (&p))
        return f->get();
    if (auto* c = dynamic_cast<const juce::AudioParameterChoice*> (&p))
        return (float) c->getIndex();
    return dynamic_cast<const juce::AudioParameterBool&> (p).get() ? 1.0f : 0.0f;
}
} // namespace

TEST (FiniteParameter, AValueThatIsNoNumberKeepsTheValueAndTellsNoOneOfAnotherOne)
{
    for (const auto& kind : kinds)
    {
        for (const auto& road : roads)
        {
            SCOPED_TRACE (std::string (kind.name) + ", " + road.name);
            auto parameter = kind.make();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (kind.ownValue));
            const auto normalisedBefore = parameter->getValue();
            const auto before = heldValue (*parameter);

            // What the window's controls and the plug-in's own callbacks are handed.
            std::vector<float> heard;
            juce::ParameterAttachment attachment (*parameter, [&] (float value) { heard.push_back (value); });

            road.take (*parameter);

            EXPECT_EQ (parameter->getValue(), normalisedBefore);
            EXPECT_EQ (heldValue (*parameter), before);
            EXPECT_NEAR (before, kind.ownValue, 1.0e-4f);
            for (auto value : heard)
                EXPECT_EQ (value, before);
            EXPECT_EQ (parameter->convertFrom0to1 (notANumber), before);
        }
    }
}

// Infinities are limited to the range like every other value beyond it: +inf is the end of the
// range (normalised 1), -inf its start (0); a switch, which stores what it is given, too.
TEST (FiniteParameter, InfinitiesAreLimitedToTheRange)
{
    for (const auto& kind : kinds)
    {
        for (const auto sign : { 1.0f, -1.0f })
        {
            SCOPED_TRACE (std::string (kind.name) + (sign > 0 ? ", +inf" : ", -inf"));
            auto parameter = kind.make();
            const float expected = sign > 0 ? 1.0f : 0.0f;

            parameter->setValueNotifyingHost (sign * infinity);
            EXPECT_EQ (parameter->getValue(), expected);

            parameter->setValueNotifyingHost (0.5f);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (sign * infinity));
            EXPECT_EQ (parameter->getValue(), expected);
        }
    }
}

// With numbers the parameter is JUCE's own: the same values, texts and range.
TEST (FiniteParameter, NumbersGoAsInJucesOwnParameter)
{
    const juce::NormalisableRange<float> skewed (0.0f, 100.0f, 0.0f, 0.30102998f);
    FiniteParameter<juce::AudioParameterFloat> finite (juce::ParameterID { "f", 1 }, "F", skewed, 100.0f);
    juce::AudioParameterFloat plain (juce::ParameterID { "f", 1 }, "F", skewed, 100.0f);
    const juce::StringArray entries { "a", "b", "c", "", "" };
    FiniteParameter<juce::AudioParameterChoice> finiteChoice (juce::ParameterID { "c", 1 }, "C", entries, 1);
    juce::AudioParameterChoice plainChoice (juce::ParameterID { "c", 1 }, "C", entries, 1);
    FiniteParameter<juce::AudioParameterBool> finiteSwitch (juce::ParameterID { "b", 1 }, "B", false);
    juce::AudioParameterBool plainSwitch (juce::ParameterID { "b", 1 }, "B", false);

    const std::pair<juce::RangedAudioParameter*, juce::RangedAudioParameter*> pairs[] = {
        { &finite, &plain }, { &finiteChoice, &plainChoice }, { &finiteSwitch, &plainSwitch }
    };

    for (auto [a, b] : pairs)
    {
        SCOPED_TRACE (a->getParameterID().toStdString());
        EXPECT_EQ (a->getNormalisableRange().start, b->getNormalisableRange().start);
        EXPECT_EQ (a->getNormalisableRange().end, b->getNormalisableRange().end);
        EXPECT_EQ (a->getNormalisableRange().interval, b->getNormalisableRange().interval);
        EXPECT_EQ (a->getNormalisableRange().skew, b->getNormalisableRange().skew);
        EXPECT_EQ (a->getNumSteps(), b->getNumSteps());
        EXPECT_EQ (a->getDefaultValue(), b->getDefaultValue());

        for (int i = -3; i <= 103; ++i)
        {
            const auto normalised = (float) i / 100.0f + 0.0001f;
            a->setValueNotifyingHost (normalised);
            b->setValueNotifyingHost (normalised);
            ASSERT_EQ (a->getValue(), b->getValue()) << normalised;
            ASSERT_EQ (a->getText (normalised, 100), b->getText (normalised, 100)) << normalised;
            ASSERT_EQ (a->convertTo0to1 ((float) i), b->convertTo0to1 ((float) i)) << i;
            ASSERT_EQ (a->convertFrom0to1 (normalised), b->convertFrom0to1 (normalised)) << normalised;
            ASSERT_EQ (a->getValueForText (juce::String (i)), b->getValueForText (juce::String (i))) << i;
        }
    }
}
} // namespace vk::pluginCore
