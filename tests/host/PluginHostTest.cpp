#include "tests/host/HostedPluginLoader.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <map>
#include <random>

namespace
{
using vk::test::HostedFormat;

std::string formatName (HostedFormat f) { return vk::test::hostedFormatName (f); }

/** Loads the built bundle as a host does; a failure to instantiate fails the test. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (HostedFormat format, double sampleRate, int blockSize,
                                                       juce::PluginDescription* descriptionOut = nullptr)
{
    juce::String error;
    auto instance = vk::test::loadHostedPlugin (format, sampleRate, blockSize, error, descriptionOut);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

class PluginHostTest : public testing::TestWithParam<HostedFormat>
{};
} // namespace

TEST_P (PluginHostTest, ReportsItsIdentityAndParameters)
{
    juce::PluginDescription description;
    auto plugin = loadPlugin (GetParam(), 48000.0, 512, &description);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (description.name, "Nure");
    EXPECT_EQ (description.manufacturerName, "Vaskor");
    if (GetParam() == HostedFormat::vst3)
    {
        EXPECT_EQ (description.version, "1.1.0");
        EXPECT_TRUE (description.category.contains ("Analyzer")) << description.category;
    }
    EXPECT_FALSE (description.isInstrument);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);

    const char* names[] = { "Mode", "FFT Size", "HiDPI", "Freeze", "Draw Mode", "Floor Gain", "Ceiling Gain",
                            "Min Freq", "Max Freq", "Speed", "Show Ruler", "Freq Scale", "Colour Map" };
    const auto& params = plugin->getParameters();
    juce::StringArray ours, extra;
    for (auto* p : params)
    {
        const auto name = p->getName (100);
        (std::find (std::begin (names), std::end (names), name) != std::end (names) ? ours : extra).add (name);
    }

    // VST3 keeps the plug-in's order; LV2 declares parameters as an unordered
    // set, which JUCE's LV2 host lists by URI, so there only the set is checked.
    ASSERT_EQ (ours.size(), 13) << ours.joinIntoString (", ").toStdString();
    if (GetParam() == HostedFormat::vst3)
    {
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ (params[i]->getName (100), names[i]) << "parameter " << i;
    }

    // Anything else is the host wrapper's own bypass switch.
    for (const auto& name : extra)
        EXPECT_TRUE (name.containsIgnoreCase ("bypass")) << name;

    plugin->releaseResources();
}

TEST_P (PluginHostTest, PassesAudioThroughBitExactly)
{
    struct Case
    {
        double rate;
        int channels;
    };
    const Case cases[] = { { 44100.0, 1 }, { 44100.0, 2 }, { 48000.0, 1 }, { 48000.0, 2 }, { 96000.0, 1 }, { 96000.0, 2 } };
    const int blockSizes[] = { 512, 1, 333, 64, 511, 7, 480, 256 };

    for (const auto& c : cases)
    {
        auto plugin = loadPlugin (GetParam(), c.rate, 512);
        ASSERT_NE (plugin, nullptr);

        const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        if (! plugin->setBusesLayout (layout))
        {
            // An LV2 plug-in's ports are fixed when it is exported: JUCE's LV2 wrapper
            // exports the default stereo layout only, so mono exists in VST3 alone.
            ASSERT_TRUE (GetParam() == HostedFormat::lv2 && c.channels == 1) << c.channels << " channels";
            EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
            continue;
        }

        plugin->prepareToPlay (c.rate, 512);

        std::mt19937 rng ((unsigned) c.rate + (unsigned) c.channels);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        juce::MidiBuffer midi;

        for (int block = 0; block < 64; ++block)
        {
            const int n = blockSizes[block % 8];
            juce::AudioBuffer<float> buffer (c.channels, n);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, dist (rng));

            juce::AudioBuffer<float> expected (buffer);
            plugin->processBlock (buffer, midi);

            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_EQ (std::memcmp (buffer.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) n), 0)
                    << formatName (GetParam()) << " " << c.rate << " Hz, " << c.channels << " ch, block " << block;
        }

        plugin->releaseResources();
    }
}

TEST_P (PluginHostTest, StateSavedByTheHostRestoresEveryParameter)
{
    // LV2 carries parameter changes in its audio callback, so the host runs
    // audio between changes and state calls, as a real host does.
    auto runAudio = [] (juce::AudioPluginInstance& plugin) {
        juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    };

    auto first = loadPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (first, nullptr);
    first->prepareToPlay (48000.0, 512);

    // A distinct legal value for every parameter: choices and switches take a
    // step of their own, continuous ones an arbitrary point of their range.
    std::mt19937 rng (21);
    std::map<juce::String, float> expected;
    for (auto* p : first->getParameters())
    {
        const auto name = p->getName (100);
        if (name.containsIgnoreCase ("bypass"))
            continue;

        const int steps = p->getNumSteps();
        float value = std::uniform_real_distribution<float> (0.05f, 0.95f) (rng);
        if (steps > 1 && steps < 1000)
            value = (float) (1 + (int) (rng() % (unsigned) (steps - 1))) / (float) (steps - 1);
        p->setValueNotifyingHost (value);
        expected[name] = p->getValue();
    }
    ASSERT_EQ (expected.size(), 13u);
    runAudio (*first);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = loadPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (second, nullptr);
    second->prepareToPlay (48000.0, 512);
    second->setStateInformation (state.getData(), (int) state.getSize());
    runAudio (*second);

    for (auto* p : second->getParameters())
    {
        const auto name = p->getName (100);
        if (expected.count (name) == 0)
            continue;

        // "Freeze" is locked: a restored state leaves the new instance's own switch alone.
        const float want = name == "Freeze" ? p->getDefaultValue() : expected[name];
        EXPECT_NEAR (p->getValue(), want, 1.0e-4f) << formatName (GetParam()) << " " << name;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHostTest, testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const testing::TestParamInfo<HostedFormat>& paramInfo) { return formatName (paramInfo.param); });
