#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vk::pluginCore
{
/** The user's drag of the editor's corner, and the host's answer to each size the editor takes.

    A plug-in's window lies inside the host's windows. When the editor takes a size (the user
    dragged the corner, or anything else set it), the host may follow (its windows change with
    the plug-in's), put the plug-in's window back to the size it keeps, or leave it cut off by
    its own windows. What the editor does then depends on the states below, all kept here.

    The size the editor has:
    - shown: the window shows the whole of it. Only such a size is stored for the next opening,
      and the last one (getLastSizeShownWhole; empty until the first) is where the editor goes
      back to when the host does not follow the drag.
    - waiting: taken, not shown whole yet. The editor looks again every checkIntervalMs, and
      every slowCheckIntervalMs once it has waited slowCheckAfterMs (a host's windows may grow
      around the plug-in's without any event reaching the plug-in), until it is shown.
    - waiting, dragged: the waiting size is the one the drag asked for last. When the host's
      windows stay as they are for hostAnswerTimeMs meanwhile, the host does not follow: the
      drag stops, and the editor goes back to the last size shown.

    The drag, from the press on the corner to its release:
    - none: every size given to the editor is imposed (EditorBoundsConstrainer fits it).
    - following: each move of the pointer gives the editor the size JUCE's rule makes of it. The
      first move records the size the drag started from, each move the size it asked for.
    - stopped: the host has shown that it does not follow. Either it left a dragged size unshown
      (above), or it gave the editor back the size the drag started from a second time (suil's
      GTK hosts put the plug-in's window back after every request). Once is no refusal: a host
      that follows may answer one step late, and its first late answer is that size (Ardour's
      VST3 window). The rest of the drag leaves the size as it is; the next drag starts afresh.

    Message thread only.
*/
class CornerDrag
{
public:
    /** How long a dragged size may go unshown while the host's windows stay as they are: a host
        that follows a plug-in's resize request changes its windows within a few frames. */
    static constexpr int hostAnswerTimeMs = 250;
    /** How often a waiting size is looked at, and, once it has waited slowCheckAfterMs, less
        often. */
    static constexpr int checkIntervalMs = 50;
    static constexpr int slowCheckAfterMs = 2000;
    static constexpr int slowCheckIntervalMs = 500;
    /** How often the host gives the editor back the size the drag started from before the drag
        stops. */
    static constexpr int sizesPutBackThatStop = 2;

    //==============================================================================
    /** The corner was pressed: a drag begins, following. */
    void pressed() noexcept;
    /** The corner was released: no drag. */
    void released() noexcept;

    bool isInProgress() const noexcept { return inProgress; }
    bool isStopped() const noexcept { return stopped; }

    /** The rest of the current drag (if there is one) leaves the size as it is. */
    void stop() noexcept;

    /** A move of the pointer took the editor from one size to another (only the sizes count). */
    void moved (juce::Rectangle<int> from, juce::Rectangle<int> to) noexcept;

    /** The size the current (or last) drag asked for last, and the size it started from. */
    juce::Rectangle<int> getLastDraggedSize() const noexcept { return lastDraggedSize; }
    juce::Rectangle<int> getSizeBeforeDrag() const noexcept { return sizeBeforeDrag; }

    //==============================================================================
    /** The editor took a size: it waits to be shown. During a drag, it is the dragged size, or
        the host's answer (which may be the size the drag started from, put back). */
    void sizeTaken (juce::Rectangle<int> size) noexcept;

    /** The window shows the whole of the editor's size: it waits no longer. */
    void shownWhole (juce::Rectangle<int> size) noexcept;

    bool isSizeWaiting() const noexcept { return sizeWaiting; }
    bool isWaitingForDraggedSize() const noexcept { return sizeWaiting && waitingSizeIsDragged; }
    juce::Rectangle<int> getLastSizeShownWhole() const noexcept { return lastSizeShownWhole; }

    //==============================================================================
    /** The editor starts looking again at a waiting size, now, with the part of its window that
        the host's windows leave visible. */
    void lookingStarted (juce::uint32 nowMs, std::optional<juce::Rectangle<int>> unclippedArea);

    /** How long until the next look. */
    int getNextLookInMs (juce::uint32 nowMs) const noexcept;

    /** A look at a waiting dragged size, with the part of the window the host's windows leave
        visible now. True when the host has left it unshown for hostAnswerTimeMs without changing
        its windows: the drag has stopped, and the editor goes back to getLastSizeShownWhole. */
    bool isUnansweredAt (juce::uint32 nowMs, std::optional<juce::Rectangle<int>> unclippedArea);

private:
    // The drag.
    bool inProgress = false, stopped = false;
    int sizesPutBack = 0;
    juce::Rectangle<int> lastDraggedSize, sizeBeforeDrag;

    // The size.
    bool sizeWaiting = false, waitingSizeIsDragged = false;
    juce::Rectangle<int> lastSizeShownWhole;

    // The looks at a waiting size.
    juce::uint32 waitingSinceMs = 0, hostQuietSinceMs = 0;
    std::optional<juce::Rectangle<int>> lastUnclippedArea;
};
} // namespace vk::pluginCore
