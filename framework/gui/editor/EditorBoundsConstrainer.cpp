/*
 * Computes sizes that satisfy the minimum and maximum limits and, when one is set, the fixed
 * ratio, with heights always derived from widths by heightForWidth. checkBounds is the entry point
 * JUCE calls for every size change. A user's drag of this editor's own resizer goes through JUCE's
 * rule and is recorded in the CornerDrag. Every other size goes through getFittingSize.
 * resizeStart and resizeEnd only mark the drag's press and release in the CornerDrag, which
 * checkBounds reads to hold a stopped drag still.
 */
#include "framework/gui/editor/EditorBoundsConstrainer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vk::pluginCore
{
bool EditorBoundsConstrainer::hasRatio() const noexcept
{
    return getFixedAspectRatio() > 0.0;
}

int EditorBoundsConstrainer::heightForWidth (int width) const noexcept
{
    return juce::roundToInt ((double) width / getFixedAspectRatio());
}

int EditorBoundsConstrainer::widestWithin (int maxWidth, int maxHeight) const noexcept
{
    // The estimate is at most one pixel off either way (rounding); the steps settle it.
    auto width = (int) std::clamp (std::floor (((double) maxHeight + 0.5) * getFixedAspectRatio()), 0.0, (double) std::max (0, maxWidth));

    // The estimate may be one too wide: step down while the height overshoots; width 0 ends the
    // loop even when no width fits.
    while (width > 0 && heightForWidth (width) > maxHeight)
        --width;

    // Or one too narrow: step up while the next width still fits and maxWidth allows.
    while (width < maxWidth && heightForWidth (width + 1) <= maxHeight)
        ++width;

    return width;
}

int EditorBoundsConstrainer::narrowestFrom (int minWidth, int minHeight) const noexcept
{
    // The mirror of widestWithin: ratio 1.5 and minHeight 100 give ceil (149.25) = 150, height
    // 100, while 149 gives only 99. The cap before the cast keeps a huge minimum height from
    // overflowing int.
    const auto estimate = std::ceil (((double) minHeight - 0.5) * getFixedAspectRatio());
    auto width = std::max (minWidth, (int) std::min (estimate, (double) std::numeric_limits<int>::max() / 2));

    while (heightForWidth (width) < minHeight)
        ++width;

    // The descent stops at minWidth, so the result never goes below the minimum width.
    while (width > minWidth && heightForWidth (width - 1) >= minHeight)
        --width;

    return width;
}

juce::Rectangle<int> EditorBoundsConstrainer::getSmallestSize() const
{
    if (! hasRatio())
        return { getMinimumWidth(), getMinimumHeight() };

    // The width meets both minimums at once, and the height derived from it is at least the
    // minimum height.
    const auto width = narrowestFrom (getMinimumWidth(), getMinimumHeight());
    return { width, heightForWidth (width) };
}

juce::Rectangle<int> EditorBoundsConstrainer::getLargestSize() const
{
    const auto smallest = getSmallestSize();

    // Maximum limits below the minimum ones give the minimum on that side, so every side of the
    // largest size is at least that of the smallest.
    if (! hasRatio())
        return { std::max (smallest.getWidth(), getMaximumWidth()), std::max (smallest.getHeight(), getMaximumHeight()) };

    // Limits that leave no size of the ratio between them: the smallest size is all there is.
    const auto width = widestWithin (getMaximumWidth(), getMaximumHeight());
    return width < smallest.getWidth() ? smallest : juce::Rectangle<int> { width, heightForWidth (width) };
}

juce::Rectangle<int> EditorBoundsConstrainer::getFittingSize (int width, int height) const
{
    const auto smallest = getSmallestSize();
    const auto largest = getLargestSize();

    if (! hasRatio())
        return { std::clamp (width, smallest.getWidth(), largest.getWidth()),
                 std::clamp (height, smallest.getHeight(), largest.getHeight()) };

    // Only the width needs capping by the largest size: a width no greater than its width gives a
    // height no greater than its height. With ratio 1.5, a request of 400 x 200 and a largest size
    // of 600 x 400, this gives 300 x 200.
    const auto fitted = widestWithin (std::min (width, largest.getWidth()), height);
    return fitted < smallest.getWidth() ? smallest : juce::Rectangle<int> { fitted, heightForWidth (fitted) };
}

void EditorBoundsConstrainer::resizeStart()
{
    cornerDrag.pressed();
}

void EditorBoundsConstrainer::resizeEnd()
{
    cornerDrag.released();
}

bool EditorBoundsConstrainer::isResizerBeingDragged() const
{
    if (constrained == nullptr)
        return false;

    // JUCE keeps the component a drag began on as the one under the mouse until it ends. The
    // mouse sources are the whole process's: another instance's editor may be the one dragged.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            if (auto* component = source.getComponentUnderMouse())
                if (dynamic_cast<juce::ResizableCornerComponent*> (component) != nullptr
                    || dynamic_cast<juce::ResizableBorderComponent*> (component) != nullptr
                    || dynamic_cast<juce::ResizableEdgeComponent*> (component) != nullptr)
                    if (auto* holder = component->getParentComponent())
                        if (holder == constrained || holder->isParentOf (constrained))
                            return true;

    return false;
}

void EditorBoundsConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                           const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                           bool isStretchingBottom, bool isStretchingRight)
{
    // A resize reports edges as stretched whoever makes it (AudioProcessorEditor::
    // setBoundsConstrained reports any change of size so); only the user's drag follows them.
    if ((isStretchingTop || isStretchingLeft || isStretchingBottom || isStretchingRight) && isResizerBeingDragged())
    {
        // Once the host has refused the drag, each further move gets the previous bounds, so the
        // size stays where the refusal left it.
        if (cornerDrag.isStopped())
        {
            bounds = previousBounds;
            return;
        }

        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                       isStretchingBottom, isStretchingRight);
        // Records the size the drag started from on its first move, and the size asked for on
        // every move, for CornerDrag's checks of the host's answer.
        cornerDrag.moved (previousBounds, bounds);
        return;
    }

    // Size only: the position JUCE proposed is kept.
    const auto size = getFittingSize (bounds.getWidth(), bounds.getHeight());
    bounds.setSize (size.getWidth(), size.getHeight());
}
} // namespace vk::pluginCore
