// State from odd threads: while the window is open and audio plays, a thread of the host's
// own (not the message thread) restores and saves the state a thousand times, switching
// between two states that differ in view (standard and clean), editor size, view bounds and
// parameters. Every saved state is one of the two whole, never a mixture, and at the end the
// window shows the view and size of the state restored last.
#include "tests/host/HostedState.h"
#include "tests/host/stress/StressHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vk::test::stress
{
namespace
{
/** What must travel together in a state: the view, the sizes and two parameters. */
struct ViewOfState
{
    juce::String editorSize, cleanViewMode, normalBounds, cleanBounds, speed, colourMap;

    static ViewOfState read (const juce::XmlElement& xml)
    {
        ViewOfState v;
        v.editorSize = xml.getStringAttribute ("pluginEditorWidth") + "x" + xml.getStringAttribute ("pluginEditorHeight");

        if (auto* settings = xml.getChildByName ("Settings"))
            if (auto* view = settings->getChildByName ("UIVIEW"))
            {
                v.cleanViewMode = view->getBoolAttribute ("CLEAN_VIEW_MODE") ? "clean" : "standard";
                v.normalBounds = view->getStringAttribute ("NORMAL_BOUNDS");
                v.cleanBounds = view->getStringAttribute ("CLEAN_BOUNDS");
            }

        const auto values = vk::test::HostedState::readParameterValues (xml);
        v.speed = juce::String (values.count ("speed") > 0 ? juce::roundToInt (values.at ("speed")) : -1);
        v.colourMap = juce::String (values.count ("colourMap") > 0 ? juce::roundToInt (values.at ("colourMap")) : -1);
        return v;
    }

    bool operator== (const ViewOfState& o) const
    {
        return editorSize == o.editorSize && cleanViewMode == o.cleanViewMode && normalBounds == o.normalBounds
               && cleanBounds == o.cleanBounds && speed == o.speed && colourMap == o.colourMap;
    }

    std::string describe() const
    {
        return (cleanViewMode + " view, editor " + editorSize + ", normal \"" + normalBounds + "\", clean \"" + cleanBounds
                + "\", speed " + speed + ", colour map " + colourMap)
            .toStdString();
    }
};

/** A copy of a plug-in state element with another view, sizes and two parameters. */
std::unique_ptr<juce::XmlElement> withView (const juce::XmlElement& original, bool clean, juce::Rectangle<int> normal,
                                            juce::Rectangle<int> cleanBounds, int speed, int colourMap)
{
    auto xml = std::make_unique<juce::XmlElement> (original);
    const auto editor = clean ? cleanBounds : normal;
    xml->setAttribute ("pluginEditorWidth", editor.getWidth());
    xml->setAttribute ("pluginEditorHeight", editor.getHeight());

    auto* view = xml->getChildByName ("Settings")->getChildByName ("UIVIEW");
    view->setAttribute ("CLEAN_VIEW_MODE", clean ? "1" : "0");
    view->setAttribute ("NORMAL_BOUNDS", normal.toString());
    view->setAttribute ("CLEAN_BOUNDS", cleanBounds.toString());

    for (auto* param : xml->getChildByName ("PARAMS")->getChildWithTagNameIterator ("PARAM"))
    {
        if (param->getStringAttribute ("id") == "speed")
            param->setAttribute ("value", speed);
        if (param->getStringAttribute ("id") == "colourMap")
            param->setAttribute ("value", colourMap);
    }

    return xml;
}
} // namespace

TEST_P (StressHostTest, StateFromOddThreads)
{
    const std::string scenario = "state from odd threads (" + formatName() + ")";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    HostAudioThread audio (sampleRate, blockSize);
    audio.add (plugin->getInstance(), toneHz, 0.5f);
    audio.start();

    ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << scenario;
    plugin->resizeEditor (1050, 578);
    ASSERT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs)) << scenario;

    juce::MemoryBlock current;
    plugin->getInstance().getStateInformation (current);
    const auto original = vk::test::HostedState::readPluginXml (GetParam(), current);
    ASSERT_NE (original, nullptr) << scenario;
    ASSERT_NE (original->getChildByName ("Settings"), nullptr) << scenario;
    ASSERT_NE (original->getChildByName ("Settings")->getChildByName ("UIVIEW"), nullptr) << scenario;

    // Sizes the editor takes as they are: its aspect ratio in the standard view, any in the clean one.
    const auto standardXml = withView (*original, false, { 1050, 578 }, { 800, 500 }, 30, 3);
    const auto cleanXml = withView (*original, true, { 1400, 770 }, { 800, 500 }, 70, 7);
    const juce::MemoryBlock states[] = { vk::test::HostedState::withPluginXml (GetParam(), current, *standardXml),
                                         vk::test::HostedState::withPluginXml (GetParam(), current, *cleanXml) };
    const ViewOfState views[] = { ViewOfState::read (*standardXml), ViewOfState::read (*cleanXml) };
    ASSERT_GT (states[0].getSize(), 0u);
    ASSERT_GT (states[1].getSize(), 0u);

    const int rounds = scaledForStress (1000, 50);
    std::atomic<bool> done { false };
    std::atomic<int> lastRestored { -1 }, completed { 0 };
    std::mutex problemsLock;
    std::vector<std::string> problems;

    std::thread stateThread ([&] {
        juce::Thread::setCurrentThreadName ("host state");
        std::mt19937 rng (5);

        for (int i = 0; i < rounds; ++i)
        {
            const auto which = (int) (rng() % 2);
            plugin->getInstance().setStateInformation (states[which].getData(), (int) states[which].getSize());
            lastRestored = which;

            juce::MemoryBlock saved;
            plugin->getInstance().getStateInformation (saved);
            const auto xml = vk::test::HostedState::readPluginXml (GetParam(), saved);
            const auto view = xml != nullptr ? ViewOfState::read (*xml) : ViewOfState();

            if (! (view == views[0] || view == views[1]))
            {
                const std::lock_guard<std::mutex> lock (problemsLock);
                if (problems.size() < 5)
                    problems.push_back ("round " + std::to_string (i) + ": saved " + view.describe() + " after restoring "
                                        + views[which].describe());
            }

            ++completed;
        }

        done = true;
    });

    // The message thread keeps running the window meanwhile (and serves the host's lock).
    pumpMessagesUntil ([&] { return done.load(); }, 150000);
    stateThread.join();

    std::cout << "[   INFO   ] " << scenario << ": " << completed.load() << " restores and saves from a thread of the host" << std::endl;
    EXPECT_EQ (completed.load(), rounds) << scenario;
    for (const auto& problem : problems)
        ADD_FAILURE() << scenario << ": torn state, " << problem;

    // The window follows the state restored last: its view and size, once the message thread
    // has caught up.
    ASSERT_GE (lastRestored.load(), 0);
    const auto& last = views[lastRestored.load()];
    const auto expectedSize = lastRestored.load() == 0 ? juce::Rectangle<int> (1050, 578) : juce::Rectangle<int> (800, 500);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return plugin->getWindow().getEditor().getLocalBounds() == expectedSize; }, threadTimeoutMs))
        << scenario << ": the window is " << plugin->getWindow().getEditor().getLocalBounds().toString() << " after restoring "
        << last.describe();
    pumpMessagesFor (300);

    juce::MemoryBlock saved;
    plugin->getInstance().getStateInformation (saved);
    const auto xml = vk::test::HostedState::readPluginXml (GetParam(), saved);
    ASSERT_NE (xml, nullptr) << scenario;
    EXPECT_EQ (ViewOfState::read (*xml).describe(), last.describe()) << scenario << ": the state after the window caught up";

    // The picture still comes, in the view restored last.
    plugin->keepPluginInPlace (100);
    EXPECT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs)) << scenario;
    const auto grab = plugin->grab();
    const auto area = lastRestored.load() == 0 ? plugin->getSpectrogramArea() : plugin->getWindow().getEditor().getLocalBounds();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host.pixelsChangedOver (*plugin, 150, area) > 0; }, pictureTimeoutMs))
        << scenario << ": the picture does not move; grab " << PictureProbe::save (grab, "state-" + juce::String (formatName()), true);

    host.endScenario (plugin, audio, scenario);
}
} // namespace vk::test::stress
