#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vk::test
{
/** The host's window around a hosted plug-in's editor: a borderless desktop window that
    owns the editor and keeps the editor's size (black where the editor does not cover it,
    as hosts show it).

    Message thread only. The editor goes first on destruction, while the window is still
    on the desktop, as a host releases an editor before closing its window.
*/
class PluginHostWindow : public juce::Component
{
public:
    PluginHostWindow (std::unique_ptr<juce::AudioProcessorEditor> editor, juce::Point<int> position);
    ~PluginHostWindow() override;

    juce::AudioProcessorEditor& getEditor() const noexcept { return *editor; }

    /** The X window id of the host's window. */
    unsigned long getNativeWindow() const;

    /** Closes a host window as the test host must with JUCE 7.0.5: its XEmbedComponent (the
        embedding of both its VST3 and its LV2 hosting) answers a configure event of the
        plug-in's window with MessageManager::callAsync holding a plain pointer to itself, so a
        window deleted while such a message waits makes the host use freed memory. What is
        waiting is delivered before the window goes, so this runs the message loop: never call
        it from inside a message callback. */
    static void close (std::unique_ptr<PluginHostWindow>& window);

    void paint (juce::Graphics&) override;
    void childBoundsChanged (juce::Component*) override;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (PluginHostWindow)
};
} // namespace vk::test
