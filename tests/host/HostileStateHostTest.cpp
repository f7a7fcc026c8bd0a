// Damaged saved states, handed to the built plug-ins the way a host restores a project: JUCE's
// hosting passes a VST3 state to the wrapper's IComponent::setState and an LV2 state through the
// LV2 state interface, so the wrappers' own reading of the state is what these cases reach. A
// state whose stored sizes cannot be right is refused whole: every parameter keeps its value,
// and audio keeps passing between the restores.
#include "tests/host/HostedPluginLoader.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace
{
using vk::test::HostedFormat;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using ParameterValues = std::map<juce::String, float>;

/** Message thread: a few blocks of a tone through the plug-in, as the host's audio callback
    runs them between two restores, then the message loop for the changes the blocks carry
    back (LV2 reports parameter values from its audio callback). True when every block came
    out as it went in: the plug-in passes audio through untouched. */
bool runAudio (juce::AudioPluginInstance& plugin)
{
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    bool passedThrough = true;

    for (int block = 0; block < 4; ++block)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.0577f * (float) (block * blockSize + i)));

        const juce::AudioBuffer<float> input (buffer);
        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < channels; ++ch)
            passedThrough = passedThrough
                            && std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * (size_t) blockSize) == 0;
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return passedThrough;
}

/** Every parameter's normalised value by name, the wrapper's bypass switch included. */
ParameterValues parameterValues (const juce::AudioPluginInstance& plugin)
{
    ParameterValues values;
    for (auto* p : plugin.getParameters())
        values[p->getName (100)] = p->getValue();
    return values;
}

/** The parameters whose values differ, with both values; empty when none does. */
std::string differences (const ParameterValues& actual, const ParameterValues& expected)
{
    std::ostringstream out;
    for (const auto& [name, value] : expected)
    {
        const auto it = actual.find (name);
        if (it == actual.end())
            out << name << " missing; ";
        else if (std::abs (it->second - value) > 1.0e-6f)
            out << name << " is " << it->second << ", expected " << value << "; ";
    }
    return out.str();
}

/** Moves every parameter but the bypass switch to another legal value: a choice or switch to
    another step, a continuous one to a point of its range away from where it is. */
void moveEveryParameter (juce::AudioPluginInstance& plugin, std::mt19937& rng)
{
    for (auto* p : plugin.getParameters())
    {
        if (p->getName (100).containsIgnoreCase ("bypass"))
            continue;

        const int steps = p->getNumSteps();
        const float current = p->getValue();
        float value = current;

        if (steps > 1 && steps < 1000)
        {
            const int currentStep = juce::roundToInt (current * (float) (steps - 1));
            const int step = (currentStep + 1 + (int) (rng() % (unsigned) (steps - 1))) % steps;
            value = (float) step / (float) (steps - 1);
        }
        else
        {
            while (std::abs (value - current) < 0.1f)
                value = std::uniform_real_distribution<float> (0.05f, 0.95f) (rng);
        }

        p->setValueNotifyingHost (value);
    }
}

/** One hosted instance with a saved state, then moved to other values: a state that is wrongly
    taken shows as parameters that leave the values the instance had. */
class HostileStateHostTest : public testing::Test
{
protected:
    void load (HostedFormat format)
    {
        juce::String error;
        plugin = vk::test::loadHostedPlugin (format, sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (sampleRate, blockSize);

        std::mt19937 rng (13);
        moveEveryParameter (*plugin, rng);
        ASSERT_TRUE (runAudio (*plugin));
        plugin->getStateInformation (savedState);
        ASSERT_GT (savedState.getSize(), 0u);
        savedValues = parameterValues (*plugin);

        moveEveryParameter (*plugin, rng);
        ASSERT_TRUE (runAudio (*plugin));
        currentValues = parameterValues (*plugin);

        // Every parameter moved, so a state that is taken shows (the bypass alone stays).
        for (const auto& [name, value] : currentValues)
        {
            if (name.containsIgnoreCase ("bypass"))
                continue;
            ASSERT_GT (std::abs (savedValues[name] - value), 1.0e-3f) << name << " did not move";
        }

        plugin->getStateInformation (currentState);
    }

    void expectRefused (const juce::MemoryBlock& state, const std::string& what)
    {
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (runAudio (*plugin)) << what << ": audio stopped passing";

        const auto changed = differences (parameterValues (*plugin), currentValues);
        EXPECT_EQ (changed, "") << what << " was not refused";

        // The next case starts from the values this one should have kept.
        if (! changed.empty())
        {
            plugin->setStateInformation (currentState.getData(), (int) currentState.getSize());
            runAudio (*plugin);
        }
    }

    /** The undamaged state still restores through the same route: the refusals above were
        the wrapper's reading, not a route that never reaches it. */
    void expectTheSavedStateRestores()
    {
        plugin->setStateInformation (savedState.getData(), (int) savedState.getSize());
        EXPECT_TRUE (runAudio (*plugin));

        // "Freeze" is locked: a restored state leaves the instance's own switch alone.
        auto expected = savedValues;
        expected["Freeze"] = currentValues["Freeze"];
        EXPECT_EQ (differences (parameterValues (*plugin), expected), "");
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MemoryBlock savedState, currentState;
    ParameterValues savedValues, currentValues;
};

//==============================================================================
// A VST3 component's state ends with JUCE's private-data trailer: the plug-in's data, a zero
// 64-bit word, the private data, its 64-bit little-endian size, then "JUCEPrivateData". JUCE's
// VST3 host keeps the component state as base64 text in the element "IComponent".
constexpr size_t trailerNameLength = 15;
constexpr size_t trailerSizeFieldLength = 8;

juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());
    return component;
}

size_t sizeFieldOffset (const juce::MemoryBlock& component)
{
    return component.getSize() - trailerNameLength - trailerSizeFieldLength;
}

juce::uint64 privateDataSize (const juce::MemoryBlock& component)
{
    return juce::ByteOrder::littleEndianInt64 (juce::addBytesToPointer (component.getData(), sizeFieldOffset (component)));
}

/** The host's state with the trailer's size field set to another value. */
juce::MemoryBlock withPrivateDataSize (const juce::MemoryBlock& hostState, juce::uint64 size)
{
    auto component = componentState (hostState);
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
    component.copyFrom (&littleEndian, (int) sizeFieldOffset (component), sizeof (littleEndian));

    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* element = xml->getChildByName ("IComponent");
    element->deleteAllTextElements();
    element->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);
    return damaged;
}

TEST_F (HostileStateHostTest, Vst3StateWithAnEnlargedPrivateDataSizeIsRefused)
{
    load (HostedFormat::vst3);
    if (HasFatalFailure())
        return;

    const auto component = componentState (savedState);
    ASSERT_GT (component.getSize(), trailerNameLength + trailerSizeFieldLength);
    ASSERT_EQ (juce::String::fromUTF8 (static_cast<const char*> (component.getData()) + component.getSize() - trailerNameLength,
                                       (int) trailerNameLength),
               "JUCEPrivateData");
    const auto written = privateDataSize (component);
    const auto length = (juce::uint64) component.getSize();
    ASSERT_GT (written, 0u) << "the wrapper stores its bypass switch as private data";

    struct Case
    {
        const char* name;
        juce::uint64 size;
    };
    const Case cases[] = {
        { "one byte more than written", written + 1 },
        { "reaching into the zero word", written + 4 },
        { "reaching the plug-in's data", written + 9 },
        { "reaching one byte before the state", length - trailerNameLength - trailerSizeFieldLength + 1 },
        { "the whole state", length },
        { "twice the state", 2 * length },
        { "the largest int32", 0x7fffffffu },
        { "the largest uint32", 0xffffffffu },
        { "the sign bit alone", juce::uint64 (1) << 63 },
        { "the largest int64", 0x7fffffffffffffffu },
        { "the largest uint64", ~juce::uint64 (0) },
    };

    for (const auto& c : cases)
        expectRefused (withPrivateDataSize (savedState, c.size), std::string ("a private-data size of ") + c.name);

    expectTheSavedStateRestores();
}

TEST_F (HostileStateHostTest, Vst3StateWithOneBitFlippedInThePrivateDataSizeIsRefused)
{
    load (HostedFormat::vst3);
    if (HasFatalFailure())
        return;

    const auto written = privateDataSize (componentState (savedState));

    // Every bit of the field: the flips that shrink the size are refused as well as those
    // that enlarge it (a shrunk size puts the private data where the plug-in's data is).
    for (int bit = 0; bit < 64; ++bit)
        expectRefused (withPrivateDataSize (savedState, written ^ (juce::uint64 (1) << bit)),
                       "bit " + std::to_string (bit) + " flipped in the private-data size");

    expectTheSavedStateRestores();
}

//==============================================================================
// JUCE's LV2 host keeps the state as Turtle text; the plug-in's state in it is the string
// "<size>.<base64>" of the property "...:StateString".

/** Where the size prefix of the plug-in's state string lies in the host's text (empty when
    the text has none). */
juce::Range<int> sizePrefixRange (const juce::String& text)
{
    const juce::String opening (":StateString> \"");
    const auto start = text.indexOf (opening);
    const auto dot = start < 0 ? -1 : text.indexOfChar (start + opening.length(), '.');
    return dot < 0 ? juce::Range<int>() : juce::Range<int> (start + opening.length(), dot);
}

/** The host's state with the size prefix replaced. */
juce::MemoryBlock withSizePrefix (const juce::MemoryBlock& hostState, const juce::String& prefix)
{
    const auto text = hostState.toString();
    const auto range = sizePrefixRange (text);
    const auto damaged = text.replaceSection (range.getStart(), range.getLength(), prefix);
    return { damaged.toRawUTF8(), damaged.getNumBytesAsUTF8() };
}

TEST_F (HostileStateHostTest, Lv2StateWithAnImpossibleSizePrefixIsRefused)
{
    load (HostedFormat::lv2);
    if (HasFatalFailure())
        return;

    const auto text = savedState.toString();
    const auto prefix = sizePrefixRange (text);
    ASSERT_FALSE (prefix.isEmpty()) << text;
    const auto written = text.substring (prefix.getStart(), prefix.getEnd());
    const auto payload = text.substring (prefix.getEnd() + 1).upToFirstOccurrenceOf ("\"", false, false);
    const auto payloadCapacity = (juce::int64) payload.length() * 6 / 8;
    ASSERT_GE (payloadCapacity, written.getLargeIntValue());

    struct Case
    {
        const char* name;
        juce::String prefix;
    };
    const Case cases[] = {
        { "minus one", "-1" },
        { "minus the size written", "-" + written },
        { "the smallest int32", "-2147483648" },
        { "a number that wraps to minus one", "4294967295" },
        { "the largest int32", "2147483647" },
        { "one byte more than the text holds", juce::String (payloadCapacity + 1) },
    };

    for (const auto& c : cases)
        expectRefused (withSizePrefix (savedState, c.prefix), std::string ("a size prefix of ") + c.name);

    expectTheSavedStateRestores();
}
} // namespace
