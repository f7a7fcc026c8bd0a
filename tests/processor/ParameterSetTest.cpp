// The typed handles on the thirteen parameters, and the one set of defaults that the
// parameter layout and the engine share.
#include "processor/ParameterSet.h"
#include "engine/EngineSettings.h"
#include "processor/AudioPluginAudioProcessor.h"
#include "tests/support/TestEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

using vk::nure::AudioPluginAudioProcessor;
using vk::nure::EngineSettings;
using vk::nure::ParameterSet;

namespace
{
using Parameters = EngineSettings::Parameters;

/** A parameter's own value (in its units), read from the tree by its ID. */
float valueOf (AudioPluginAudioProcessor& processor, const char* id)
{
    auto* parameter = processor.apvts.getParameter (id);
    // An unknown ID returns null, and NAN then fails that row's comparison instead of
    // dereferencing null; convertFrom0to1 turns the normalised value back into the parameter's own
    // units, such as a choice index.
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : NAN;
}
} // namespace

TEST (ParameterSet, AFreshProcessorStartsOnTheEnginesDefaultSettingsFieldByField)
{
    // The defaults of the parameter table, in each parameter's own units.
    struct Row
    {
        const char* id;
        float tableDefault;
        // A pointer to member lets one loop fill fresh and read the engine's defaults for the same
        // field.
        float Parameters::*field;
    };

    const Row rows[] = {
        { "mode", 1.0f, &Parameters::mode },           // "Enhanced"
        { "fftSize", 3.0f, &Parameters::fftSize },     // "2048"
        { "hiDPI", 0.0f, &Parameters::hiDPI },         // "Normal"
        { "freeze", 0.0f, &Parameters::freeze },       // off
        { "drawMode", 0.0f, &Parameters::drawMode },   // "Static"
        { "floor", -100.0f, &Parameters::floor },      // dB
        { "ceiling", 0.0f, &Parameters::ceiling },     // dB
        { "minFreq", 0.0f, &Parameters::minFreq },     // percent of the Nyquist frequency
        { "maxFreq", 100.0f, &Parameters::maxFreq },   // percent of the Nyquist frequency
        { "speed", 60.0f, &Parameters::speed },        // percent
        { "ruler", 0.0f, &Parameters::ruler },         // off
        { "freqScale", 1.0f, &Parameters::freqScale }, // "Log"
        { "colourMap", 0.0f, &Parameters::colourMap }, // "gray"
    };

    AudioPluginAudioProcessor processor;
    // A default-constructed Parameters holds the engine's own defaults; checking them against the
    // same table keeps the layout and the engine on one set of values.
    const Parameters engineDefaults;
    // Filled from the processor below and then passed to fromParameters, so the processor's values
    // are also checked at the level of the engine settings.
    Parameters fresh;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        fresh.*row.field = valueOf (processor, row.id);
        // A tolerance is used because the processor's values round-trip through the normalised 0
        // to 1 range.
        EXPECT_NEAR (fresh.*row.field, row.tableDefault, 1.0e-4f) << "the processor's parameter";
        // The engine's defaults are compared exactly.
        EXPECT_EQ (engineDefaults.*row.field, row.tableDefault) << "the engine's parameter values";
    }

    // What the engine makes of the table's defaults, worked by hand: FFT size 2048 (window
    // 2047), Enhanced, not frozen, floor gain 10^(-100/20), Static, the log scale, levels -100
    // to 0 dB, the whole range (fractions 0 to 1 of the Nyquist frequency), map 0, speed 60,
    // no "2x".
    struct Field
    {
        const char* name;
        double expected;
        // The fields are bool, integer and float, so each lambda converts its own field to double
        // and one loop can compare them all.
        std::function<double (const EngineSettings&)> read;
    };

    const Field fields[] = {
        { "fftSize", 2048.0, [] (const EngineSettings& s) { return (double) s.fftSize; } },
        { "windowLength", 2047.0, [] (const EngineSettings& s) { return (double) s.windowLength; } },
        { "enhanced", 1.0, [] (const EngineSettings& s) { return s.enhanced ? 1.0 : 0.0; } },
        { "freeze", 0.0, [] (const EngineSettings& s) { return s.freeze ? 1.0 : 0.0; } },
        { "floorGain", 1.0e-5, [] (const EngineSettings& s) { return (double) s.floorGain; } },
        { "scroll", 0.0, [] (const EngineSettings& s) { return s.scroll ? 1.0 : 0.0; } },
        { "scaleType", 1.0, [] (const EngineSettings& s) { return (double) s.scaleType; } },
        { "floorDb", -100.0, [] (const EngineSettings& s) { return (double) s.floorDb; } },
        { "ceilingDb", 0.0, [] (const EngineSettings& s) { return (double) s.ceilingDb; } },
        { "minFrequency", 0.0, [] (const EngineSettings& s) { return (double) s.minFrequency; } },
        { "maxFrequency", 1.0, [] (const EngineSettings& s) { return (double) s.maxFrequency; } },
        { "colourMapIndex", 0.0, [] (const EngineSettings& s) { return (double) s.colourMapIndex; } },
        { "speed", 60.0, [] (const EngineSettings& s) { return (double) s.speed; } },
        { "hiDPI", 0.0, [] (const EngineSettings& s) { return s.hiDPI ? 1.0 : 0.0; } },
    };

    const EngineSettings defaults;
    const auto ofTheProcessor = EngineSettings::fromParameters (fresh);

    for (const auto& f : fields)
    {
        SCOPED_TRACE (f.name);
        // A relative tolerance plus a small absolute term gives fields expected to be zero a
        // nonzero bound; for floorGain it is 1e-6 × 1e-5 + 1e-9 ≈ 1.00001e-9.
        const auto tolerance = 1.0e-6 * std::abs (f.expected) + 1.0e-9;
        EXPECT_NEAR (f.read (defaults), f.expected, tolerance) << "the engine's default settings";
        EXPECT_NEAR (f.read (ofTheProcessor), f.expected, tolerance) << "the settings of a fresh processor's values";
    }
}

TEST (ParameterSet, EachHandleIsTheTreesParameterOfItsID)
{
    // Every parameter moved off its default by the host: each handle and each value read
    // through the set must be that parameter's own (no two swapped).
    struct Row
    {
        const char* id;
        // Each lambda returns its typed member through a base-class reference, so its address can
        // be compared with the tree's parameter.
        std::function<juce::RangedAudioParameter&(const ParameterSet&)> handle;
        float Parameters::*field;
        // Every host value differs from that parameter's default, so a handle reading a default
        // would fail. Several rows share 1.0, so a swap among those is caught only by the address
        // check.
        float hostValue;
    };

    const Row rows[] = {
        { "mode", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.mode; }, &Parameters::mode, 0.0f },
        { "fftSize", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.fftSize; }, &Parameters::fftSize, 5.0f },
        { "hiDPI", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.hiDPI; }, &Parameters::hiDPI, 1.0f },
        { "freeze", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.freeze; }, &Parameters::freeze, 1.0f },
        { "drawMode", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.drawMode; }, &Parameters::drawMode, 1.0f },
        { "floor", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.floor; }, &Parameters::floor, -60.0f },
        { "ceiling", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.ceiling; }, &Parameters::ceiling, -6.0f },
        { "minFreq", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.minFreq; }, &Parameters::minFreq, 10.0f },
        { "maxFreq", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.maxFreq; }, &Parameters::maxFreq, 50.0f },
        { "speed", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.speed; }, &Parameters::speed, 25.0f },
        { "ruler", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.ruler; }, &Parameters::ruler, 1.0f },
        { "freqScale", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.freqScale; }, &Parameters::freqScale, 0.0f },
        { "colourMap", [] (const ParameterSet& s) -> juce::RangedAudioParameter& { return s.colourMap; }, &Parameters::colourMap, 7.0f },
    };

    AudioPluginAudioProcessor processor;
    for (const auto& row : rows)
    {
        auto* parameter = processor.apvts.getParameter (row.id);
        // setValueNotifyingHost takes a normalised value, so the value in the parameter's own
        // units is converted first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (row.hostValue));
    }

    // One snapshot is taken after all the writes, so each field is read with every other parameter
    // already moved.
    const auto values = processor.parameterSet.getValues();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        // Matching addresses show the handle refers to the tree's own parameter object and not to
        // a separate one.
        EXPECT_EQ (&row.handle (processor.parameterSet), processor.apvts.getParameter (row.id));
        EXPECT_NEAR (values.*row.field, row.hostValue, 1.0e-3f);
    }
}

TEST (ParameterSet, ATreeWithoutOneOfTheParametersIsRefusedNamingIt)
{
    struct Case
    {
        const char* what;
        // Each case builds its layout in a lambda because a ParameterLayout holds unique_ptrs and
        // is moved into the tree it makes.
        std::function<juce::AudioProcessorValueTreeState::ParameterLayout()> layout;
        const char* named;
    };

    const Case cases[] = {
        { "a \"mode\" that is no choice",
          [] {
              juce::AudioProcessorValueTreeState::ParameterLayout l;
              // Here "mode" is present but is a float, so refusal must come from its type and not
              // just from whether it exists.
              l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mode", 1 }, "Mode", 0.0f, 1.0f, 1.0f));
              return l;
          },
          "\"mode\"" },
        { "no \"fftSize\"",
          [] {
              juce::AudioProcessorValueTreeState::ParameterLayout l;
              // "mode" is now a valid choice, so the refusal has to come from the missing
              // "fftSize".
              l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                                   juce::StringArray { "Classic", "Enhanced" }, 1));
              return l;
          },
          "\"fftSize\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new owner for each case, because the tree adds its parameters to the processor it is
        // given.
        vk::test::NullProcessor owner;
        juce::AudioProcessorValueTreeState tree (owner, nullptr, "PARAMS", c.layout());

        try
        {
            ParameterSet set (tree);
            // Reached only if the constructor returned without throwing.
            ADD_FAILURE() << "made a set from a tree that lacks a parameter";
        }
        catch (const std::logic_error& e)
        {
            // The search includes the quotes, so the message must name exactly that ID.
            EXPECT_NE (std::string (e.what()).find (c.named), std::string::npos) << e.what();
        }
    }
}
