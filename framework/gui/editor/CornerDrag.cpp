#include "framework/gui/editor/CornerDrag.h"

namespace vk::pluginCore
{
void CornerDrag::pressed() noexcept
{
    inProgress = true;
    stopped = false;
    sizesPutBack = 0;
    lastDraggedSize = sizeBeforeDrag = {};
}

void CornerDrag::released() noexcept
{
    inProgress = false;
    stopped = false;
}

void CornerDrag::stop() noexcept
{
    stopped = inProgress;
}

void CornerDrag::moved (juce::Rectangle<int> from, juce::Rectangle<int> to) noexcept
{
    if (lastDraggedSize.isEmpty())
        sizeBeforeDrag = from.withZeroOrigin();

    lastDraggedSize = to.withZeroOrigin();
}

void CornerDrag::sizeTaken (juce::Rectangle<int> size) noexcept
{
    waitingSizeIsDragged = inProgress && size == lastDraggedSize;

    if (inProgress && ! waitingSizeIsDragged && size == sizeBeforeDrag && ++sizesPutBack >= sizesPutBackThatStop)
        stop();

    sizeWaiting = true;
}

void CornerDrag::shownWhole (juce::Rectangle<int> size) noexcept
{
    sizeWaiting = waitingSizeIsDragged = false;
    lastSizeShownWhole = size;
}

void CornerDrag::lookingStarted (juce::uint32 nowMs, std::optional<juce::Rectangle<int>> unclippedArea)
{
    waitingSinceMs = hostQuietSinceMs = nowMs;
    lastUnclippedArea = unclippedArea;
}

int CornerDrag::getNextLookInMs (juce::uint32 nowMs) const noexcept
{
    return nowMs - waitingSinceMs > (juce::uint32) slowCheckAfterMs ? slowCheckIntervalMs : checkIntervalMs;
}

bool CornerDrag::isUnansweredAt (juce::uint32 nowMs, std::optional<juce::Rectangle<int>> unclippedArea)
{
    if (! isWaitingForDraggedSize())
        return false;

    // A host that follows changes its windows around the plug-in's; one that does not leaves
    // them as they are (suil's Qt wrapper grows only its own widget, inside a top-level window
    // that keeps its size, so the plug-in's window is cut off).
    if (unclippedArea != lastUnclippedArea)
    {
        lastUnclippedArea = unclippedArea;
        hostQuietSinceMs = nowMs;
        return false;
    }

    if (nowMs - hostQuietSinceMs < (juce::uint32) hostAnswerTimeMs || lastSizeShownWhole.isEmpty())
        return false;

    stop();
    waitingSizeIsDragged = false;
    return true;
}
} // namespace vk::pluginCore
