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

    void paint (juce::Graphics&) override;
    void childBoundsChanged (juce::Component*) override;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (PluginHostWindow)
};
} // namespace vk::test
