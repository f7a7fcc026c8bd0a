#pragma once

#include "framework/gui/editor/CornerDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore
{
/** The editor's size limits and aspect ratio, with one rule for every size that is imposed on
    the editor rather than dragged by the user: the editor takes the largest allowed size that
    fits inside it.

    JUCE's own rule corrects one side of a request to the ratio (whichever side changed less),
    which can make the editor larger than what it was given: a plug-in wrapper that passes on
    the size of the host's window, or a stand-alone window the window manager resizes, then
    shows only part of the editor. Here every request gets the largest size within the limits,
    of the fixed ratio when there is one, that is no larger than the request on either side;
    only a request below the smallest allowed size gets that smallest size. The exception is a
    drag of one of JUCE's resizers of this editor (its corner, the border of a stand-alone
    window that holds it) by the user: it keeps JUCE's rule, which follows the pointer, and the
    window follows the editor. A drag of another editor's resizer (another instance's window in
    the same process) changes nothing here.

    Heights of a fixed ratio follow the width as everywhere in the framework: the width divided
    by the ratio, rounded (juce::roundToInt).

    Message thread (like every constrainer).
*/
class EditorBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    /** The constrainer of the given component (the editor): the resizers that count as its own
        are those that lie in it or in a component that holds it. Without a component no resizer
        is its own, and every size is imposed. */
    explicit EditorBoundsConstrainer (const juce::Component* constrainedComponent = nullptr) : constrained (constrainedComponent) {}

    /** The largest allowed size no larger than width x height on either side; the smallest
        allowed size when none is. */
    juce::Rectangle<int> getFittingSize (int width, int height) const;

    /** The smallest and the largest size that the limits and the ratio allow together (the
        minimum width of 100 with a minimum height of 100 and a ratio of 2 gives 200 x 100). */
    juce::Rectangle<int> getSmallestSize() const;
    juce::Rectangle<int> getLargestSize() const;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    /** True while the user drags, with a mouse, one of JUCE's resizer components that resizes
        the constrained component or a window holding it: one that lies in that component or
        in one of its parents. */
    bool isResizerBeingDragged() const;

    /** A drag of a resizer that works on this constrainer (the editor's corner): from the
        press to the release. */
    void resizeStart() override;
    void resizeEnd() override;

    /** The corner's drag, and what the editor knows of the host's answer to its sizes. */
    CornerDrag& getCornerDrag() noexcept { return cornerDrag; }
    const CornerDrag& getCornerDrag() const noexcept { return cornerDrag; }

private:
    bool hasRatio() const noexcept;
    int heightForWidth (int width) const noexcept;
    /** The largest width up to maxWidth whose height is at most maxHeight. */
    int widestWithin (int maxWidth, int maxHeight) const noexcept;
    /** The smallest width from minWidth whose height is at least minHeight. */
    int narrowestFrom (int minWidth, int minHeight) const noexcept;

    const juce::Component* constrained;
    CornerDrag cornerDrag;
};
} // namespace vk::pluginCore
