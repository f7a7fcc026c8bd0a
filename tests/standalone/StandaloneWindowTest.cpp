#include "framework/GlobalSettingsIDs.h"
#include "framework/PluginGlobalSettings.h"
#include "standalone/StandaloneApp.h"
#include "tests/standalone/JackServer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/ShownTexts.h"
#include "tests/support/TestEnvironment.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

#include <cstdlib>

// JUCE's Standalone window, in this process, with the plug-in's window inside and the plug-in's
// look as JUCE's default (as in the Standalone program): its frame and its Audio/MIDI settings.
namespace vk::test
{
namespace
{
/** Points this process's JACK clients at a server for a test's duration. */
class UseJackServer
{
public:
    explicit UseJackServer (const JackServer& server)
        : serverName ("JACK_DEFAULT_SERVER", server.getName().toStdString()), noStartServer ("JACK_NO_START_SERVER", "1")
    {
    }

private:
    ScopedEnvironmentVariable serverName, noStartServer;
};

class StandaloneWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        pluginCore::PluginGlobalSettings settings;
        settings.getTree().setProperty (pluginCore::GlobalSettingsIDs::checkForUpdates, "0", nullptr);
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessagesFor (50);
    }

    /** The window as the Standalone program makes it, on a fresh settings set. */
    std::unique_ptr<juce::StandaloneFilterWindow> openWindow()
    {
        auto window = std::make_unique<juce::StandaloneFilterWindow> (
            "Nure", juce::Colours::black, &windowSettings, false, vk::nure::StandaloneApp::findRunningJackDevice());
        window->setVisible (true);

        // Shown once the plug-in's window is inside it, on the desktop.
        EXPECT_TRUE (pumpMessagesUntil ([&] {
            auto* editor = window->getAudioProcessor() != nullptr ? window->getAudioProcessor()->getActiveEditor() : nullptr;
            return window->isOnDesktop() && editor != nullptr && editor->isVisible() && ! editor->getBounds().isEmpty();
        })) << "the Standalone window shows no plug-in window";
        return window;
    }

    juce::PropertySet windowSettings;
};

/** The dialog window JUCE opened with this title, once it is there. */
juce::DialogWindow* waitForDialog (const juce::String& title)
{
    juce::DialogWindow* found = nullptr;
    pumpMessagesUntil ([&] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
                w != nullptr && w->getName() == title && w->isShowing())
                found = w;
        return found != nullptr;
    },
                       3000);
    return found;
}
} // namespace

TEST_F (StandaloneWindow, TheDeviceItOpensOnIsARunningJackServer)
{
    EXPECT_EQ (vk::nure::StandaloneApp::findRunningJackDevice(), "") << "no server, no preference";

    JackServer server (getTestHome().getChildFile ("jack-preference"));
    ASSERT_TRUE (server.isReady()) << server.getOutput();
    const UseJackServer use (server);

    EXPECT_EQ (vk::nure::StandaloneApp::findRunningJackDevice(), "system") << "the server's own ports";

    auto window = openWindow();
    auto* device = window->getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
}

TEST_F (StandaloneWindow, FrameAndAudioSettingsShowEveryTextWholeAtOneSize)
{
    JackServer server (getTestHome().getChildFile ("jack-settings"));
    ASSERT_TRUE (server.isReady()) << server.getOutput();
    const UseJackServer use (server);

    auto window = openWindow();
    auto* editor = window->getAudioProcessor()->getActiveEditor();
    ASSERT_NE (editor, nullptr);

    // The frame: the Options button, and the notice that the input is muted with its button.
    // (The plug-in's own window inside follows its design sizes, tested with the editor.)
    const auto frame = expectLegible (*window, "frame", editor);
    EXPECT_GE (frame.size(), 3u);
    saveScreenshot (*window, "standalone-window");

    window->pluginHolder->showAudioSettingsDialog();
    auto* dialog = waitForDialog ("Audio/MIDI Settings");
    ASSERT_NE (dialog, nullptr);

    // The device selector fills in its rows once it has heard from the device manager.
    const juce::StringArray rows { "Audio device type:", "Output:", "Input:", "Feedback Loop:" };
    const auto rowsShown = [&] {
        std::vector<ShownText> texts;
        collectShownTexts (*dialog, texts);
        juce::StringArray shown;
        for (const auto& t : texts)
            shown.add (t.text);
        for (const auto& row : rows)
            if (! shown.contains (row))
                return false;
        return true;
    };
    EXPECT_TRUE (pumpMessagesUntil (rowsShown, 3000));

    const auto texts = expectLegible (*dialog, "Audio/MIDI Settings");
    juce::StringArray shown;
    for (const auto& t : texts)
        shown.add (t.text);
    for (const auto* expected : { "Audio device type:", "Output:", "Input:", "Feedback Loop:" })
        EXPECT_TRUE (shown.contains (expected)) << expected << " in: " << shown.joinIntoString (" | ").toStdString();

    saveScreenshot (*dialog, "standalone-audio-settings");

    // The settings use the window's device manager: they close first, as the program closes
    // them before its window when it quits.
    const juce::Component::SafePointer<juce::DialogWindow> open (dialog);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return open == nullptr; }, 3000));
}
} // namespace vk::test
