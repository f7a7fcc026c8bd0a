#pragma once

#include "tests/host/HostedPluginLoader.h"
#include "tests/host/PluginHostWindow.h"
#include "tests/support/x11/XInputEvents.h"
#include "tests/support/x11/XWindowGrabber.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

namespace vk::test
{
/** One plug-in instance as a host keeps it: loaded from the built bundle, prepared, and its
    editor opened and closed in a host window on the X display, with the host-side repair of
    JUCE 7.0.5's LV2 embedding (an inner window left 1 x 1, which would hide the plug-in).

    Message thread only. The window goes before the instance on destruction.
*/
class HostedPlugin
{
public:
    /** Loads the instance and, unless told not to, prepares it; isLoaded() and getError()
        tell how that went. */
    HostedPlugin (HostedFormat format, double sampleRate, int blockSize, XWindowGrabber& grabber, bool prepare = true);
    ~HostedPlugin();

    bool isLoaded() const noexcept { return plugin != nullptr; }
    const juce::String& getError() const noexcept { return error; }
    HostedFormat getFormat() const noexcept { return format; }
    std::string getFormatName() const { return hostedFormatName (format); }

    juce::AudioPluginInstance& getInstance() const noexcept { return *plugin; }

    /** Deletes the instance (the window must be closed first); the object stays, unloaded. */
    void unload();

    /** Opens the editor in a host window at this screen position; false when the plug-in
        gives no editor. A plug-in window cut off by JUCE's LV2 embedding is noted once per
        instance and repaired; clipped is set when it could not be. */
    bool openWindow (juce::Point<int> position, std::string* clipped = nullptr);
    /** Closes the editor's window. Messages JUCE's own host code posted about the window are
        delivered first (see PluginHostWindow::close), so never call it from inside a message
        callback: JUCE's Linux message loop cannot be run again from inside one of its own
        callbacks. */
    void closeWindow();
    /** Closes the editor's window at once, as a host does from inside a callback. */
    void closeWindowNow() { window.reset(); }
    bool isWindowOpen() const noexcept { return window != nullptr; }
    PluginHostWindow& getWindow() const noexcept { return *window; }

    /** Waits up to waitMs for the plug-in's window to lie wholly inside the host's; repairs
        JUCE's LV2 embedding when it cuts the plug-in off. What still cuts it off, or empty. */
    std::string keepPluginInPlace (int waitMs);

    /** The host asks the editor for a size and lets the message loop run for settleMs; the
        size the editor settled on. */
    juce::Rectangle<int> resizeEditor (int width, int height, int settleMs = 300);

    /** The host window's pixels as the X server shows them. */
    juce::Image grab();

    /** The editor's spectrogram area (standard view, settings panel closed, ruler off). */
    juce::Rectangle<int> getSpectrogramArea() const;

    /** The host's parameter of that name, or null. */
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

private:
    void repairLv2Embedding();

    const HostedFormat format;
    XWindowGrabber& grabber;
    XInputEvents xWindows;
    juce::String error;
    bool embeddingNoted = false;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<PluginHostWindow> window;

    JUCE_DECLARE_NON_COPYABLE (HostedPlugin)
};
} // namespace vk::test
