#include "standalone/StandaloneApp.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace vk::nure
{
StandaloneApp::StandaloneApp()
{
    // Where JUCE's own Standalone keeps its settings, so that a user's saved audio setup and
    // plug-in state carry over.
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif

    appProperties.setStorageParameters (options);
}

StandaloneApp::~StandaloneApp() = default;

const juce::String StandaloneApp::getApplicationName()
{
    return juce::CharPointer_UTF8 (JucePlugin_Name);
}

const juce::String StandaloneApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

juce::String StandaloneApp::findRunningJackDevice()
{
    const std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());

    if (jack == nullptr)
        return {};

    // Asks the server without starting one; JACK's device names are its clients' names.
    jack->scanForDevices();
    const auto outputs = jack->getDeviceNames (false);
    const auto inputs = jack->getDeviceNames (true);

    // A client with both inputs and outputs (the hardware, "system") serves both directions.
    for (const auto& name : outputs)
        if (inputs.contains (name))
            return name;

    return outputs.isEmpty() ? inputs[0] : outputs[0];
}

void StandaloneApp::initialise (const juce::String&)
{
    // The device manager looks for the preferred name among every device type before it falls
    // back to its first type's default (ALSA here); a saved choice of the user's comes first.
    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        appProperties.getUserSettings(), false, findRunningJackDevice());

    mainWindow->setVisible (true);
}

void StandaloneApp::shutdown()
{
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    // An open dialog is closed first; the request comes back once it has gone.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}
} // namespace vk::nure

// JUCE's Standalone entry point makes the application through this.
JUCE_CREATE_APPLICATION_DEFINE (vk::nure::StandaloneApp)
