/*
 * Hosts an editor in a borderless desktop window sized to it. The constructor puts it on the
 * desktop, childBoundsChanged follows the editor's later sizes, and close drains pending messages
 * before the window is deleted.
 */
#include "tests/host/PluginHostWindow.h"

#include "tests/support/MessagePump.h"

namespace vk::test
{
PluginHostWindow::PluginHostWindow (std::unique_ptr<juce::AudioProcessorEditor> e, juce::Point<int> position)
    : editor (std::move (e))
{
    setOpaque (true);
    setTopLeftPosition (position);
    // Style flags of 0 give no title bar or border.
    addToDesktop (0);
    addAndMakeVisible (*editor);
    setSize (editor->getWidth(), editor->getHeight());
    setVisible (true);
}

PluginHostWindow::~PluginHostWindow()
{
    editor.reset();
}

void PluginHostWindow::close (std::unique_ptr<PluginHostWindow>& window)
{
    if (window != nullptr)
    {
        // Several rounds: events the X server sends meanwhile may post more.
        for (int round = 0; round < 3; ++round)
        {
            // A marker posted behind whatever is already queued; once it runs, the messages posted
            // before it have been handled.
            auto delivered = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([delivered] { *delivered = true; });
            pumpMessagesUntil ([delivered] { return *delivered; }, 2000);
            pumpMessagesFor (10);
        }
    }

    window.reset();
}

unsigned long PluginHostWindow::getNativeWindow() const
{
    auto* peer = getPeer();
    // Returns 0 when the component has no peer.
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0ul;
}

void PluginHostWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void PluginHostWindow::childBoundsChanged (juce::Component* child)
{
    if (child == editor.get())
        setSize (editor->getWidth(), editor->getHeight());
}
} // namespace vk::test
