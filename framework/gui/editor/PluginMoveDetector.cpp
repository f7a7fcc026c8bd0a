#include "framework/gui/editor/PluginMoveDetector.h"

#include "framework/gui/editor/GuiUtils.h"
#include "framework/platform/PlatformWindow.h"

namespace vk::pluginCore
{
PluginMoveDetector::PluginMoveDetector (juce::Component& editorToWatch)
    : editor (&editorToWatch)
{
    timerCallback();
    startTimer (pollIntervalMs);
}

PluginMoveDetector::~PluginMoveDetector()
{
    stopTimer();
}

void PluginMoveDetector::addListener (Listener* listener)
{
    if (listener == nullptr)
    {
        jassertfalse;
        return;
    }

    listener->evenIntegerScaleChanged (this, evenIntegerScale);
    listeners.add (listener);
}

void PluginMoveDetector::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

template <typename Callback>
void PluginMoveDetector::callListeners (Callback&& callback)
{
    // JUCE 7's list calls the last-added listener first; listeners here hear in the order they
    // were added. The round goes over the listeners present when it starts: one removed by an
    // earlier listener's call is skipped, one added meanwhile hears from the next report on.
    const auto round = listeners.getListeners();

    for (auto* listener : round)
        if (listeners.contains (listener))
            callback (*listener);
}

void PluginMoveDetector::timerCallback()
{
    const bool inFront = PlatformWindow::isThisProcessInFront();

    if (inFront != processInFront)
    {
        processInFront = inFront;
        callListeners ([this] (Listener& l) { l.foregroundProcessChanged (this, ! processInFront); });
    }

    // While another application is in front, its moves are none of our business; the
    // position stays as last seen, so a move made meanwhile is reported once we are back.
    if (! processInFront)
        return;

    if (topLevelComponent == nullptr && editor != nullptr)
        topLevelComponent = editor->getTopLevelComponent();

    if (topLevelComponent == nullptr)
        return;

    auto* peer = topLevelComponent->getPeer();

    if (peer == nullptr)
        return;

    const auto position = PlatformWindow::getPeerScreenPosition (*peer);

    if (position == lastWindowPosition)
        return;

    lastWindowPosition = position;
    callListeners ([this] (Listener& l) { l.pluginWindowMoved (this); });

    // A listener may have dropped the editor meanwhile.
    const bool even = editor != nullptr && GuiUtils::isOnEvenIntegerScale (*editor);

    if (even != evenIntegerScale)
    {
        evenIntegerScale = even;
        callListeners ([this] (Listener& l) { l.evenIntegerScaleChanged (this, evenIntegerScale); });
    }
}
} // namespace vk::pluginCore
