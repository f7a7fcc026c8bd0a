// Parameter values that are no numbers, handed to the built plug-ins as hosts hand them: JUCE's
// hosting sends a VST3 plug-in the host's normalised value through setParamNormalized and the
// audio callback's parameter changes, and an LV2 plug-in through its control port; a value typed
// into the host's field is read by the plug-in (VST3) or by the host itself (LV2, where JUCE's
// reading takes "nan" for a number). No parameter takes such a value, and the state the host
// saves afterwards comes back whole in a new instance.
#include "tests/host/HostedPluginLoader.h"
#include "tests/host/HostedState.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

namespace
{
using vk::test::HostedFormat;
using vk::test::HostedState::describeDifferences;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class HostileValuesHostTest : public testing::TestWithParam<HostedFormat>
{
protected:
    std::string formatName() const { return vk::test::hostedFormatName (GetParam()); }

    std::unique_ptr<juce::AudioPluginInstance> load() const
    {
        juce::String error;
        auto plugin = vk::test::loadHostedPlugin (GetParam(), sampleRate, blockSize, error);
        EXPECT_NE (plugin, nullptr) << formatName() << ": " << error;
        if (plugin != nullptr)
            plugin->prepareToPlay (sampleRate, blockSize);
        return plugin;
    }

    /** A few blocks, as the host's audio callback runs them (VST3 hands queued parameter changes
        over there, LV2 reads its control ports there), then the message loop's turn. */
    static void runAudio (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    static juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    /** The plug-in's own parameter values in a host state (each in its own range), by id. */
    std::map<juce::String, double> savedValues (const juce::MemoryBlock& hostState) const
    {
        auto xml = vk::test::HostedState::readPluginXml (GetParam(), hostState);
        EXPECT_NE (xml, nullptr) << formatName() << ": the host state holds no plug-in state";
        return xml != nullptr ? vk::test::HostedState::readParameterValues (*xml) : std::map<juce::String, double>();
    }

    /** The values saved in a host state that are not finite numbers, one a line. */
    std::string valuesThatAreNoNumbers (const juce::MemoryBlock& hostState) const
    {
        std::string found;
        if (auto xml = vk::test::HostedState::readPluginXml (GetParam(), hostState))
            if (const auto* params = xml->getChildByName ("PARAMS"))
                for (const auto* param : params->getChildWithTagNameIterator ("PARAM"))
                    if (! std::isfinite (param->getStringAttribute ("value").getDoubleValue()))
                        found += (param->getStringAttribute ("id") + " = " + param->getStringAttribute ("value") + "\n").toStdString();
        return found;
    }

    /** A new instance restores the host state; what it saves then must hold the same values
        ("freeze" is locked: the new instance keeps its own switch, off). */
    void expectANewInstanceRestores (const juce::MemoryBlock& hostState, std::map<juce::String, double> expected, const char* after) const
    {
        auto fresh = load();
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (hostState.getData(), (int) hostState.getSize());
        runAudio (*fresh);

        expected["freeze"] = 0.0;
        EXPECT_EQ (describeDifferences (expected, savedValues (saveState (*fresh))), "") << formatName() << ", after " << after;
    }

    static bool isBypass (const juce::AudioProcessorParameter& p) { return p.getName (100).containsIgnoreCase ("bypass"); }
};
} // namespace

TEST_P (HostileValuesHostTest, AValueThatIsNoNumberChangesNoParameterAndTheStateComesBackWhole)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    // Every parameter away from its default: choices and switches on a step of their own,
    // continuous ones on a point of their range.
    std::mt19937 rng (5);
    for (auto* p : plugin->getParameters())
    {
        if (isBypass (*p))
            continue;

        const int steps = p->getNumSteps();
        auto value = std::uniform_real_distribution<float> (0.05f, 0.95f) (rng);
        if (steps > 1 && steps < 1000)
            value = (float) (1 + (int) (rng() % (unsigned) (steps - 1))) / (float) (steps - 1);
        p->setValueNotifyingHost (value);
    }
    runAudio (*plugin);
    const auto before = savedValues (saveState (*plugin));
    ASSERT_EQ (before.size(), 13u) << formatName();

    // The host sets every parameter to a value that is not a number.
    for (auto* p : plugin->getParameters())
        if (! isBypass (*p))
            p->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    runAudio (*plugin);

    const auto afterNotANumber = saveState (*plugin);
    EXPECT_EQ (valuesThatAreNoNumbers (afterNotANumber), "") << formatName();
    EXPECT_EQ (describeDifferences (before, savedValues (afterNotANumber)), "") << formatName() << ": a parameter left its value";
    expectANewInstanceRestores (afterNotANumber, before, "values that are no numbers");

    // Texts typed into the host's field for each parameter, read as the host reads them.
    for (auto* p : plugin->getParameters())
    {
        if (isBypass (*p))
            continue;

        for (const auto* text : { "nan", "inf", "-inf" })
        {
            p->setValueNotifyingHost (p->getValueForText (text));
            runAudio (*plugin);
        }
    }

    const auto afterTyping = saveState (*plugin);
    EXPECT_EQ (valuesThatAreNoNumbers (afterTyping), "") << formatName();
    const auto typed = savedValues (afterTyping);
    EXPECT_EQ (typed.size(), 13u) << formatName();
    expectANewInstanceRestores (afterTyping, typed, "typed \"nan\" and \"inf\"");
}

INSTANTIATE_TEST_SUITE_P (Formats, HostileValuesHostTest, testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const testing::TestParamInfo<HostedFormat>& info) { return vk::test::hostedFormatName (info.param); });
