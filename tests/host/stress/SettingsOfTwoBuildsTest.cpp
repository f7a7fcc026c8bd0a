// The VST3 and the LV2 build in one host, each module with a settings store of its own: the
// user picks a colour map in one build's window and closes it, then closes the other build's
// instance, which changed nothing. The choice is what the next instance of either build starts
// with; the stale copy of the other build must not be written over it.
#include "tests/host/HostedState.h"
#include "tests/host/stress/StressHost.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vk::test::stress
{
namespace
{
/** The colour-map index the instance stands at, as its state tells the host (a host's view of
    the parameter itself may lag behind); -1 when the state holds none. */
int colourMapIndex (const HostedPlugin& plugin)
{
    juce::MemoryBlock state;
    plugin.getInstance().getStateInformation (state);

    if (const auto xml = HostedState::readPluginXml (plugin.getFormat(), state))
    {
        const auto values = HostedState::readParameterValues (*xml);
        if (const auto found = values.find ("colourMap"); found != values.end())
            return juce::roundToInt (found->second);
    }

    return -1;
}

/** The "preferedMap" setting the settings file holds, or "(none)". */
juce::String storedPreferredMap (const juce::File& settingsFile)
{
    if (auto document = juce::parseXML (settingsFile))
        if (auto* value = document->getChildByAttribute ("name", "settings"))
            if (auto* settings = value->getChildByName ("settings"))
                return settings->getStringAttribute ("preferedMap", "(none)");

    return "(none)";
}
} // namespace

TEST_F (StressHostMixedTest, ASettingChangedInOneBuildSurvivesTheOtherBuildClosing)
{
    const std::string scenario = "a setting changed in one build";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);

    for (const auto changer : { HostedFormat::vst3, HostedFormat::lv2 })
    {
        const auto other = changer == HostedFormat::vst3 ? HostedFormat::lv2 : HostedFormat::vst3;
        const auto label = scenario + " (" + hostedFormatName (changer) + ", then " + hostedFormatName (other) + " closes)";

        // The user's settings: map index 3 chosen some time ago.
        const auto config = juce::File::createTempFile ("config");
        const auto settingsFile = config.getChildFile ("Vaskor/Nure/Nure.settings");
        settingsFile.getParentDirectory().createDirectory();
        settingsFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"settings\">\n"
                                      "    <settings preferedMap=\"4\"/>\n  </VALUE>\n</PROPERTIES>\n");
        const ScopedEnvironmentVariable configHome ("XDG_CONFIG_HOME", config.getFullPathName().toStdString());

        // Both builds open: each module's store has read the file.
        auto stale = std::make_unique<HostedPlugin> (other, sampleRate, blockSize, host.grabber);
        auto plugin = std::make_unique<HostedPlugin> (changer, sampleRate, blockSize, host.grabber);
        ASSERT_TRUE (stale->isLoaded() && plugin->isLoaded()) << label << ": " << stale->getError() << plugin->getError();
        ASSERT_EQ (colourMapIndex (*stale), 3) << label;
        ASSERT_EQ (colourMapIndex (*plugin), 3) << label;

        HostAudioThread audio (sampleRate, blockSize);
        audio.add (plugin->getInstance(), toneHz, 0.5f);
        audio.add (stale->getInstance(), toneHz, 0.5f);
        audio.start();

        // The user opens the settings panel and steps to the next colour map.
        ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << label;
        const auto size = plugin->resizeEditor (1050, 578);
        const ControlMap controls (size.getWidth(), size.getHeight());
        const auto panelArea = juce::Rectangle<int>::leftTopRightBottom (controls.inPanel (0, 0).x, 0, controls.inPanel (402, 0).x, size.getHeight());
        const auto closed = plugin->grab();
        host.input.click (host.onScreen (*plugin, controls.settingsButton()), 1);
        const auto panelShown = pumpMessagesUntil ([&] {
            return PictureProbe::countDifferentPixels (closed, plugin->grab(), panelArea) > panelArea.getWidth() * panelArea.getHeight() / 2;
        },
                                                   pictureTimeoutMs);
        ASSERT_TRUE (panelShown) << label << ": the settings panel did not open; grab "
                                 << PictureProbe::save (plugin->grab(), "two-builds-panel", true);

        host.input.click (host.onScreen (*plugin, controls.inPanel (350, 816)), 1);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return colourMapIndex (*plugin) != 3; }, threadTimeoutMs))
            << label << ": the colour map stayed at 3; grab " << PictureProbe::save (plugin->grab(), "two-builds-arrow", true);
        const auto chosen = colourMapIndex (*plugin);

        // The changed build's instance closes, then the other one, which changed nothing.
        plugin->closeWindow();
        audio.stop();
        plugin.reset();
        EXPECT_EQ (storedPreferredMap (settingsFile), juce::String (chosen + 1)) << label << ": written when its instance closed";
        stale.reset();
        EXPECT_EQ (storedPreferredMap (settingsFile), juce::String (chosen + 1)) << label << ": the user's choice was undone";

        // The next instance of the other build starts with the chosen map.
        auto next = std::make_unique<HostedPlugin> (other, sampleRate, blockSize, host.grabber);
        ASSERT_TRUE (next->isLoaded()) << label << ": " << next->getError();
        EXPECT_EQ (colourMapIndex (*next), chosen) << label;
        next.reset();

        host.expectNothingLeft (label);
        config.deleteRecursively();
    }
}
} // namespace vk::test::stress
