#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace juce
{
class StandaloneFilterWindow;
}

namespace vk::nure
{
/** The Standalone program: JUCE's plug-in window with its Options menu and audio settings,
    as JUCE's own Standalone makes them, with one difference in where the audio goes first.

    Until the user chooses an audio device in the settings (JUCE keeps that choice in the
    program's settings file and it wins from then on), the program opens on a running JACK
    server (JACK itself or PipeWire's JACK), whatever other device types offer; without a
    server it opens JUCE's default device.

    Message thread only, like every JUCE application.
*/
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp();
    ~StandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    /** The device the program opens when the user has chosen none: the first JACK client
        with ports on a running JACK server, empty without a server (or without libjack). */
    static juce::String findRunningJackDevice();

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneApp)
};
} // namespace vk::nure
