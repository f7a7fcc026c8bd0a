#include "tests/host/PluginHostWindow.h"

namespace vk::test
{
PluginHostWindow::PluginHostWindow (std::unique_ptr<juce::AudioProcessorEditor> e, juce::Point<int> position)
    : editor (std::move (e))
{
    setOpaque (true);
    setTopLeftPosition (position);
    addToDesktop (0);
    addAndMakeVisible (*editor);
    setSize (editor->getWidth(), editor->getHeight());
    setVisible (true);
}

PluginHostWindow::~PluginHostWindow()
{
    editor.reset();
}

unsigned long PluginHostWindow::getNativeWindow() const
{
    auto* peer = getPeer();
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
