// Parameter thrash: every parameter changed on every block from the audio thread (host
// automation) while, on the message thread, the window's own controls are worked with the
// mouse (its sliders, switches and the picture's shift-click) and the host sets values too.
// Afterwards every parameter holds the value set last (the host's view and the plug-in's own
// state agree with an instance that was given the same values calmly) and the picture moves.
#include "tests/host/HostedState.h"
#include "tests/host/stress/StressHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace vk::test::stress
{
TEST_P (StressHostTest, ParameterThrash)
{
    const std::string scenario = "parameter thrash (" + formatName() + ")";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    std::vector<juce::AudioProcessorParameter*> parameters;
    for (auto* p : plugin->getInstance().getParameters())
        if (! p->getName (100).containsIgnoreCase ("bypass"))
            parameters.push_back (p);
    ASSERT_EQ (parameters.size(), 13u) << scenario;

    const auto randomLegalValue = [] (juce::AudioProcessorParameter& p, auto& rng) {
        const auto steps = p.getNumSteps();
        if (steps > 1 && steps < 1000)
            return (float) (rng() % (unsigned) steps) / (float) (steps - 1);
        return std::uniform_real_distribution<float> (0.0f, 1.0f) (rng);
    };

    // The values set last: freeze off and a scrolling picture, so that it must move afterwards.
    std::map<juce::String, float> finalValues {
        { "Mode", 1.0f },
        { "FFT Size", 2.0f / 9.0f },
        { "HiDPI", 0.0f },
        { "Freeze", 0.0f },
        { "Draw Mode", 1.0f },
        { "Floor Gain", 0.2f },
        { "Ceiling Gain", 0.95f },
        { "Min Freq", 0.1f },
        { "Max Freq", 0.9f },
        { "Speed", 0.7f },
        { "Show Ruler", 1.0f },
        { "Freq Scale", 0.0f },
        { "Colour Map", 5.0f / 127.0f },
    };
    for (auto* p : parameters)
        ASSERT_EQ (finalValues.count (p->getName (100)), 1u) << scenario << ": unknown parameter " << p->getName (100);

    // The even-numbered parameters get their last value from the audio thread, the others
    // from the message thread.
    std::atomic<bool> automating { false }, finalFromAudio { false };
    std::atomic<std::int64_t> automatedBlocks { 0 };
    std::mt19937 audioRng (7);

    HostAudioThread audio (sampleRate, blockSize);
    audio.beforeBlock = [&] (juce::AudioProcessor&, std::int64_t) {
        if (automating.load())
        {
            for (auto* p : parameters)
                p->setValue (randomLegalValue (*p, audioRng));
            ++automatedBlocks;
        }
        else if (finalFromAudio.exchange (false))
        {
            for (size_t i = 0; i < parameters.size(); i += 2)
                parameters[i]->setValue (finalValues[parameters[i]->getName (100)]);
        }
    };
    audio.add (plugin->getInstance(), toneHz, 0.5f, 0.05f);

    ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << scenario;
    const auto size = plugin->resizeEditor (1050, 578);
    const ControlMap controls (size.getWidth(), size.getHeight());
    audio.start();
    ASSERT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs)) << scenario;

    // The settings panel opens with its button in the side bar.
    host.input.click (host.onScreen (*plugin, controls.settingsButton()), 1);
    pumpMessagesFor (200);
    PictureProbe::save (plugin->grab(), "thrash-panel-" + juce::String (formatName()), false);

    const juce::Point<float> sliders[] = { { 284, 570 }, { 284, 621 }, { 284, 672 }, { 75, 931 }, { 325, 931 } };
    const juce::Point<float> switches[] = { { 117, 205 }, { 284, 205 }, { 117, 433 }, { 284, 433 }, { 353, 507 }, { 305, 816 }, { 355, 816 } };

    // First, alone: the window's controls do reach the parameters (the host sees the change).
    {
        const auto expectFromWindow = [&] (const juce::String& name, std::function<void()> act, std::function<bool (float)> reached) {
            auto* p = plugin->findParameter (name);
            ASSERT_NE (p, nullptr) << scenario << ": " << name;
            act();
            EXPECT_TRUE (pumpMessagesUntil ([&] { return reached (p->getValue()); }, threadTimeoutMs))
                << scenario << ": the window's control did not change \"" << name << "\" (" << p->getValue() << ")";
        };
        const auto clickAt = [&] (juce::Point<float> design) {
            return [&, design] { host.input.click (host.onScreen (*plugin, controls.inPanel (design.x, design.y)), 1); };
        };

        expectFromWindow ("Mode", clickAt (switches[0]), [] (float v) { return v < 0.5f; });
        expectFromWindow ("Mode", clickAt (switches[1]), [] (float v) { return v >= 0.5f; });
        expectFromWindow ("Draw Mode", clickAt (switches[3]), [] (float v) { return v >= 0.5f; });
        expectFromWindow ("Show Ruler", clickAt (switches[4]), [] (float v) { return v >= 0.5f; });
        const auto speedBefore = plugin->findParameter ("Speed")->getValue();
        expectFromWindow (
            "Speed", [&] { host.input.click (host.onScreen (*plugin, controls.inPanel (sliders[0].x, sliders[0].y)), 5); },
            [&] (float v) { return std::abs (v - speedBefore) > 1.0e-3f; });
    }

    automating = true;

    std::mt19937 rng (11);
    const auto duration = scaledForStress (10000, 1500);
    const auto end = juce::Time::getMillisecondCounterHiRes() + duration;
    int actions = 0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        switch (rng() % 6)
        {
            case 0:
            case 1:
            {
                const auto& at = sliders[rng() % std::size (sliders)];
                host.input.click (host.onScreen (*plugin, controls.inPanel (at.x, at.y)), rng() % 2 == 0 ? 4 : 5);
                break;
            }
            case 2:
            {
                const auto& at = sliders[rng() % std::size (sliders)];
                const auto from = controls.inPanel (at.x, at.y);
                host.input.drag (host.onScreen (*plugin, from), host.onScreen (*plugin, from + juce::Point<int> ((int) (rng() % 41) - 20, 0)), 4);
                break;
            }
            case 3:
            {
                const auto& at = switches[rng() % std::size (switches)];
                host.input.click (host.onScreen (*plugin, controls.inPanel (at.x, at.y)), 1);
                break;
            }
            case 4:
                host.input.click (host.onScreen (*plugin, controls.picture()), 1, true);
                break;
            default:
            {
                // The host's own controls, as a complete gesture.
                auto* p = parameters[rng() % parameters.size()];
                p->beginChangeGesture();
                p->setValueNotifyingHost (randomLegalValue (*p, rng));
                p->endChangeGesture();
                break;
            }
        }

        ++actions;
        pumpMessagesFor ((int) (rng() % 15));
    }

    // The thrash ends; what the controls sent is let arrive.
    automating = false;
    pumpMessagesFor (400);

    finalFromAudio = true;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! finalFromAudio.load(); }, threadTimeoutMs)) << scenario;
    for (size_t i = 1; i < parameters.size(); i += 2)
    {
        parameters[i]->beginChangeGesture();
        parameters[i]->setValueNotifyingHost (finalValues[parameters[i]->getName (100)]);
        parameters[i]->endChangeGesture();
    }
    pumpMessagesFor (500);

    std::cout << "[   INFO   ] " << scenario << ": " << automatedBlocks.load() << " automated blocks, " << actions
              << " actions on the window and the host's controls; audio thread: " << audio.getCost().describe() << std::endl;

    // The host sees the values set last.
    for (auto* p : parameters)
        EXPECT_NEAR (p->getValue(), finalValues[p->getName (100)], 1.0e-4f) << scenario << ": " << p->getName (100);

    // The plug-in holds them: its state agrees with an instance given the same values calmly.
    juce::MemoryBlock state;
    plugin->getInstance().getStateInformation (state);
    const auto thrashed = vk::test::HostedState::readPluginXml (GetParam(), state);
    ASSERT_NE (thrashed, nullptr) << scenario << ": no plug-in state in the host's";

    {
        auto calm = load();
        ASSERT_NE (calm, nullptr);
        for (auto* p : calm->getInstance().getParameters())
            if (finalValues.count (p->getName (100)) > 0)
                p->setValueNotifyingHost (finalValues[p->getName (100)]);

        // LV2 takes parameter values with the audio.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
        {
            buffer.clear();
            calm->getInstance().processBlock (buffer, midi);
        }
        pumpMessagesFor (100);

        juce::MemoryBlock calmState;
        calm->getInstance().getStateInformation (calmState);
        const auto reference = vk::test::HostedState::readPluginXml (GetParam(), calmState);
        ASSERT_NE (reference, nullptr) << scenario;

        const auto expected = vk::test::HostedState::readParameterValues (*reference);
        const auto actual = vk::test::HostedState::readParameterValues (*thrashed);
        EXPECT_EQ (expected.size(), 13u) << scenario;
        for (const auto& [id, value] : expected)
        {
            ASSERT_EQ (actual.count (id), 1u) << scenario << ": " << id << " missing from the state";
            EXPECT_NEAR (actual.at (id), value, 1.0e-3 * juce::jmax (1.0, std::abs (value))) << scenario << ": " << id;
        }
    }

    // And the picture still comes (the panel closed again).
    host.input.click (host.onScreen (*plugin, controls.settingsButton()), 1);
    EXPECT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs)) << scenario;
    EXPECT_TRUE (host.pictureMoves (*plugin)) << scenario << ": the picture stopped; grab "
                                              << PictureProbe::save (plugin->grab(), "thrash-" + juce::String (formatName()), true);

    host.endScenario (plugin, audio, scenario);
}
} // namespace vk::test::stress
