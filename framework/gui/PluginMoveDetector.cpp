#include "framework/gui/PluginMoveDetector.h"

#include "framework/gui/GuiUtils.h"
#include "framework/platform/PlatformWindow.h"

// GCC mistakes juce::ListenerList's iterator bookkeeping (a local registered for the
// duration of a call) for a dangling pointer.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")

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

void PluginMoveDetector::timerCallback()
{
    const bool inFront = PlatformWindow::isThisProcessInFront();

    if (inFront != processInFront)
    {
        processInFront = inFront;
        listeners.call ([this] (Listener& l) { l.foregroundProcessChanged (this, ! processInFront); });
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
    listeners.call ([this] (Listener& l) { l.pluginWindowMoved (this); });

    // A listener may have dropped the editor meanwhile.
    const bool even = editor != nullptr && GuiUtils::isOnEvenIntegerScale (*editor);

    if (even != evenIntegerScale)
    {
        evenIntegerScale = even;
        listeners.call ([this] (Listener& l) { l.evenIntegerScaleChanged (this, evenIntegerScale); });
    }
}
} // namespace vk::pluginCore

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
