#include "tests/host/HostedPlugin.h"

#include "tests/host/PictureProbe.h"
#include "tests/support/MessagePump.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <iostream>

namespace vk::test
{
HostedPlugin::HostedPlugin (HostedFormat f, double sampleRate, int blockSize, XWindowGrabber& g, bool prepare)
    : format (f), grabber (g)
{
    plugin = loadHostedPlugin (format, sampleRate, blockSize, error);

    if (plugin != nullptr && prepare)
        plugin->prepareToPlay (sampleRate, blockSize);
}

HostedPlugin::~HostedPlugin()
{
    closeWindow();
    unload();
}

void HostedPlugin::unload()
{
    if (plugin == nullptr)
        return;

    plugin->releaseResources();
    plugin.reset();
}

bool HostedPlugin::openWindow (juce::Point<int> position, std::string* clipped)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
        return false;

    window = std::make_unique<PluginHostWindow> (std::move (editor), position);
    const auto clipping = keepPluginInPlace (format == HostedFormat::lv2 ? 30 : 1000);

    if (clipped != nullptr)
        *clipped = clipping;

    return true;
}

std::string HostedPlugin::keepPluginInPlace (int waitMs)
{
    std::string clipping;
    const auto inPlace = [&] {
        clipping = grabber.findClippingWindow (window->getNativeWindow());
        return clipping.empty();
    };

    // JUCE 7.0.5's LV2 host gives the plug-in, as its parent, the window of an inner embedding
    // component whose size comes only from configure events that its outer component's event
    // filter takes first: a plug-in window made at its final size stays cut off by a 1 x 1
    // parent, and one the host resizes by its old size. The host sizes its own inner
    // component (see PluginWindowHostTest).
    if (! pumpMessagesUntil (inPlace, waitMs) && format == HostedFormat::lv2)
    {
        if (! embeddingNoted)
            std::cout << "[   NOTE   ] " << getFormatName() << ": JUCE's LV2 embedding cut the plug-in off (" << clipping
                      << "); the host sizes its inner embedding component" << std::endl;
        embeddingNoted = true;
        repairLv2Embedding();
        pumpMessagesUntil (inPlace, 1000);
    }

    return clipping;
}

void HostedPlugin::closeWindow()
{
    PluginHostWindow::close (window);
}

void HostedPlugin::repairLv2Embedding()
{
    const auto size = window->getEditor().getLocalBounds();
    auto& desktop = juce::Desktop::getInstance();

    // Only this window's embedding: the desktop component whose X window lies inside it.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (desktop.getComponent (i)))
            if (auto* peer = embedding->getPeer())
                if (xWindows.isInside ((XInputEvents::WindowId) (juce::pointer_sized_uint) peer->getNativeHandle(),
                                       window->getNativeWindow())
                    && embedding->getLocalBounds() != size)
                    embedding->setSize (size.getWidth(), size.getHeight());

    window->repaint();
}

juce::Rectangle<int> HostedPlugin::resizeEditor (int width, int height, int settleMs)
{
    window->getEditor().setSize (width, height);
    pumpMessagesFor (settleMs);

    if (format == HostedFormat::lv2)
        keepPluginInPlace (10);

    return window->getEditor().getLocalBounds();
}

juce::Image HostedPlugin::grab()
{
    return window != nullptr ? grabber.grab (window->getNativeWindow()) : juce::Image();
}

juce::Rectangle<int> HostedPlugin::getSpectrogramArea() const
{
    const auto& editor = window->getEditor();
    return PictureProbe::spectrogramArea (editor.getWidth(), editor.getHeight());
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    for (auto* p : plugin->getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
} // namespace vk::test
